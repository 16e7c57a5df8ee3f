#pragma once

// Move-only owners of the client library's handles. Destructors never throw:
// they release what is left, ignoring errors; the named operations raise.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fb_client.h"
#include "fb_status.h"

namespace pasaje {

class TAttachmentHandle {
 public:
  TAttachmentHandle() = default;
  TAttachmentHandle(TAttachmentHandle&& other) noexcept { *this = std::move(other); }
  TAttachmentHandle& operator=(TAttachmentHandle&& other) noexcept;
  ~TAttachmentHandle();

  static TAttachmentHandle Attach(const std::string& database, const std::vector<unsigned char>& dpb);
  void Detach();

  explicit operator bool() const { return attachment_ != nullptr; }
  Firebird::IAttachment* Interface() const { return attachment_; }
  isc_db_handle* Handle() { return &handle_; }
  // The database's own SQL dialect.
  int DatabaseDialect();

 private:
  void Release() noexcept;
  Firebird::IAttachment* attachment_ = nullptr;
  isc_db_handle handle_ = 0;
};

class TTransactionHandle {
 public:
  TTransactionHandle() = default;
  TTransactionHandle(TTransactionHandle&& other) noexcept { *this = std::move(other); }
  TTransactionHandle& operator=(TTransactionHandle&& other) noexcept;
  ~TTransactionHandle();

  static TTransactionHandle Start(TAttachmentHandle& attachment, const std::vector<unsigned char>& tpb);
  void Commit();
  void Rollback();

  explicit operator bool() const { return transaction_ != nullptr; }
  Firebird::ITransaction* Interface() const { return transaction_; }
  isc_tr_handle* Handle() { return &handle_; }

 private:
  void Release() noexcept;
  Firebird::ITransaction* transaction_ = nullptr;
  isc_tr_handle handle_ = 0;
};

class TStatementHandle {
 public:
  TStatementHandle() = default;
  TStatementHandle(TStatementHandle&& other) noexcept { *this = std::move(other); }
  TStatementHandle& operator=(TStatementHandle&& other) noexcept;
  ~TStatementHandle();

  static TStatementHandle Allocate(TAttachmentHandle& attachment);
  void Prepare(TTransactionHandle& transaction, std::string_view sql, int dialect, XSQLDA* output);
  void Describe(XSQLDA* output);
  void Execute(TTransactionHandle& transaction);
  // False at the end of the result.
  bool Fetch(XSQLDA* output);
  void CloseCursor();
  void Free();

  explicit operator bool() const { return handle_ != 0; }

 private:
  void Release() noexcept;
  isc_stmt_handle handle_ = 0;
};

// A blob opened for reading through the object interface: its end of data
// is a result code there, where the classic call raises and catches inside
// the client library at the end of every blob.
class TBlobHandle {
 public:
  TBlobHandle() = default;
  TBlobHandle(TBlobHandle&& other) noexcept { *this = std::move(other); }
  TBlobHandle& operator=(TBlobHandle&& other) noexcept;
  ~TBlobHandle();

  static TBlobHandle Open(TAttachmentHandle& attachment, TTransactionHandle& transaction, ISC_QUAD id,
                          TStatus& status);
  // Replaces `content` by the whole blob, all segments joined; `chunk` is
  // scratch space reused from blob to blob.
  void ReadAll(std::string& content, std::vector<char>& chunk, TStatus& status);
  void Close(TStatus& status);

 private:
  void Release() noexcept;
  Firebird::IBlob* blob_ = nullptr;
};

// Executes one statement in a single call: prepare and execute on the server.
void ExecuteImmediate(TAttachmentHandle& attachment, TTransactionHandle& transaction,
                      std::string_view sql, int dialect);

}  // namespace pasaje
