#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "db_error.h"
#include "fb_owner.h"
#include "server_setting.h"
#include "waits.h"

namespace pasaje {

class TTransaction;
class TQuery;
class TStatement;

// The on-disk structure of Firebird 4's and 5's databases: the first with the column kinds
// a Firebird 3 client cannot describe.
constexpr int kOdsOfFirebird4 = 13;

// How long an attach waits for a server that does not answer, unless set.
constexpr int kDefaultConnectTimeout = 15;

// The credentials of one connection, and the server holding its database
// when it is not reached by its bare name. A non-empty `refusal` says why the
// connection cannot be opened (no password configured, an unsafe settings
// file, a timeout that is not a number); opening it then raises that text.
struct TCredentials {
  std::string user = "SYSDBA";
  std::string password;
  std::string refusal;
  std::optional<TServerSetting> server;
  // Seconds an attach waits for the server to answer.
  int connectTimeout = kDefaultConnectTimeout;
  // Seconds a write waits for a row another transaction holds (0: not at all); unset
  // when the settings leave it to the program's mode.
  std::optional<int> lockTimeout;
};

// A round trip at least this long goes through a server, even one on the same machine;
// the embedded engine answers within a few microseconds.
constexpr std::chrono::nanoseconds kServerRoundTrip = std::chrono::microseconds(20);

class TConnection {
 public:
  // Loads the client library (EClientLibraryError when it cannot). `role` ("source",
  // "destination") names the database in the error of a failed attach.
  explicit TConnection(std::string databaseName, std::string role = {});
  // Closes it as Close does, silently.
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  void SetCredentials(TCredentials credentials) { credentials_ = std::move(credentials); }
  const TCredentials& Credentials() const { return credentials_; }
  const std::string& DatabaseName() const { return databaseName_; }
  // Attaches unless already attached; through `watcher`, when one is set, which shows
  // the wait for a server that does not answer.
  void Open();
  // Who shows this connection's long waits (none: they are not shown); it must outlive them.
  void SetWaitWatcher(TWaitWatcher* watcher) { watcher_ = watcher; }
  TWaitWatcher* WaitWatcher() const { return watcher_; }
  // Frees every query's statement on it, ends every active transaction on it
  // by commit (rollback when that fails, never raising), then detaches.
  void Close();
  bool Connected() const { return attachment_ != nullptr; }
  // 3, or the database's own dialect when that is lower.
  int Dialect() const { return dialect_; }
  // The shortest of a few requests to the database and back, measured when it
  // attached: next to nothing for the embedded engine, the network's round trip
  // for a server (at least kServerRoundTrip).
  std::chrono::nanoseconds RoundTrip() const { return roundTrip_; }
  // The on-disk structure of the attached database: at least kOdsOfFirebird4 on a
  // Firebird 4 or later server.
  int OdsMajor() const { return odsMajor_; }
  // The parameter block sent with the attach call.
  std::vector<unsigned char> AttachParameters() const;

 private:
  // The layer's own objects register here, and reach the attachment.
  friend class TTransaction;
  friend class TQuery;
  friend class TStatement;
  Firebird::IAttachment* Attachment() const { return attachment_.get(); }
  void Register(TTransaction* transaction);
  void Unregister(TTransaction* transaction);
  void Register(TQuery* query);
  void Unregister(TQuery* query);
  // A failed attach's error: which database, on which server, then why.
  EDatabaseError AttachFailure(const std::string& cause, std::vector<long> codes = {}) const;
  void AttachNow();

  std::string databaseName_;
  std::string role_;
  TCredentials credentials_;
  TOwned<Firebird::IAttachment> attachment_;
  int dialect_ = 3;
  std::chrono::nanoseconds roundTrip_{0};
  int odsMajor_ = 0;
  std::vector<TTransaction*> transactions_;
  std::vector<TQuery*> queries_;
  TWaitWatcher* watcher_ = nullptr;
};

class TTransaction {
 public:
  TTransaction(TConnection& connection, std::vector<unsigned char> parameters);
  // Rolls back what is still active.
  ~TTransaction();
  // Takes effect with the next start.
  void SetParameters(std::vector<unsigned char> parameters) { parameters_ = std::move(parameters); }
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
  // Rollback; when even that fails the transaction is let go of uncommitted (the
  // server ends it with the attachment). Never raises.
  void RollbackQuietly() noexcept;
  bool Active() const { return handle_ != nullptr; }

 private:
  friend class TConnection;
  friend class TQuery;
  friend class TStatement;
  Firebird::ITransaction* Handle() const { return handle_.get(); }
  void Register(TQuery* query);
  void Unregister(TQuery* query);
  // Commit or rollback, as Commit and Rollback describe.
  void End(bool commit);

  TConnection& connection_;
  std::vector<unsigned char> parameters_;
  TOwned<Firebird::ITransaction> handle_;
  std::vector<TQuery*> queries_;
};

// Transaction parameter blocks: concurrency (snapshot), read-only, nowait, for the
// source of a run, which never writes there; and read_committed, rec_version, nowait,
// which names no access mode, so it is read-write.
extern const std::vector<unsigned char> kReadOnlySnapshotNoWait;
extern const std::vector<unsigned char> kReadCommittedNoWait;
// read_committed, rec_version, and on a row another transaction holds: nowait for 0
// seconds, else wait up to that many seconds for it to end.
std::vector<unsigned char> ReadCommittedParameters(int lockTimeout);
// read_committed, no_rec_version, read-only, nowait: a read meets at once a row that
// another transaction holds, instead of reading past it.
extern const std::vector<unsigned char> kReadCommittedHeldNoWait;

}  // namespace pasaje
