/*
 * Turns one source value into the SQL literal the copy sends, as the column's TColumnLiteral
 * directs. AppendCopyLiteral picks the route: NULL, a floating-point literal made from the exact
 * decimal text, or AppendLiteral, with the column's own character set put in when it has one. A
 * value that cannot arrive intact leaves through Refuse, which puts the column's name on the
 * EDatabaseError before throwing.
 */
#include "copy_literal.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "db_error.h"
#include "value_text.h"
#include "texts.h"

namespace pasaje {
namespace {

[[noreturn]] void Refuse(const TColumnLiteral& form, const std::string& message) {
  EDatabaseError error(message);
  error.SetColumn(form.column);
  throw error;
}

// Needs `form.definedIn` set; stops at the first undefined byte, so an error names one position
// even when several bytes are bad.
void CheckDefined(const FieldData& value, const TColumnLiteral& form) {
  for (size_t i = 0; i < value.bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value.bytes[i]);
    if (form.definedIn->Defines(byte)) continue;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    Refuse(form, UndefinedByteMessage(hex, i + 1, form.definedIn->name, form.destinationSet));
  }
}

void AppendApproximate(std::string& out, const FieldData& value, const TColumnLiteral& form, int dialect) {
  const std::string text = ExactText(value, dialect);
  const bool toFloat = form.approximate == TColumnLiteral::TApproximate::Float;
  const std::optional<double> nearest = NearestApproximate(text, toFloat);
  if (!nearest)
    Refuse(form, Arg(Tr("Copy", "The value %1 is beyond the range of %2, the destination column's type."),
                     {text, toFloat ? "FLOAT" : "DOUBLE PRECISION"}));
  AppendDoubleLiteral(out, *nearest);
}

}  // namespace

std::string UndefinedByteMessage(std::string_view hex, std::uint64_t position, std::string_view set,
                                 std::string_view destinationSet) {
  return Arg(Tr("Copy", "The value holds byte %1 at position %2, which is no character of %3: it can go "
                        "only into a column of that set, NONE or OCTETS, and the destination column is in %4."),
             {std::string(hex), std::to_string(position), std::string(set), std::string(destinationSet)});
}

std::string ExactText(const FieldData& value, int dialect) {
  if (value.kind == FieldKind::VarChar || value.kind == FieldKind::Char) {
    // NearestApproximate accepts a text only if it is read to its last character, so "1.5  " has
    // to become "1.5" here or it would be refused.
    std::string text(value.bytes);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  return ValueText(value, dialect);
}

std::optional<double> NearestApproximate(std::string_view text, bool toFloat) {
  double nearest = 0;
  std::from_chars_result read{};
  if (toFloat) {
    float single = 0;
    // Read straight as a float: going through double would round twice and could end on a
    // neighbouring float. Widening the result afterwards is exact.
    read = std::from_chars(text.data(), text.data() + text.size(), single);
    nearest = single;
  } else {
    read = std::from_chars(text.data(), text.data() + text.size(), nearest);
  }
  const bool whole = !text.empty() && read.ptr == text.data() + text.size();
  // from_chars reports overflow and underflow alike, so the exponent's sign tells them apart. For
  // FLOAT, "-1E-60" gives -0.0, while "1E60" falls through to none.
  if (read.ec == std::errc::result_out_of_range && whole) {
    // Out of range below (a negative exponent; an exact number's plain digits never
    // are): its nearest value is a zero of its sign.
    const size_t exponent = text.find_first_of("eE");
    if (exponent != std::string_view::npos && exponent + 1 < text.size() && text[exponent + 1] == '-')
      return text.front() == '-' ? -0.0 : 0.0;
  }
  // The finite check turns away "inf" and "nan", which from_chars reads without an error.
  if (read.ec != std::errc() || !whole || !std::isfinite(nearest)) return std::nullopt;
  return nearest;
}

void AppendCopyLiteral(std::string& out, const FieldData& value, const TColumnLiteral& form, int dialect) {
  if (value.isNull) {
    out += "NULL";
    return;
  }
  if (form.approximate != TColumnLiteral::TApproximate::No) {
    AppendApproximate(out, value, form, dialect);
    return;
  }
  if (form.definedIn) CheckDefined(value, form);
  if (!form.charset) {
    AppendLiteral(out, value, dialect);
    return;
  }
  // The value is const, so the set goes on a copy; its pointer leads into `form` and is used only
  // during this call.
  FieldData text = value;
  text.charset = &*form.charset;
  AppendLiteral(out, text, dialect);
}

}  // namespace pasaje
