/*
 * Checks the texts and SQL literals into which database values are turned, down to the last bit
 * for floating-point numbers. Values are built as raw native bytes, wrapped with a kind and a
 * scale, and passed through ValueText or AppendLiteral by small helpers. Doubles are judged by a
 * round trip: their text goes through ServerReadsDouble, a model of how the server reads digits,
 * and the result is compared bit by bit. The last tests check that model itself, since the
 * verdicts of the others rest on it. The tests share no state, and the random ones have fixed
 * seeds, so every run sees the same values.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "server_double.h"
#include "value_text.h"

namespace pasaje {
namespace {

// The bytes of a value in the machine's own order. The type decides the length, which is why the
// cases below name it: Native<std::int16_t>(1) gives 2 bytes and Native<std::int32_t>(1) gives 4.
// MalformedValuesAreRefused uses this to build values of the wrong length.
template <typename T>
std::string Native(T value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// The 8 bytes of a timestamp: first the days since 1858-11-17, then the time of day in
// ten-thousandths of a second.
std::string Stamp(std::int32_t date, std::uint32_t time) {
  return Native(date) + Native(time);
}

// A value as the database layer hands it over; owns its bytes.
struct TValue {
  FieldKind kind;
  std::string bytes;
  // The power of ten by which the stored integer is multiplied: 1250 with scale -2 stands for
  // 12.5, and 12 with scale 2 for 1200.
  int scale = 0;

  // The third member is the null flag. A TValue is therefore never null, and the tests of null
  // build their FieldData directly.
  FieldData Field() const { return FieldData{kind, scale, false, bytes}; }
};

// Dialect 3 is the default; the tests whose result depends on dialect 1 pass it themselves.
std::string TextOf(const TValue& value, int dialect = 3) { return ValueText(value.Field(), dialect); }

std::string LiteralOf(const TValue& value, int dialect = 3) {
  // AppendLiteral adds to what is there, so the string has to start empty for the result to be the
  // literal alone.
  std::string out;
  AppendLiteral(out, value.Field(), dialect);
  return out;
}

// The == operator would take -0.0 for 0.0 and would find a NaN different from itself. Here the
// sign of zero counts.
bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The shortest digits that a correctly rounding reader turns back into the same value, at most 24
// characters. Failure messages show them, and some tests use them as the text that would do if the
// server rounded like strtod.
std::string Shown(double value) {
  char buffer[40];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

struct TCase {
  TValue value;
  std::string expected;
};

// Goes on after a mismatch, so one run lists every wrong case of a table. Kind and scale are
// printed because the expected text alone may not tell which entry it was.
void ExpectTexts(const std::vector<TCase>& cases, int dialect = 3) {
  for (const TCase& c : cases) {
    EXPECT_EQ(TextOf(c.value, dialect), c.expected)
        << "kind " << static_cast<int>(c.value.kind) << " scale " << c.value.scale;
  }
}

// The minimum of each size is included because its magnitude does not fit in the same type: 32768
// is no 16-bit integer, so code that negates the value before printing it would overflow.
TEST(IntegerText, PlainDigitsWithMinusOnly) {
  ExpectTexts({
      {{FieldKind::SmallInt, Native<std::int16_t>(0)}, "0"},
      {{FieldKind::SmallInt, Native<std::int16_t>(-1)}, "-1"},
      {{FieldKind::SmallInt, Native<std::int16_t>(32767)}, "32767"},
      {{FieldKind::SmallInt, Native<std::int16_t>(-32768)}, "-32768"},
      {{FieldKind::Integer, Native<std::int32_t>(INT32_MAX)}, "2147483647"},
      {{FieldKind::Integer, Native<std::int32_t>(INT32_MIN)}, "-2147483648"},
      {{FieldKind::Integer, Native<std::int32_t>(100)}, "100"},
      {{FieldKind::BigInt, Native<std::int64_t>(INT64_MAX)}, "9223372036854775807"},
      {{FieldKind::BigInt, Native<std::int64_t>(INT64_MIN)}, "-9223372036854775808"},
      {{FieldKind::BigInt, Native<std::int64_t>(0)}, "0"},
  });
}

// The digits are those of the stored integer with the point moved, without passing through a
// double. 10000 with scale -2 is 100.00 and loses point and zeros; -5 with scale -2 needs a zero
// put in to give -0.05; and the 19 digits of INT64_MIN with scale -19 all stand behind the point.
TEST(DecimalText, ExactFixedPointWhateverTheScale) {
  ExpectTexts({
      {{FieldKind::BigInt, Native<std::int64_t>(1000000000000000), -6}, "1000000000"},
      {{FieldKind::BigInt, Native<std::int64_t>(-1), -2}, "-0.01"},
      {{FieldKind::BigInt, Native<std::int64_t>(-1), -4}, "-0.0001"},
      {{FieldKind::BigInt, Native<std::int64_t>(1250), -2}, "12.5"},
      {{FieldKind::BigInt, Native<std::int64_t>(10000), -2}, "100"},
      {{FieldKind::BigInt, Native<std::int64_t>(-5), -2}, "-0.05"},
      {{FieldKind::BigInt, Native<std::int64_t>(0), -4}, "0"},
      {{FieldKind::BigInt, Native<std::int64_t>(INT64_MIN), -4}, "-922337203685477.5808"},
      {{FieldKind::BigInt, Native<std::int64_t>(INT64_MAX), -4}, "922337203685477.5807"},
      {{FieldKind::BigInt, Native<std::int64_t>(INT64_MAX), -6}, "9223372036854.775807"},
      {{FieldKind::BigInt, Native<std::int64_t>(INT64_MIN), -18}, "-9.223372036854775808"},
      {{FieldKind::BigInt, Native<std::int64_t>(INT64_MIN), -19}, "-0.9223372036854775808"},
      {{FieldKind::BigInt, Native<std::int64_t>(999999999999999999), -18}, "0.999999999999999999"},
      {{FieldKind::BigInt, Native<std::int64_t>(1), -18}, "0.000000000000000001"},
      {{FieldKind::BigInt, Native<std::int64_t>(100000), -5}, "1"},
      {{FieldKind::BigInt, Native<std::int64_t>(12), 2}, "1200"},
      {{FieldKind::Integer, Native<std::int32_t>(INT32_MIN), -9}, "-2.147483648"},
      {{FieldKind::Integer, Native<std::int32_t>(1), -5}, "0.00001"},
      {{FieldKind::Integer, Native<std::int32_t>(-10), -1}, "-1"},
      {{FieldKind::SmallInt, Native<std::int16_t>(-32768), -4}, "-3.2768"},
      {{FieldKind::SmallInt, Native<std::int16_t>(5), -4}, "0.0005"},
      {{FieldKind::SmallInt, Native<std::int16_t>(5), -1}, "0.5"},
  });
}

// Two conditions must meet: a 4-byte integer with five or more decimals, and dialect 1. The
// notation then changes to that of a double, so 1 with scale -5 reads 1E-5 and not 0.00001.
TEST(DecimalText, IntegerWithFiveDecimalsOnDialectOneGoesAsDouble) {
  ExpectTexts(
      {
          {{FieldKind::Integer, Native<std::int32_t>(1), -5}, "1E-5"},
          {{FieldKind::Integer, Native<std::int32_t>(-1), -6}, "-1E-6"},
          {{FieldKind::Integer, Native<std::int32_t>(123456), -5}, "1.23456"},
          {{FieldKind::Integer, Native<std::int32_t>(INT32_MIN), -9}, "-2.147483648"},
          {{FieldKind::Integer, Native<std::int32_t>(0), -5}, "0"},
          // Fewer decimals, and the other storage sizes, stay exact.
          {{FieldKind::Integer, Native<std::int32_t>(1), -4}, "0.0001"},
          {{FieldKind::BigInt, Native<std::int64_t>(1), -6}, "0.000001"},
      },
      1);
  // Dialect 2 stays with the exact form, so the exception must not be extended to every dialect
  // below 3.
  EXPECT_EQ(TextOf({FieldKind::Integer, Native<std::int32_t>(1), -5}, 2), "0.00001");
}

TEST(DoubleText, KnownValues) {
  // Includes both sides of each change of notation: 999999999999999 is written out while 1E15 has
  // an exponent, and 0.0001 is written out while 0.00001 becomes 1E-5.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.1 + 0.2, "0.30000000000000004"},
      {DBL_MAX, "1.7976931348623157E308"},
      {-DBL_MAX, "-1.7976931348623157E308"},
      {-2.5E-7, "-2.5E-7"},
      {1E15, "1E15"},
      {999999999999999.0, "999999999999999"},
      {100000000000000.5, "100000000000000.5"},
      {1E-4, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1E-5"},
      {12.5, "12.5"},
      {-1, "-1"},
      {100, "100"},
      {0, "0"},
      {-0.0, "-0"},
      {1E22, "1E22"},
      {1E300, "1E300"},
      {1E-300, "1E-300"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(DoubleText(value), expected) << Shown(value);
  }
}

TEST(DoubleText, ServerReadsBackNegativeZeroWithItsSign) {
  // Starts at a value other than the expected one, so that a reader which leaves it untouched
  // cannot pass.
  double read = 1;
  ASSERT_TRUE(ServerReadsDouble(DoubleText(-0.0), read));
  EXPECT_TRUE(SameBits(read, -0.0));
}

TEST(DoubleText, DiffersFromStrtodWhereTheServerReadsItsDigitsOff) {
  // The shortest digits of this value are not good enough: the server's arithmetic reads them as
  // the next double above. The test first establishes that, then requires DoubleText to find other
  // digits which do come back as the value.
  const double value = 123456789.12345679;
  ASSERT_EQ(Shown(value), "123456789.12345679");
  double read = 0;
  ASSERT_TRUE(ServerReadsDouble("123456789.12345679", read));
  EXPECT_TRUE(SameBits(read, std::nextafter(value, INFINITY)));

  const std::string text = DoubleText(value);
  EXPECT_NE(text, "123456789.12345679");
  ASSERT_TRUE(ServerReadsDouble(text, read)) << text;
  EXPECT_TRUE(SameBits(read, value)) << text;
}

// No digit string the server reads lands on this value (checked by brute
// force up to 19 digits): the nearest reading is the best there is.
TEST(DoubleText, ValueNoTextReachesComesBackAsItsNeighbour) {
  // Either neighbour is accepted, since the nearest reading may lie on either side. Where the
  // exact value is needed, the literal uses an expression instead, as tested further down for this
  // same number.
  const double value = 0.051492776936758036;
  double read = 0;
  ASSERT_TRUE(ServerReadsDouble(DoubleText(value), read));
  EXPECT_TRUE(SameBits(read, std::nextafter(value, 0.0)) ||
              SameBits(read, std::nextafter(value, 1.0)))
      << DoubleText(value);
}

TEST(DoubleText, InfinityAndNanGiveTextsTheServerRefuses) {
  const double inf = std::numeric_limits<double>::infinity();
  // DoubleText does not fail on these. It returns a word, and the refusal is left to the reader of
  // the text.
  for (double value : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
    const std::string text = DoubleText(value);
    double read = 0;
    EXPECT_FALSE(ServerReadsDouble(text, read)) << text;
  }
  EXPECT_EQ(DoubleText(inf), "Infinity");
  EXPECT_EQ(DoubleText(-inf), "-Infinity");
  EXPECT_EQ(DoubleText(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(DoubleText, ValuesTooSmallForTheServerAreRefusedNotAltered) {
  // Decimals lower the scale that the server has to apply: 1.2345678901234567E-300 is the integer
  // 12345678901234567 with scale -316, beyond the lowest accepted one of -308. The much shorter
  // 1E-300 can be read. A refusal is wanted here, because a rounded text would change the value
  // unnoticed.
  for (double value : {1.2345678901234567E-300, DBL_MIN, 5E-324, -DBL_MIN}) {
    const std::string text = DoubleText(value);
    double read = 0;
    EXPECT_FALSE(ServerReadsDouble(text, read)) << text << " read as " << read;
  }
}

// The program's notation: fixed for 1E-4 <= |v| < 1E15, otherwise
// d[.ddd]E[-]n; no "+", no leading zeros in the exponent, no trailing
// fraction zeros.
void ExpectNotation(const std::string& text) {
  // The checks work on a view without the sign. The view refers to `text`, which must stay alive
  // until the function returns.
  std::string_view body = text;
  if (!body.empty() && body[0] == '-') body.remove_prefix(1);
  // Without an exponent this is npos, and substr then takes the whole text as the mantissa.
  const std::size_t e = body.find('E');
  std::string_view mantissa = body.substr(0, e);
  ASSERT_FALSE(mantissa.empty()) << text;
  const std::size_t point = mantissa.find('.');
  // A point must be followed by at least one digit, and the last of them must not be 0: "12.50"
  // and "12." both fail.
  if (point != std::string_view::npos) {
    EXPECT_NE(mantissa.back(), '0') << text;
    EXPECT_GT(mantissa.size(), point + 1) << text;
  }
  // Read with a correctly rounding parser, so that the range check does not depend on the model of
  // the server.
  double magnitude = 0;
  std::from_chars(body.data(), body.data() + body.size(), magnitude);
  if (e == std::string_view::npos) {
    EXPECT_TRUE(magnitude == 0 || (magnitude >= 1E-4 && magnitude < 1E15)) << text;
    return;
  }
  EXPECT_TRUE(magnitude < 1E-4 || magnitude >= 1E15) << text;
  // In the form with an exponent exactly one digit stands before the point: "1E15" and "1.5E20"
  // pass, "15E19" fails.
  EXPECT_TRUE(point == std::string_view::npos ? mantissa.size() == 1 : point == 1) << text;
  EXPECT_NE(mantissa[0], '0') << text;
  // After an optional minus only digits may follow, so a plus sign is caught by the last check and
  // "E-07" by the one on the first digit.
  std::string_view exponent = body.substr(e + 1);
  if (!exponent.empty() && exponent[0] == '-') exponent.remove_prefix(1);
  ASSERT_FALSE(exponent.empty()) << text;
  EXPECT_NE(exponent[0], '0') << text;
  EXPECT_EQ(exponent.find_first_not_of("0123456789"), std::string_view::npos) << text;
}

TEST(DoubleText, NotationOfKnownValues) {
  // Pairs on both sides of the two limits: 1E-4 with a value just below it, and 1E15 with one just
  // below it.
  for (double value : {1E-4, 9.999999999999999E-5, 1E15, 999999999999999.9, 0.5, 1E100, 12345.678}) {
    ExpectNotation(DoubleText(value));
  }
}

// Random doubles over the range the server can read: each text must come
// back bit for bit. Where the server's rounding leaves no text for a value,
// the text must come back as a neighbour, and neither the strtod digits nor
// the 17 correctly rounded digits may have been a text that would have done.
TEST(DoubleText, RandomValuesReadBackExactly) {
  std::mt19937_64 random(20260305);
  int values = 0;
  int neighbours = 0;
  while (values < 4000) {
    // Random bits, not random numbers from a range, so that all exponents turn up about equally
    // often.
    const double value = std::bit_cast<double>(random());
    // Infinities and NaN have no digits. The lower limit follows from the scale: a value of 1E-292
    // written with 16 decimals has scale -292 - 16 = -308, the lowest that the server reads.
    if (!std::isfinite(value) || std::fabs(value) < 1E-292) continue;
    ++values;
    const std::string text = DoubleText(value);
    ExpectNotation(text);
    double read = 0;
    ASSERT_TRUE(ServerReadsDouble(text, read)) << text;
    if (SameBits(read, value)) continue;
    ++neighbours;
    // The second call steps away from zero for either sign. If value * 2 overflows to infinity,
    // the direction is still right.
    EXPECT_TRUE(SameBits(read, std::nextafter(value, 0.0)) ||
                SameBits(read, std::nextafter(value, value * 2)))
        << Shown(value) << " as " << text;
    // Two texts that a simpler program would have tried: the shortest digits, and scientific
    // notation with 16 decimals, thus 17 digits. If either came back exactly, DoubleText gave up
    // too early.
    for (const std::string& other : {Shown(value), [&] {
           char buffer[40];
           return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value,
                                                    std::chars_format::scientific, 16).ptr);
         }()}) {
      double otherRead = 0;
      EXPECT_FALSE(ServerReadsDouble(other, otherRead) && SameBits(otherRead, value))
          << Shown(value) << ": " << other << " would have done";
    }
  }
  // Put into the test report for information; no number of neighbours makes the test fail.
  RecordProperty("neighbours", neighbours);
}

TEST(DoubleText, FloatIsWidenedFirst) {
  // The float 0.1f is not the double 0.1, and the text shows the digits of the widened value.
  // Writing 0.1 would store a different number in a double column.
  EXPECT_EQ(TextOf({FieldKind::Float, Native(0.1f)}), "0.10000000149011612");
  EXPECT_EQ(TextOf({FieldKind::Float, Native(-2.5f)}), "-2.5");
  EXPECT_EQ(TextOf({FieldKind::Float, Native(0.0f)}), "0");
  // 16777217 is 2^24 + 1, which a float cannot hold, so the constant is already 16777216 here. The
  // others are the ends of the float range and values with no short decimal form.
  for (float value : {0.1f, FLT_MAX, -FLT_MAX, FLT_MIN, 16777217.0f, 3.4e-10f}) {
    const std::string text = TextOf({FieldKind::Float, Native(value)});
    double read = 0;
    ASSERT_TRUE(ServerReadsDouble(text, read)) << text;
    EXPECT_TRUE(SameBits(read, value)) << text;
  }
}

// The decimals of dialect-1 databases are doubles with a scale; the server
// keeps every bit of them, so the scale must not round what is written.
TEST(DoubleText, DescribedScaleLeavesEveryDigit) {
  // With scale -2, 1/7 still shows all its digits. The entry 99999999999999.9999 comes out as
  // 100000000000000 for another reason: doubles of that size are 1/64 apart, so the constant
  // itself is already 1E14 before anything is formatted.
  ExpectTexts(
      {
          {{FieldKind::Double, Native(1234.5678), -2}, "1234.5678"},
          {{FieldKind::Double, Native(1.0 / 7), -2}, "0.14285714285714285"},
          {{FieldKind::Double, Native(0.125), -2}, "0.125"},
          {{FieldKind::Double, Native(-2.675), -2}, "-2.675"},
          {{FieldKind::Double, Native(0.004), -2}, "0.004"},
          {{FieldKind::Double, Native(9999999999999.99), -2}, "9999999999999.99"},
          {{FieldKind::Double, Native(99999999999999.9999), -4}, "100000000000000"},
          {{FieldKind::Double, Native(0.0000123456), -8}, "1.23456E-5"},
          {{FieldKind::Float, Native(0.1f), -2}, "0.10000000149011612"},
      },
      1);
  std::mt19937_64 random(14);
  for (int n = 0; n < 20000; ++n) {
    // Very small values are not left out here: the test compares two ways of writing the same
    // value and reads nothing back.
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    for (int scale : {-2, -4, -8, -15}) {
      ASSERT_EQ(TextOf({FieldKind::Double, Native(value), scale}, 1), DoubleText(value)) << Shown(value);
    }
  }
}

TEST(DateText, IsoDatesOverTheWholeCalendar) {
  // Day 0 is 1858-11-17, and -678575 and 2973483 are the ends of the calendar, years 1 to 9999.
  // The leap years cover the rule for centuries: 2000 and 1600 have a 29 February, while
  // 1900-03-01 is the day after the 28th.
  ExpectTexts({
      {{FieldKind::Date, Native<std::int32_t>(0)}, "1858-11-17"},
      {{FieldKind::Date, Native<std::int32_t>(-1)}, "1858-11-16"},
      {{FieldKind::Date, Native<std::int32_t>(-678575)}, "0001-01-01"},
      {{FieldKind::Date, Native<std::int32_t>(2973483)}, "9999-12-31"},
      {{FieldKind::Date, Native<std::int32_t>(61104)}, "2026-03-05"},
      {{FieldKind::Date, Native<std::int32_t>(51603)}, "2000-02-29"},
      {{FieldKind::Date, Native<std::int32_t>(15079)}, "1900-03-01"},
      {{FieldKind::Date, Native<std::int32_t>(-94494)}, "1600-02-29"},
      {{FieldKind::Date, Native<std::int32_t>(40587)}, "1970-01-01"},
  });
}

// `month` runs from 1 to 12. Centuries are leap years only when divisible by 400, so February has
// 28 days in 1900 and 29 in 2000.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Keeps a calendar of its own that moves one day at a time and compares it with the conversion,
// which starts from the day number. It covers all 3652059 days, including every change of month,
// year and century.
TEST(DateText, EveryDayFollowsThePreviousOne) {
  int year = 1, month = 1, day = 1;
  char expected[40];
  for (std::int32_t days = -678575; days <= 2973483; ++days) {
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", year, month, day);
    const std::string text = TextOf({FieldKind::Date, Native(days)});
    // An assertion and not an expectation: one wrong step would put every later day out as well
    // and print a failure for each.
    ASSERT_EQ(text, expected) << days;
    // The date is moved on after the comparison, so the starting values belong to the first day
    // number.
    if (++day > DaysInMonth(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

TEST(TimeText, SecondsAndTenThousandthsWithoutTrailingZeros) {
  // The unit is a ten-thousandth of a second. 10:30:00 is 37800 seconds, thus 378000000. 449990010
  // is 44999 seconds and 10 units: 12:29:59 and .0010, written as .001.
  ExpectTexts({
      {{FieldKind::Time, Native<std::uint32_t>(0)}, "00:00:00"},
      {{FieldKind::Time, Native<std::uint32_t>(1)}, "00:00:00.0001"},
      {{FieldKind::Time, Native<std::uint32_t>(9999)}, "00:00:00.9999"},
      {{FieldKind::Time, Native<std::uint32_t>(5000)}, "00:00:00.5"},
      {{FieldKind::Time, Native<std::uint32_t>(1200)}, "00:00:00.12"},
      {{FieldKind::Time, Native<std::uint32_t>(378000000)}, "10:30:00"},
      {{FieldKind::Time, Native<std::uint32_t>(863999999)}, "23:59:59.9999"},
      {{FieldKind::Time, Native<std::uint32_t>(449990010)}, "12:29:59.001"},
  });
}

TEST(TimestampText, DateAloneAtMidnight) {
  // A time of 0 is left out altogether, but a single unit after midnight brings the full time
  // back. In the last entry 10000 units make one second.
  ExpectTexts({
      {{FieldKind::Timestamp, Stamp(61104, 0)}, "2026-03-05"},
      {{FieldKind::Timestamp, Stamp(61104, 1)}, "2026-03-05 00:00:00.0001"},
      {{FieldKind::Timestamp, Stamp(-678575, 9999)}, "0001-01-01 00:00:00.9999"},
      {{FieldKind::Timestamp, Stamp(2973483, 863999999)}, "9999-12-31 23:59:59.9999"},
      {{FieldKind::Timestamp, Stamp(0, 10000)}, "1858-11-17 00:00:01"},
  });
}

// Raw bytes from outside Firebird's range must still give a closed literal.
TEST(DateText, AnyRawValueGivesDigitsDashesAndColons) {
  // The first day before year 1, the extremes of the integers, and 864000000, which is 24 hours
  // and so one unit past the end of a day.
  const std::vector<TValue> values = {
      {FieldKind::Date, Native<std::int32_t>(INT32_MIN)},
      {FieldKind::Date, Native<std::int32_t>(INT32_MAX)},
      {FieldKind::Date, Native<std::int32_t>(-678576)},
      {FieldKind::Time, Native<std::uint32_t>(UINT32_MAX)},
      {FieldKind::Time, Native<std::uint32_t>(864000000)},
      {FieldKind::Timestamp, Stamp(INT32_MIN, UINT32_MAX)},
  };
  for (const TValue& value : values) {
    const std::string literal = LiteralOf(value);
    ASSERT_GE(literal.size(), 2u);
    EXPECT_EQ(literal.front(), '\'');
    EXPECT_EQ(literal.back(), '\'');
    // The search starts after the opening quote, and the first character outside the permitted set
    // must be the closing one. A quote or letter in between would end it earlier.
    EXPECT_EQ(literal.find_first_not_of("0123456789-: .", 1), literal.size() - 1) << literal;
  }
  EXPECT_EQ(TextOf({FieldKind::Date, Native<std::int32_t>(-678576)}), "0000-12-31");
}

TEST(BooleanText, TrueAndFalse) {
  ExpectTexts({
      {{FieldKind::Boolean, std::string(1, '\1')}, "True"},
      {{FieldKind::Boolean, std::string(1, '\0')}, "False"},
      {{FieldKind::Boolean, std::string(1, '\xff')}, "True"},
  });
}

TEST(TextValues, BytesGoThroughUnchanged) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes: "a\0b\0"s has 4 characters, where a plain literal would end
  // at the first zero. Trailing spaces, line ends and bytes that are no valid UTF-8 must come
  // through as well.
  for (FieldKind kind : {FieldKind::Char, FieldKind::VarChar, FieldKind::Blob}) {
    for (const std::string& bytes :
         {"ab   "s, "a\0b\0"s, "line\r\nnext\nlast\r"s, "  "s, ""s, "\xe1\xf1\x80\xff"s, "? :x"s}) {
      EXPECT_EQ(TextOf({kind, bytes}), bytes);
      EXPECT_EQ(LiteralOf({kind, bytes}), "'" + bytes + "'");
    }
  }
}

TEST(Literal, ApostrophesAreDoubled) {
  // Text that already holds two apostrophes gets four. The function does not try to recognise text
  // that was doubled before, so a caller must pass the raw value once.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"O'Brien", "'O''Brien'"},
      {"'", "''''"},
      {"''", "''''''"},
      {"'start", "'''start'"},
      {"end'", "'end'''"},
      {"a''b", "'a''''b'"},
      {"", "''"},
  };
  for (FieldKind kind : {FieldKind::Char, FieldKind::VarChar, FieldKind::Blob}) {
    for (const auto& [bytes, literal] : cases) {
      EXPECT_EQ(LiteralOf({kind, bytes}), literal);
      EXPECT_EQ(TextOf({kind, bytes}), bytes);
    }
  }
}

TEST(Literal, BinaryBlobWithEveryByteValue) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  const std::string literal = LiteralOf({FieldKind::Blob, bytes});
  // 256 bytes, one more for the doubled apostrophe, and the two quotes: 259.
  ASSERT_EQ(literal.size(), 256u + 1 + 2);
  std::string expected = "'";
  for (char c : bytes) {
    expected += c;
    if (c == '\'') expected += '\'';
  }
  expected += '\'';
  EXPECT_EQ(literal, expected);
}

TEST(Literal, NullIsTheKeywordForEveryKind) {
  for (FieldKind kind :
       {FieldKind::Char, FieldKind::VarChar, FieldKind::SmallInt, FieldKind::Integer,
        FieldKind::BigInt, FieldKind::Float, FieldKind::Double, FieldKind::Date, FieldKind::Time,
        FieldKind::Timestamp, FieldKind::Blob, FieldKind::Boolean}) {
    // Has no bytes, which for most of these kinds would be refused as a wrong length. The null
    // flag must therefore be looked at before the bytes and the scale.
    const FieldData null{kind, -2, true, {}};
    std::string out = "x,";
    AppendLiteral(out, null, 3);
    EXPECT_EQ(out, "x,NULL");
    // As plain text null looks the same as an empty string; only the literal tells them apart,
    // NULL against ''.
    EXPECT_EQ(ValueText(null, 1), "");
  }
}

TEST(Literal, AppendsAfterWhatIsThere) {
  // What the string holds already must stay, since a whole statement is put together in it.
  std::string out = "values (";
  AppendLiteral(out, TValue{FieldKind::Double, Native(12.5)}.Field(), 3);
  out += ", ";
  AppendLiteral(out, TValue{FieldKind::BigInt, Native<std::int64_t>(-1), -2}.Field(), 3);
  EXPECT_EQ(out, "values ('12.5', '-0.01'");
}

TEST(Literal, DoublesNoTextCarriesGoAsAnIntegerTimesAPowerOfTwo) {
  const double inf = std::numeric_limits<double>::infinity();
  // In the expressions the integer is odd, as factors of two go into the exponent: DBL_MIN is 2^52
  // * 2^-1074 and is written as 1 * power(2, -1022). The value just below it has the odd integer
  // 2^52 - 1 = 4503599627370495 and keeps the exponent -1074.
  const std::vector<std::pair<double, std::string>> cases = {
      // A text the server reads back exactly: the literal, as for every other value.
      {12.5, "'12.5'"},
      {0.1 + 0.2, "'0.30000000000000004'"},
      {-0.0, "'-0'"},
      {DBL_MAX, "'1.7976931348623157E308'"},
      {-DBL_MAX, "'-1.7976931348623157E308'"},
      {-1E-300, "'-1E-300'"},
      // The server's rounding misses this one with every digit string.
      {0.051492776936758036, "3710445616394489 * power(2, -56)"},
      // Below the scales the server reads, down to the smallest subnormal.
      {1.2345678901234567E-300, "930873017094433 * power(2, -1046)"},
      {-1.2345678901234567E-300, "-930873017094433 * power(2, -1046)"},
      {DBL_MIN, "1 * power(2, -1022)"},
      {std::nextafter(DBL_MIN, 0.0), "4503599627370495 * power(2, -1074)"},
      {5E-324, "1 * power(2, -1074)"},
      {-5E-324, "-1 * power(2, -1074)"},
      // Never delivered by Firebird: texts the server refuses.
      {inf, "'Infinity'"},
      {std::numeric_limits<double>::quiet_NaN(), "'NaN'"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(LiteralOf({FieldKind::Double, Native(value)}), expected) << Shown(value);
  }
  EXPECT_EQ(LiteralOf({FieldKind::Float, Native(0.1f)}), "'0.10000000149011612'");
  // A dialect-1 decimal stored as a double goes as exactly as any double.
  EXPECT_EQ(LiteralOf({FieldKind::Double, Native(1234.5678), -2}, 1), "'1234.5678'");
  EXPECT_EQ(LiteralOf({FieldKind::Double, Native(0.051492776936758036), -2}, 1), "3710445616394489 * power(2, -56)");
  std::string out = "(";
  AppendDoubleLiteral(out, 5E-324);
  EXPECT_EQ(out, "(1 * power(2, -1074)");
}

// Every power of two and its neighbours, and random bit patterns: the
// literal where the model of the server reads its text back exactly,
// otherwise an expression whose integer and power of two give exactly the
// value.
TEST(Literal, DoubleExpressionsAreExactAndOnlyWhereNoTextIs) {
  std::vector<double> values;
  // Covers each power of two that a double can hold, from the smallest subnormal to 2^1023. The
  // spacing of doubles changes at these points, so the neighbours below and above lie at different
  // distances. Three values each make 6294, and random ones fill the list to 12000.
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    const double power = std::ldexp(1.0, exponent);
    for (double value : {power, std::nextafter(power, 0.0), std::nextafter(power, INFINITY)}) {
      // The sign alternates with the exponent, so both signs occur over the whole range without
      // doubling the work.
      if (std::isfinite(value)) values.push_back(exponent % 2 == 0 ? value : -value);
    }
  }
  std::mt19937_64 random(20261216);
  while (values.size() < 12000) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  int expressions = 0;
  for (double value : values) {
    const std::string literal = LiteralOf({FieldKind::Double, Native(value)});
    std::string text;
    // Returns whether the text comes back exactly, which is the condition that decides between the
    // quoted literal and the expression.
    const bool exact = AppendDoubleText(text, value);
    if (exact) {
      EXPECT_EQ(literal, "'" + text + "'");
      double read = 0;
      EXPECT_TRUE(ServerReadsDouble(text, read) && SameBits(read, value)) << Shown(value);
      continue;
    }
    ++expressions;
    std::uint64_t significand = 0;
    int exponent = 0;
    // Steps over the minus sign of a negative value, as an unsigned number cannot be parsed with
    // one. The sign is put back in the comparison at the end.
    const char* p = literal.c_str() + (value < 0);
    const char* end = literal.c_str() + literal.size();
    const auto digits = std::from_chars(p, end, significand);
    // 12 is the length of the text between the two numbers. The assertion must stop the test on a
    // mismatch, since the next line goes on reading behind it.
    ASSERT_EQ(std::string_view(digits.ptr, 12), " * power(2, ") << literal;
    const auto power = std::from_chars(digits.ptr + 12, end, exponent);
    ASSERT_EQ(std::string_view(power.ptr), ")") << literal;
    EXPECT_EQ(significand % 2, 1u) << literal;
    // Below 2^53 the integer converts to a double without rounding, so the product is exact.
    EXPECT_LT(significand, std::uint64_t{1} << 53) << literal;
    // The largest finite double is (2^53 - 1) * 2^971 and the smallest is 2^-1074, which gives the
    // two limits of the exponent.
    EXPECT_TRUE(exponent >= -1074 && exponent <= 971) << literal;
    const double product = std::ldexp(static_cast<double>(significand), exponent);
    EXPECT_TRUE(SameBits(value < 0 ? -product : product, value)) << Shown(value) << " as " << literal;
  }
  // Most of them lie below the scales the server reads.
  EXPECT_GT(expressions, 300);
}

TEST(Literal, LongTextsGoAsPiecesJoinedIntoATextBlob) {
  const std::string longest(kMaxLiteralBytes, 'x');
  const std::string quoted = "'" + longest + "'";
  EXPECT_EQ(LiteralOf({FieldKind::Blob, longest}), quoted);
  // One byte over the limit already makes two pieces. The first is cast, so that the result of the
  // join is a blob and not a string of limited length.
  EXPECT_EQ(LiteralOf({FieldKind::Blob, longest + "y"}), "cast(" + quoted + " as blob sub_type text) || 'y'");
  // Pieces at even positions are blobs; the joins form a balanced tree.
  const std::string blob = "cast(" + quoted + " as blob sub_type text)";
  // The left side takes the larger half: three pieces are joined as 2 + 1, and the five of the
  // next check as 3 + 2.
  EXPECT_EQ(LiteralOf({FieldKind::Blob, longest + longest + longest}), "(" + blob + " || " + quoted + ") || " + blob);
  EXPECT_EQ(LiteralOf({FieldKind::Blob, longest + longest + longest + longest + "z"}),
            "((" + blob + " || " + quoted + ") || " + blob + ") || (" + quoted + " || cast('z' as blob sub_type text))");

  // Apostrophes are doubled within each piece, never split from their double.
  const std::string apostrophes(70000, '\'');
  // The limit counts the bytes of the value, not those of the literal: a full piece of apostrophes
  // is twice kMaxLiteralBytes long between its quotes. The expected two pieces require
  // kMaxLiteralBytes to be from 35000 to 69999.
  const std::string doubled = "'" + std::string(2 * kMaxLiteralBytes, '\'') + "'";
  const std::string rest = "'" + std::string(2 * (70000 - kMaxLiteralBytes), '\'') + "'";
  EXPECT_EQ(LiteralOf({FieldKind::Blob, apostrophes}), "cast(" + doubled + " as blob sub_type text) || " + rest);
}

TEST(Literal, ZonedTimeGoesAsItsInstantMovedToItsZone) {
  // `local` is the time in its own zone, followed by the zone's name or offset; `utc` is the same
  // instant in UTC. An empty text stands for null.
  const auto zoned = [](std::string_view local, std::string_view utc, bool timeOnly) {
    std::string out;
    AppendZonedLiteral(out, FieldData{FieldKind::VarChar, 0, local.empty(), local},
                       FieldData{FieldKind::VarChar, 0, utc.empty(), utc}, timeOnly);
    return out;
  };
  // On this day 01:30 occurs twice in New York, when summer time ends. The local text cannot say
  // which is meant, but 06:30 UTC is the second one. That is why the literal is built from the UTC
  // text and takes nothing but the zone from the local one.
  EXPECT_EQ(zoned("2024-11-03 01:30:00.1234 America/New_York", "2024-11-03 06:30:00.1234 UTC", false),
            "cast('2024-11-03 06:30:00.1234 UTC' as timestamp with time zone) at time zone 'America/New_York'");
  EXPECT_EQ(zoned("0001-01-01 00:00:00.0001 -03:00", "0001-01-01 03:00:00.0001 UTC", false),
            "cast('0001-01-01 03:00:00.0001 UTC' as timestamp with time zone) at time zone '-03:00'");
  // The UTC time belongs to the next day, which a time without a date cannot show.
  EXPECT_EQ(zoned("23:59:59.9999 America/Argentina/Buenos_Aires", "02:59:59.9999 UTC", true),
            "cast('02:59:59.9999 UTC' as time with time zone) at time zone 'America/Argentina/Buenos_Aires'");
  EXPECT_EQ(zoned("", "", false), "NULL");
  // The local text has no zone after its time, so there is nothing to move the instant to.
  EXPECT_THROW(zoned("2024-11-03", "2024-11-03 06:30:00 UTC", false), std::invalid_argument);
}

TEST(ValueText, MalformedValuesAreRefused) {
  // The first six have a length that does not fit their kind, among them a timestamp with the date
  // alone. The last two have the right length but a scale far outside any decimal type. All must
  // be refused before their bytes or scale are used.
  const std::vector<TValue> values = {
      {FieldKind::Integer, Native<std::int16_t>(1)},
      {FieldKind::SmallInt, Native<std::int32_t>(1)},
      {FieldKind::BigInt, ""},
      {FieldKind::Double, Native(1.0f)},
      {FieldKind::Timestamp, Native<std::int32_t>(0)},
      {FieldKind::Boolean, ""},
      {FieldKind::Integer, Native<std::int32_t>(1), 40000},
      {FieldKind::BigInt, Native<std::int64_t>(1), INT32_MIN},
  };
  for (const TValue& value : values) {
    EXPECT_THROW(TextOf(value), std::invalid_argument);
  }
}

TEST(ServerReadsDouble, AcceptsWhatTheServerAccepts) {
  // Spaces are allowed on either side, and digits may be missing before or after the point, though
  // not on both sides.
  const std::vector<std::pair<std::string, double>> cases = {
      {"12.5", 12.5},      {"  12.5", 12.5},  {"12.5  ", 12.5},    {"+3", 3},
      {"-1E-5", -1E-5},    {"1e5", 1E5},      {"1E+5", 1E5},       {".5", 0.5},
      {"5.", 5},           {"0.0000", 0},     {"1E308", 1E308},    {"1E-308", 1E-308},
      {"0.0001", 1E-4},    {"-0", -0.0},      {"1E2  ", 100},
  };
  for (const auto& [text, expected] : cases) {
    // No case expects -7, so a reader that reports success without storing a value is found out.
    double read = -7;
    ASSERT_TRUE(ServerReadsDouble(text, read)) << text;
    EXPECT_TRUE(SameBits(read, expected)) << text << " read " << Shown(read);
  }
}

TEST(ServerReadsDouble, RefusesWhatTheServerRefuses) {
  // Spaces inside a number are refused, unlike those around it. 0.1E-308 fails although 1E-308 is
  // accepted, since its decimal brings the scale to -309, and 1.7976931348623159E308 is just above
  // the largest double.
  for (const std::string text :
       {"", " ", "-", ".", "1..2", "1.2.3", "1E", "1E-", "--1", "1-", "1 2", "abc", "1,5",
        "1E309", "1E-309", "1E400", "1E3276", "0.1E-308", "1.7976931348623159E308",
        "Infinity", "NaN", "1E5.5", "1.5E 2", "1 E2", "1E2 x"}) {
    double read = 0;
    EXPECT_FALSE(ServerReadsDouble(text, read)) << text;
  }
}

// Where 10^scale is not exact the server's two table entries decide.
TEST(ServerReadsDouble, ScalesByTheProductOfTwoTableEntries) {
  double read = 0;
  ASSERT_TRUE(ServerReadsDouble("1E-300", read));
  // 300 is split into 288 + 12, and the digits are divided by the product of the two powers. Both
  // steps round, so the expected value is calculated in the same way and not written as 1E-300,
  // which the compiler would round once.
  EXPECT_TRUE(SameBits(read, 1.0 / (1E288 * 1E12)));
  ASSERT_TRUE(ServerReadsDouble("3E40", read));
  // A positive scale multiplies: 40 is 32 + 8. The parentheses matter, because multiplying by one
  // power after the other could round differently.
  EXPECT_TRUE(SameBits(read, 3.0 * (1E32 * 1E8)));
}

}  // namespace
}  // namespace pasaje
