#include "value_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "server_double.h"

namespace pasaje {
namespace {

// Firebird keeps scales in a signed 16-bit field.
constexpr int kMinFieldScale = -32768;
constexpr int kMaxFieldScale = 32767;

template <typename T>
T ReadNative(const FieldData& value) {
  return NativeValue<T>(value);
}

// Exact fixed point: digits of `unscaled` times 10^scale, no exponent, no
// trailing fraction zeros, "0" for zero.
void AppendScaledInteger(std::string& out, std::int64_t unscaled, int scale) {
  if (unscaled == 0) {
    out += '0';
    return;
  }
  // Through unsigned arithmetic so that INT64_MIN has a magnitude too.
  const std::uint64_t magnitude =
      unscaled < 0 ? 0 - static_cast<std::uint64_t>(unscaled) : static_cast<std::uint64_t>(unscaled);
  char digits[24];
  const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  if (unscaled < 0) out += '-';
  if (scale >= 0) {
    out.append(digits, count);
    out.append(static_cast<std::size_t>(scale), '0');
    return;
  }
  const int decimals = -scale;
  int fractionEnd = count;
  while (digits[fractionEnd - 1] == '0') --fractionEnd;  // never below 1: magnitude > 0
  if (count > decimals) {
    const int intDigits = count - decimals;
    out.append(digits, intDigits);
    if (fractionEnd > intDigits) {
      out += '.';
      out.append(digits + intDigits, fractionEnd - intDigits);
    }
    return;
  }
  out += "0.";
  out.append(static_cast<std::size_t>(decimals - count), '0');
  out.append(digits, fractionEnd);
}

// Adds one unit in the last place of a plain decimal text of digits and at
// most one point, carrying to the left (a new leading "1" where needed).
void IncrementDecimal(char* begin, char*& end) {
  for (char* p = end; p != begin;) {
    --p;
    if (*p == '.') continue;
    if (*p != '9') {
      ++*p;
      return;
    }
    *p = '0';
  }
  std::memmove(begin + 1, begin, end - begin);
  *begin = '1';
  ++end;
}

// `value` rounded to `decimals` fraction digits, halves away from zero as
// the server rounds decimals, as the double nearest to that decimal.
double RoundToDecimals(double value, int decimals) {
  if (!std::isfinite(value) || value == 0) return value;
  int exponent2 = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent2);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  // Weight of the lowest set bit: the exact decimal expansion has that many
  // fraction digits (when negative).
  const int lowestBit = exponent2 - 53 + std::countr_zero(significand);
  if (-lowestBit <= decimals) return value;

  // Here |value| < 2^53 and decimals < 1074: bounded fixed text.
  char text[1200];
  char* end = nullptr;
  const double magnitude = std::fabs(value);
  if (-lowestBit == decimals + 1) {
    // An exact half: to_chars would round it to even.
    end = std::to_chars(text, text + sizeof text - 1, magnitude, std::chars_format::fixed,
                        decimals + 1).ptr;
    --end;
    if (end[-1] == '.') --end;
    IncrementDecimal(text, end);
  } else {
    end = std::to_chars(text, text + sizeof text - 1, magnitude, std::chars_format::fixed,
                        decimals).ptr;
  }
  double rounded = 0;
  std::from_chars(text, end, rounded);
  // A value rounded away to nothing is plain zero, not -0.
  return std::signbit(value) && rounded != 0 ? -rounded : rounded;
}

void AppendPadded(std::string& out, std::int64_t number, int width) {
  if (number < 0) {
    out += '-';
    number = -number;
  }
  char digits[24];
  const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
  if (count < width) out.append(static_cast<std::size_t>(width - count), '0');
  out.append(digits, count);
}

// Days after 1858-11-17 as YYYY-MM-DD of the proleptic Gregorian calendar,
// the server's calendar. Any int32 gives some text of digits and dashes.
void AppendDate(std::string& out, std::int32_t days) {
  constexpr std::int64_t kCycleDays = 146097;       // 400 years
  constexpr std::int64_t kBaseFromMarch0 = 678881;  // 0000-03-01 to 1858-11-17
  // Years counted from March, so that the leap day ends the year.
  std::int64_t n = days + kBaseFromMarch0;
  std::int64_t cycles = n / kCycleDays;
  n %= kCycleDays;
  if (n < 0) {
    n += kCycleDays;
    --cycles;
  }
  const std::int64_t centuries = std::min<std::int64_t>(n / 36524, 3);
  n -= centuries * 36524;
  const std::int64_t quads = n / 1461;
  n -= quads * 1461;
  const std::int64_t years = std::min<std::int64_t>(n / 365, 3);
  n -= years * 365;
  std::int64_t year = cycles * 400 + centuries * 100 + quads * 4 + years;
  // Months from March have 31,30,31,30,31 days, repeating: 153 days per five.
  const std::int64_t monthFromMarch = (5 * n + 2) / 153;
  const std::int64_t day = n - (153 * monthFromMarch + 2) / 5 + 1;
  const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  if (month <= 2) ++year;
  AppendPadded(out, year, 4);
  out += '-';
  AppendPadded(out, month, 2);
  out += '-';
  AppendPadded(out, day, 2);
}

// Ten-thousandths of a second since midnight as HH:MM:SS[.ffff], the
// fraction without trailing zeros.
void AppendTime(std::string& out, std::uint32_t time) {
  const std::uint32_t seconds = time / 10000;
  std::uint32_t fraction = time % 10000;
  AppendPadded(out, seconds / 3600, 2);
  out += ':';
  AppendPadded(out, seconds / 60 % 60, 2);
  out += ':';
  AppendPadded(out, seconds % 60, 2);
  if (fraction == 0) return;
  int width = 4;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --width;
  }
  out += '.';
  AppendPadded(out, fraction, width);
}

// The double whose text a value of a floating-point kind has, or of an
// INTEGER-based decimal that reaches dialect-1 clients as a double. False
// for every other value.
bool DoubleOf(const FieldData& value, int dialect, double& result) {
  switch (value.kind) {
    // A scale on a floating-point column (the decimals of dialect-1 databases)
    // only describes it: the server stores and reads back every bit of the
    // double, so it goes exactly like any other double.
    case FieldKind::Float:
      result = ReadNative<float>(value);
      return true;
    case FieldKind::Double:
      result = ReadNative<double>(value);
      return true;
    case FieldKind::Integer: {
      if (!DialectOneDouble(value, dialect)) return false;
      std::string exact;
      AppendScaledInteger(exact, ReadNative<std::int32_t>(value), value.scale);
      double asDouble = 0;
      std::from_chars(exact.data(), exact.data() + exact.size(), asDouble);
      result = RoundToDecimals(asDouble, -value.scale);
      return true;
    }
    default:
      return false;
  }
}

void AppendTextLiteral(std::string& out, std::string_view text) {
  out += '\'';
  for (std::size_t quote; (quote = text.find('\'')) != std::string_view::npos;) {
    out.append(text.substr(0, quote + 1));
    out += '\'';
    text.remove_prefix(quote + 1);
  }
  out.append(text);
  out += '\'';
}

// How the pieces of a long value are written: the introducer of each piece's
// literal, and the blob type its casts make.
struct TPieceForm {
  std::string_view introducer;
  std::string_view blob;
};

// The connection's text, joined as text blobs.
constexpr TPieceForm kTextPieces = {"", "blob sub_type text"};
// Bytes of any character set, joined as a binary blob, which may cut a character in
// two: the cast of the whole to a text blob of the value's set reads them together.
constexpr TPieceForm kBytePieces = {"_OCTETS ", "blob sub_type binary"};

// Pieces [first, first + count) of a text too long for one literal, each of
// the longest literal but the last, joined by the server's concatenation.
// Every piece at an even position is cast to a blob, so that any two
// neighbours join into a blob, where two literals would overflow the
// server's string type; the blob then converts into any column kind just as
// a literal does. The joins form a balanced tree: each join writes a new
// blob on the server, so a chain of joins would write what it has joined so
// far again at every piece, a tree the value once per level.
void AppendPieces(std::string& out, std::string_view text, std::size_t first, std::size_t count,
                  const TPieceForm& form) {
  if (count == 1) {
    const std::string_view piece = text.substr(first * kMaxLiteralBytes, kMaxLiteralBytes);
    if (first % 2 != 0) {
      out += form.introducer;
      AppendTextLiteral(out, piece);
      return;
    }
    out += "cast(";
    out += form.introducer;
    AppendTextLiteral(out, piece);
    out += " as ";
    out += form.blob;
    out += ')';
    return;
  }
  const std::size_t half = (count + 1) / 2;
  out += '(';
  AppendPieces(out, text, first, half, form);
  out += " || ";
  AppendPieces(out, text, first + half, count - half, form);
  out += ')';
}

// Every piece of a text too long for one literal, joined.
void AppendAllPieces(std::string& out, std::string_view text, const TPieceForm& form) {
  const std::size_t pieces = (text.size() + kMaxLiteralBytes - 1) / kMaxLiteralBytes;
  const std::size_t half = (pieces + 1) / 2;
  AppendPieces(out, text, 0, half, form);
  out += " || ";
  AppendPieces(out, text, half, pieces - half, form);
}

// A text in a character set named by its literal: the server takes the bytes as
// they are in that set and converts them into the column's set, refusing a
// character the column's set cannot hold. A literal holds at most
// kMaxLiteralBytes bytes and at most kMaxLiteralBytes / maxBytesPerChar characters
// of its set; a longer value goes as byte pieces, read back as a text blob of its set.
void AppendCharsetLiteral(std::string& out, std::string_view text, const TCharset& charset) {
  if (text.size() <= kMaxLiteralBytes / static_cast<std::size_t>(std::max(charset.maxBytesPerChar, 1))) {
    out += '_';
    out += charset.name;
    out += ' ';
    AppendTextLiteral(out, text);
    return;
  }
  out += "cast(";
  if (text.size() <= kMaxLiteralBytes) {
    AppendPieces(out, text, 0, 1, kBytePieces);
  } else {
    AppendAllPieces(out, text, kBytePieces);
  }
  out += " as blob sub_type text character set ";
  out += charset.name;
  out += ')';
}

}  // namespace

std::int64_t IntegerValue(const FieldData& value) {
  switch (value.kind) {
    case FieldKind::SmallInt: return NativeValue<std::int16_t>(value);
    case FieldKind::Integer: return NativeValue<std::int32_t>(value);
    case FieldKind::BigInt: return NativeValue<std::int64_t>(value);
    default: throw std::invalid_argument("not an integer");
  }
}

void AppendValueText(std::string& out, const FieldData& value, int dialect) {
  if (value.isNull) return;
  if (value.scale < kMinFieldScale || value.scale > kMaxFieldScale) {
    throw std::invalid_argument("scale " + std::to_string(value.scale) + " out of range");
  }
  switch (value.kind) {
    case FieldKind::Char:
    case FieldKind::VarChar:
    case FieldKind::Blob:
      out.append(value.bytes);
      return;
    case FieldKind::SmallInt:
      AppendScaledInteger(out, ReadNative<std::int16_t>(value), value.scale);
      return;
    case FieldKind::Integer:
    case FieldKind::Float:
    case FieldKind::Double: {
      // Floating-point kinds, and decimals that reach dialect-1 clients as doubles.
      double asDouble = 0;
      if (DoubleOf(value, dialect, asDouble)) {
        AppendDoubleText(out, asDouble);
        return;
      }
      AppendScaledInteger(out, ReadNative<std::int32_t>(value), value.scale);
      return;
    }
    case FieldKind::BigInt:
      AppendScaledInteger(out, ReadNative<std::int64_t>(value), value.scale);
      return;
    case FieldKind::Date:
      AppendDate(out, ReadNative<std::int32_t>(value));
      return;
    case FieldKind::Time:
      AppendTime(out, ReadNative<std::uint32_t>(value));
      return;
    case FieldKind::Timestamp: {
      const auto stamp = ReadNative<TTimestamp>(value);
      AppendDate(out, stamp.date);
      if (stamp.time != 0) {
        out += ' ';
        AppendTime(out, stamp.time);
      }
      return;
    }
    case FieldKind::Boolean:
      out += ReadNative<std::uint8_t>(value) != 0 ? "True" : "False";
      return;
    case FieldKind::Array:
      throw std::invalid_argument("an array has no text form");
  }
  throw std::invalid_argument("unknown field kind");
}

void AppendLiteral(std::string& out, const FieldData& value, int dialect) {
  if (value.isNull) {
    out += "NULL";
    return;
  }
  if (IsText(value.kind)) {
    const std::string_view text = value.bytes;
    if (value.charset) {
      AppendCharsetLiteral(out, text, *value.charset);
    } else if (text.size() <= kMaxLiteralBytes) {
      AppendTextLiteral(out, text);
    } else {
      AppendAllPieces(out, text, kTextPieces);
    }
    return;
  }
  double asDouble = 0;
  if (DoubleOf(value, dialect, asDouble)) {
    AppendDoubleLiteral(out, asDouble);
    return;
  }
  // No other kind's text holds an apostrophe.
  out += '\'';
  AppendValueText(out, value, dialect);
  out += '\'';
}

void AppendZonedLiteral(std::string& out, const FieldData& local, const FieldData& utc, bool timeOnly) {
  if (local.isNull || utc.isNull) {
    out += "NULL";
    return;
  }
  // Zone names and offsets hold no blank; the date and the time end before the last one.
  const std::string_view text = local.bytes;
  const std::size_t blank = text.rfind(' ');
  if (blank == std::string_view::npos) throw std::invalid_argument("a zoned time without its zone");
  out += "cast(";
  AppendTextLiteral(out, utc.bytes);
  out += timeOnly ? " as time with time zone)" : " as timestamp with time zone)";
  out += " at time zone ";
  AppendTextLiteral(out, text.substr(blank + 1));
}

void AppendDoubleLiteral(std::string& out, double value) {
  const std::size_t start = out.size();
  out += '\'';
  if (AppendDoubleText(out, value) || !std::isfinite(value)) {
    out += '\'';
    return;
  }
  out.resize(start);
  // value = significand * 2^exponent, the significand odd: an integer of at
  // most 53 bits and an exponent from -1074 (the smallest subnormal) to 971
  // (the largest doubles). The server's conversion of such an integer, its
  // POWER of two and their product are all exact.
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>(bits >> 52 & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    significand |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  // Zero always has a text, so the significand is not zero here.
  const int zeros = std::countr_zero(significand);
  significand >>= zeros;
  exponent += zeros;
  if (std::signbit(value)) out += '-';
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, significand).ptr);
  out += " * power(2, ";
  out.append(digits, std::to_chars(digits, digits + sizeof digits, exponent).ptr);
  out += ')';
}

std::string ValueText(const FieldData& value, int dialect) {
  std::string text;
  AppendValueText(text, value, dialect);
  return text;
}

}  // namespace pasaje
