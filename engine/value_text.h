#pragma once

#include <string>
#include <string_view>

#include "field_data.h"

namespace pasaje {

// Appends the text form of one source value (without apostrophes) to `out`.
// A NULL appends nothing; callers that build statements use AppendLiteral.
// `dialect` is the SQL dialect of the source connection.
// Throws std::invalid_argument when `value.bytes` does not have the size of
// its kind, or the scale is beyond the range of a Firebird scale: a fault of
// the caller, never a value to be guessed at.
void AppendValueText(std::string& out, const FieldData& value, int dialect);

// Appends the SQL literal for one value: NULL for a NULL, otherwise the
// text form between apostrophes with every apostrophe inside doubled.
void AppendLiteral(std::string& out, const FieldData& value, int dialect);

// Convenience for tests and callers outside the copy loop.
std::string ValueText(const FieldData& value, int dialect);

// The text with every occurrence of `sub` removed.
std::string QuitarCadena(std::string_view text, std::string_view sub);

}  // namespace pasaje
