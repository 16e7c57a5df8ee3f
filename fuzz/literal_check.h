#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pasaje::fuzz {

// Decodes one input into a source value, makes its literal, and checks it:
// NULL, or one quoted literal that ends exactly at the end, whose content is
// the value's bytes for text and BLOB kinds, and for the other kinds text of
// the kind's form that reads back as the same value; or, where no literal
// does, pieces joined into a blob for a long text and an exact expression for
// a double. Returns what is wrong, empty when the literal is right.
//
// Input layout: kind (byte 0, modulo the number of kinds), flags (byte 1:
// bit 0 NULL, bit 1 dialect 1, bit 2 keep the payload's own size even where it
// does not fit the kind), scale (bytes 2-3, int16 little-endian), then the
// value's bytes. Short inputs are padded with zero bytes.
std::string CheckLiteral(const std::uint8_t* data, std::size_t size);

}  // namespace pasaje::fuzz
