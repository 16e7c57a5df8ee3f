/*
 * Opens and closes database connections and runs the transactions on them. A connection keeps
 * lists of its transactions and queries, and a transaction keeps a list of its queries, so that
 * closing or ending one can first settle what depends on it. Attaching also measures the round
 * trip, settles the dialect and, on newer servers, asks for some column kinds as text. Attach,
 * detach, start, commit and rollback each leave an event in the call record once they have
 * succeeded.
 */
#include "db_connection.h"

#include <algorithm>
#include <string_view>

#include "db_call_record.h"
#include "db_error.h"
#include "db_query.h"
#include "fb_handles.h"
#include "texts.h"

namespace pasaje {
namespace {

// Leaves the list as it is when the item is not in it.
template <typename T>
void Remove(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// An item is its code, one length byte and the value, which is why 255 bytes is the limit: the
// user SYSDBA goes in as the code, 6 and six letters.
void AppendItem(std::vector<unsigned char>& block, unsigned char item, const std::string& value,
                const std::string& what) {
  if (value.size() > 255) throw EDatabaseError(Arg(Tr("Database", "%1 is longer than 255 bytes"), {what}));
  block.push_back(item);
  block.push_back(static_cast<unsigned char>(value.size()));
  block.insert(block.end(), value.begin(), value.end());
}

// Firebird 4 added column kinds that a Firebird 3 client cannot describe: INT128 (and the
// decimals of 19 to 38 digits stored as one), DECFLOAT and the times with a zone. Such a
// server hands them over as text instead, the text its own conversion reads back as the
// same value, so they copy as text literals do.
constexpr std::string_view kTextBindings[] = {
    "set bind of int128 to varchar",
    "set bind of decfloat to varchar",
    "set bind of time with time zone to varchar",
    "set bind of timestamp with time zone to varchar",
};

// These settings belong to the session, so each new attachment needs them before its queries are
// prepared. They run without a transaction.
void BindNewKindsAsText(Firebird::IAttachment* attachment) {
  TStatus status;
  for (std::string_view binding : kTextBindings) Execute(attachment, nullptr, binding, SQL_DIALECT_V6, status);
}

}  // namespace

// With nowait, a lock conflict is reported at once instead of holding the caller until the other
// transaction ends.
const std::vector<unsigned char> kSnapshotNoWait = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
const std::vector<unsigned char> kReadOnlySnapshotNoWait = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_read,
                                                            isc_tpb_nowait};
// With rec_version, a reader gets the latest committed version of a row even while another
// transaction has an uncommitted change to it.
const std::vector<unsigned char> kReadCommittedNoWait = {isc_tpb_version3, isc_tpb_read_committed,
                                                         isc_tpb_rec_version, isc_tpb_nowait};

TConnection::TConnection(std::string databaseName) : databaseName_(std::move(databaseName)) { FbClient(); }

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
  return dpb;
}

void TConnection::Open() {
  if (Connected()) return;
  if (!credentials_.refusal.empty()) throw EDatabaseError(credentials_.refusal);
  const std::string name = AttachName(databaseName_, credentials_.server);
  TOwned<Firebird::IAttachment> attachment = Attach(name, AttachParameters());
  // Starts at the maximum so that the first sample replaces it. The shortest of three is kept, as
  // delays only lengthen a sample: 4, 2 and 3 ms give 2 ms.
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
  // Stored only after the information and binding calls, so an error in those leaves the member
  // untouched.
  attachment_ = std::move(attachment);
  RecordCall("attach " + name);
}

void TConnection::Close() {
  if (!Connected()) return;
  // Statements go first, while their transactions and the attachment still exist. An error here
  // leaves the connection attached and its transactions not yet ended.
  for (TQuery* query : queries_) query->Unprepare();
  for (TTransaction* transaction : transactions_) transaction->EndQuietly();
  Detach(attachment_);
  RecordCall("detach " + databaseName_);
}

// The lists hold plain pointers and own nothing: each object must unregister before it is
// destroyed, and the connection must outlive them all.
void TConnection::Register(TTransaction* transaction) { transactions_.push_back(transaction); }
void TConnection::Unregister(TTransaction* transaction) { Remove(transactions_, transaction); }
void TConnection::Register(TQuery* query) { queries_.push_back(query); }
void TConnection::Unregister(TQuery* query) { Remove(queries_, query); }

TTransaction::TTransaction(TConnection& connection, std::vector<unsigned char> parameters)
    : connection_(connection), parameters_(std::move(parameters)) {
  connection_.Register(this);
}

TTransaction::~TTransaction() {
  // Still active only when closing its connection failed: end it as the close would have.
  EndQuietly();
  connection_.Unregister(this);
}

void TTransaction::StartTransaction() {
  if (Active()) throw EDatabaseError(Tr("Database", "Transaction is active"));
  if (!connection_.Connected()) throw EDatabaseError(Tr("Database", "Cannot perform operation -- DB is not open"));
  // The qualified name reaches the free function; unqualified, it would find this method.
  handle_ = pasaje::StartTransaction(connection_.Attachment(), parameters_);
  RecordCall("start " + connection_.databaseName_);
}

void TTransaction::EnsureActive() {
  if (!Active()) StartTransaction();
}

void TTransaction::Commit() { End(true); }

void TTransaction::Rollback() { End(false); }

void TTransaction::End(bool commit) {
  if (!Active()) throw EDatabaseError(Tr("Database", "Transaction is not active"));
  // Cursors read through this transaction, so they close before it ends. The queries stay prepared
  // and can be opened again. An error in a close leaves the transaction active.
  for (TQuery* query : queries_) query->Close();
  EndTransaction(handle_, commit ? TEnding::Commit : TEnding::Rollback);
  RecordCall((commit ? "commit " : "rollback ") + connection_.databaseName_);
}

// When a query's close made the commit fail, the rollback goes through the queries again; the
// failed one already counts as closed and is passed over. If both endings fail, the handle is
// dropped, so the object can start afresh.
void TTransaction::EndQuietly() noexcept {
  if (!Active()) return;
  try {
    Commit();
    return;
  } catch (...) {
  }
  try {
    Rollback();
  } catch (...) {
  }
  handle_.reset();
}

// Never tries a commit, unlike EndQuietly, so it suits work that must not be kept.
void TTransaction::RollbackQuietly() noexcept {
  if (!Active()) return;
  try {
    Rollback();
    return;
  } catch (...) {
  }
  handle_.reset();
}

void TTransaction::Register(TQuery* query) { queries_.push_back(query); }
void TTransaction::Unregister(TQuery* query) { Remove(queries_, query); }

}  // namespace pasaje
