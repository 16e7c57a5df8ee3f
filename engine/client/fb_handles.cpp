#include "fb_handles.h"


namespace pasaje {
namespace {

using Firebird::CheckStatusWrapper;

// Ends `object` by `end`; when that fails the object is still ours, and only
// its reference is given back.
template <typename T, typename TEnd>
void EndOrRelease(T* object, TEnd end) noexcept {
  if (!object) return;
  TStatus status;
  end(object, &status);
  // A successful end has already given the reference back, so a release in both cases would drop
  // it twice.
  if (status.Failed()) object->release();
}

}  // namespace

void TEndQuietly::operator()(Firebird::IAttachment* attachment) const noexcept {
  EndOrRelease(attachment, [](auto* object, CheckStatusWrapper* status) { object->detach(status); });
}

// A transaction that goes out of scope without EndTransaction loses its work.
void TEndQuietly::operator()(Firebird::ITransaction* transaction) const noexcept {
  EndOrRelease(transaction, [](auto* object, CheckStatusWrapper* status) { object->rollback(status); });
}

void TEndQuietly::operator()(Firebird::IStatement* statement) const noexcept {
  EndOrRelease(statement, [](auto* object, CheckStatusWrapper* status) { object->free(status); });
}

void TEndQuietly::operator()(Firebird::IResultSet* cursor) const noexcept {
  EndOrRelease(cursor, [](auto* object, CheckStatusWrapper* status) { object->close(status); });
}

// Metadata and builders are only reference-counted: there is no server-side end that could fail,
// hence no status.
void TEndQuietly::operator()(Firebird::IMessageMetadata* metadata) const noexcept {
  if (metadata) metadata->release();
}

void TEndQuietly::operator()(Firebird::IMetadataBuilder* builder) const noexcept {
  if (builder) builder->release();
}

// ReadBlob closes its blob itself, so the cancel is for a read broken off by an exception or a
// close that failed.
void TEndQuietly::operator()(Firebird::IBlob* blob) const noexcept {
  EndOrRelease(blob, [](auto* object, CheckStatusWrapper* status) { object->cancel(status); });
}

TOwned<Firebird::IAttachment> Attach(const std::string& database, const std::vector<unsigned char>& dpb) {
  TStatus status;
  // The result is owned before the check, so nothing the call returned can leak when Check raises.
  TOwned<Firebird::IAttachment> attachment(FbClient().dispatcher->attachDatabase(
      &status, database.c_str(), static_cast<unsigned>(dpb.size()), dpb.data()));
  status.Check();
  return attachment;
}

void Detach(TOwned<Firebird::IAttachment>& attachment) {
  TStatus status;
  End(attachment, status, [](auto* object, CheckStatusWrapper* s) { object->detach(s); });
}

TDatabaseInfo DatabaseInfo(Firebird::IAttachment* attachment) {
  const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_ods_version, isc_info_end};
  unsigned char answer[64];
  TStatus status;
  attachment->getInfo(&status, sizeof items, items, sizeof answer, answer);
  status.Check();
  // An item the answer lacks keeps the default of TDatabaseInfo: odsMajor 0 then means unknown.
  TDatabaseInfo info;
  // Items of a tag, a 2-byte length and a little-endian integer, up to isc_info_end.
  for (size_t at = 0; at + 3 <= sizeof answer && answer[at] != isc_info_end;) {
    const unsigned char item = answer[at];
    const size_t length = answer[at + 1] | (answer[at + 2] << 8);
    // A length reaching past the buffer ends the parse and keeps what was read so far.
    if (at + 3 + length > sizeof answer) break;
    int value = 0;
    // Runs from the last byte to the first, since the lowest comes first: bytes 1, 2 give (2 << 8)
    // | 1 = 513.
    for (size_t i = length; i-- > 0;) value = (value << 8) | answer[at + 3 + i];
    if (item == isc_info_db_sql_dialect) info.dialect = value;
    if (item == isc_info_ods_version) info.odsMajor = value;
    at += 3 + length;
  }
  return info;
}

TOwned<Firebird::ITransaction> StartTransaction(Firebird::IAttachment* attachment,
                                                const std::vector<unsigned char>& tpb) {
  TStatus status;
  TOwned<Firebird::ITransaction> transaction(
      attachment->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data()));
  status.Check();
  return transaction;
}

// A commit that fails raises and leaves the transaction with its owner, which rolls it back on
// destruction unless the caller ends it before.
void EndTransaction(TOwned<Firebird::ITransaction>& transaction, TEnding ending) {
  TStatus status;
  End(transaction, status, [ending](auto* object, CheckStatusWrapper* s) {
    if (ending == TEnding::Commit)
      object->commit(s);
    else
      object->rollback(s);
  });
}

void Execute(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
             int dialect, TStatus& status, Firebird::IMessageMetadata* inputMetadata, void* input) {
  // The length is passed along, so `sql` need not end in a NUL. The two last nulls are the output
  // message: no row comes back.
  attachment->execute(&status, transaction, static_cast<unsigned>(sql.size()), sql.data(),
                      static_cast<unsigned>(dialect), inputMetadata, input, nullptr, nullptr);
  status.Check();
}

TOwned<Firebird::IMessageMetadata> ArrayMessage(unsigned count, std::vector<unsigned>& offsets,
                                                std::vector<unsigned>& nullOffsets, TStatus& status) {
  TOwned<Firebird::IMetadataBuilder> builder(FbClient().master->getMetadataBuilder(&status, count));
  status.Check();
  for (unsigned i = 0; i < count; ++i) {
    // The added 1 marks the type as nullable, as in every SQL type code of Firebird.
    builder->setType(&status, i, SQL_ARRAY + 1);
    status.Check();
    // The message carries the array's id, not its elements, whatever the array's size.
    builder->setLength(&status, i, sizeof(ISC_QUAD));
    status.Check();
  }
  TOwned<Firebird::IMessageMetadata> metadata(builder->getMetadata(&status));
  status.Check();
  offsets.assign(count, 0);
  nullOffsets.assign(count, 0);
  for (unsigned i = 0; i < count; ++i) {
    // Offsets are taken from the finished metadata, which decides the placing; index i is
    // parameter i in both vectors.
    offsets[i] = metadata->getOffset(&status, i);
    nullOffsets[i] = metadata->getNullOffset(&status, i);
    status.Check();
  }
  return metadata;
}

}  // namespace pasaje
