#include "array_shape.h"

#include "fb_client.h"
#include "texts.h"

namespace pasaje {
namespace {

bool IsText(int elementType) { return elementType == blr_text || elementType == blr_varying; }

}  // namespace

bool TArrayShape::TextElements() const { return IsText(elementType); }

std::size_t TArrayShape::ElementBytes() const {
  switch (elementType) {
    case blr_short: return 2;
    case blr_long:
    case blr_float:
    case blr_sql_date:
    case blr_sql_time: return 4;
    case blr_int64:
    case blr_double:
    case blr_timestamp: return 8;
    case blr_bool: return 1;
    case blr_text: return static_cast<std::size_t>(elementLength);
    // The slice holds a VARCHAR element as its bytes ended by a NUL, in the room of the
    // value and its length word.
    case blr_varying: return static_cast<std::size_t>(elementLength) + 2;
    default: return 0;
  }
}

// Both bounds are inclusive: [0:2, 1:3] has 3 * 3 = 9 elements, and with VARCHAR elements of 20
// bytes the slice takes 9 * 22 = 198 bytes. An element type that ElementBytes does not know makes
// the whole result 0.
std::size_t TArrayShape::SliceBytes() const {
  std::size_t elements = 1;
  for (const auto& [lower, upper] : bounds) elements *= static_cast<std::size_t>(upper - lower + 1);
  return elements * ElementBytes();
}

std::string TArrayShape::Text() const {
  std::string text;
  switch (elementType) {
    case blr_short: text = "SMALLINT"; break;
    case blr_long: text = "INTEGER"; break;
    case blr_int64: text = "BIGINT"; break;
    case blr_float: text = "FLOAT"; break;
    case blr_double: text = "DOUBLE PRECISION"; break;
    case blr_sql_date: text = "DATE"; break;
    case blr_sql_time: text = "TIME"; break;
    case blr_timestamp: text = "TIMESTAMP"; break;
    case blr_bool: text = "BOOLEAN"; break;
    case blr_text: text = Arg(Tr("Copy", "CHAR(%1 bytes)"), {std::to_string(elementLength)}); break;
    case blr_varying: text = Arg(Tr("Copy", "VARCHAR(%1 bytes)"), {std::to_string(elementLength)}); break;
    default: text = Arg(Tr("Copy", "type code %1"), {std::to_string(elementType)}); break;
  }
  if (scale != 0) text += Arg(Tr("Copy", " with scale %1"), {std::to_string(scale)});
  if (IsText(elementType)) text += " CHARACTER SET " + (charsetName.empty() ? std::to_string(charset) : charsetName);
  text += '[';
  for (std::size_t d = 0; d < bounds.size(); ++d) {
    if (d) text += ", ";
    text += std::to_string(bounds[d].first) + ":" + std::to_string(bounds[d].second);
  }
  text += ']';
  return text;
}

// The character set is compared by number, and charsetName is left out because it serves only the
// text. Bounds must match exactly: [0:2] and [1:3] both hold three elements but are different
// shapes.
bool SameShape(const TArrayShape& a, const TArrayShape& b) {
  return a.elementType == b.elementType && a.elementLength == b.elementLength && a.scale == b.scale &&
         a.charset == b.charset && a.bounds == b.bounds;
}

}  // namespace pasaje
