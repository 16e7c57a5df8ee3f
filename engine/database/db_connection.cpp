#include "db_connection.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "db_error.h"
#include "db_query.h"
#include "fb_handles.h"
#include "server_probe.h"
#include "texts.h"

namespace pasaje {
namespace {

template <typename T>
void Remove(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// An item's length takes a single byte in the block, hence the limit of 255; `what` names the
// value in the error, which does not show the value itself.
void AppendItem(std::vector<unsigned char>& block, unsigned char item, const std::string& value,
                const std::string& what) {
  if (value.size() > 255) throw EDatabaseError(Arg(Tr("Database", "%1 is longer than 255 bytes"), {what}));
  block.push_back(item);
  block.push_back(static_cast<unsigned char>(value.size()));
  block.insert(block.end(), value.begin(), value.end());
}

// A 4-byte length, then the number's four bytes, least significant first.
void AppendNumber(std::vector<unsigned char>& block, int number) {
  block.push_back(4);
  for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<unsigned char>(number >> shift));
}

// readlink adds no terminating zero, so the text is built from the returned length. On failure it
// is empty, and AttachParameters then leaves the program's name out.
std::string ProgramPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Firebird 4 added column kinds that a Firebird 3 client cannot describe: INT128 (and the
// decimals of 19 to 38 digits stored as one), DECFLOAT and the times with a zone. Such a
// server hands them over as text instead, the text its own conversion reads back as the
// same value, so they copy as text literals do. A DECFLOAT's text is longer than the
// server's own VARCHAR for it holds (-0.000001234567890123456 is 24 characters, the
// server's VARCHAR for a DECFLOAT(16) 23), so it comes in one room enough for either.
constexpr std::string_view kTextBindings[] = {
    "set bind of int128 to varchar",
    "set bind of decfloat to varchar(48)",
    "set bind of time with time zone to varchar",
    "set bind of timestamp with time zone to varchar",
};

// The bindings belong to the session, so each new attachment has to run them again, before a
// statement with such columns is prepared.
void BindNewKindsAsText(Firebird::IAttachment* attachment) {
  TStatus status;
  for (std::string_view binding : kTextBindings) Execute(attachment, nullptr, binding, SQL_DIALECT_V6, status);
}

std::string NoAnswer(std::chrono::seconds timeout) {
  return Arg(Tr("Connection", "The server did not answer within %1 s"), {std::to_string(timeout.count())});
}

}  // namespace

// A role other than "source" and "destination", the empty default included, gets the neutral
// wording. The codes go into the new error so that a caller can still test for them.
EDatabaseError TConnection::AttachFailure(const std::string& cause, std::vector<long> codes) const {
  std::string message;
  if (credentials_.server)
    message = Arg(role_ == "source"        ? Tr("Connection", "Cannot open the source database %1 on the server %2:")
                  : role_ == "destination" ? Tr("Connection", "Cannot open the destination database %1 on the server %2:")
                                           : Tr("Connection", "Cannot open the database %1 on the server %2:"),
                  {databaseName_, credentials_.server->value});
  else
    message = Arg(role_ == "source"        ? Tr("Connection", "Cannot open the source database %1:")
                  : role_ == "destination" ? Tr("Connection", "Cannot open the destination database %1:")
                                           : Tr("Connection", "Cannot open the database %1:"),
                  {databaseName_});
  return EDatabaseError(message + "\r\n" + cause, std::move(codes));
}

const std::vector<unsigned char> kReadOnlySnapshotNoWait = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_read,
                                                            isc_tpb_nowait};
const std::vector<unsigned char> kReadCommittedNoWait = {isc_tpb_version3, isc_tpb_read_committed,
                                                         isc_tpb_rec_version, isc_tpb_nowait};

const std::vector<unsigned char> kReadCommittedHeldNoWait = {isc_tpb_version3, isc_tpb_read_committed,
                                                             isc_tpb_no_rec_version, isc_tpb_read, isc_tpb_nowait};

// Zero and negative values mean no waiting. For 10 seconds the block ends with
// isc_tpb_lock_timeout, 4, 10, 0, 0, 0; the timeout only has meaning beside isc_tpb_wait.
std::vector<unsigned char> ReadCommittedParameters(int lockTimeout) {
  if (lockTimeout <= 0) return kReadCommittedNoWait;
  std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait,
                                 isc_tpb_lock_timeout};
  AppendNumber(tpb, lockTimeout);
  return tpb;
}

TConnection::TConnection(std::string databaseName, std::string role)
    : databaseName_(std::move(databaseName)), role_(std::move(role)) {
  FbClient();
}

TConnection::~TConnection() {
  try {
    Close();
  } catch (...) {
    // Destroyed while attached: the close is silent.
  }
}

std::vector<unsigned char> TConnection::AttachParameters() const {
  std::vector<unsigned char> dpb{isc_dpb_version1};
  AppendItem(dpb, isc_dpb_user_name, credentials_.user, Tr("Database", "The user name"));
  AppendItem(dpb, isc_dpb_password, credentials_.password, Tr("Database", "The password"));
  // No character set: the server sends every text in its column's own set, unconverted,
  // and takes each literal in the set its introducer names.
  AppendItem(dpb, isc_dpb_lc_ctype, "NONE", Tr("Database", "The character set"));
  // How long the client waits for the server's answers while attaching.
  dpb.push_back(isc_dpb_connect_timeout);
  AppendNumber(dpb, credentials_.connectTimeout);
  // Which program this is, for the server's monitoring tables, where a copy looks for
  // another copy of itself. The remote client sends this on its own; the embedded engine
  // learns it only here.
  if (const std::string program = ProgramPath(); !program.empty() && program.size() <= 255)
    AppendItem(dpb, isc_dpb_process_name, program, Tr("Database", "The program's path"));
  dpb.push_back(isc_dpb_process_id);
  AppendNumber(dpb, static_cast<int>(getpid()));
  return dpb;
}

void TConnection::Open() {
  if (Connected()) return;
  if (!credentials_.refusal.empty()) throw EDatabaseError(credentials_.refusal);
  if (!watcher_) return AttachNow();
  TWait wait{.cause = TWait::TCause::Server,
             .database = databaseName_,
             .server = credentials_.server ? credentials_.server->value : std::string(),
             .limit = std::chrono::seconds(credentials_.connectTimeout),
             .holder = {}};
  watcher_->Await(wait, [this] { AttachNow(); });
}

void TConnection::AttachNow() {
  const std::string name = AttachName(databaseName_, credentials_.server);
  const std::vector<unsigned char> parameters = AttachParameters();
  const std::chrono::seconds timeout(credentials_.connectTimeout);
  TServerAnswer answer = TServerAnswer::Unknown;
  if (credentials_.server) {
    answer = ProbeServer(credentials_.server->value, timeout);
    if (answer == TServerAnswer::Silent) throw AttachFailure(NoAnswer(timeout));
  }
  const auto started = std::chrono::steady_clock::now();
  TOwned<Firebird::IAttachment> attachment;
  try {
    attachment = Attach(name, parameters);
  } catch (const EDatabaseError& error) {
    std::string message = error.what();
    if (answer == TServerAnswer::Refused && error.HasCode(kNetworkError)) {
      const std::string_view port = ServerPort(credentials_.server->value);
      message += "\r\n" + (port.empty() ? Tr("Connection",
                                               "Nothing accepts connections at the default port (3050) of that server")
                                          : Arg(Tr("Connection", "Nothing accepts connections at port %1 of that server"),
                                                {port}));
    } else if (error.HasCode(kConnectRejected) &&
               std::chrono::steady_clock::now() - started >= timeout - std::chrono::milliseconds(500)) {
      // The client's word, at its connect timeout, when the server let it in but never answered.
      message += "\r\n" + NoAnswer(timeout);
    }
    throw AttachFailure(message, error.Codes());
  }
  roundTrip_ = std::chrono::nanoseconds::max();
  TDatabaseInfo info;
  for (int sample = 0; sample < 3; ++sample) {
    const auto start = std::chrono::steady_clock::now();
    info = DatabaseInfo(attachment.get());
    roundTrip_ = std::min(roundTrip_, std::chrono::steady_clock::now() - start);
  }
  if (info.odsMajor >= kOdsOfFirebird4) BindNewKindsAsText(attachment.get());
  dialect_ = std::min(SQL_DIALECT_V6, info.dialect);
  odsMajor_ = info.odsMajor;
  attachment_ = std::move(attachment);
}

void TConnection::Close() {
  if (!Connected()) return;
  for (TQuery* query : queries_) query->Unprepare();
  for (TTransaction* transaction : transactions_) transaction->EndQuietly();
  Detach(attachment_);
}

void TConnection::Register(TTransaction* transaction) { transactions_.push_back(transaction); }
void TConnection::Unregister(TTransaction* transaction) { Remove(transactions_, transaction); }
void TConnection::Register(TQuery* query) { queries_.push_back(query); }
void TConnection::Unregister(TQuery* query) { Remove(queries_, query); }

TTransaction::TTransaction(TConnection& connection, std::vector<unsigned char> parameters)
    : connection_(connection), parameters_(std::move(parameters)) {
  connection_.Register(this);
}

TTransaction::~TTransaction() {
  // What nobody committed is not committed now: a connection's close commits, explicitly.
  RollbackQuietly();
  connection_.Unregister(this);
}

void TTransaction::StartTransaction() {
  if (Active()) throw EDatabaseError(Tr("Database", "Transaction is active"));
  if (!connection_.Connected()) throw EDatabaseError(Tr("Database", "Cannot perform operation -- DB is not open"));
  handle_ = pasaje::StartTransaction(connection_.Attachment(), parameters_);
}

void TTransaction::EnsureActive() {
  if (!Active()) StartTransaction();
}

void TTransaction::Commit() { End(true); }

void TTransaction::Rollback() { End(false); }

void TTransaction::End(bool commit) {
  if (!Active()) throw EDatabaseError(Tr("Database", "Transaction is not active"));
  for (TQuery* query : queries_) query->Close();
  EndTransaction(handle_, commit ? TEnding::Commit : TEnding::Rollback);
}

void TTransaction::EndQuietly() noexcept {
  if (!Active()) return;
  try {
    Commit();
    return;
  } catch (...) {
  }
  // Rollback goes through the queries again; one whose close raised during Commit has already
  // marked itself inactive, so it does not stop this second attempt.
  try {
    Rollback();
  } catch (...) {
  }
  handle_.reset();
}

void TTransaction::RollbackQuietly() noexcept {
  if (!Active()) return;
  try {
    Rollback();
    return;
  } catch (...) {
  }
  // A failed rollback would otherwise leave Active() true, and the next StartTransaction would
  // raise.
  handle_.reset();
}

void TTransaction::Register(TQuery* query) { queries_.push_back(query); }
void TTransaction::Unregister(TQuery* query) { Remove(queries_, query); }

}  // namespace pasaje
