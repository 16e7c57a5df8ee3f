#include "narrowed_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "copy_literal.h"
#include "value_text.h"

namespace pasaje {
namespace {

// A decimal number: its digits (no leading zeros; none for zero) times ten to `exponent`.
struct TDecimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The number a text is as the server reads it into a number: blanks around, a sign,
// digits with at most one point, an exponent. None for any other text.
std::optional<TDecimal> ParseDecimal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  TDecimal number;
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number.negative = text[i++] == '-';
  bool point = false, anyDigit = false;
  int decimals = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      anyDigit = true;
      if (!(number.digits.empty() && c == '0')) number.digits += c;
      if (point) ++decimals;
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const char* first = text.data() + i + (i < text.size() && text[i] == '+' ? 1 : 0);
    const auto read = std::from_chars(first, text.data() + text.size(), exponent);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || exponent > 100000 || exponent < -100000)
      return std::nullopt;
    i = text.size();
  }
  if (i != text.size()) return std::nullopt;
  number.exponent = static_cast<int>(exponent) - decimals;
  return number;
}

// Without trailing zeros, so that equal numbers have equal forms.
TDecimal Normal(TDecimal number) {
  while (!number.digits.empty() && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
  if (number.digits.empty()) number = TDecimal{};
  return number;
}

// Adds one to a string of digits.
void Increment(std::string& digits) {
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0)
    digits.insert(digits.begin(), '1');
  else
    ++digits[i - 1];
}

// `number` rounded half away from zero to its last `drop` digits less, as the server
// rounds a text into an exact number and a DECFLOAT; none when those digits are all zeros.
std::optional<TDecimal> RoundedOff(const TDecimal& number, int drop) {
  if (drop <= 0) return std::nullopt;
  const std::string& digits = number.digits;
  const size_t kept = digits.size() > static_cast<size_t>(drop) ? digits.size() - drop : 0;
  if (digits.find_first_not_of('0', kept) == std::string::npos) return std::nullopt;
  // The first digit dropped; a zero where the number has fewer digits than it drops.
  const char first = digits.size() >= static_cast<size_t>(drop) ? digits[kept] : '0';
  TDecimal rounded{number.negative, digits.substr(0, kept), number.exponent + drop};
  if (first >= '5') {
    if (rounded.digits.empty()) rounded.digits = "0";
    Increment(rounded.digits);
  }
  const size_t nonZero = rounded.digits.find_first_not_of('0');
  rounded.digits.erase(0, nonZero == std::string::npos ? rounded.digits.size() : nonZero);
  return rounded;
}

// Fixed decimals, as an exact column's value reads: "-1.235", "3".
std::string FixedText(const TDecimal& number, int decimals) {
  std::string digits = number.digits;
  // Digits down to 10^-decimals.
  digits.append(static_cast<size_t>(std::max(0, number.exponent + decimals)), '0');
  if (digits.size() <= static_cast<size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
  if (decimals > 0) digits.insert(digits.size() - decimals, ".");
  return (number.negative && !number.digits.empty() ? "-" : "") + digits;
}

// Significant digits and an exponent, as a DECFLOAT's value reads: "1.234567890123457E-6".
std::string ScientificText(const TDecimal& number) {
  if (number.digits.empty()) return "0";
  std::string text = number.negative ? "-" : "";
  text += number.digits.front();
  if (number.digits.size() > 1) text += "." + number.digits.substr(1);
  const int exponent = number.exponent + static_cast<int>(number.digits.size()) - 1;
  if (exponent) text += "E" + std::to_string(exponent);
  return text;
}

// All the digits a FLOAT's value has as a double: 0.1 is 0.10000000149011612 there.
std::string WidenedText(float value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, static_cast<double>(value)).ptr);
}

}  // namespace

std::optional<std::string> Narrowed(const FieldData& value, int dialect, const TNarrowing& into) {
  if (value.isNull || value.kind == FieldKind::Blob || value.kind == FieldKind::Array) return std::nullopt;
  if (into.into == TNarrowing::TInto::Float) {
    if (value.kind != FieldKind::Double) return std::nullopt;
    const double wide = NativeValue<double>(value);
    const auto narrow = static_cast<float>(wide);
    // Beyond FLOAT's range the server refuses the value itself.
    if (!std::isfinite(wide) || !std::isfinite(narrow) || static_cast<double>(narrow) == wide) return std::nullopt;
    return WidenedText(narrow);
  }
  // The number as the server reads it: a text's own digits, otherwise the literal the
  // copy writes, whose digits are the value's.
  std::optional<TDecimal> number;
  if (IsText(value.kind)) {
    number = ParseDecimal(value.bytes);
  } else {
    std::string literal;
    AppendLiteral(literal, value, dialect);
    if (literal.size() >= 2 && literal.front() == '\'' && literal.back() == '\'') {
      number = ParseDecimal(std::string_view(literal).substr(1, literal.size() - 2));
    } else if (value.kind == FieldKind::Double || value.kind == FieldKind::Float) {
      // A double without a decimal text the server reads back goes as an exact product
      // of a power of two, which the server rounds from its binary value.
      const double wide = value.kind == FieldKind::Double ? NativeValue<double>(value) : NativeValue<float>(value);
      if (into.into != TNarrowing::TInto::Exact || !std::isfinite(wide)) return std::nullopt;
      const int decimals = -into.scale;
      // Its binary fraction's bits: exact in `decimals` decimals when they are no more
      // (doubling a double is exact).
      int bits = 0;
      for (double f = wide; f != std::trunc(f); f *= 2) ++bits;
      if (bits <= decimals) return std::nullopt;
      char text[1100];
      std::snprintf(text, sizeof text, "%.*f", decimals, wide);
      return std::string(text);
    }
  }
  if (!number) return std::nullopt;
  std::optional<TDecimal> held;
  if (into.into == TNarrowing::TInto::Exact) {
    held = RoundedOff(*number, into.scale - number->exponent);
    if (held) return FixedText(*held, -into.scale);
    return std::nullopt;
  }
  const TDecimal normal = Normal(*number);
  held = RoundedOff(normal, static_cast<int>(normal.digits.size()) - into.digits);
  if (held) return ScientificText(Normal(*held));
  return std::nullopt;
}

bool SameNumber(std::string_view text, const FieldData& destination, int dialect) {
  if (destination.isNull) return false;
  if (destination.kind == FieldKind::Float) {
    float number = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
    return read.ec == std::errc() && read.ptr == text.data() + text.size() && number == NativeValue<float>(destination);
  }
  const std::optional<TDecimal> a = ParseDecimal(text);
  const std::optional<TDecimal> b =
      ParseDecimal(IsText(destination.kind) ? std::string(destination.bytes) : ValueText(destination, dialect));
  if (!a || !b) return false;
  const TDecimal x = Normal(*a), y = Normal(*b);
  return x.digits == y.digits && x.exponent == y.exponent && (x.digits.empty() || x.negative == y.negative);
}

}  // namespace pasaje
