/*
 * Builds the text of the select that reads a table's rows, with computed columns after the table's
 * own, so those keep their positions.
 */
#include "source_select.h"

#include <algorithm>

#include "column_name.h"
#include "db_connection.h"

namespace pasaje {

bool BlobsWithRowsFor(std::chrono::nanoseconds roundTrip) { return roundTrip >= kServerRoundTrip; }

void AppendBlobContents(std::string& select, const std::vector<std::string>& blobContents, int dialect,
                        const std::vector<std::size_t>& widths) {
  if (blobContents.empty()) return;
  // Three columns get 8192 / 3 = 2730 bytes each; past 16 the minimum holds and the sum exceeds
  // kBlobContentBytes.
  const std::size_t share = std::max(kBlobContentMinBytes, kBlobContentBytes / blobContents.size());
  for (size_t b = 0; b < blobContents.size(); ++b) {
    const std::string& column = blobContents[b];
    const std::string bytes = std::to_string(b < widths.size() ? widths[b] : share);
    std::string name;
    AppendColumnName(name, column, dialect);
    // The length is tested first, since casting a longer blob would raise an error; a null blob
    // also gives null here.
    select += ", iif(octet_length(" + name + ") <= " + bytes + ", cast(" + name + " as varchar(" + bytes +
              ") character set octets), null)";
  }
}

std::string SourceSelect(const std::string& tabla, const std::vector<std::pair<std::string, bool>>& zoned,
                         const std::vector<std::string>& blobContents, int dialect) {
  if (zoned.empty() && blobContents.empty()) return "Select * from " + tabla;
  // Beside other columns, Firebird takes the star only when its table qualifies it.
  std::string select = "Select " + tabla + ".*";
  for (const auto& [column, timeOnly] : zoned) {
    select += ", ";
    AppendColumnName(select, column, dialect);
    select += " at time zone 'UTC'";
  }
  AppendBlobContents(select, blobContents, dialect);
  return select + " from " + tabla;
}

}  // namespace pasaje
