#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "field_data.h"

namespace pasaje {

// The most characters (or bytes, shown in hexadecimal) of a value a message shows.
constexpr std::size_t kShownCharacters = 60;

// A value as every message of the program shows it to a person, on one line it cannot
// break or forge: NULL; numbers, dates and times as their text; text decoded from its
// own set (`charsetId`), quoted, with each control character, a byte its set leaves
// undefined and a byte that is no UTF-8 written as an escape; the bytes of NONE,
// OCTETS, binary blobs and arrays as text when all are printable ASCII, in hexadecimal
// otherwise. A longer value is cut on a character's boundary, with its length.
std::string ShownValue(const FieldData& value, unsigned charsetId, int dialect);

// A key column's part of a row's name: `CODIGO = 'A-7'`, every value quoted as a
// statement writes it.
std::string ShownKeyPart(std::string_view column, const FieldData& value, unsigned charsetId, int dialect);

// Where two values' bytes part, for values that look alike: the position of the first
// differing byte (from 1) and up to 8 bytes of each side from there, in hexadecimal.
std::pair<std::string, std::string> ShownParting(std::string_view a, std::string_view b);

}  // namespace pasaje
