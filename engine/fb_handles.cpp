/*
 * Owns the attachments, transactions, statements and blobs of the Firebird client and turns failed
 * calls into exceptions. An attachment or transaction is held in two forms: the interface pointer,
 * which starts and ends it, and a classic handle derived from that pointer, which the isc_ calls
 * take. Statements use the classic form, blobs the object interface. The named closing operations
 * clear their member only after the client reports success, so after an exception the destructor
 * still has something to release.
 */
#include "fb_handles.h"

#include <limits>

#include "db_error.h"
#include "fb_status.h"

namespace pasaje {
namespace {

const TFbClient& Fb() { return FbClient(); }

}  // namespace

// Frees what this object holds before taking over the other's pair, and leaves the other empty so
// that its destructor does nothing. The move constructor comes through here too, with null
// members.
TAttachmentHandle& TAttachmentHandle::operator=(TAttachmentHandle&& other) noexcept {
  if (this != &other) {
    Release();
    attachment_ = std::exchange(other.attachment_, nullptr);
    handle_ = std::exchange(other.handle_, 0);
  }
  return *this;
}

TAttachmentHandle::~TAttachmentHandle() { Release(); }

void TAttachmentHandle::Release() noexcept {
  if (!attachment_) return;
  TStatus status;
  attachment_->detach(&status);
  // A failed detach still leaves us a reference to give back.
  if (status.Failed()) attachment_->release();
  attachment_ = nullptr;
  handle_ = 0;
}

TAttachmentHandle TAttachmentHandle::Attach(const std::string& database,
                                            const std::vector<unsigned char>& dpb) {
  TStatus status;
  TAttachmentHandle result;
  // Stored in the result at once: if a later step throws, its destructor detaches.
  result.attachment_ =
      Fb().dispatcher->attachDatabase(&status, database.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
  // Must pass before the pointer is used to derive the classic handle.
  status.Check();
  // The statements go through the classic interface, which needs its own handle.
  ISC_STATUS_ARRAY vector{};
  Fb().fb_get_database_handle(vector, &result.handle_, result.attachment_);
  Check(vector);
  return result;
}

// Needs an open attachment. When detaching fails this throws with the pointer still set, and the
// destructor tries once more, then drops the reference.
void TAttachmentHandle::Detach() {
  TStatus status;
  attachment_->detach(&status);
  status.Check();
  attachment_ = nullptr;
  handle_ = 0;
}

int TAttachmentHandle::DatabaseDialect() {
  const ISC_SCHAR items[] = {isc_info_db_sql_dialect, isc_info_end};
  ISC_SCHAR answer[32];
  ISC_STATUS_ARRAY status{};
  Fb().isc_database_info(status, &handle_, sizeof items, items, sizeof answer, answer);
  Check(status);
  // An answer that does not start with the requested item carries no dialect, so dialect 3 is
  // assumed.
  if (answer[0] != isc_info_db_sql_dialect) return SQL_DIALECT_V6;
  // The item byte is followed by a two-byte length, low byte first, then the value in the same
  // byte order. Bytes 1, 0, 3 after the item give length 1 and dialect 3; the loop below starts at
  // the highest byte.
  const int length = static_cast<unsigned char>(answer[1]) | (static_cast<unsigned char>(answer[2]) << 8);
  int dialect = 0;
  for (int i = length - 1; i >= 0; --i) dialect = (dialect << 8) | static_cast<unsigned char>(answer[3 + i]);
  return dialect;
}

TTransactionHandle& TTransactionHandle::operator=(TTransactionHandle&& other) noexcept {
  if (this != &other) {
    Release();
    transaction_ = std::exchange(other.transaction_, nullptr);
    handle_ = std::exchange(other.handle_, 0);
  }
  return *this;
}

TTransactionHandle::~TTransactionHandle() { Release(); }

// A transaction that was neither committed nor rolled back is rolled back here, so leaving a scope
// through an exception discards its changes.
void TTransactionHandle::Release() noexcept {
  if (!transaction_) return;
  TStatus status;
  transaction_->rollback(&status);
  if (status.Failed()) transaction_->release();
  transaction_ = nullptr;
  handle_ = 0;
}

TTransactionHandle TTransactionHandle::Start(TAttachmentHandle& attachment,
                                             const std::vector<unsigned char>& tpb) {
  TStatus status;
  TTransactionHandle result;
  // Owned by the result from here on, so a failure to get the classic handle rolls the new
  // transaction back.
  result.transaction_ =
      attachment.Interface()->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data());
  status.Check();
  ISC_STATUS_ARRAY vector{};
  Fb().fb_get_transaction_handle(vector, &result.handle_, result.transaction_);
  Check(vector);
  return result;
}

// Needs a started transaction. If the commit fails, the transaction is still owned: the caller may
// call Rollback, or the destructor does it.
void TTransactionHandle::Commit() {
  TStatus status;
  transaction_->commit(&status);
  status.Check();
  transaction_ = nullptr;
  handle_ = 0;
}

void TTransactionHandle::Rollback() {
  TStatus status;
  transaction_->rollback(&status);
  status.Check();
  transaction_ = nullptr;
  handle_ = 0;
}

TStatementHandle& TStatementHandle::operator=(TStatementHandle&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, 0);
  }
  return *this;
}

TStatementHandle::~TStatementHandle() { Release(); }

void TStatementHandle::Release() noexcept {
  if (!handle_) return;
  ISC_STATUS_ARRAY status{};
  Fb().isc_dsql_free_statement(status, &handle_, DSQL_drop);
  handle_ = 0;
}

TStatementHandle TStatementHandle::Allocate(TAttachmentHandle& attachment) {
  TStatementHandle result;
  ISC_STATUS_ARRAY status{};
  Fb().isc_dsql_allocate_statement(status, attachment.Handle(), &result.handle_);
  Check(status);
  return result;
}

void TStatementHandle::Prepare(TTransactionHandle& transaction, std::string_view sql, int dialect,
                               XSQLDA* output) {
  // The classic call takes a 16-bit length: 65535 bytes still pass, while 65536 would wrap to 0 in
  // the cast below.
  if (sql.size() > std::numeric_limits<unsigned short>::max())
    throw EDatabaseError("Query text is too long for the classic interface");
  ISC_STATUS_ARRAY status{};
  Fb().isc_dsql_prepare(status, transaction.Handle(), &handle_, static_cast<unsigned short>(sql.size()),
                        sql.data(), static_cast<unsigned short>(dialect), output);
  Check(status);
}

// Fills the descriptor for the statement already prepared on this handle, so Prepare comes first.
void TStatementHandle::Describe(XSQLDA* output) {
  ISC_STATUS_ARRAY status{};
  Fb().isc_dsql_describe(status, &handle_, SQLDA_VERSION1, output);
  Check(status);
}

void TStatementHandle::Execute(TTransactionHandle& transaction) {
  ISC_STATUS_ARRAY status{};
  Fb().isc_dsql_execute(status, transaction.Handle(), &handle_, SQLDA_VERSION1, nullptr);
  Check(status);
}

bool TStatementHandle::Fetch(XSQLDA* output) {
  ISC_STATUS_ARRAY status{};
  const ISC_STATUS result = Fb().isc_dsql_fetch(status, &handle_, SQLDA_VERSION1, output);
  // The end of the rows is told by the return value, so it is tested before the status can raise.
  if (result == 100) return false;
  Check(status);
  return true;
}

// Closes only the cursor: the handle stays valid and the prepared statement can be executed again.
// Free and Release drop the statement itself.
void TStatementHandle::CloseCursor() {
  ISC_STATUS_ARRAY status{};
  Fb().isc_dsql_free_statement(status, &handle_, DSQL_close);
  Check(status);
}

void TStatementHandle::Free() {
  ISC_STATUS_ARRAY status{};
  Fb().isc_dsql_free_statement(status, &handle_, DSQL_drop);
  Check(status);
  handle_ = 0;
}

TBlobHandle& TBlobHandle::operator=(TBlobHandle&& other) noexcept {
  if (this != &other) {
    Release();
    blob_ = std::exchange(other.blob_, nullptr);
  }
  return *this;
}

TBlobHandle::~TBlobHandle() { Release(); }

void TBlobHandle::Release() noexcept {
  if (!blob_) return;
  TStatus status;
  // A blob not closed by name is cancelled, which also gives up the reference when it succeeds.
  blob_->cancel(&status);
  if (status.Failed()) blob_->release();
  blob_ = nullptr;
}

TBlobHandle TBlobHandle::Open(TAttachmentHandle& attachment, TTransactionHandle& transaction, ISC_QUAD id,
                              TStatus& status) {
  TBlobHandle result;
  // The caller's status may still hold an earlier outcome, which would otherwise be read as this
  // call's.
  status.Reset();
  result.blob_ = attachment.Interface()->openBlob(&status, transaction.Interface(), &id, 0, nullptr);
  status.Check();
  return result;
}

void TBlobHandle::ReadAll(std::string& content, std::vector<char>& chunk, TStatus& status) {
  constexpr unsigned kChunk = std::numeric_limits<unsigned short>::max();
  // Grows once and never shrinks, so later blobs read through the same buffer need no allocation.
  if (chunk.size() < kChunk) chunk.resize(kChunk);
  content.clear();
  for (;;) {
    unsigned got = 0;
    status.Reset();
    const int result = blob_->getSegment(&status, kChunk, chunk.data(), &got);
    // Returns before the append; an empty blob therefore leaves the content empty.
    if (result == Firebird::IStatus::RESULT_NO_DATA) return;
    // RESULT_SEGMENT means that the buffer filled before the segment ended, and the next call goes
    // on with the rest. A segment of 100000 bytes arrives as 65535 and then 34465, and both parts
    // are appended.
    if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT) status.Check();
    content.append(chunk.data(), got);
  }
}

void TBlobHandle::Close(TStatus& status) {
  status.Reset();
  blob_->close(&status);
  status.Check();
  blob_ = nullptr;
}

void ExecuteImmediate(TAttachmentHandle& attachment, TTransactionHandle& transaction, std::string_view sql,
                      int dialect) {
  // A text of 65535 bytes takes the classic call, one of 65536 the object interface. Both run it
  // without parameters or output.
  if (sql.size() <= std::numeric_limits<unsigned short>::max()) {
    ISC_STATUS_ARRAY status{};
    Fb().isc_dsql_execute_immediate(status, attachment.Handle(), transaction.Handle(),
                                    static_cast<unsigned short>(sql.size()), sql.data(),
                                    static_cast<unsigned short>(dialect), nullptr);
    Check(status);
    return;
  }
  // The classic call takes a 16-bit length; the object interface takes the full one.
  TStatus status;
  attachment.Interface()->execute(&status, transaction.Interface(), static_cast<unsigned>(sql.size()), sql.data(),
                                  static_cast<unsigned>(dialect), nullptr, nullptr, nullptr, nullptr);
  status.Check();
}

}  // namespace pasaje

