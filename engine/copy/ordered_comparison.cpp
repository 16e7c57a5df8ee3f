#include "ordered_comparison.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <string_view>
#include <vector>

#include "byte_charsets.h"
#include "catalogue.h"
#include "column_name.h"
#include "comparison_notes.h"
#include "owned_row.h"
#include "query_parts.h"
#include "segmented_comparison.h"
#include "value_text.h"

namespace pasaje {
namespace {

template <typename T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Texts as a set of byte order compares them: the shorter one as if padded.
int PaddedOrder(std::string_view a, std::string_view b, char pad) {
  const size_t common = std::min(a.size(), b.size());
  if (const int order = a.substr(0, common).compare(b.substr(0, common))) return Order(order, 0);
  const std::string_view rest = a.size() > common ? a.substr(common) : b.substr(common);
  const auto beyond = std::find_if(rest.begin(), rest.end(), [pad](char c) { return c != pad; });
  if (beyond == rest.end()) return 0;
  const int order = Order(static_cast<unsigned char>(*beyond), static_cast<unsigned char>(pad));
  return a.size() > common ? order : -order;
}

// Keys of an ordered plan as both servers order them: numbers by value, text by its bytes
// as if padded with its set's padding.
int CompareKey(const FieldData& a, const FieldData& b, unsigned set) {
  if (a.isNull || b.isNull) return Order(!a.isNull, !b.isNull);
  if (IsInteger(a.kind)) return Order(IntegerValue(a), IntegerValue(b));
  switch (a.kind) {
    case FieldKind::Char:
    case FieldKind::VarChar: return PaddedOrder(a.bytes, b.bytes, PadOf(set));
    case FieldKind::Date: return Order(NativeValue<int32_t>(a), NativeValue<int32_t>(b));
    case FieldKind::Time: return Order(NativeValue<uint32_t>(a), NativeValue<uint32_t>(b));
    case FieldKind::Timestamp: {
      const TTimestamp x = NativeValue<TTimestamp>(a), y = NativeValue<TTimestamp>(b);
      const int days = Order(x.date, y.date);
      return days ? days : Order(x.time, y.time);
    }
    case FieldKind::Double: return Order(NativeValue<double>(a), NativeValue<double>(b));
    case FieldKind::Float: return Order(NativeValue<float>(a), NativeValue<float>(b));
    default: return Order(a.bytes, b.bytes);
  }
}

// Over a link this slow or slower each side is read in parts, over consecutive ranges of
// an integer key, whose batches of rows then travel together: the client brings at most
// 1,000 rows a round trip for each cursor.
constexpr std::chrono::milliseconds kPartsRoundTrip{5};
constexpr size_t kMostParts = 6;
// Nor fewer source rows a part than this, whose cursor would cost more than it saves.
constexpr int64_t kLeastPartRows = 4000;

// Where the source's keys are cut into parts, `parts` of them unless the link and the
// rows decide: the bounds between them, from the least to the greatest key, in equal
// spans, and the source's rows; no bounds to read the table whole.
struct TPartBounds {
  std::vector<int64_t> bounds;
  int64_t sourceRows = 0;
};
TPartBounds PartBounds(const TComparisonPlan& plan, TConnection& origen, TTransaction& tOrigen,
                       std::optional<size_t> parts) {
  if (!plan.integerKey || parts == 1 || (!parts && origen.RoundTrip() < kPartsRoundTrip)) return {};
  std::string key;
  AppendColumnName(key, plan.key.Columns()[0], origen.Dialect());
  TQuery range(origen, tOrigen);
  range.SetSQL("select count(*), min(" + key + "), max(" + key + ") from " + plan.tabla);
  range.Open();
  const std::vector<TField>& fields = range.Fields();
  const int64_t rows = SelectedNumber(fields.at(0));
  if (rows == 0) return {};
  const int64_t least = SelectedNumber(fields.at(1)), greatest = SelectedNumber(fields.at(2));
  range.Close();
  if (!parts) parts = static_cast<size_t>(std::min<int64_t>(kMostParts, rows / kLeastPartRows));
  const __int128 span = static_cast<__int128>(greatest) - least + 1;
  TPartBounds cut{{}, rows};
  for (size_t p = 1; p < *parts; ++p) {
    const auto bound = static_cast<int64_t>(least + span * static_cast<__int128>(p) / static_cast<__int128>(*parts));
    if (bound > least && (cut.bounds.empty() || bound > cut.bounds.back())) cut.bounds.push_back(bound);
  }
  return cut;
}

// A side's select cut at `bounds` into its parts, each in key order.
std::vector<std::string> PartSelects(const TComparisonPlan& plan, const std::string& select, int dialect,
                                     const std::vector<int64_t>& bounds) {
  std::string key;
  AppendColumnName(key, plan.key.Columns()[0], dialect);
  std::vector<std::string> parts;
  for (size_t p = 0; p <= bounds.size(); ++p) {
    std::string where;
    if (p > 0) where = key + " >= " + std::to_string(bounds[p - 1]);
    if (p < bounds.size()) where += (where.empty() ? "" : " and ") + key + " < " + std::to_string(bounds[p]);
    parts.push_back(select + (where.empty() ? "" : " where " + where) + KeyOrder(plan, dialect));
  }
  return parts;
}

// One part of both sides, in key order, walked together a step at a time.
class TInOrder {
 public:
  TInOrder(const TComparisonPlan& plan, TQueryParts& source, TQueryParts& target, size_t part, TNotes& notes,
           TTableComparison& result, TDataLink* link)
      : plan_(plan), source_(source, part), target_(target, part), notes_(notes), result_(result), link_(link) {}

  bool Done() const { return source_.end && target_.end; }
  int64_t SourceRows() const { return source_.rows; }
  int64_t DestinationRows() const { return target_.rows; }

  // Moves the sides that are due to their next rows, then matches the rows they are on.
  // Unless `wait`, it steps only where no side would wait, and says whether it did.
  bool Step(bool wait) {
    if (!wait && ((source_.due && !source_.Ready()) || (target_.due && !target_.Ready()))) return false;
    Advance(source_);
    Advance(target_);
    if (Done()) return true;
    const auto sourceOf = [&](size_t c) { return source_.Value(c); };
    const auto destinationOf = [&](size_t c) { return target_.Value(c); };
    const int order = source_.end ? 1 : target_.end ? -1 : CompareKeys(sourceOf, destinationOf);
    if (order > 0) {
      notes_.DestinationOnly(destinationOf, target_.Dialect());
      target_.due = true;
    } else if (order < 0) {
      notes_.Missing(sourceOf, source_.Dialect());
      source_.due = true;
    } else {
      notes_.Pair(sourceOf, source_.Dialect(), destinationOf, target_.Dialect(),
                  [&] { return notes_.KeyText(sourceOf, source_.Dialect()); });
      source_.due = target_.due = true;
    }
    return true;
  }

 private:
  struct TPartSide {
    TPartSide(TQueryParts& parts, size_t part) : parts(parts), part(part) {}

    TQueryParts& parts;
    size_t part;
    bool due = true;    // to move to its next row
    bool onRow = false;
    bool end = false;   // past its last row
    int64_t rows = 0;   // read so far
    std::optional<TOwnedRow> last;

    bool Ready() const { return parts.Ready(part); }
    FieldData Value(size_t c) const { return parts.Fields(part)[c].value; }
    int Dialect() const { return parts.Dialect(); }
  };

  template <typename TA, typename TB>
  int CompareKeys(TA a, TB b) const {
    int order = 0;
    for (size_t k = 0; k < plan_.keyColumns.size() && order == 0; ++k) {
      const size_t c = plan_.keyColumns[k];
      order = CompareKey(a(c), b(c), plan_.columns[c].carriage.destinationSet);
    }
    return order;
  }

  // Each side's keys must rise as the program orders them.
  void Advance(TPartSide& side) {
    if (!side.due || side.end) return;
    side.due = false;
    const bool wasOnRow = side.onRow;
    if (wasOnRow) side.last.emplace(side.parts.Fields(side.part), plan_.columns.size());
    side.onRow = side.parts.Next(side.part);
    if (!side.onRow) {
      side.end = true;
      return;
    }
    ++side.rows;
    if (&side == &source_ && link_) link_->DataChange();
    if (!wasOnRow) return;
    const auto before = [&](size_t c) { return side.last->Value(side.parts.Fields(side.part), c); };
    if (CompareKeys(before, [&](size_t c) { return side.Value(c); }) >= 0) throw TOrderLost{};
  }

  const TComparisonPlan& plan_;
  TPartSide source_, target_;
  TNotes& notes_;
  TTableComparison& result_;
  TDataLink* link_;
};

}  // namespace

void CompareInOrder(const TComparisonPlan& plan, TConnection& origen, TTransaction& tOrigen, TConnection& destino,
                    TTransaction& tDestino, size_t maxDifferences, const TTableComparer::TRowToWrite& rowToWrite,
                    TTableComparison& result, TDataLink* link, std::optional<size_t> parts, bool listDestinationOnly) {
  const TSideSelect sourceSelect = SideSelect(plan, true, origen, tOrigen);
  const TSideSelect destinationSelect = SideSelect(plan, false, destino, tDestino);
  // A dialect 1 connection reads a large integer literal as a double.
  const TPartBounds cut =
      origen.Dialect() == 3 && destino.Dialect() == 3 ? PartBounds(plan, origen, tOrigen, parts) : TPartBounds{};
  // The parts must hold every row of each side: FB 3 keeps -2^63 out of its place in an
  // index, so that no range of keys finds it.
  const int64_t destinationRows = cut.bounds.empty() ? 0 : TableRows(destino, tDestino, plan.tabla);
  TQueryParts source(origen, tOrigen), target(destino, tDestino);
  // A single part's blobs longer than a statement are compared piece by piece, its
  // readers waiting at their rows meanwhile; parts meet TLongBlobInParts at such a blob.
  source.Open(PartSelects(plan, sourceSelect.sql, origen.Dialect(), cut.bounds), sourceSelect.blobs,
              kStreamedBlobBytes);
  target.Open(PartSelects(plan, destinationSelect.sql, destino.Dialect(), cut.bounds), destinationSelect.blobs,
              kStreamedBlobBytes);

  const size_t count = source.Count();
  std::vector<TTableComparison> results(count);
  std::deque<TNotes> notes;
  std::vector<TInOrder> walks;
  walks.reserve(count);
  for (size_t p = 0; p < count; ++p) {
    notes.emplace_back(plan, results[p], maxDifferences, rowToWrite, listDestinationOnly);
    notes.back().SetStreamedBlobs([&](const FieldData& value) { return source.OpenStreamedBlob(value); },
                                  [&](const FieldData& value) { return target.OpenStreamedBlob(value); });
    walks.emplace_back(plan, source, target, p, notes.back(), results[p], link);
  }
  // Each part in turn, as far as its rows have come; when none can go on, the first
  // unfinished one waits for its rows.
  for (;;) {
    bool stepped = false;
    TInOrder* unfinished = nullptr;
    for (TInOrder& walk : walks) {
      while (!walk.Done() && walk.Step(false)) stepped = true;
      if (!walk.Done() && !unfinished) unfinished = &walk;
    }
    if (!unfinished) break;
    if (!stepped) unfinished->Step(true);
  }
  // As a query tells its link: once a row, and once more for the end of them.
  if (link) link->DataChange();
  if (!cut.bounds.empty()) {
    int64_t sourceRead = 0, destinationRead = 0;
    for (const TInOrder& walk : walks) {
      sourceRead += walk.SourceRows();
      destinationRead += walk.DestinationRows();
    }
    if (sourceRead != cut.sourceRows || destinationRead != destinationRows) throw TOrderLost{};
  }

  for (TTableComparison& part : results) {
    result.equal += part.equal;
    result.missing += part.missing;
    result.changed += part.changed;
    result.destinationOnly += part.destinationOnly;
    result.differenceCount += part.differenceCount;
    for (TDestinationOnlyRow& row : part.onlyInDestination) result.onlyInDestination.push_back(std::move(row));
    for (TDifference& difference : part.differences)
      if (result.differences.size() < maxDifferences) result.differences.push_back(std::move(difference));
  }
}

}  // namespace pasaje
