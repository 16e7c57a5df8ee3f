/*
 * Describes a whole array in the client's slice description language and moves it in one call each
 * way. SliceOf builds the description from the column's shape, and ReadSlice and WriteSlice both
 * send it unchanged, so elements travel in their stored form. The byte count fixed there is the
 * contract between them: a read must deliver exactly that many bytes and a write must bring them.
 * One TSlice serves any number of rows, as nothing in it depends on an array's id.
 */
#include "fb_slice.h"

#include <cstdint>
#include <limits>

#include "db_error.h"
#include "texts.h"

namespace pasaje {
namespace {

// Two bytes, low one first: 300 becomes 44, 1. Higher bits are dropped.
void AppendWord(std::vector<unsigned char>& sdl, int value) {
  sdl.push_back(static_cast<unsigned char>(value & 0xFF));
  sdl.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void AppendNumber(std::vector<unsigned char>& sdl, int32_t value) {
  sdl.push_back(isc_sdl_long_integer);
  // Shifted as unsigned, so a negative bound keeps its two's complement bytes: -1 goes as four
  // bytes of 255.
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) sdl.push_back(static_cast<unsigned char>(bits >> shift));
}

void AppendName(std::vector<unsigned char>& sdl, unsigned char item, const std::string& name) {
  // The length goes in a single byte; a longer name would be cut to a wrong length and the rest
  // read as description items.
  if (name.size() > 255) throw EDatabaseError(Arg(Tr("Database", "The name %1 is too long for an array description"), {name}));
  sdl.push_back(item);
  sdl.push_back(static_cast<unsigned char>(name.size()));
  sdl.insert(sdl.end(), name.begin(), name.end());
}

}  // namespace

TSlice SliceOf(const TArrayColumn& column) {
  const TArrayShape& shape = column.shape;
  TSlice slice{column.field, {}, shape.SliceBytes(), shape.elementType == blr_varying ? shape.ElementBytes() : 0};
  // Checked here once, because both slice calls below cast the size to int.
  if (slice.bytes > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw EDatabaseError(Arg(Tr("Database", "Column %1 is an array of %2 bytes, more than the client's slice calls take"),
                             {column.field, std::to_string(slice.bytes)}));
  std::vector<unsigned char>& sdl = slice.sdl;
  // A structure of one member, whose type the switch appends next.
  sdl = {isc_sdl_version1, isc_sdl_struct, 1};
  switch (shape.elementType) {
    case blr_short:
    case blr_long:
    case blr_int64:
      sdl.push_back(static_cast<unsigned char>(shape.elementType));
      // The scale is one signed byte: -2, for two decimals, goes as 254.
      sdl.push_back(static_cast<unsigned char>(static_cast<signed char>(shape.scale)));
      break;
    case blr_float:
    case blr_double:
    case blr_sql_date:
    case blr_sql_time:
    case blr_timestamp:
    case blr_bool:
      sdl.push_back(static_cast<unsigned char>(shape.elementType));
      break;
    case blr_text:
    case blr_varying:
      // The types ending in 2 carry a character set, written before the length. Giving the
      // column's own set keeps the server from converting the text.
      sdl.push_back(shape.elementType == blr_text ? blr_text2 : blr_varying2);
      AppendWord(sdl, shape.charset);
      AppendWord(sdl, shape.elementLength);
      break;
    default:
      throw EDatabaseError(Arg(Tr("Database", "Column %1 is an array of %2, whose elements the program cannot copy"),
                               {column.field, shape.Text()}));
  }
  AppendName(sdl, isc_sdl_relation, column.relation);
  AppendName(sdl, isc_sdl_field, column.field);
  // One loop per dimension, the first outermost, over its declared bounds.
  const auto dimensions = static_cast<unsigned char>(shape.bounds.size());
  for (unsigned char d = 0; d < dimensions; ++d) {
    // This loop form states both bounds, so a dimension need not start at 1: 0 to 3 is written as
    // its variable's number, then 0, then 3.
    sdl.push_back(isc_sdl_do2);
    sdl.push_back(d);
    AppendNumber(sdl, shape.bounds[d].first);
    AppendNumber(sdl, shape.bounds[d].second);
  }
  // One element per step, of structure member 0, subscripted by the loop variables in order. Two
  // dimensions end as: scalar, 0, 2, variable, 0, variable, 1.
  sdl.insert(sdl.end(), {isc_sdl_element, 1, isc_sdl_scalar, 0, dimensions});
  for (unsigned char d = 0; d < dimensions; ++d) sdl.insert(sdl.end(), {isc_sdl_variable, d});
  sdl.push_back(isc_sdl_eoc);
  return slice;
}

void ReadSlice(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, ISC_QUAD id,
               const TSlice& slice, std::string& content, TStatus& status) {
  // The zero fill matters beyond the size: the check for inner NULs below relies on untouched
  // bytes being NUL.
  content.assign(slice.bytes, '\0');
  const int got = attachment->getSlice(&status, transaction, &id, static_cast<unsigned>(slice.sdl.size()),
                                       slice.sdl.data(), 0, nullptr, static_cast<int>(slice.bytes),
                                       reinterpret_cast<unsigned char*>(content.data()));
  status.Check();
  // A different count would leave elements that look like zeros or empty texts, so it is refused.
  if (got != static_cast<int>(slice.bytes))
    throw EDatabaseError(Arg(Tr("Database", "The array in column %1 came with %2 bytes instead of %3"),
                             {slice.column, std::to_string(got), std::to_string(slice.bytes)}));
  if (!slice.varyingBytes) return;
  // Goes element by element: in a room of 6 bytes, "ab" and four NULs pass, while "a", NUL, "b"
  // and three NULs raise.
  for (std::size_t element = 0; element < content.size(); element += slice.varyingBytes) {
    const auto room = std::string_view(content).substr(element, slice.varyingBytes);
    const std::size_t end = room.find('\0');
    if (end != std::string_view::npos && room.find_first_not_of('\0', end) != std::string_view::npos)
      throw EDatabaseError(Arg(Tr("Database", "Column %1 holds an array whose VARCHAR element has a NUL byte inside, "
                                              "which the client's array calls cannot carry"),
                               {slice.column}));
  }
}

ISC_QUAD WriteSlice(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const TSlice& slice,
                    std::string_view content, TStatus& status) {
  if (content.size() != slice.bytes)
    throw EDatabaseError(Arg(Tr("Database", "The array for column %1 has %2 bytes instead of %3"),
                             {slice.column, std::to_string(content.size()), std::to_string(slice.bytes)}));
  // A zero id asks for a new array; the call fills in the id it was given.
  ISC_QUAD id{};
  // The client takes the slice as writable memory but only reads it.
  attachment->putSlice(&status, transaction, &id, static_cast<unsigned>(slice.sdl.size()), slice.sdl.data(), 0, nullptr,
                       static_cast<int>(content.size()),
                       reinterpret_cast<unsigned char*>(const_cast<char*>(content.data())));
  status.Check();
  return id;
}

}  // namespace pasaje
