#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>

#include "server_double.h"

namespace pasaje {
namespace {

// The server builds 10^s as the product of two table entries, each entry
// rounded as a double literal; the product is rounded once more.
constexpr std::array<double, 10> kUpperPowers = {
    1e0, 1e32, 1e64, 1e96, 1e128, 1e160, 1e192, 1e224, 1e256, 1e288};
constexpr std::array<double, 32> kLowerPowers = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
    1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
    1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};

// Largest power of ten the server scales a double by (DBL_MAX_10_EXP).
constexpr int kMaxDecimalExponent = 308;
// The server gives up on an exponent of this many or more while reading it.
constexpr int kExponentLimit = (1 << 14) / 5;
// Longest digit string tried where no text of 17 digits reads back exactly.
constexpr int kMaxDigits = 31;

double ServerPowerOfTen(int scale) {
  return kUpperPowers[scale >> 5] * kLowerPowers[scale & 31];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks after a number are allowed only up to the end of the text.
bool OnlyBlanksFrom(std::string_view text, std::size_t pos) {
  for (; pos < text.size(); ++pos) {
    if (text[pos] != ' ') return false;
  }
  return true;
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Significant digits of a positive finite value and the decimal exponent of
// the first one.
struct TDigits {
  char digits[32];
  int count = 0;
  int exponent = 0;
};

TDigits ParseScientific(const char* begin, const char* end) {
  TDigits d;
  const char* p = begin;
  for (; p < end && *p != 'e'; ++p) {
    if (IsDigit(*p)) d.digits[d.count++] = *p;
  }
  std::from_chars(p + 1 + (p[1] == '+'), end, d.exponent);
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

// `value` rounded correctly to `precision` significant digits (ties to
// even, as printf does), trailing zeros dropped.
TDigits RoundedDigits(double value, int precision) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, precision - 1);
  return ParseScientific(buffer, result.ptr);
}

// The fewest digits that strtod (a correctly rounding reader) reads back
// as `value`.
TDigits ShortestDigits(double value) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific);
  return ParseScientific(buffer, result.ptr);
}

// Writes the digits in the program's number notation, without sign: fixed
// for 1E-4 <= |v| < 1E15, otherwise one digit, the rest after a point, "E"
// and the exponent ("-" only when negative). Returns the length written.
int FormatDigits(const TDigits& d, char* out) {
  char* p = out;
  if (d.exponent >= -4 && d.exponent < 15) {
    if (d.exponent < 0) {
      *p++ = '0';
      *p++ = '.';
      for (int i = -1; i > d.exponent; --i) *p++ = '0';
      std::memcpy(p, d.digits, d.count);
      p += d.count;
    } else {
      const int intDigits = d.exponent + 1;
      for (int i = 0; i < intDigits; ++i) *p++ = i < d.count ? d.digits[i] : '0';
      if (d.count > intDigits) {
        *p++ = '.';
        std::memcpy(p, d.digits + intDigits, d.count - intDigits);
        p += d.count - intDigits;
      }
    }
  } else {
    *p++ = d.digits[0];
    if (d.count > 1) {
      *p++ = '.';
      std::memcpy(p, d.digits + 1, d.count - 1);
      p += d.count - 1;
    }
    *p++ = 'E';
    p = std::to_chars(p, p + 8, d.exponent).ptr;
  }
  return static_cast<int>(p - out);
}

// Where the digits as an integer stay below 2^53 and 10^scale is exact,
// the server does one correctly rounded operation, exactly like strtod.
// Digits that strtod cannot read back as `value` then cannot work for the
// server either.
bool ServerReadsLikeStrtod(int precision, int exponent) {
  if (precision > 15) return false;
  for (int e = exponent; e <= exponent + 1; ++e) {
    const int widest = std::max(std::abs(e), std::abs(precision - 1 - e));
    if (widest > 22) return false;
  }
  return true;
}

// The nearest reading among the texts tried so far.
struct TCandidate {
  char text[48];
  int length = 0;
  double distance = INFINITY;
};

// Tries one text; true when the server reads it back as `value` (then it is
// left in `best`). Otherwise `best` keeps the text read back nearest.
bool TryText(const TDigits& d, double value, TCandidate& best) {
  char text[48];
  const int length = FormatDigits(d, text);
  double read = 0;
  if (!ServerReadsDouble(std::string_view(text, length), read)) return false;
  const bool exact = SameBits(read, value);
  const double distance = exact ? 0 : std::fabs(read - value);
  if (distance < best.distance) {
    std::memcpy(best.text, text, length);
    best.length = length;
    best.distance = distance;
  }
  return exact;
}

constexpr double kTwoTo53 = 9007199254740992.0;

// Writes `count` digits (the first not zero; the last not zero either when
// `lastNonZero`) that the server accumulates, digit by digit as
// value * 10 + digit, into exactly `accumulated`. Below 2^53 that is the
// integer's own digits; above, every step rounds, so the prefix is chosen
// among the doubles whose step lands on `accumulated`.
bool DigitsAccumulatingTo(double accumulated, int count, bool lastNonZero, char* digits) {
  if (count <= 0 || accumulated < kLowerPowers[count - 1] || accumulated >= kLowerPowers[count]) {
    return false;
  }
  if (accumulated < kTwoTo53) {
    if (accumulated != std::nearbyint(accumulated)) return false;
    std::to_chars(digits, digits + count, static_cast<std::uint64_t>(accumulated));
    return !lastNonZero || digits[count - 1] != '0';
  }
  const double centre = std::nearbyint(accumulated / 10.);
  const double spacing = std::max(1.0, std::nextafter(centre, INFINITY) - centre);
  for (int k = 0; k <= 6; ++k) {
    const int offset = k % 2 == 0 ? k / 2 : -(k + 1) / 2;
    const double prefix = centre + offset * spacing;
    const double tens = prefix * 10.;
    int digit = lastNonZero ? 1 : 0;
    while (digit <= 9 && !SameBits(tens + digit, accumulated)) ++digit;
    if (digit <= 9 && DigitsAccumulatingTo(prefix, count - 1, false, digits)) {
      digits[count - 1] = static_cast<char>('0' + digit);
      return true;
    }
  }
  return false;
}

// Looks for a text of `count` digits (first digit at decimal `exponent`)
// that the server reads as `value`: first the accumulated doubles that its
// scaling turns into `value`, then digit strings that accumulate to one of
// them. This finds texts that no rounding of `value` to `count` digits
// gives.
bool SearchByAccumulation(double value, int count, int exponent, TCandidate& best) {
  const int scale = count - 1 - exponent;
  if (scale > kMaxDecimalExponent || scale < -kMaxDecimalExponent) return false;
  if (exponent >= -4 && exponent < 15 && scale < 0) return false;
  const auto scaled = [scale](double accumulated) {
    if (scale > 0) return accumulated / ServerPowerOfTen(scale);
    if (scale < 0) return accumulated * ServerPowerOfTen(-scale);
    return accumulated;
  };
  double target = value;
  if (scale > 0) target = value * ServerPowerOfTen(scale);
  if (scale < 0) target = value / ServerPowerOfTen(-scale);
  target = std::nearbyint(target);

  for (int k = 0; k <= 16; ++k) {
    const int offset = k % 2 == 0 ? k / 2 : -(k + 1) / 2;
    const double spacing = std::max(1.0, std::nextafter(target, INFINITY) - target);
    const double accumulated = target + offset * spacing;
    if (!SameBits(scaled(accumulated), value)) continue;
    TDigits d;
    d.exponent = exponent;
    d.count = count;
    if (DigitsAccumulatingTo(accumulated, count, true, d.digits) && TryText(d, value, best)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool ServerReadsDouble(std::string_view text, double& value) {
  std::size_t p = 0;
  const std::size_t end = text.size();
  while (p < end && text[p] == ' ') ++p;

  double result = 0.0;
  long long scale = 0;
  bool negative = false;
  bool digitSeen = false;
  bool pastSign = false;
  bool fraction = false;
  for (; p < end; ++p) {
    const char c = text[p];
    if (IsDigit(c)) {
      digitSeen = true;
      pastSign = true;
      if (fraction) ++scale;
      result = result * 10. + (c - '0');
    } else if (c == '.') {
      if (fraction) return false;
      pastSign = true;
      fraction = true;
    } else if (!pastSign && (c == '-' || c == '+')) {
      negative = c == '-';
      pastSign = true;
    } else if (c == 'e' || c == 'E') {
      break;
    } else if (c == ' ') {
      if (!OnlyBlanksFrom(text, p)) return false;
      p = end;
    } else {
      return false;
    }
  }
  if (!digitSeen) return false;
  if (negative) result = -result;

  if (p < end) {
    bool expDigitSeen = false;
    int expSign = 0;
    int exponent = 0;
    for (++p; p < end; ++p) {
      const char c = text[p];
      if (IsDigit(c)) {
        expDigitSeen = true;
        exponent = exponent * 10 + (c - '0');
        if (exponent >= kExponentLimit) return false;
      } else if ((c == '-' || c == '+') && !expDigitSeen && expSign == 0) {
        expSign = c == '-' ? -1 : 1;
      } else if (c == ' ') {
        if (!OnlyBlanksFrom(text, p)) return false;
        p = end;
      } else {
        return false;
      }
    }
    if (!expDigitSeen) return false;
    scale += expSign == -1 ? exponent : -exponent;
  }

  if (scale > kMaxDecimalExponent || scale < -kMaxDecimalExponent) return false;
  if (scale > 0) {
    result /= ServerPowerOfTen(static_cast<int>(scale));
  } else if (scale < 0) {
    result *= ServerPowerOfTen(static_cast<int>(-scale));
  }
  if (std::isinf(result)) return false;
  value = result;
  return true;
}

bool AppendDoubleText(std::string& out, double value) {
  if (std::isnan(value)) {
    // Firebird never delivers these; the server's own conversion error
    // stops the copy instead of a made-up number going in.
    out += "NaN";
    return false;
  }
  const bool negative = std::signbit(value);
  if (std::isinf(value)) {
    out += negative ? "-Infinity" : "Infinity";
    return false;
  }
  if (negative) out += '-';
  const double magnitude = std::fabs(value);
  if (magnitude == 0) {
    // The server negates after reading the digits, so "-0" keeps -0.0.
    out += '0';
    return true;
  }

  const TDigits shortest = ShortestDigits(magnitude);
  TCandidate best;
  const auto found = [&] {
    out.append(best.text, best.length);
    return best.distance == 0;
  };
  for (int precision = 1; precision <= 17; ++precision) {
    if (precision < shortest.count && ServerReadsLikeStrtod(precision, shortest.exponent)) {
      continue;
    }
    const TDigits rounded = RoundedDigits(magnitude, precision);
    if (TryText(rounded, magnitude, best)) return found();
    // Near a power of two the closest digits may fall outside the reading
    // interval while other digits of the same length fall inside.
    if (precision == shortest.count &&
        (shortest.exponent != rounded.exponent || shortest.count != rounded.count ||
         std::memcmp(shortest.digits, rounded.digits, rounded.count) != 0) &&
        TryText(shortest, magnitude, best)) {
      return found();
    }
  }

  // The server's rounding sometimes misses `value` with the nearest
  // digits; other digits of the same length, or longer digit strings where
  // 17 digits cannot reach `value`, may land on it.
  for (int count = 15; count <= kMaxDigits; ++count) {
    // Near a power of ten the digits may start one place lower or higher.
    for (int exponent : {shortest.exponent, shortest.exponent - 1, shortest.exponent + 1}) {
      if (SearchByAccumulation(magnitude, count, exponent, best)) return found();
    }
  }

  char text[40];
  const int length = FormatDigits(shortest, text);
  double read = 0;
  if (best.length == 0 || !ServerReadsDouble(std::string_view(text, length), read)) {
    // The server cannot read this value's own digits (too small, or so
    // near the largest double that its scaling overflows): they stand as
    // its text, and a statement carries the value another way.
    out.append(text, length);
    return false;
  }
  return found();
}

std::string DoubleText(double value) {
  std::string text;
  AppendDoubleText(text, value);
  return text;
}

}  // namespace pasaje
