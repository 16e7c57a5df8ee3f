#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db_field.h"
#include "fb_owner.h"

namespace pasaje {

class TStatus;
struct TRowLayout;

// The row message as described, but with every CHAR column fetched as a VARCHAR of
// the same length in bytes. A CHAR of a multi-byte set comes blank-padded to its
// length in bytes (CHAR(5) in UTF8 to 20 bytes); as a VARCHAR the server gives it
// padded to its length in characters, the value itself, whatever the set.
TOwned<Firebird::IMessageMetadata> FetchCharAsVarChar(Firebird::IMessageMetadata* described, TStatus& status);

// Each result column as a field, of its kind as `described`, with its place in the
// `fetched` row message (in `layout`'s columns) and, in `arrays`, the relation and
// field that name an array's shape (empty for other fields). Raises, naming the column
// and its kind, for a column of a kind the program cannot read: left out, its values
// would be neither copied nor compared, and nothing would say so.
std::vector<TField> DescribeFields(Firebird::IMessageMetadata* described, Firebird::IMessageMetadata* fetched,
                                   TStatus& status, TRowLayout& layout,
                                   std::vector<std::pair<std::string, std::string>>& arrays);

}  // namespace pasaje
