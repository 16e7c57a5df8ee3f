/*
 * Turns a mismatch found while comparing a pair of rows into the two texts a report shows, and
 * adds it to the table's result. Streamed blobs get their texts from a piecewise reading and other
 * values from their shown literals, with the parting bytes added when the literals alone may not
 * tell them apart.
 */
#include "comparison_notes.h"

#include "shown_value.h"
#include "texts.h"

namespace pasaje {

std::optional<TStreamedParting> TNotes::StreamedDifference(const FieldData& s, int sourceDialect, const FieldData& d,
                                                   int destinationDialect, const TComparedColumn& column) const {
  // An empty result means no difference, and the caller then moves on to the next column. Past
  // this line at least one side is NULL, so no content is read.
  if (!s.isNull && !d.isNull) return StreamedParting(s, d, column.carriage, openSource_, openDestination_);
  const auto shown = [](const FieldData& value, unsigned set, int dialect) {
    return value.streamed ? Arg(Tr("Verify", "a value of %1 bytes"), {std::to_string(value.streamed)})
                          : ShownValue(value, set, dialect);
  };
  return TStreamedParting{shown(s, column.carriage.sourceSet, sourceDialect),
                          shown(d, column.carriage.destinationSet, destinationDialect)};
}

void TNotes::Note(TDifference difference) {
  // Past the cap only the count grows: with a cap of 100 and 250 differences, 100 are kept and 250
  // counted.
  if (result_.differences.size() < max_) result_.differences.push_back(std::move(difference));
  ++result_.differenceCount;
}

TDifference TNotes::Shown(const std::string& key, const TComparedColumn& column, const FieldData& s,
                           int sourceDialect, const FieldData& d, int destinationDialect) {
  TDifference difference{key, column.name, ShownValue(s, column.carriage.sourceSet, sourceDialect),
                         ShownValue(d, column.carriage.destinationSet, destinationDialect)};
  if (s.isNull || d.isNull || !IsText(s.kind) || !IsText(d.kind)) return difference;
  // A shown text without its closing quote counts as cut short, so its difference may lie beyond
  // what is shown.
  const bool cut = difference.source.size() > 2 && !difference.source.ends_with('\'');
  if (difference.source != difference.destination && !cut) return difference;
  // Bytes are compared in the destination's set, or the encoding alone would part them: é is E9 in
  // WIN1252 but C3 A9 in UTF8.
  const std::optional<std::string> carried =
      CarriedText(s.bytes, column.carriage.sourceSet, column.carriage.destinationSet);
  const auto [a, b] = ShownParting(carried ? std::string_view(*carried) : s.bytes, d.bytes);
  difference.source += a;
  difference.destination += b;
  return difference;
}

}  // namespace pasaje
