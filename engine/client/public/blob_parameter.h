#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace pasaje {

// The longest segment the client takes or gives in one call.
constexpr std::size_t kBlobSegmentBytes = 65535;

// What writes a blob's content: it calls `write` with each piece, in order.
using TBlobContent = std::function<void(const std::function<void(std::string_view)>& write)>;

// A blob parameter of a statement: its content, and its type as the statement's input
// message declares it, from which the server converts the value into its column's type.
struct TBlobParameter {
  TBlobContent content;
  int subType = 0;       // 0 binary, 1 text
  unsigned charset = 0;  // the set of a text
};

}  // namespace pasaje
