#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pasaje {

// Appends a column name as a statement on a connection of `dialect` must
// spell it to reach that very column. A regular identifier (an upper-case
// letter, then upper-case letters, digits, "_" or "$") that is not a
// reserved word goes in as it is; on dialect 3 any other name goes in
// between double quotes, each double quote inside it doubled. Dialects 1
// and 2 have no quoted names, so there every name goes in as it is.
void AppendColumnName(std::string& out, std::string_view name, int dialect);

// The words Firebird 3 and 4 reserve: none of them can name a column unquoted.
std::span<const std::string_view> ReservedWords();

}  // namespace pasaje
