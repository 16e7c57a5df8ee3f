/*
 * Builds one field value and a dialect from raw bytes, has AppendLiteral write it, and reads the
 * SQL text back to see whether it still says the same. The readers here parse the written text on
 * their own, so that a slip in the writer is not repeated in the check; the double checks alone
 * lean on the helpers of server_double.h. CheckLiteral first settles refusals, the text before the
 * literal and NULL, then takes either the expression path (joined pieces or a power of two) or the
 * quoted path, which ends in a check by kind. An empty string means agreement; another result
 * describes the first fault found.
 */
#include "literal_check.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "server_double.h"
#include "value_text.h"

namespace pasaje::fuzz {
namespace {

// Divisor that maps a whole input byte onto the kinds from 0 to Boolean. A kind numbered after
// Boolean would not be reached until this changes.
constexpr int kKinds = static_cast<int>(FieldKind::Boolean) + 1;

// Zero doubles as the mark for "no fixed size": CheckLiteral then neither pads the bytes nor
// expects a refusal because of their size.
std::size_t NativeSize(FieldKind kind) {
  switch (kind) {
    case FieldKind::SmallInt: return 2;
    case FieldKind::Integer: return 4;
    case FieldKind::BigInt: return 8;
    case FieldKind::Float: return 4;
    case FieldKind::Double: return 8;
    case FieldKind::Date: return 4;
    case FieldKind::Time: return 4;
    case FieldKind::Timestamp: return 8;
    case FieldKind::Boolean: return 1;
    default: return 0;  // text kinds take any size
  }
}

// Firebird's literal: an apostrophe, the content with every apostrophe
// doubled, an apostrophe, and nothing after it. The content, or nothing when
// the text is not exactly one such literal.
std::optional<std::string> ReadQuoted(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '\'') return std::nullopt;
  std::string content;
  for (std::size_t i = 1; i < literal.size(); ++i) {
    if (literal[i] != '\'') {
      content += literal[i];
      continue;
    }
    // The end is tested before the next character is read, which keeps the index in range. For
    // 'a''' the second apostrophe is followed by a third, so the content becomes a' and the fourth
    // closes the literal.
    if (i + 1 == literal.size()) return content;
    if (literal[i + 1] != '\'') return std::nullopt;  // the literal would end here, before the end
    content += '\'';
    ++i;
  }
  return std::nullopt;  // never closed
}

// One literal at the front of `text`, taken off it; its content, or nothing
// when `text` does not start with a closed literal.
std::optional<std::string> TakeQuoted(std::string_view& text) {
  if (text.empty() || text.front() != '\'') return std::nullopt;
  std::string content;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '\'') {
      content += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\'') {
      content += '\'';
      ++i;
      continue;
    }
    // Only a closed literal moves `text` forward; on failure the caller still sees it whole.
    text.remove_prefix(i + 1);
    return content;
  }
  return std::nullopt;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
  // substr stops at the end of a shorter text, which then just compares unequal, and `text` stays
  // untouched.
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// One operand of joined pieces, taken off the front of `text`: a literal, a
// literal cast to a text blob, or two operands joined in parentheses. Each
// piece's content goes to `pieces`, with whether it was cast.
bool TakeJoined(std::string_view& text, std::vector<std::pair<std::string, bool>>& pieces, int depth = 0) {
  // Bounds the recursion on nested parentheses. The writer halves the count of pieces at each
  // level, so its trees stay far below this depth.
  if (depth > 64) return false;
  if (TakePrefix(text, "(")) {
    // && runs from left to right, so the operands are taken in text order and `pieces` ends up in
    // the order of the value, whatever the shape of the tree. After a failure, `text` and `pieces`
    // may be half consumed, and the callers give up.
    return TakeJoined(text, pieces, depth + 1) && TakePrefix(text, " || ") && TakeJoined(text, pieces, depth + 1) &&
           TakePrefix(text, ")");
  }
  const bool cast = TakePrefix(text, "cast(");
  std::optional<std::string> piece = TakeQuoted(text);
  if (!piece || (cast && !TakePrefix(text, " as blob sub_type text)"))) return false;
  pieces.emplace_back(std::move(*piece), cast);
  return true;
}

// A value too long for one literal: pieces of the longest literal the
// server takes (the last one shorter or as long), those at even positions
// cast to a text blob, joined by "||". The joined content, or nothing when
// the text is not exactly that.
std::optional<std::string> ReadPieces(std::string_view text) {
  std::vector<std::pair<std::string, bool>> pieces;
  // The outermost join has no parentheses, as AppendAllPieces writes it, so its two operands are
  // read here rather than by TakeJoined. A single piece is therefore refused.
  if (!TakeJoined(text, pieces) || !TakePrefix(text, " || ") || !TakeJoined(text, pieces) || !text.empty())
    return std::nullopt;
  std::string content;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& [piece, cast] = pieces[i];
    const bool last = i + 1 == pieces.size();
    // A value of 131071 bytes must come as pieces of 65535, 65535 and 1 bytes: cast, plain, cast.
    // A short piece before the last would still join correctly, but is refused as a wrong split.
    if (cast != (i % 2 == 0) || piece.empty() || piece.size() > kMaxLiteralBytes ||
        (!last && piece.size() != kMaxLiteralBytes))
      return std::nullopt;
    content += piece;
  }
  return content;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// Exact decimal "-?D+(.D+)?" without superfluous zeros, read back as an
// unscaled integer at `scale` (compared as digit strings, so no overflow).
std::string CheckScaledInteger(std::string_view text, std::int64_t unscaled, int scale) {
  std::string_view body = text;
  const bool negative = !body.empty() && body.front() == '-';
  if (negative) body.remove_prefix(1);
  const auto point = body.find('.');
  const std::string_view whole = body.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
  if (!AllDigits(whole) || (point != std::string_view::npos && !AllDigits(fraction)))
    return "not a plain decimal";
  if (whole.size() > 1 && whole.front() == '0') return "leading zero";
  if (!fraction.empty() && fraction.back() == '0') return "trailing fraction zero";
  // Zero counts as not negative, so "-0" fails here.
  if (negative != (unscaled < 0)) return "wrong sign";
  if (unscaled == 0) return text == "0" ? "" : "zero not written as 0";

  // digits * 10^-fraction == |unscaled| * 10^scale, both sides brought to whole digit strings.
  std::string digits(whole);
  digits += fraction;
  // The sign is dropped from the text, not by negating the number, so that INT64_MIN needs no
  // special case.
  std::string expected = std::to_string(unscaled);
  if (expected.front() == '-') expected.erase(0, 1);
  // Only the side with fewer decimal places gets zeros. Unscaled 12500 at scale -3 written "12.5"
  // has shift -3 + 1 = -2, so "125" grows to "12500" and matches. Unscaled 5 at scale 2 has shift
  // 2, so the expected text grows to "500".
  const long shift = static_cast<long>(scale) + static_cast<long>(fraction.size());
  if (shift > 0) expected.append(static_cast<std::size_t>(shift), '0');
  if (shift < 0) digits.append(static_cast<std::size_t>(-shift), '0');
  while (digits.size() > 1 && digits.front() == '0') digits.erase(0, 1);
  return digits == expected ? "" : "reads back as another number";
}

// The program's double notation: fixed "-?D+(.D+)?" or "-?D(.D+)?E-?D+",
// or the names of the values the server refuses.
bool DoubleForm(std::string_view text) {
  if (text == "NaN" || text == "Infinity" || text == "-Infinity") return true;
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const auto e = text.find('E');
  std::string_view mantissa = text.substr(0, e);
  if (e != std::string_view::npos) {
    std::string_view exponent = text.substr(e + 1);
    if (!exponent.empty() && exponent.front() == '-') exponent.remove_prefix(1);
    if (!AllDigits(exponent)) return false;
  }
  const auto point = mantissa.find('.');
  if (!AllDigits(mantissa.substr(0, point))) return false;
  return point == std::string_view::npos || AllDigits(mantissa.substr(point + 1));
}

// "-?M * power(2, E)" with M odd and below 2^53 and E from -1074 to 971:
// the double it stands for, or nothing when the text is not exactly that.
std::optional<double> ReadDoubleExpression(std::string_view text) {
  const bool negative = TakePrefix(text, "-");
  const auto times = text.find(" * power(2, ");
  if (times == std::string_view::npos) return std::nullopt;
  const std::string_view significand = text.substr(0, times);
  std::string_view exponent = text.substr(times + std::string_view(" * power(2, ").size());
  if (exponent.empty() || exponent.back() != ')') return std::nullopt;
  exponent.remove_suffix(1);
  const bool negativeExponent = TakePrefix(exponent, "-");
  // The length limits come before the conversions so that stoull and stoi cannot overflow. They
  // lose no valid text: 2^53 = 9007199254740992 has 16 digits, and the longest exponent, 1074, has
  // four.
  if (!AllDigits(significand) || significand.size() > 16 || significand.front() == '0' || !AllDigits(exponent) ||
      exponent.size() > 4 || (exponent.size() > 1 && exponent.front() == '0'))
    return std::nullopt;
  const std::uint64_t m = std::stoull(std::string(significand));
  const int e = (negativeExponent ? -1 : 1) * std::stoi(std::string(exponent));
  // An odd significand gives each double a single spelling: 6 * power(2, 0) is refused because 3 *
  // power(2, 1) says the same. Within these bounds ldexp is exact and cannot overflow, so the
  // result can be compared bit for bit.
  if (m % 2 == 0 || m >= (std::uint64_t{1} << 53) || e < -1074 || e > 971) return std::nullopt;
  const double product = std::ldexp(static_cast<double>(m), e);
  return negative ? -product : product;
}

std::string CheckDouble(std::string_view text, double value) {
  if (!DoubleForm(text)) return "not in the number notation";
  // Infinity and NaN have no value to read back, so their check ends with the notation.
  if (!std::isfinite(value)) return "";
  double read = 0;
  if (!ServerReadsDouble(text, read)) return "the server would refuse it";
  // Doubles that no text reaches go as expressions: a literal must be exact.
  if (std::bit_cast<std::uint64_t>(read) == std::bit_cast<std::uint64_t>(value)) return "";
  return "the server reads back another double";
}

// Days since 1858-11-17 of a date in the proleptic Gregorian calendar.
std::int64_t DaysOf(std::int64_t year, std::int64_t month, std::int64_t day) {
  // January and February count with the year before, which puts the leap day at the end of the
  // year.
  year -= month <= 2;
  // Division truncates towards zero, so negative years are moved down first to get the floor: -1
  // gives (-1 - 399) / 400 = -1, and its year of the era is 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 days lead from 0000-03-01 to 1970-01-01, and 40587 from 1858-11-17 to 1970-01-01. Their
  // difference, 678881, is the base AppendDate uses, so 1858-11-17 comes out as day 0.
  return era * 146097 + dayOfEra - 719468 + 40587;
}

std::string CheckDate(std::string_view text, std::int32_t days) {
  // The sign is taken off first; otherwise the search for the dash that ends the year would find
  // the minus of a negative year.
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto dash = text.find('-');
  // Only the year may vary in length: the six characters from its dash on are "-MM-DD".
  // "2024-02-29" has its dash at 4 and a size of 10.
  if (dash == std::string_view::npos || text.size() != dash + 6 || text[dash + 3] != '-') return "not Y-MM-DD";
  const std::string_view year = text.substr(0, dash), month = text.substr(dash + 1, 2), day = text.substr(dash + 4);
  if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day) || year.size() < 4) return "not YYYY-MM-DD";
  if (year.size() > 4 && year.front() == '0') return "year with a leading zero";
  const std::int64_t y = (negative ? -1 : 1) * std::stoll(std::string(year));
  const int m = std::stoi(std::string(month)), d = std::stoi(std::string(day));
  if (m < 1 || m > 12 || d < 1 || d > 31) return "no such month or day";
  if (DaysOf(y, m, d) != days) return "another day";
  return "";
}

std::string CheckTime(std::string_view text, std::uint32_t time) {
  // Hours may run past two digits, because a value need not lie within one day: the largest uint32
  // is a little over 119 hours.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2 || text.size() < colon + 6 || text[colon + 3] != ':')
    return "not HH:MM:SS";
  const std::string_view hours = text.substr(0, colon), minutes = text.substr(colon + 1, 2),
                         seconds = text.substr(colon + 4, 2);
  std::string_view fraction = text.substr(colon + 6);
  if (!AllDigits(hours) || !AllDigits(minutes) || !AllDigits(seconds)) return "not HH:MM:SS";
  if (hours.size() > 2 && hours.front() == '0') return "hours with a leading zero";
  std::uint64_t ticks = 0;
  if (!fraction.empty()) {
    if (fraction.front() != '.') return "something after the seconds";
    fraction.remove_prefix(1);
    if (!AllDigits(fraction) || fraction.size() > 4 || fraction.back() == '0') return "not a fraction of 1-4 digits";
    // Fills the fraction up to four digits, making it ten-thousandths of a second: ".5" becomes
    // "5000", and ".05" becomes "0500", which is 500.
    ticks = std::stoul(std::string(fraction) + std::string(4 - fraction.size(), '0'));
  }
  const std::uint64_t m = std::stoul(std::string(minutes)), s = std::stoul(std::string(seconds));
  if (m > 59 || s > 59) return "minutes or seconds beyond 59";
  // "00:00:01.5" gives 5000 + 10000 = 15000. The sum is made in 64 bits, so a time too large for
  // the field differs instead of wrapping round to a match.
  ticks += ((std::stoull(std::string(hours)) * 60 + m) * 60 + s) * 10000;
  return ticks == time ? "" : "another time";
}

// Does no size check of its own, unlike NativeValue: `bytes` must hold at least sizeof(T) bytes.
// CheckLiteral ensures this by returning on a wrong size before it reads a native value.
template <typename T>
T Native(std::string_view bytes) {
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

std::string CheckContent(const FieldData& value, std::string_view text, int dialect) {
  switch (value.kind) {
    case FieldKind::Char:
    case FieldKind::VarChar:
    case FieldKind::Blob:
      return text == value.bytes ? "" : "text changed";
    case FieldKind::SmallInt:
      return CheckScaledInteger(text, Native<std::int16_t>(value.bytes), value.scale);
    case FieldKind::Integer:
      // This decimal reaches the client as a rounded double, so its digits need not be those of
      // the unscaled integer, and just the notation is checked.
      if (dialect == 1 && value.scale <= -5) return DoubleForm(text) ? "" : "not in the number notation";
      return CheckScaledInteger(text, Native<std::int32_t>(value.bytes), value.scale);
    case FieldKind::BigInt:
      return CheckScaledInteger(text, Native<std::int64_t>(value.bytes), value.scale);
    case FieldKind::Float:
      return CheckDouble(text, Native<float>(value.bytes));
    case FieldKind::Double:
      return CheckDouble(text, Native<double>(value.bytes));
    case FieldKind::Date:
      return CheckDate(text, Native<std::int32_t>(value.bytes));
    case FieldKind::Time:
      return CheckTime(text, Native<std::uint32_t>(value.bytes));
    case FieldKind::Timestamp: {
      const auto date = Native<std::int32_t>(value.bytes);
      // The date fills the first four bytes and the time the next four, the layout that
      // AppendValueText reads as a struct.
      const auto time = Native<std::uint32_t>(value.bytes.substr(4));
      const auto blank = text.find(' ');
      if (time == 0 && blank != std::string_view::npos) return "midnight written out";
      if (time != 0 && blank == std::string_view::npos) return "time left out";
      // With no blank in the text, substr up to npos hands over all of it as the date.
      if (const std::string fault = CheckDate(text.substr(0, blank), date); !fault.empty()) return fault;
      return time == 0 ? "" : CheckTime(text.substr(blank + 1), time);
    }
    case FieldKind::Boolean:
      return text == (value.bytes[0] != 0 ? "True" : "False") ? "" : "not True or False";
    case FieldKind::Array:
      break;
  }
  return "unknown kind";
}

}  // namespace

std::string CheckLiteral(const std::uint8_t* data, std::size_t size) {
  // Input shorter than four bytes leaves the rest of the head zero, and the payload is then empty.
  std::uint8_t head[4] = {};
  std::memcpy(head, data, size < 4 ? size : 4);
  const auto* payload = reinterpret_cast<const char*>(data) + (size < 4 ? size : 4);
  const std::size_t payloadSize = size < 4 ? 0 : size - 4;

  // No character set is assigned here, and the readers above know no introducer: a literal such as
  // _UTF8 '...' would be reported as a fault. Covering character sets needs changes in both
  // places.
  FieldData value;
  value.kind = static_cast<FieldKind>(head[0] % kKinds);
  // The low bits of the second byte are switches: 1 makes a NULL, 2 picks dialect 1 instead of 3,
  // and 4 keeps the payload's own size.
  value.isNull = head[1] & 1;
  const int dialect = head[1] & 2 ? 1 : 3;
  const bool ownSize = head[1] & 4;
  // Low byte first, then wrapped to 16 bits: FE FF gives -2. The scale thus stays within the range
  // AppendValueText accepts, so a refusal cannot come from the scale.
  value.scale = static_cast<std::int16_t>(head[2] | head[3] << 8);

  std::string bytes(payload, payloadSize);
  const std::size_t native = NativeSize(value.kind);
  // Cuts or zero-fills the payload to the size of its kind, so that the input gets past the size
  // check. It must happen before value.bytes is set.
  if (native != 0 && !ownSize) bytes.resize(native, '\0');
  value.bytes = bytes;

  // Appended after text already there, as a statement is built.
  const std::string prefix = "values ('x', ";
  std::string literal = prefix;
  try {
    AppendLiteral(literal, value, dialect);
  } catch (const std::invalid_argument&) {
    // The documented refusal of a value whose size does not fit its kind.
    if (!value.isNull && native != 0 && bytes.size() != native) return "";
    return "refused a well-sized value";
  }
  // The counterpart of the refusal above: a wrong size must throw, not yield a literal.
  if (!value.isNull && native != 0 && bytes.size() != native) return "took a value of the wrong size";
  // AppendDoubleLiteral cuts the text back to where it began before it writes an expression; a cut
  // in the wrong place shows up here.
  if (literal.compare(0, prefix.size(), prefix) != 0) return "changed the text before it";
  const std::string_view written = std::string_view(literal).substr(prefix.size());
  if (value.isNull) return written == "NULL" ? "" : "NULL written as " + std::string(written);

  const bool text = value.kind == FieldKind::Char || value.kind == FieldKind::VarChar || value.kind == FieldKind::Blob;
  if (!written.empty() && written.front() != '\'') {
    if (text) {
      const std::optional<std::string> content = ReadPieces(written);
      if (!content) return "neither one literal nor joined pieces: " + std::string(written.substr(0, 200));
      return *content == value.bytes ? "" : "text changed";
    }
    const std::optional<double> product = ReadDoubleExpression(written);
    if (!product) return "neither one literal nor a double expression: " + std::string(written.substr(0, 200));
    std::string productText;
    // An expression is accepted only for a double that has no exact text, so the product must fail
    // the same test that makes AppendDoubleLiteral give up the literal.
    if (AppendDoubleText(productText, *product)) return "an expression where a literal would do";
    const bool floating = value.kind == FieldKind::Float || value.kind == FieldKind::Double;
    if (!floating) return "";  // a dialect-1 decimal, rounded to its scale first
    // Widening a float to a double is exact, so its bits can be compared with those of the
    // product.
    const double original =
        value.kind == FieldKind::Float ? Native<float>(value.bytes) : Native<double>(value.bytes);
    return std::bit_cast<std::uint64_t>(*product) == std::bit_cast<std::uint64_t>(original)
               ? ""
               : "the expression gives another double";
  }
  const std::optional<std::string> content = ReadQuoted(written);
  if (!content) return "not one literal that ends at its end: " + std::string(written.substr(0, 200));
  // Quoting must be the sole difference between the literal and the value text. Text kinds are
  // left out because CheckContent compares them with the bytes themselves.
  if (value.kind != FieldKind::Char && value.kind != FieldKind::VarChar && value.kind != FieldKind::Blob &&
      *content != ValueText(value, dialect))
    return "literal differs from the value text";
  // ValueText shares its code with the literal, so agreement between the two proves little; this
  // reads the content back without that code.
  const std::string fault = CheckContent(value, *content, dialect);
  if (!fault.empty()) return fault + ": kind " + std::to_string(head[0] % kKinds) + ", scale " +
                                std::to_string(value.scale) + ", dialect " + std::to_string(dialect) + ", literal " +
                                std::string(written.substr(0, 200));
  return "";
}

}  // namespace pasaje::fuzz
