#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "byte_charsets.h"
#include "field_data.h"
#include "narrowed_value.h"

namespace pasaje {

// How the values of a source column land in the destination column of its name.
struct TCarriage {
  unsigned sourceSet = 0;       // the set of the source value's bytes, for text
  unsigned destinationSet = 0;  // the set of the destination value's bytes, for text
  bool destinationFixed = false;  // the destination is a CHAR, padded to its length
  // Set where the destination may round the column's values and the copy lets it
  // (round_to_destination): a value is then what the destination rounds it to.
  std::optional<TNarrowing> rounding;
};

// The bytes a source text of set `from` lands as in a column of set `to`: the same
// characters in that set. None when a byte of the source is no character of its set,
// or a character has none of its own in `to`: the copy refuses such a value. Bytes of
// NONE and OCTETS, and any bytes into those, land as they are.
std::optional<std::string> CarriedText(std::string_view bytes, unsigned from, unsigned to);

// Whether a destination value is what the copy leaves of the source value: text the
// same characters in the destination's set (its CHAR padding aside), an exact number in
// a floating-point column its nearest value there bit for bit, an exact number in an
// exact column of another scale the same number, a value the destination may round
// (`rounding`) its rounded value, other values of the same kind the same bits, and of
// other kinds the same literal.
bool SameAsCarried(const FieldData& source, int sourceDialect, const FieldData& destination, int destinationDialect,
                   const TCarriage& carriage);

}  // namespace pasaje
