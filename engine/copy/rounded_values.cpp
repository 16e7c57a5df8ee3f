/*
 * Decides from two column types whether a value may lose digits between them, and tests rows for
 * values that do. The constructor pairs source and destination columns by name and keeps those
 * with a narrowing, so Check goes through that short list for each row. There, a value that would
 * change either raises or adds to the count, as `allowed_` says.
 */
#include "rounded_values.h"

#include "db_error.h"
#include "shown_value.h"
#include "texts.h"

namespace pasaje {
namespace {


bool ExactType(int type) {
  return type == TColumnType::kSmallInt || type == TColumnType::kInteger || type == TColumnType::kBigInt ||
         type == TColumnType::kInt128;
}

// The most digits an exact type holds, whatever its scale.
int ExactDigits(const TColumnType& column) {
  switch (column.type) {
    case TColumnType::kSmallInt: return 5;
    case TColumnType::kInteger: return 10;
    case TColumnType::kBigInt: return 19;
    // Left for INT128, whose largest values, about 1.7e38, have 39 digits.
    default: return 39;
  }
}

}  // namespace

std::optional<TNarrowing> NarrowingOf(const TColumnType& source, const TColumnType& destination) {
  const bool text = source.Characters();
  const bool decFloat = source.type == TColumnType::kDecFloat16 || source.type == TColumnType::kDecFloat34;
  if (ExactType(destination.type)) {
    // Scales are negative for decimals: -4 into -2 loses two places and is narrowed (-4 < -2),
    // while -2 into -4 keeps them all. Texts and floating-point sources may have any number of
    // decimals, so they are narrowed whatever the scale.
    if (ExactType(source.type) ? source.scale < destination.scale : text || decFloat || source.Approximate())
      return TNarrowing{TNarrowing::TInto::Exact, destination.scale, 0};
    return std::nullopt;
  }
  if (destination.type == TColumnType::kFloat)
    return source.type == TColumnType::kDouble ? std::optional<TNarrowing>(TNarrowing{TNarrowing::TInto::Float, 0, 0})
                                               : std::nullopt;
  if (destination.type == TColumnType::kDecFloat16 || destination.type == TColumnType::kDecFloat34) {
    const int digits = destination.type == TColumnType::kDecFloat16 ? 16 : 34;
    // The most digits the source may bring. A BIGINT (19) is narrowed by 16 digits but not by 34,
    // an INTEGER (10) by neither. A text has no limit of its own, so it counts as one digit too
    // many and is always checked; 0 means that no check is made.
    const int sourceDigits = ExactType(source.type)                      ? ExactDigits(source)
                             : source.type == TColumnType::kDecFloat34 ? 34
                             : source.type == TColumnType::kDouble     ? 17
                             : text                                    ? digits + 1
                                                                       : 0;
    if (sourceDigits > digits) return TNarrowing{TNarrowing::TInto::DecFloat, 0, digits};
  }
  return std::nullopt;
}

TRoundedValues::TRoundedValues(const std::vector<TColumnType>& source, const std::vector<TColumnType>& destination,
                               std::span<const TField> own, const std::vector<bool>& writable, bool allowed)
    : allowed_(allowed) {
  for (std::size_t f = 0; f < own.size() && f < writable.size(); ++f) {
    if (!writable[f]) continue;
    const TColumnType* from = Named(source, own[f].name);
    const TColumnType* into = Named(destination, own[f].name);
    // A column that either side lacks is left unchecked.
    if (!from || !into) continue;
    if (const std::optional<TNarrowing> narrowing = NarrowingOf(*from, *into))
      columns_.push_back({f, *narrowing, from->Declared(), into->Declared()});
  }
}

void TRoundedValues::Check(std::span<const TField> row, int dialect) {
  for (const TColumn& column : columns_) {
    // `at` is a position among the source's own columns, so `row` must begin with them in the
    // order the constructor saw.
    const TField& field = row[column.at];
    const std::optional<std::string> held = Narrowed(field.value, dialect, column.narrowing);
    if (!held) continue;
    if (allowed_) {
      // Counts values, not rows: a row with three rounded values adds three.
      ++count_;
      continue;
    }
    EDatabaseError error(Arg(Tr("Copy", "The value %1 (%2) would arrive as %3 in the destination column (%4). The "
                                        "copy does not round values unless round_to_destination=true is set in "
                                        "[Destino]."),
                             {ShownValue(field.value, field.charsetId, dialect), column.sourceType, *held,
                              column.destinationType}));
    error.SetColumn(field.name);
    throw error;
  }
}

}  // namespace pasaje
