#pragma once

// Whole arrays read and written through the client's slice calls.

#include <string>
#include <vector>

#include "array_shape.h"
#include "fb_client.h"
#include "fb_status.h"

namespace pasaje {

// A whole array of one column as the slice calls take it: every element within its
// bounds, each in its column's own storage, so that no value is converted on the way.
struct TSlice {
  std::string column;
  std::vector<unsigned char> sdl;  // the slice description
  std::size_t bytes = 0;           // of the whole array
  std::size_t varyingBytes = 0;    // of one element when they are VARCHAR, else 0
};

// Raises, naming the column, when the program does not know its element type.
TSlice SliceOf(const TArrayColumn& column);

// Replaces `content` by the whole array `id`. A VARCHAR element arrives as its bytes
// ended by a NUL, the rest of its room left as it was (NULs): the slice calls cannot
// carry a NUL inside such an element, and one found there (followed by any other byte)
// raises, naming the column, rather than losing what follows it.
void ReadSlice(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, ISC_QUAD id,
               const TSlice& slice, std::string& content, TStatus& status);

// Writes `content`, a whole array as ReadSlice gives it, as a new array; its id.
ISC_QUAD WriteSlice(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const TSlice& slice,
                    std::string_view content, TStatus& status);

}  // namespace pasaje
