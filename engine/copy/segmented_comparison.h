#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "carried_value.h"
#include "db_query.h"
#include "db_statement.h"

namespace pasaje {

// Blobs longer than a statement are not read whole with their rows, neither by the copy
// nor by the comparison: their contents go, and are compared, in segments.
constexpr std::uint64_t kStreamedBlobBytes = kMaxStatementBytes;

// Where two values part, as a comparison shows them: each side as "a value of N bytes"
// and the first differing byte with the bytes from there.
struct TStreamedParting {
  std::string source, destination;
};

// Compares a source value, carried into the destination's set as the copy carries it,
// with a destination value, either or both of them streamed blobs, piece by piece:
// `source` and `destination` open the content of a streamed value of their side. None
// when they are the same.
std::optional<TStreamedParting> StreamedParting(const FieldData& s, const FieldData& d, const TCarriage& carriage,
                                                const std::function<TBlobPieces(const FieldData&)>& source,
                                                const std::function<TBlobPieces(const FieldData&)>& destination);

}  // namespace pasaje
