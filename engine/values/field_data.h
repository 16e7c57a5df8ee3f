#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pasaje {

// The kinds of result column that are copied. All but arrays have a text form;
// columns of any other type (quads, unknown codes) never reach the copy.
enum class FieldKind {
  Char,       // fixed length text, bytes as fetched (already blank-padded)
  VarChar,    // variable length text, bytes without the length prefix
  SmallInt,   // int16, scale 0 or a NUMERIC/DECIMAL scale (<= 0)
  Integer,    // int32, idem
  BigInt,     // int64, idem
  Float,      // float (single precision); scale may be < 0 on dialect 1
  Double,     // double; scale may be < 0 on dialect 1
  Date,       // ISC_DATE: int32 days since 1858-11-17
  Time,       // ISC_TIME: uint32 ten-thousandths of a second since midnight
  Timestamp,  // ISC_TIMESTAMP: ISC_DATE then ISC_TIME, as TTimestamp lays them out
  Blob,       // whole content, all segments joined (text or binary sub-type)
  Boolean,    // one byte, zero is false
  Array,      // the whole array as one slice of its column's shape (db_array.h); no text form
};

// The native bytes of a FieldKind::Timestamp value.
struct TTimestamp {
  std::int32_t date;
  std::uint32_t time;
};

// Whether values of a kind are text or blob bytes.
constexpr bool IsText(FieldKind kind) {
  return kind == FieldKind::Char || kind == FieldKind::VarChar || kind == FieldKind::Blob;
}
constexpr bool IsInteger(FieldKind kind) {
  return kind == FieldKind::SmallInt || kind == FieldKind::Integer || kind == FieldKind::BigInt;
}

// A character set as the server names it, and the most bytes one of its
// characters takes.
struct TCharset {
  std::string name;
  int maxBytesPerChar = 1;
};

// One value of the current source row, exactly as the client library
// delivered it. For numbers, dates and times `bytes` holds the native
// (little-endian) representation of the kind; for text and blobs the
// content bytes.
struct FieldData {
  FieldKind kind = FieldKind::VarChar;
  int scale = 0;  // Firebird's scale: 0 or negative (-2 means two decimals)
  bool isNull = false;
  std::string_view bytes;
  // Text kinds: the character set the bytes are in, which the literal then names;
  // null for bytes in the connection's character set, the literal naming none.
  const TCharset* charset = nullptr;
  // A blob too long to be read whole with its row: its length, `bytes` then holding the
  // blob's id for reading it in segments. 0 for every other value.
  std::uint64_t streamed = 0;
};

}  // namespace pasaje
