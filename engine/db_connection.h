#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pasaje {

class TAttachmentHandle;
class TTransactionHandle;
class TTransaction;

// The credentials of one connection. A non-empty `refusal` says why the
// connection cannot be opened (no password configured, an unsafe settings
// file); opening it then raises that text.
struct TCredentials {
  std::string user = "SYSDBA";
  std::string password;
  std::string refusal;
};

// A query or statement on a connection, closed and freed when it closes.
class TSqlObject {
 public:
  // Closes any open cursor; raises on failure.
  virtual void CloseCursor() = 0;
  // Closes any open cursor and frees the server-side statement; raises on failure.
  virtual void Unprepare() = 0;

 protected:
  ~TSqlObject() = default;
};

class TConnection {
 public:
  // Loads the client library (EClientLibraryError when it cannot).
  explicit TConnection(std::string databaseName);
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  void SetCredentials(TCredentials credentials) { credentials_ = std::move(credentials); }
  // Attaches unless already attached.
  void Open();
  // Frees every statement on it, ends every active transaction on it by
  // commit (rollback when that fails, never raising), then detaches.
  void Close();
  bool Connected() const;
  const std::string& DatabaseName() const { return databaseName_; }
  // 3, or the database's own dialect when that is lower.
  int Dialect() const { return dialect_; }
  // The parameter block sent with the attach call.
  std::vector<unsigned char> AttachParameters() const;

  TAttachmentHandle& Attachment() { return *attachment_; }
  void Register(TTransaction* transaction);
  void Unregister(TTransaction* transaction);
  void Register(TSqlObject* object);
  void Unregister(TSqlObject* object);

 private:
  std::string databaseName_;
  TCredentials credentials_;
  std::unique_ptr<TAttachmentHandle> attachment_;
  int dialect_ = 3;
  std::vector<TTransaction*> transactions_;
  std::vector<TSqlObject*> objects_;
};

class TTransaction {
 public:
  TTransaction(TConnection& connection, std::vector<unsigned char> parameters);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  // "Transaction is active" when it runs; "Cannot perform operation -- DB is
  // not open" when its connection is not attached.
  void StartTransaction();
  // Starts it only when it is not active.
  void EnsureActive();
  // "Transaction is not active" when it does not run; closes the open
  // cursors of its queries first.
  void Commit();
  void Rollback();
  // Commit, or rollback when the commit fails; never raises.
  void EndQuietly() noexcept;
  bool Active() const;

  TConnection& Connection() { return connection_; }
  TTransactionHandle& Handle() { return *handle_; }
  void Register(TSqlObject* object);
  void Unregister(TSqlObject* object);

 private:
  TConnection& connection_;
  std::vector<unsigned char> parameters_;
  std::unique_ptr<TTransactionHandle> handle_;
  std::vector<TSqlObject*> objects_;
};

// Transaction parameter blocks.
inline const std::vector<unsigned char> kSnapshotNoWait = {3, 2, 7};          // concurrency, nowait
inline const std::vector<unsigned char> kReadCommittedNoWait = {3, 15, 17, 7};  // read_committed, rec_version, nowait

}  // namespace pasaje
