#include "carried_value.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "byte_charsets.h"
#include "copy_literal.h"
#include "value_text.h"

namespace pasaje {
namespace {


// An exact number in a floating-point column is its nearest value there, bit for bit;
// none when the source value is no exact number.
std::optional<bool> SameApproximate(const FieldData& s, int sourceDialect, const FieldData& d) {
  // A dialect-1 decimal of five or more decimals reaches the program as a double already;
  // a Firebird 4 INT128 or DECFLOAT as its text.
  const bool exact = (IsInteger(s.kind) && !DialectOneDouble(s, sourceDialect)) || s.kind == FieldKind::VarChar;
  if (!exact || (d.kind != FieldKind::Double && d.kind != FieldKind::Float)) return std::nullopt;
  const std::optional<double> nearest = NearestApproximate(ExactText(s, sourceDialect), d.kind == FieldKind::Float);
  if (!nearest) return std::nullopt;
  if (d.kind == FieldKind::Float)
    return std::bit_cast<uint32_t>(static_cast<float>(*nearest)) == std::bit_cast<uint32_t>(NativeValue<float>(d));
  return std::bit_cast<uint64_t>(*nearest) == std::bit_cast<uint64_t>(NativeValue<double>(d));
}

}  // namespace

std::optional<std::string> CarriedText(std::string_view bytes, unsigned from, unsigned to) {
  const auto binary = [](unsigned set) { return set == kCharsetNone || set == kCharsetOctets; };
  if (from == to || binary(from) || binary(to)) return std::string(bytes);
  std::string utf8, carried;
  if (!AppendAsUtf8(utf8, bytes, from) || !AppendInCharset(carried, utf8, to)) return std::nullopt;
  return carried;
}

bool SameAsCarried(const FieldData& s, int sourceDialect, const FieldData& d, int destinationDialect,
                   const TCarriage& carriage) {
  if (s.isNull || d.isNull) return s.isNull == d.isNull;
  if (carriage.rounding)
    if (const std::optional<std::string> held = Narrowed(s, sourceDialect, *carriage.rounding))
      return SameNumber(*held, d, destinationDialect);
  if (const std::optional<bool> same = SameApproximate(s, sourceDialect, d)) return *same;
  // An array is copied only into an array of its own shape, element for element.
  if (s.kind == FieldKind::Array || d.kind == FieldKind::Array) return s.kind == d.kind && s.bytes == d.bytes;
  if (IsText(s.kind) && IsText(d.kind)) {
    const std::optional<std::string> carried = CarriedText(s.bytes, carriage.sourceSet, carriage.destinationSet);
    if (!carried) return false;
    if (!carriage.destinationFixed) return *carried == d.bytes;
    return WithoutPadding(*carried, carriage.destinationSet) == WithoutPadding(d.bytes, carriage.destinationSet);
  }
  if (s.kind == d.kind && s.scale == d.scale) return s.bytes == d.bytes;
  // 1.2340 is 1.234 in a column of three decimals.
  if (IsInteger(s.kind) && IsInteger(d.kind) && !DialectOneDouble(s, sourceDialect) &&
      !DialectOneDouble(d, destinationDialect))
    return SameNumber(ValueText(s, sourceDialect), d, destinationDialect);
  std::string a, b;
  AppendLiteral(a, s, sourceDialect);
  AppendLiteral(b, d, destinationDialect);
  return a == b;
}

}  // namespace pasaje
