#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "field_data.h"

namespace pasaje {

// A destination column that holds some values of its source column only rounded: an
// exact number of fewer decimals (an integer has none), a FLOAT beside a DOUBLE
// PRECISION, a DECFLOAT of fewer digits.
struct TNarrowing {
  enum class TInto { Exact, Float, DecFloat };
  TInto into = TInto::Exact;
  int scale = 0;   // Exact: the destination's scale, 0 or negative (-3: three decimals)
  int digits = 0;  // DecFloat: 16 or 34
};

// What the destination column would hold of a source value, as the copy writes it, when
// that is not the value itself: the text of the number it holds. None when it holds the
// value exactly, and for a value that is no number (which the server refuses).
std::optional<std::string> Narrowed(const FieldData& value, int dialect, const TNarrowing& into);

// Whether a destination value is the number of `text`, such as Narrowed gives.
bool SameNumber(std::string_view text, const FieldData& destination, int dialect);

}  // namespace pasaje
