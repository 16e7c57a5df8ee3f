/*
 * Decides whether a column name can stand bare in a statement or needs double quotes, and appends
 * it in that form. AppendColumnName looks at the dialect first, then at the shape of the name, and
 * only a name of regular shape is looked up in the sorted word table. The table is constant and
 * nothing is kept between calls, so they can come in any order.
 */
#include "column_name.h"

#include <algorithm>
#include <array>

namespace pasaje {
namespace {

// The words Firebird 3 and 4 reserve, in byte order for the binary search: a name
// reserved on any server the program may meet is quoted everywhere.
constexpr std::array<std::string_view, 215> kReservedWords = {
    "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG",
    "BEGIN", "BETWEEN", "BIGINT", "BINARY", "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY",
    "CASE", "CAST", "CHAR", "CHARACTER", "CHARACTER_LENGTH", "CHAR_LENGTH", "CHECK", "CLOSE",
    "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR", "COUNT", "COVAR_POP",
    "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE",
    "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER",
    "CURSOR",
    "DATE", "DAY", "DEC", "DECFLOAT", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING",
    "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE", "DROP",
    "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT",
    "FALSE", "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION",
    "GDSCODE", "GLOBAL", "GRANT", "GROUP",
    "HAVING", "HOUR",
    "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT", "INT128", "INTEGER",
    "INTO", "IS",
    "JOIN",
    "LATERAL", "LEADING", "LEFT", "LIKE", "LOCAL", "LOCALTIME", "LOCALTIMESTAMP", "LONG", "LOWER",
    "MAX", "MERGE", "MIN", "MINUTE", "MONTH",
    "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL", "NUMERIC",
    "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER",
    "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE",
    "PUBLICATION",
    "RDB$DB_KEY", "RDB$ERROR", "RDB$GET_TRANSACTION_CN", "RDB$RECORD_VERSION", "RDB$ROLE_IN_USE",
    "RDB$SYSTEM_PRIVILEGE", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES",
    "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX",
    "REGR_SXY", "REGR_SYY", "RELEASE", "RESETTING", "RETURN", "RETURNING_VALUES", "RETURNS",
    "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROWS", "ROW_COUNT",
    "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME",
    "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP", "SUM",
    "TABLE", "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TO", "TRAILING",
    "TRIGGER", "TRIM", "TRUE",
    "UNBOUNDED", "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USER", "USING",
    "VALUE", "VALUES", "VARBINARY", "VARCHAR", "VARIABLE", "VARYING", "VAR_POP", "VAR_SAMP",
    "VIEW",
    "WHEN", "WHERE", "WHILE", "WINDOW", "WITH", "WITHOUT",
    "YEAR",
};
// In byte order "_" comes after the letters, so CHARACTER_LENGTH stands before CHAR_LENGTH and
// ROWS before ROW_COUNT. A misplaced word would make the binary search miss entries, so it stops
// the build here. So does an array size larger than the list, since the empty entries left at the
// end sort before YEAR.
static_assert(std::is_sorted(kReservedWords.begin(), kReservedWords.end()));

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// A lower-case letter makes a name irregular, because the server folds unquoted names to upper
// case: Codigo written bare would reach CODIGO.
bool IsRegular(std::string_view name) {
  // The empty test must come first, as front() and begin() + 1 need at least one character.
  if (name.empty() || !IsUpper(name.front())) return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) {
    return IsUpper(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

// The comparison is exact, which is enough because the caller asks only about names IsRegular has
// accepted, already in upper case.
bool IsReserved(std::string_view name) {
  return std::binary_search(kReservedWords.begin(), kReservedWords.end(), name);
}

}  // namespace

void AppendColumnName(std::string& out, std::string_view name, int dialect) {
  // On dialect 3, CODIGO goes in bare, while DATE, regular but reserved, becomes "DATE".
  if (dialect < 3 || (IsRegular(name) && !IsReserved(name))) {
    out.append(name);
    return;
  }
  out += '"';
  for (const char c : name) {
    // A name A"B comes out as "A""B"; a single quote mark inside would end the name early.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::span<const std::string_view> ReservedWords() { return kReservedWords; }

}  // namespace pasaje
