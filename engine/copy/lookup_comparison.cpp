#include "lookup_comparison.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "byte_charsets.h"
#include "carried_value.h"
#include "catalogue.h"
#include "column_name.h"
#include "owned_row.h"
#include "segmented_comparison.h"
#include "source_select.h"
#include "table_key.h"
#include "value_text.h"

namespace pasaje {
namespace {

// Source rows, consecutive in the source's key order, whose destination rows one query
// asks for: more where each query costs a round trip.
constexpr size_t kRangeRows = 500;
constexpr size_t kRangeRowsOverNetwork = 2000;
// Nor more bytes of their rows, held until their destination rows come.
constexpr size_t kRangeBytes = 8 << 20;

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
    keyNames_.resize(plan.key.Size());
    for (size_t k = 0; k < plan.key.Size(); ++k) AppendColumnName(keyNames_[k], plan.key.Columns()[k], destino.Dialect());
  }

  void Run(TConnection& origen, TTransaction& tOrigen, TDataLink* link, bool listDestinationOnly) {
    const TSideSelect sourceSelect = SideSelect(plan_, true, origen, tOrigen);
    TSide source(origen, tOrigen, sourceSelect.sql + KeyOrder(plan_, origen.Dialect()), sourceSelect.blobs, link);
    sourceFields_ = &source.Fields();
    sourceDialect_ = source.Dialect();
    notes_.SetStreamedBlobs([&](const FieldData& value) { return source.OpenStreamedBlob(value); },
                            [&](const FieldData& value) { return blobReader_.OpenStreamedBlob(value); });
    destinationRows_ = TableRows(destino_, tDestino_, plan_.tabla);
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
      value.bytes = *carried;
      AppendDestinationLiteral(literal, value, column, false, sourceDialect_);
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
        AppendKeyForm(form, std::nullopt);
        continue;
      }
      if (IsText(value.kind)) {
        std::optional<std::string> carried(std::string(value.bytes));
        if (source) carried = CarriedText(value.bytes, column.carriage.sourceSet, column.carriage.destinationSet);
        if (!carried) return {};
        part = WithoutPadding(*carried, column.carriage.destinationSet);
      } else {
        std::optional<std::string> held;
        if (source && column.carriage.rounding) held = Narrowed(value, sourceDialect_, *column.carriage.rounding);
        part = held ? *held : ValueText(value, source ? sourceDialect_ : destino_.Dialect());
      }
      AppendKeyForm(form, part);
    }
    return form;
  }

  std::string Condition(const std::vector<std::string>& literals) const {
    std::string condition;
    plan_.key.AppendCondition(condition, destino_.Dialect(), [&](std::string& out, size_t k) { out += literals[k]; });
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
      for (size_t k = 0; k < plan_.key.Size(); ++k) {
        std::optional<std::string> literal = KeyLiteral(rows_[r], k);
        if (!literal) break;
        row.push_back(std::move(*literal));
      }
      if (row.size() < plan_.key.Size()) continue;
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
      const size_t last = std::min(unmatched.size(), first + kProbeKeys);
      std::vector<std::string> conditions;
      for (size_t u = first; u < last; ++u) conditions.push_back(Condition(*literals[unmatched[u]]));
      TQuery query(destino_, tDestino_);
      query.SetSQL(KeyProbe(std::string_view(select_).substr(7), conditions));
      query.SetBlobContents(blobs_);
      query.SetStreamedBlobs(kStreamedBlobBytes);
      for (query.Open(); !query.Eof(); query.Next()) {
        const std::vector<TField>& row = query.Fields();
        const size_t r = unmatched.at(first + static_cast<size_t>(SelectedNumber(row.at(0))));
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

void CompareByLookup(const TComparisonPlan& plan, TConnection& origen, TTransaction& tOrigen, TConnection& destino,
                     TTransaction& tDestino, TNotes& notes, TTableComparison& result, TDataLink* link,
                     bool listDestinationOnly) {
  TLookup(plan, destino, tDestino, notes, result).Run(origen, tOrigen, link, listDestinationOnly);
}

}  // namespace pasaje
