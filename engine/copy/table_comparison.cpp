#include "table_comparison.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "byte_charsets.h"
#include "carried_value.h"
#include "catalogue.h"
#include "column_name.h"
#include "comparison_plan.h"
#include "db_error.h"
#include "db_query.h"
#include "query_parts.h"
#include "segmented_comparison.h"
#include "shown_value.h"
#include "source_select.h"
#include "texts.h"
#include "value_text.h"

namespace pasaje {
namespace {

// Source rows, consecutive in the source's key order, whose destination rows one query
// asks for: more where each query costs a round trip.
constexpr size_t kRangeRows = 500;
constexpr size_t kRangeRowsOverNetwork = 2000;
// Nor more bytes of their rows, held until their destination rows come.
constexpr size_t kRangeBytes = 8 << 20;
// Source keys one query finds the destination rows of, when bytes alone do not match them.
constexpr size_t kProbeKeys = 32;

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
      struct TStamp {
        int32_t date;
        uint32_t time;
      };
      const TStamp x = NativeValue<TStamp>(a), y = NativeValue<TStamp>(b);
      const int days = Order(x.date, y.date);
      return days ? days : Order(x.time, y.time);
    }
    case FieldKind::Double: return Order(NativeValue<double>(a), NativeValue<double>(b));
    case FieldKind::Float: return Order(NativeValue<float>(a), NativeValue<float>(b));
    default: return Order(a.bytes, b.bytes);
  }
}

// A server gave an ordered plan's rows in an order the program does not follow, or not
// every row in the parts of a key's range: the table is then compared by asking the
// destination for each source key.
struct TOrderLost {};

// A row's values, owned: held while its destination row is looked up.
struct TOwnedRow {
  std::vector<std::string> bytes;
  std::vector<bool> nulls;
  std::vector<std::uint64_t> streamed;

  explicit TOwnedRow(const std::vector<TField>& fields, size_t count) {
    for (size_t c = 0; c < count; ++c) {
      bytes.emplace_back(fields[c].value.bytes);
      nulls.push_back(fields[c].value.isNull);
      streamed.push_back(fields[c].value.streamed);
    }
  }
  bool Streams() const { return std::any_of(streamed.begin(), streamed.end(), [](auto s) { return s != 0; }); }
  FieldData Value(const std::vector<TField>& fields, size_t c) const {
    FieldData value = fields[c].value;
    value.isNull = nulls[c];
    value.bytes = bytes[c];
    value.streamed = streamed[c];
    return value;
  }
  size_t Size() const {
    size_t size = 0;
    for (const std::string& value : bytes) size += value.size() + sizeof value;
    return size;
  }
};

// One side of a table, read ahead on a thread of its own.
class TSide {
 public:
  TSide(TConnection& connection, TTransaction& transaction, const std::string& sql, std::vector<std::string> blobs,
        TDataLink* link = nullptr)
      : query_(connection, transaction) {
    query_.SetDataLink(link);
    query_.SetSQL(sql);
    query_.SetBlobContents(std::move(blobs));
    query_.SetStreamedBlobs(kStreamedBlobBytes);
    query_.OpenReadingAhead(nullptr);
  }
  // A streamed blob of the row it is on, whose reader waits there meanwhile.
  TBlobPieces OpenStreamedBlob(const FieldData& value) { return query_.OpenStreamedBlob(value); }
  bool Eof() const { return query_.Eof(); }
  const std::vector<TField>& Fields() const { return query_.Fields(); }
  FieldData Value(size_t c) const { return query_.Fields()[c].value; }
  int Dialect() const { return query_.Dialect(); }
  void Next() { query_.Next(); }

 private:
  TQuery query_;
};

// The differences of one table, counted and kept up to the cap.
class TNotes {
 public:
  TNotes(const TComparisonPlan& plan, TTableComparison& result, size_t maxDifferences,
         const TTableComparer::TRowToWrite& rowToWrite, bool listDestinationOnly = false)
      : plan_(plan),
        result_(result),
        max_(maxDifferences),
        joined_(Tr("Copy", "%1 and %2")),
        rowToWrite_(rowToWrite),
        list_(listDestinationOnly) {}

  // A destination row no source row matched; `raw` when its text values are in its
  // column's own set, not read through a cast.
  template <typename TValueOf>
  void DestinationOnly(TValueOf valueOf, int dialect, bool raw = false) {
    ++result_.destinationOnly;
    if (!list_) return;
    TDestinationOnlyRow row;
    for (size_t k = 0; k < plan_.keyColumns.size(); ++k) {
      const size_t c = plan_.keyColumns[k];
      const TComparedColumn& column = plan_.columns[c];
      FieldData value = valueOf(c);
      const unsigned set = column.carriage.destinationSet;
      const TCharset charset{column.castDestination && !raw ? "UTF8" : column.destinationSetName,
                             set == kCharsetUtf8 ? 4 : set == kCharsetUnicodeFss ? 3 : DecodesItself(set) ? 1 : 4};
      if (IsText(value.kind) && !value.isNull) value.charset = charset.name.empty() ? nullptr : &charset;
      if (k) row.condition += " and ";
      AppendColumnName(row.condition, plan_.key[k], dialect);
      row.condition += " = ";
      AppendLiteral(row.condition, value, dialect);
      std::string part =
          ShownKeyPart(plan_.key[k], valueOf(c), column.castDestination && !raw ? kCharsetUtf8 : set, dialect);
      row.key = k ? Arg(joined_, {row.key, part}) : std::move(part);
    }
    result_.onlyInDestination.push_back(std::move(row));
  }

  // How the contents of streamed blobs of each side are read, piece by piece.
  using TOpen = std::function<TBlobPieces(const FieldData&)>;
  void SetStreamedBlobs(TOpen source, TOpen destination) {
    openSource_ = std::move(source);
    openDestination_ = std::move(destination);
  }

  // The source row's key as every message names it.
  template <typename TValueOf>
  std::string KeyText(TValueOf valueOf, int dialect) const {
    std::string text;
    for (size_t k = 0; k < plan_.keyColumns.size(); ++k) {
      const size_t c = plan_.keyColumns[k];
      std::string part = ShownKeyPart(plan_.key[k], valueOf(c), plan_.columns[c].carriage.sourceSet, dialect);
      text = k ? Arg(joined_, {text, part}) : std::move(part);
    }
    return text;
  }

  template <typename TValueOf>
  void Missing(TValueOf valueOf, int dialect) {
    ++result_.missing;
    if (max_ > 0) Note({KeyText(valueOf, dialect), {}, {}, {}});
    else ++result_.differenceCount;
    ToWrite(valueOf);
  }

  // Compares a matched pair of rows column by column; `key` makes the row's name when
  // a column differs.
  template <typename TSourceOf, typename TDestinationOf, typename TKey>
  void Pair(TSourceOf sourceOf, int sourceDialect, TDestinationOf destinationOf, int destinationDialect, TKey key) {
    bool same = true;
    std::string name;
    for (size_t c = 0; c < plan_.columns.size(); ++c) {
      const TComparedColumn& column = plan_.columns[c];
      const FieldData s = sourceOf(c), d = destinationOf(c);
      if (s.streamed || d.streamed) {
        const std::optional<TStreamedParting> parting = StreamedDifference(s, sourceDialect, d, destinationDialect, column);
        if (!parting) continue;
        same = false;
        if (max_ == 0) {
          ++result_.differenceCount;
          continue;
        }
        if (name.empty()) name = key();
        Note({name, column.name, parting->source, parting->destination});
        continue;
      }
      if (SameAsCarried(s, sourceDialect, d, destinationDialect, column.carriage)) continue;
      if (max_ == 0) {
        // Only counted: no text is made.
        ++result_.differenceCount;
        same = false;
        continue;
      }
      if (same) name = key();
      same = false;
      Note(Shown(name, column, s, sourceDialect, d, destinationDialect));
    }
    ++(same ? result_.equal : result_.changed);
    if (!same) ToWrite(sourceOf);
  }

 private:
  template <typename TValueOf>
  void ToWrite(TValueOf valueOf) {
    if (!rowToWrite_) return;
    std::vector<FieldData> key;
    for (const size_t c : plan_.keyColumns) key.push_back(valueOf(c));
    rowToWrite_(key);
  }

  // Streamed blobs are compared piece by piece; one against NULL is shown by its length.
  std::optional<TStreamedParting> StreamedDifference(const FieldData& s, int sourceDialect, const FieldData& d,
                                                     int destinationDialect, const TComparedColumn& column) const {
    if (!s.isNull && !d.isNull) return StreamedParting(s, d, column.carriage, openSource_, openDestination_);
    const auto shown = [](const FieldData& value, unsigned set, int dialect) {
      return value.streamed ? Arg(Tr("Verify", "a value of %1 bytes"), {std::to_string(value.streamed)})
                            : ShownValue(value, set, dialect);
    };
    return TStreamedParting{shown(s, column.carriage.sourceSet, sourceDialect),
                            shown(d, column.carriage.destinationSet, destinationDialect)};
  }

  void Note(TDifference difference) {
    if (result_.differences.size() < max_) result_.differences.push_back(std::move(difference));
    ++result_.differenceCount;
  }

  // The two values of a difference; where they look alike, the bytes where they part.
  static TDifference Shown(const std::string& key, const TComparedColumn& column, const FieldData& s,
                           int sourceDialect, const FieldData& d, int destinationDialect) {
    TDifference difference{key, column.name, ShownValue(s, column.carriage.sourceSet, sourceDialect),
                           ShownValue(d, column.carriage.destinationSet, destinationDialect)};
    if (s.isNull || d.isNull || !IsText(s.kind) || !IsText(d.kind)) return difference;
    const bool cut = difference.source.size() > 2 && !difference.source.ends_with('\'');
    if (difference.source != difference.destination && !cut) return difference;
    const std::optional<std::string> carried =
        CarriedText(s.bytes, column.carriage.sourceSet, column.carriage.destinationSet);
    const auto [a, b] = ShownParting(carried ? std::string_view(*carried) : s.bytes, d.bytes);
    difference.source += a;
    difference.destination += b;
    return difference;
  }

  const TComparisonPlan& plan_;
  TTableComparison& result_;
  size_t max_;
  std::string joined_;
  const TTableComparer::TRowToWrite& rowToWrite_;
  bool list_;
  TOpen openSource_, openDestination_;
};

// " order by" the destination's key, spelt for a side's dialect.
std::string KeyOrder(const TComparisonPlan& plan, int dialect) {
  std::string text = " order by ";
  for (size_t k = 0; k < plan.key.size(); ++k) {
    if (k) text += ", ";
    AppendColumnName(text, plan.key[k], dialect);
  }
  return text;
}

// One side's select of the compared columns, `tail` after them, and the blobs whose
// contents come with its rows (over a network, as wide as that side's data asks).
struct TSideSelect {
  std::string sql;
  std::vector<std::string> blobs;
};
TSideSelect SideSelect(const TComparisonPlan& plan, bool source, TConnection& connection, TTransaction& transaction,
                       const std::string& tail = {}) {
  TSideSelect select;
  select.blobs = RidingBlobs(plan, source, BlobsWithRowsFor(connection.RoundTrip()));
  select.sql = ComparedSelect(plan, source, connection.Dialect(), tail, select.blobs,
                              RidingWidths(connection, transaction, plan.tabla, select.blobs));
  return select;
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
  if (!plan.integerKey || (!parts && origen.RoundTrip() < kPartsRoundTrip)) return {};
  std::string key;
  AppendColumnName(key, plan.key[0], origen.Dialect());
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

// The rows of a table, in a transaction.
int64_t Rows(TConnection& connection, TTransaction& transaction, const std::string& tabla) {
  TQuery count(connection, transaction);
  count.SetSQL("select count(*) from " + tabla);
  count.Open();
  const int64_t rows = SelectedNumber(count.Fields().at(0));
  count.Close();
  return rows;
}

// A side's select cut at `bounds` into its parts, each in key order.
std::vector<std::string> PartSelects(const TComparisonPlan& plan, const std::string& select, int dialect,
                                     const std::vector<int64_t>& bounds) {
  std::string key;
  AppendColumnName(key, plan.key[0], dialect);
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

// Both sides in key order, walked together; over a slow link in parts, each with its
// own notes, joined in key order at the end.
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
  const int64_t destinationRows = cut.bounds.empty() ? 0 : Rows(destino, tDestino, plan.tabla);
  TQueryParts source(origen, tOrigen), target(destino, tDestino);
  // A single part's blobs longer than a statement are compared piece by piece, its
  // readers waiting at their rows meanwhile; parts read their blobs whole.
  const std::uint64_t streamed = cut.bounds.empty() ? kStreamedBlobBytes : 0;
  source.Open(PartSelects(plan, sourceSelect.sql, origen.Dialect(), cut.bounds), sourceSelect.blobs, streamed);
  target.Open(PartSelects(plan, destinationSelect.sql, destino.Dialect(), cut.bounds), destinationSelect.blobs,
              streamed);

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

// The source rows in the source's key order, taken in ranges of consecutive keys: the
// destination gives the rows between the range's first and last key, carried into its
// columns and compared in its own sets and collations, and a source row is matched with
// the one whose key holds the same carried bytes. A source row left without one has its
// key looked up alone, so the destination's own equality decides where bytes do not
// (a caseless collation, keys the two sides order otherwise): the ranges only save
// queries, they decide nothing.
class TLookup {
 public:
  TLookup(const TComparisonPlan& plan, TConnection& destino, TTransaction& tDestino, TNotes& notes,
          TTableComparison& result)
      : plan_(plan), destino_(destino), tDestino_(tDestino), notes_(notes), result_(result), blobReader_(destino, tDestino) {
    TSideSelect select = SideSelect(plan, false, destino, tDestino, ", rdb$db_key");
    select_ = std::move(select.sql);
    blobs_ = std::move(select.blobs);
    keyNames_.resize(plan.key.size());
    for (size_t k = 0; k < plan.key.size(); ++k) AppendColumnName(keyNames_[k], plan.key[k], destino.Dialect());
  }

  void Run(TConnection& origen, TTransaction& tOrigen, TDataLink* link, bool listDestinationOnly) {
    const TSideSelect sourceSelect = SideSelect(plan_, true, origen, tOrigen);
    TSide source(origen, tOrigen, sourceSelect.sql + KeyOrder(plan_, origen.Dialect()), sourceSelect.blobs, link);
    sourceFields_ = &source.Fields();
    sourceDialect_ = source.Dialect();
    notes_.SetStreamedBlobs([&](const FieldData& value) { return source.OpenStreamedBlob(value); },
                            [&](const FieldData& value) { return blobReader_.OpenStreamedBlob(value); });
    destinationRows_ = Rows(destino_, tDestino_, plan_.tabla);
    const size_t most = BlobsWithRowsFor(destino_.RoundTrip()) ? kRangeRowsOverNetwork : kRangeRows;
    size_t bytes = 0;
    for (; !source.Eof(); source.Next()) {
      rows_.emplace_back(source.Fields(), plan_.columns.size());
      bytes += rows_.back().Size();
      // A row with a streamed blob is compared while the source's reader waits at it.
      if (rows_.size() >= most || bytes >= kRangeBytes || rows_.back().Streams()) {
        LookUp();
        bytes = 0;
      }
    }
    LookUp();
    if (!listDestinationOnly || destinationRows_ == static_cast<int64_t>(matched_.size())) {
      result_.destinationOnly = destinationRows_ - static_cast<int64_t>(matched_.size());
      return;
    }
    // The rows no source row matched, each by its key as the destination holds it.
    std::string select = "select ";
    for (const std::string& name : keyNames_) select += name + ", ";
    TQuery keys(destino_, tDestino_);
    keys.SetSQL(select + "rdb$db_key from " + plan_.tabla);
    for (keys.Open(); !keys.Eof(); keys.Next()) {
      const std::vector<TField>& row = keys.Fields();
      if (matched_.count(std::string(row.back().value.bytes))) continue;
      notes_.DestinationOnly(
          [&](size_t c) {
            const size_t k = static_cast<size_t>(
                std::find(plan_.keyColumns.begin(), plan_.keyColumns.end(), c) - plan_.keyColumns.begin());
            return row.at(k).value;
          },
          destino_.Dialect(), true);
    }
    keys.Close();
  }

 private:
  FieldData SourceValue(const TOwnedRow& row, size_t c) const { return row.Value(*sourceFields_, c); }

  // The destination's key value of a source row as a literal; none when the destination
  // cannot hold it, so the row cannot be there.
  std::optional<std::string> KeyLiteral(const TOwnedRow& row, size_t k) const {
    const size_t c = plan_.keyColumns[k];
    const TComparedColumn& column = plan_.columns[c];
    FieldData value = SourceValue(row, c);
    std::string literal;
    if (IsText(value.kind) && !value.isNull) {
      const std::optional<std::string> carried =
          CarriedText(value.bytes, column.carriage.sourceSet, column.carriage.destinationSet);
      if (!carried) return std::nullopt;
      const unsigned set = column.carriage.destinationSet;
      const TCharset charset{column.castDestination ? "UTF8" : column.destinationSetName,
                             set == kCharsetUtf8 ? 4 : set == kCharsetUnicodeFss ? 3 : DecodesItself(set) ? 1 : 4};
      value.bytes = *carried;
      value.charset = charset.name.empty() ? nullptr : &charset;
      AppendLiteral(literal, value, sourceDialect_);
      return literal;
    }
    // A key the destination rounds finds the row its rounded value finds, as the copy's
    // statement does.
    if (column.carriage.rounding)
      if (const std::optional<std::string> held = Narrowed(value, sourceDialect_, *column.carriage.rounding))
        return "'" + *held + "'";
    AppendLiteral(literal, value, sourceDialect_);
    return literal;
  }

  // A key's values in a form equal for the source row and the destination row that the
  // copy makes of it: the carried bytes without their padding, or a value's text.
  std::string MatchingForm(const std::vector<FieldData>& values, bool source) const {
    std::string form;
    for (size_t k = 0; k < values.size(); ++k) {
      const TComparedColumn& column = plan_.columns[plan_.keyColumns[k]];
      const FieldData& value = values[k];
      std::string part;
      if (value.isNull) {
        part = "\x01";
      } else if (IsText(value.kind)) {
        std::optional<std::string> carried(std::string(value.bytes));
        if (source) carried = CarriedText(value.bytes, column.carriage.sourceSet, column.carriage.destinationSet);
        if (!carried) return {};
        part = WithoutPadding(*carried, column.carriage.destinationSet);
      } else {
        std::optional<std::string> held;
        if (source && column.carriage.rounding) held = Narrowed(value, sourceDialect_, *column.carriage.rounding);
        part = held ? *held : ValueText(value, source ? sourceDialect_ : destino_.Dialect());
      }
      form += std::to_string(part.size()) + ":" + part;
    }
    return form;
  }

  std::string Condition(const std::vector<std::string>& literals) const {
    std::string condition;
    for (size_t k = 0; k < literals.size(); ++k) {
      if (k) condition += " and ";
      condition += keyNames_[k] + " = " + literals[k];
    }
    return condition;
  }

  // Keys from `k` on at or after (`comparison` ">") or at or before ("<") the key of
  // `literals`, in the destination's order: K1 > a or (K1 = a and (K2 > b or (K2 = b and K3 >= c))).
  std::string Bound(const std::vector<std::string>& literals, const char* comparison, size_t k = 0) const {
    const std::string& name = keyNames_[k];
    if (k + 1 == literals.size()) return name + " " + comparison + "= " + literals[k];
    return name + " " + comparison + " " + literals[k] + " or (" + name + " = " + literals[k] + " and (" +
           Bound(literals, comparison, k + 1) + "))";
  }

  // The destination rows from the first key to the last one given, in key order.
  std::string RangeQuery(const std::vector<std::string>& first, const std::vector<std::string>& last,
                         size_t rows) const {
    // The range of the first key column lets the server walk its index from the first key.
    std::string where = keyNames_[0] + " >= " + first[0] + " and " + keyNames_[0] + " <= " + last[0];
    if (first.size() > 1) where += " and (" + Bound(first, ">") + ") and (" + Bound(last, "<") + ")";
    std::string order;
    for (const std::string& name : keyNames_) order += (order.empty() ? " order by " : ", ") + name;
    return "select first " + std::to_string(rows) + select_.substr(6) + " where " + where + order;
  }

  // Compares the rows held with their destination rows.
  void LookUp() {
    if (rows_.empty()) return;
    std::vector<std::optional<std::vector<std::string>>> literals(rows_.size());
    std::optional<size_t> first, last;
    for (size_t r = 0; r < rows_.size(); ++r) {
      std::vector<std::string> row;
      for (size_t k = 0; k < plan_.key.size(); ++k) {
        std::optional<std::string> literal = KeyLiteral(rows_[r], k);
        if (!literal) break;
        row.push_back(std::move(*literal));
      }
      if (row.size() < plan_.key.size()) continue;
      literals[r] = std::move(row);
      if (!first) first = r;
      last = r;
    }

    // The destination rows of the range, by the form of their keys and by their db_key.
    std::vector<TOwnedRow> found;
    std::unordered_map<std::string, size_t> byForm, byDbKey;
    TQuery query(destino_, tDestino_);
    const std::vector<TField>* fields = nullptr;
    if (first) {
      // Room for as many destination rows again as there are source rows: a range that
      // holds more leaves the rest to be looked up alone.
      query.SetSQL(RangeQuery(*literals[*first], *literals[*last], 2 * rows_.size() + 16));
      query.SetBlobContents(blobs_);
      query.SetStreamedBlobs(kStreamedBlobBytes);
      for (query.Open(); !query.Eof(); query.Next()) {
        found.emplace_back(query.Fields(), plan_.columns.size() + 1);
        byForm.emplace(MatchingForm(KeyValues(found.back(), query.Fields()), false), found.size() - 1);
        byDbKey.emplace(found.back().bytes.back(), found.size() - 1);
      }
      fields = &query.Fields();
    }

    std::vector<std::optional<size_t>> match(rows_.size());
    std::vector<bool> taken(found.size(), false);
    std::vector<size_t> unmatched;
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (!literals[r]) continue;
      const auto at = byForm.find(MatchingForm(KeyValues(rows_[r], *sourceFields_), true));
      if (at != byForm.end()) {
        // One another source row took already: the two are one row there.
        match[r] = at->second;
        taken[at->second] = true;
      } else {
        unmatched.push_back(r);
      }
    }
    // Where both servers order the key alike, a row the range does not hold is not
    // there, unless the range was cut short or holds a row no source key took in its bytes.
    const bool wholeRange = found.size() < 2 * rows_.size() + 16;
    const bool probe = !plan_.sameOrder || !wholeRange || std::find(taken.begin(), taken.end(), false) != taken.end();
    if (!unmatched.empty() && probe && destinationRows_ > 0) Probe(unmatched, literals, found, byDbKey, match, fields);

    for (size_t r = 0; r < rows_.size(); ++r) {
      const TOwnedRow& row = rows_[r];
      const auto sourceOf = [&](size_t c) { return SourceValue(row, c); };
      const auto keyText = [&] { return notes_.KeyText(sourceOf, sourceDialect_); };
      if (!match[r]) {
        notes_.Missing(sourceOf, sourceDialect_);
        continue;
      }
      const TOwnedRow& there = found[*match[r]];
      if (!matched_.insert(there.bytes.back()).second) ++result_.merged;
      notes_.Pair(sourceOf, sourceDialect_, [&](size_t c) { return there.Value(*fields, c); }, destino_.Dialect(),
                  keyText);
    }
    rows_.clear();
  }

  std::vector<FieldData> KeyValues(const TOwnedRow& row, const std::vector<TField>& fields) const {
    std::vector<FieldData> values;
    for (const size_t c : plan_.keyColumns) values.push_back(row.Value(fields, c));
    return values;
  }

  // Finds the destination row of each unmatched source row by its key alone, as the
  // destination's own equality finds it; one it has not given yet joins `found`.
  void Probe(const std::vector<size_t>& unmatched, const std::vector<std::optional<std::vector<std::string>>>& literals,
             std::vector<TOwnedRow>& found, std::unordered_map<std::string, size_t>& byDbKey,
             std::vector<std::optional<size_t>>& match, const std::vector<TField>*& fields) {
    for (size_t first = 0; first < unmatched.size(); first += kProbeKeys) {
      std::string probe;
      const size_t last = std::min(unmatched.size(), first + kProbeKeys);
      for (size_t u = first; u < last; ++u) {
        probe += probe.empty() ? "select " : " union all select ";
        probe += std::to_string(unmatched[u]) + " as I_, " + select_.substr(7) + " where " +
                 Condition(*literals[unmatched[u]]);
      }
      TQuery query(destino_, tDestino_);
      query.SetSQL(probe);
      query.SetBlobContents(blobs_);
      query.SetStreamedBlobs(kStreamedBlobBytes);
      for (query.Open(); !query.Eof(); query.Next()) {
        const std::vector<TField>& row = query.Fields();
        const auto r = static_cast<size_t>(SelectedNumber(row.at(0)));
        const std::vector<TField> values(row.begin() + 1, row.end());
        TOwnedRow owned(values, plan_.columns.size() + 1);
        const auto [at, added] = byDbKey.emplace(owned.bytes.back(), found.size());
        if (added) found.push_back(std::move(owned));
        match.at(r) = at->second;
        if (!fields) fields = &probeFields_.emplace_back(values);
      }
    }
  }

  const TComparisonPlan& plan_;
  TConnection& destino_;
  TTransaction& tDestino_;
  TNotes& notes_;
  TTableComparison& result_;
  std::string select_;
  std::vector<std::string> blobs_;
  std::vector<std::string> keyNames_;
  const std::vector<TField>* sourceFields_ = nullptr;
  int sourceDialect_ = 3;
  std::vector<TOwnedRow> rows_;
  int64_t destinationRows_ = 0;
  std::deque<std::vector<TField>> probeFields_;
  // The destination rows some source row matched, by their db_key.
  std::unordered_set<std::string> matched_;
  // Reads the destination's streamed blobs, by their ids.
  TQuery blobReader_;
};

}  // namespace

TTableComparer::TTableComparer(TConnection& origen, TConnection& destino, TTransaction* sourceSnapshot,
                               TTransaction* destinationTransaction)
    : origen_(origen),
      destino_(destino),
      sourceSnapshot_(sourceSnapshot),
      destinationTransaction_(destinationTransaction),
      tOrigen_(origen, kReadOnlySnapshotNoWait),
      tDestino_(destino, kReadOnlySnapshotNoWait) {}

TTableComparer::~TTableComparer() { End(); }

void TTableComparer::End() noexcept {
  tDestino_.EndQuietly();
  tOrigen_.EndQuietly();
}

TTableComparison TTableComparer::Compare(const std::string& tabla, size_t maxDifferences) {
  TTableComparison result;
  result.tabla = tabla;
  TPlanOrRefusal planned = PlanComparison(tabla, origen_, Source(), destino_, Destination(), roundToDestination_);
  if (!planned.plan) {
    result.error = std::move(planned.refusal);
    return result;
  }
  const TComparisonPlan& plan = *planned.plan;
  if (plan.ordered) {
    try {
      CompareInOrder(plan, origen_, Source(), destino_, Destination(), maxDifferences, rowToWrite_, result, dataLink_,
                     parts_, listDestinationOnly_);
      return result;
    } catch (const TOrderLost&) {
      result = TTableComparison{};
      result.tabla = tabla;
    }
  }
  TNotes notes(plan, result, maxDifferences, rowToWrite_, listDestinationOnly_);
  TLookup(plan, destino_, Destination(), notes, result).Run(origen_, Source(), dataLink_, listDestinationOnly_);
  return result;
}

std::string RowKeyForm(const std::vector<FieldData>& key) {
  std::string form;
  for (const FieldData& value : key) {
    if (value.isNull) {
      form += "-;";
      continue;
    }
    form += std::to_string(value.bytes.size()) + ":";
    form += value.bytes;
  }
  return form;
}

}  // namespace pasaje
