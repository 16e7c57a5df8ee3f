#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "field_data.h"

namespace pasaje {

// The native value of a number, date or time: its bytes must have the size of T, or
// std::invalid_argument is thrown, a fault of the caller, never a value to be guessed at.
template <typename T>
T NativeValue(const FieldData& value) {
  if (value.bytes.size() != sizeof(T))
    throw std::invalid_argument("value of " + std::to_string(value.bytes.size()) + " bytes where " +
                                std::to_string(sizeof(T)) + " were expected");
  T result;
  std::memcpy(&result, value.bytes.data(), sizeof(T));
  return result;
}
// The value of a SMALLINT, INTEGER or BIGINT, unscaled; std::invalid_argument for another kind.
std::int64_t IntegerValue(const FieldData& value);

// Appends the text form of one source value (without apostrophes) to `out`.
// A NULL appends nothing; callers that build statements use AppendLiteral.
// `dialect` is the SQL dialect of the source connection.
// Throws std::invalid_argument when `value.bytes` does not have the size of
// its kind, or the scale is beyond the range of a Firebird scale: a fault of
// the caller, never a value to be guessed at.
void AppendValueText(std::string& out, const FieldData& value, int dialect);

// Appends the SQL literal for one value: NULL for a NULL, otherwise the
// text form between apostrophes with every apostrophe inside doubled.
// A text whose value names its character set goes with that set's
// introducer, "_UTF8 '...'", so that the server reads its bytes in that set.
// Where no such literal gives the server the value, an expression that the
// server evaluates to exactly the value takes its place: a double that no
// text reads back exactly goes as AppendDoubleLiteral writes it, a text or
// blob longer than a literal holds as pieces joined into a blob, which
// the server converts into any column kind just as it converts a literal:
// "cast('...' as blob sub_type text) || '...'", with more pieces
// "(cast('...' as blob sub_type text) || '...') || cast('...' as blob sub_type text)";
// with a character set, pieces of bytes read as a text blob of that set:
// "cast(cast(_OCTETS '...' as blob sub_type binary) || _OCTETS '...' as blob sub_type text character set UTF8)".
void AppendLiteral(std::string& out, const FieldData& value, int dialect);

// Appends the literal of a time or timestamp with a time zone, from its text
// ("2024-11-03 01:30:00.1234 America/New_York") and the text of the same value
// at time zone UTC ("2024-11-03 06:30:00.1234 UTC"), both as a Firebird 4
// server writes them: the instant in UTC moved to the value's zone,
// "cast('2024-11-03 06:30:00.1234 UTC' as timestamp with time zone) at time zone 'America/New_York'".
// The local text alone names two instants in the hour repeated when daylight
// saving ends; the instant and the zone name one. NULL for a NULL.
void AppendZonedLiteral(std::string& out, const FieldData& local, const FieldData& utc, bool timeOnly);

// The longest literal the server takes, in bytes of its value.
constexpr std::size_t kMaxLiteralBytes = 65535;

// Appends the double as a literal ('12.5') when the server reads a text back
// as exactly `value`, otherwise as the exact product of an odd integer and a
// power of two: "-3 * power(2, -1074)". Infinity and NaN, which Firebird
// never delivers, go as texts the server refuses.
void AppendDoubleLiteral(std::string& out, double value);

// Convenience for tests and callers outside the copy loop.
std::string ValueText(const FieldData& value, int dialect);

// Whether the value is a decimal of a dialect-1 database with five or more decimals,
// which the server stores as a double and the program reads as one.
constexpr bool DialectOneDouble(const FieldData& value, int dialect) {
  return value.kind == FieldKind::Integer && dialect == 1 && value.scale <= -5;
}

}  // namespace pasaje
