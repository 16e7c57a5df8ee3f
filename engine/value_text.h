#pragma once

#include <string>
#include <string_view>

#include "field_data.h"

namespace pasaje {

// Appends the text form of one source value (without apostrophes) to `out`.
// A NULL appends nothing; callers that build statements use AppendLiteral.
// `dialect` is the SQL dialect of the source connection.
void AppendValueText(std::string& out, const FieldData& value, int dialect);

// Appends the SQL literal for one value: NULL for a NULL, otherwise the
// text form between apostrophes with every apostrophe inside doubled.
void AppendLiteral(std::string& out, const FieldData& value, int dialect);

// Convenience for tests and callers outside the copy loop.
std::string ValueText(const FieldData& value, int dialect);

// The text with every occurrence of `sub` removed.
std::string QuitarCadena(std::string_view text, std::string_view sub);

// The shortest text (at most 17 significant digits) in the program's number
// notation that the server's string-to-double conversion reads back as
// exactly `value`; where none does, the one that reads back nearest.
std::string DoubleText(double value);

// The server's conversion of a numeric text to DOUBLE PRECISION, reproduced
// step by step. Returns false where the server refuses the text.
bool ServerReadsDouble(std::string_view text, double& value);

}  // namespace pasaje
