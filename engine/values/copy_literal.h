#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "byte_charsets.h"
#include "field_data.h"

namespace pasaje {

// How the copy writes the values of one source column for the destination column of
// its name, decided once per table from both catalogues.
struct TColumnLiteral {
  enum class TApproximate { No, Double, Float };

  std::string column;  // the source column's name, for errors
  // Text: the set its literals name, so that the server reads the bytes as they are. A
  // copy of its own, for the thread that makes the literals.
  std::optional<TCharset> charset;
  // Text going into a column of another set: every byte must be a character of this
  // set, since the server turns a byte its set leaves undefined into a NUL.
  const TByteCharset* definedIn = nullptr;
  std::string destinationSet;
  // An exact number going into a floating-point column: written as the nearest value
  // of that type, which the server's own reading of a decimal text does not give.
  TApproximate approximate = TApproximate::No;
};

// How the copy writes a table's rows: for each of its own columns, in result order,
// whether it is copied, how its values are written, and which of its zoned times (whose
// instants follow the table's own columns) it is.
struct TRowPlan {
  std::vector<TColumnLiteral> literals;
  std::vector<bool> writable;
  std::vector<std::ptrdiff_t> zoneOf;               // -1 for a column without a zone
  std::vector<std::pair<std::string, bool>> zoned;  // each with whether it is a time alone
};

// The exact decimal text of an exact number: its text form, or the text a Firebird 4
// source gives of its INT128 and DECFLOAT values.
std::string ExactText(const FieldData& value, int dialect);
// The nearest value of DOUBLE PRECISION (or FLOAT, widened) to a number's decimal text,
// correctly rounded: a zero of its sign below the type's range; none above it, nor for
// a text that is no number.
std::optional<double> NearestApproximate(std::string_view text, bool toFloat);

// Why a value cannot go into a column of another set: the byte `hex` ("0x81"), at
// `position` counted from 1, is no character of its set `set`.
std::string UndefinedByteMessage(std::string_view hex, std::uint64_t position, std::string_view set,
                                 std::string_view destinationSet);

// Appends the literal of one source value as the copy sends it. Raises EDatabaseError
// naming the column when the value cannot arrive as exactly what it is.
void AppendCopyLiteral(std::string& out, const FieldData& value, const TColumnLiteral& form, int dialect);

}  // namespace pasaje
