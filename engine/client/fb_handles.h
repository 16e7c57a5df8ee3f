#pragma once

// The named operations on the client's objects. Each raises the server's
// error on failure; an operation that ends an object leaves it with its owner
// when it fails, so that the owner ends it quietly later.

#include <string>
#include <string_view>
#include <vector>

#include "fb_client.h"
#include "fb_owner.h"
#include "fb_status.h"

namespace pasaje {

// Ends the object `owner` holds by `end` (detach, commit, free, close), which
// fills the status. On success the client library has released the object
// and the owner lets go of it; on failure this raises and the owner keeps it.
template <typename T, typename TEnd>
void End(TOwned<T>& owner, TStatus& status, TEnd end) {
  end(owner.get(), &status);
  status.Check();
  static_cast<void>(owner.release());
}

TOwned<Firebird::IAttachment> Attach(const std::string& database, const std::vector<unsigned char>& dpb);
void Detach(TOwned<Firebird::IAttachment>& attachment);
struct TDatabaseInfo {
  int dialect = SQL_DIALECT_V6;  // the database's own SQL dialect
  int odsMajor = 0;              // its on-disk structure: 12 for Firebird 3, 13 for 4 and 5
};
// Asked in one call.
TDatabaseInfo DatabaseInfo(Firebird::IAttachment* attachment);

TOwned<Firebird::ITransaction> StartTransaction(Firebird::IAttachment* attachment,
                                                const std::vector<unsigned char>& tpb);
enum class TEnding { Commit, Rollback };
void EndTransaction(TOwned<Firebird::ITransaction>& transaction, TEnding ending);

// Prepares and executes a statement that returns no rows in one call, with
// its whole length, however long; with the input message `input` of `inputMetadata`
// when it has parameters.
void Execute(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
             int dialect, TStatus& status, Firebird::IMessageMetadata* inputMetadata = nullptr,
             void* input = nullptr);

// The layout of an input message of `count` nullable array ids: where each id and its
// null indicator lie.
TOwned<Firebird::IMessageMetadata> ArrayMessage(unsigned count, std::vector<unsigned>& offsets,
                                                std::vector<unsigned>& nullOffsets, TStatus& status);

}  // namespace pasaje
