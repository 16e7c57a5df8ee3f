#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db_connection.h"
#include "db_query.h"
#include "db_statement.h"
#include "settings.h"

namespace pasaje::test {

// Runs `sql`, whose one parameter is a blob, on `database` with the content `content`
// writes piece by piece, and commits: values too long for isql's scripts. The parameter
// goes as a binary blob, whose bytes any blob column takes as they are.
inline void InsertBlob(const TCredentials& credentials, const std::string& database, const std::string& sql,
                       const std::function<void(const std::function<void(std::string_view)>& write)>& content) {
  TConnection connection(database);
  connection.SetCredentials(credentials);
  connection.Open();
  TTransaction transaction(connection, kReadCommittedNoWait);
  transaction.StartTransaction();
  TStatement statement(connection, transaction);
  statement.SetSQL(sql);
  statement.ExecQuery({TBlobParameter{content, 0, 0}});
  transaction.Commit();
  connection.Close();
}

// A digest of a content given piece by piece (FNV-1a, 64 bits), and its length.
struct TDigest {
  std::uint64_t hash = 14695981039346656037ull;
  std::uint64_t bytes = 0;
  void Add(std::string_view piece) {
    for (const unsigned char c : piece) hash = (hash ^ c) * 1099511628211ull;
    bytes += piece.size();
  }
  bool operator==(const TDigest&) const = default;
};

// The digest of the blob that `sql` selects as its first column in its first row, read in
// segments.
inline TDigest BlobDigest(const TCredentials& credentials, const std::string& database, const std::string& sql) {
  TConnection connection(database);
  connection.SetCredentials(credentials);
  TTransaction transaction(connection, kReadOnlySnapshotNoWait);
  TQuery query(connection, transaction);
  query.SetSQL(sql);
  query.SetStreamedBlobs(1);
  TDigest digest;
  query.Open();
  const FieldData& value = query.Fields().at(0).value;
  if (value.streamed)
    query.ReadStreamedBlob(value, [&](std::string_view piece) { digest.Add(piece); });
  else
    digest.Add(value.bytes);
  query.Close();
  return digest;
}

}  // namespace pasaje::test
