#include "blob_parameters.h"

#include <algorithm>
#include <optional>
#include <string>

#include "byte_charsets.h"
#include "db_connection.h"
#include "db_error.h"
#include "segmented_text.h"

namespace pasaje {
namespace {

bool Binary(unsigned set) { return set == kCharsetNone || set == kCharsetOctets; }

}  // namespace

std::uint64_t ParameterBlobBytesFor(std::chrono::nanoseconds roundTrip) {
  using namespace std::chrono_literals;
  // Measured with pictures of 1 KB to 9 MB: the embedded engine reads a literal slower
  // than a blob from 4 KB on; a server on the same machine from 64 KB on, and as fast at
  // 16 KB; over a network a parameter's segments cost round trips that one statement
  // does not, and a literal was faster up to 1 MB, but at 9 MB it took half the speed
  // and twice the memory.
  if (roundTrip < kServerRoundTrip) return 2 * 1024;
  if (roundTrip < 500us) return 16 * 1024;
  return 1024 * 1024;
}

TBlobParameter BlobParameter(const TField& field, const TColumnLiteral& literal, const TBlobTarget& target,
                             TQuery& origen) {
  const unsigned from = field.charsetId;
  const unsigned to = target.text ? target.charset : kCharsetNone;
  // Declared as the destination column, the blob lands as it is written; a column that is
  // no blob takes it converted.
  TBlobParameter parameter;
  parameter.subType = target.blob ? target.subType : (from == kCharsetNone ? 0 : 1);
  parameter.charset = target.blob ? target.charset : from;
  bool carried = false;
  if (from != to && !Binary(from) && !Binary(to)) {
    // Carried here, its bytes are in the destination's set; otherwise the server converts
    // them from the source's.
    carried = DecodesItself(from) && DecodesItself(to);
    parameter.charset = carried ? to : from;
    parameter.subType = 1;
  }
  const FieldData value = field.value;
  const std::string column = field.name;
  const std::string fromName = literal.charset ? literal.charset->name : std::string();
  const std::string toName = target.charsetName;
  TQuery* const source = &origen;
  parameter.content = [=](const std::function<void(std::string_view)>& write) {
    try {
      std::optional<TSegmentedText> carrier;
      if (carried) carrier.emplace(from, to, column, fromName, toName);
      std::string piece;
      const auto pass = [&](std::string_view bytes) {
        if (!carrier) return write(bytes);
        piece.clear();
        carrier->Feed(bytes, piece);
        write(piece);
      };
      if (value.streamed) {
        source->ReadStreamedBlob(value, pass);
      } else {
        for (std::string_view rest = value.bytes; !rest.empty();
             rest.remove_prefix(std::min(rest.size(), kBlobSegmentBytes)))
          pass(rest.substr(0, kBlobSegmentBytes));
      }
      if (carrier) carrier->Finish();
    } catch (EDatabaseError& error) {
      // Reading the source blob or writing the destination's failed at this value.
      if (error.Column().empty()) error.SetColumn(column);
      throw;
    }
  };
  return parameter;
}

}  // namespace pasaje
