#pragma once

#include <chrono>
#include <cstdint>

#include "blob_parameter.h"
#include "copy_literal.h"
#include "db_field.h"
#include "db_query.h"
#include "table_plan.h"

namespace pasaje {

// On a link of this round trip, the blobs longer than this go as parameters of their
// row's statement rather than as literals: 2 KB on the embedded engine, 16 KB through a
// server that answers within half a millisecond, 1 MB beyond.
std::uint64_t ParameterBlobBytesFor(std::chrono::nanoseconds roundTrip);

// The parameter that writes the blob value of `field`, in the row `origen` is on, into
// its destination column `target`: read piece by piece from the source blob when it is
// streamed (`origen` then has the source connection to itself while the row is current),
// from the row otherwise. A text going into a column of another set is carried piece by
// piece as its literal would carry it, cut only between characters, and refused, naming
// the column, where its literal would be; in a set the program does not read itself, the
// server converts it. The content can be written more than once.
TBlobParameter BlobParameter(const TField& field, const TColumnLiteral& literal, const TBlobTarget& target,
                             TQuery& origen);

}  // namespace pasaje
