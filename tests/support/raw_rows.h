#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "db_connection.h"
#include "db_query.h"
#include "settings.h"

namespace pasaje::test {

// One row as raw values: null flag and the bytes the client library delivered.
using TRawRow = std::vector<std::pair<bool, std::string>>;

// Every row of a table as raw values, sorted, read through a query of its own.
inline std::vector<TRawRow> ReadRawRows(TQuery& query, const std::string& table) {
  std::vector<TRawRow> rows;
  query.SetSQL("select * from " + table);
  for (query.Open(); !query.Eof(); query.Next()) {
    TRawRow row;
    for (const TField& field : query.Fields())
      row.emplace_back(field.value.isNull, field.value.isNull ? std::string() : std::string(field.value.bytes));
    rows.push_back(std::move(row));
  }
  query.Close();
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Each row of `sql` on a database as raw values, in the order the query gives them.
inline std::vector<TRawRow> QueryRows(const TCredentials& credentials, const std::string& database,
                                      const std::string& sql) {
  TConnection connection(database);
  connection.SetCredentials(credentials);
  TTransaction transaction(connection, kReadOnlySnapshotNoWait);
  TQuery query(connection, transaction);
  std::vector<TRawRow> rows;
  query.SetSQL(sql);
  for (query.Open(); !query.Eof(); query.Next()) {
    TRawRow row;
    for (const TField& field : query.Fields()) row.emplace_back(field.value.isNull, std::string(field.value.bytes));
    rows.push_back(std::move(row));
  }
  query.Close();
  return rows;
}

// Reads both databases of the data module, each in one snapshot.
class TRawReader {
 public:
  explicit TRawReader(const TSettings& settings) {
    source_.SetCredentials(settings.origen);
    destination_.SetCredentials(settings.destino);
  }
  std::vector<TRawRow> Source(const std::string& table) { return ReadRawRows(sourceQuery_, table); }
  std::vector<TRawRow> Destination(const std::string& table) { return ReadRawRows(destinationQuery_, table); }

 private:
  TConnection source_{"Distribuidora"}, destination_{"Distribuir"};
  TTransaction sourceReader_{source_, kReadOnlySnapshotNoWait}, destinationReader_{destination_, kReadOnlySnapshotNoWait};
  TQuery sourceQuery_{source_, sourceReader_}, destinationQuery_{destination_, destinationReader_};
};

// Where two row lists first differ, for a readable failure ("" when equal).
inline std::string FirstDifference(const std::vector<TRawRow>& expected, const std::vector<TRawRow>& actual) {
  if (expected == actual) return {};
  for (size_t r = 0; r < std::min(expected.size(), actual.size()); ++r) {
    if (expected[r] == actual[r]) continue;
    for (size_t c = 0; c < std::min(expected[r].size(), actual[r].size()); ++c)
      if (expected[r][c] != actual[r][c])
        return "row " + std::to_string(r) + " column " + std::to_string(c) + ": expected " +
               (expected[r][c].first ? "NULL" : "'" + expected[r][c].second.substr(0, 60) + "'") + ", got " +
               (actual[r][c].first ? "NULL" : "'" + actual[r][c].second.substr(0, 60) + "'");
    return "row " + std::to_string(r) + " has another number of columns";
  }
  return std::to_string(expected.size()) + " rows expected, " + std::to_string(actual.size()) + " copied";
}

}  // namespace pasaje::test
