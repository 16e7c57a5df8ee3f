#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "carried_value.h"
#include "comparison_plan.h"
#include "db_query.h"
#include "segmented_comparison.h"
#include "table_comparison.h"

namespace pasaje {

// The differences of one table, counted and kept up to the cap.
class TNotes {
 public:
  TNotes(const TComparisonPlan& plan, TTableComparison& result, size_t maxDifferences,
         const TTableComparer::TRowToWrite& rowToWrite, bool listDestinationOnly = false)
      : plan_(plan),
        result_(result),
        max_(maxDifferences),
        rowToWrite_(rowToWrite),
        list_(listDestinationOnly) {}

  // A destination row no source row matched; `raw` when its text values are in its
  // column's own set, not read through a cast.
  template <typename TValueOf>
  void DestinationOnly(TValueOf valueOf, int dialect, bool raw = false) {
    ++result_.destinationOnly;
    if (!list_) return;
    const auto set = [&](size_t k) {
      const TComparedColumn& column = plan_.columns[plan_.keyColumns[k]];
      return column.castDestination && !raw ? kCharsetUtf8 : column.carriage.destinationSet;
    };
    TDestinationOnlyRow row;
    plan_.key.AppendCondition(row.condition, dialect, [&](std::string& out, size_t k) {
      AppendDestinationLiteral(out, valueOf(plan_.keyColumns[k]), plan_.columns[plan_.keyColumns[k]], raw, dialect);
    });
    row.key = plan_.key.Text([&](size_t k) { return valueOf(plan_.keyColumns[k]); }, set, dialect);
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
    return plan_.key.Text([&](size_t k) { return valueOf(plan_.keyColumns[k]); },
                          [&](size_t k) { return plan_.columns[plan_.keyColumns[k]].carriage.sourceSet; }, dialect);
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
                                                     int destinationDialect, const TComparedColumn& column) const;
  void Note(TDifference difference);
  // The two values of a difference; where they look alike, the bytes where they part.
  static TDifference Shown(const std::string& key, const TComparedColumn& column, const FieldData& s,
                           int sourceDialect, const FieldData& d, int destinationDialect);

  const TComparisonPlan& plan_;
  TTableComparison& result_;
  size_t max_;
  const TTableComparer::TRowToWrite& rowToWrite_;
  bool list_;
  TOpen openSource_, openDestination_;
};

}  // namespace pasaje
