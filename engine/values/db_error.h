#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace pasaje {

// Every failure of the database layer: the server's message or the layer's own.
class EDatabaseError : public std::runtime_error {
 public:
  // The layer's own message: no server code.
  explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
  // The server's message with the error codes of its status vector, in order.
  EDatabaseError(const std::string& message, std::vector<long> codes)
      : std::runtime_error(message), codes_(std::move(codes)) {}

  // The server's error code (the first one of its status vector, as
  // isc_sqlcode and GDSCODE see it); 0 for the layer's own messages.
  long Code() const { return codes_.empty() ? 0 : codes_.front(); }
  // Every error code of the server's status vector, first to last: the
  // specific cause (isc_dsql_relation_err) often follows a general one
  // (isc_dsql_error). Empty for the layer's own messages.
  const std::vector<long>& Codes() const { return codes_; }
  bool HasCode(long code) const;

  // The column whose value caused the error, when one value did; empty otherwise.
  const std::string& Column() const { return column_; }
  void SetColumn(std::string column) { column_ = std::move(column); }

 private:
  std::vector<long> codes_;
  std::string column_;
};

// The server's codes for a text whose characters another set cannot hold
// (isc_transliteration_failed) and for bytes its own set does not read
// (isc_malformed_string), so that callers need no client header.
constexpr long kTransliterationFailed = 335544565;
constexpr long kMalformedString = 335544849;
// A network request that failed (isc_network_error), and a server that let the client
// in but refused or never answered its connection (isc_connect_reject).
constexpr long kNetworkError = 335544721;
constexpr long kConnectRejected = 335544421;
// A row another transaction holds: a write that does not wait (isc_deadlock with
// isc_update_conflict, or isc_lock_conflict), or one that waited in vain
// (isc_lock_timeout); and a key that another transaction's row already has
// (isc_unique_key_violation, isc_no_dup).
constexpr long kDeadlock = 335544336;
constexpr long kLockConflict = 335544345;
constexpr long kUpdateConflict = 335544451;
constexpr long kLockTimeout = 335544510;
constexpr long kUniqueKeyViolation = 335544665;
constexpr long kNoDuplicate = 335544349;
// A row that a foreign key refuses: a reference without its row, or a row still referred
// to that would be deleted (isc_foreign_key).
constexpr long kForeignKey = 335544466;
// A value too long or out of range for its column (isc_arith_except), and a text that
// is no value of the column's type (isc_convert_error).
constexpr long kArithmeticException = 335544321;
constexpr long kConversionError = 335544334;

// The link to the server or the attachment gone, besides kNetworkError: a read or write
// on the network that failed (isc_net_read_err, isc_net_write_err), a connection lost
// (isc_conn_lost, isc_lost_db_connection), a database or attachment shut down
// (isc_shutdown, isc_att_shutdown, isc_net_server_shutdown), a handle the server no
// longer knows (isc_bad_db_handle, isc_bad_trans_handle).
constexpr long kNetReadError = 335544726;
constexpr long kNetWriteError = 335544727;
constexpr long kConnectionLost = 335544648;
constexpr long kLostDbConnection = 335544741;
constexpr long kShutdown = 335544528;
constexpr long kAttachmentShutdown = 335544856;
constexpr long kServerShutdown = 335544971;
constexpr long kBadDbHandle = 335544324;
constexpr long kBadTransactionHandle = 335544332;

inline bool EDatabaseError::HasCode(long code) const {
  for (long own : codes_)
    if (own == code) return true;
  return false;
}

// Whether a write failed on a row another transaction holds.
inline bool IsHeldRow(const EDatabaseError& error) {
  return error.HasCode(kDeadlock) || error.HasCode(kLockConflict) || error.HasCode(kUpdateConflict) ||
         error.HasCode(kLockTimeout);
}

// Whether the server refused a statement, rather than the connection or the
// transaction failing under it (or the layer refusing it with its own message):
// only a statement's error can be told apart by trying its rows one at a time.
inline bool IsStatementError(const EDatabaseError& error) {
  if (error.Codes().empty()) return false;
  for (long code : {kNetworkError, kNetReadError, kNetWriteError, kConnectionLost, kLostDbConnection, kShutdown,
                    kAttachmentShutdown, kServerShutdown, kBadDbHandle, kBadTransactionHandle})
    if (error.HasCode(code)) return false;
  return true;
}

// The client library could not be loaded: the program cannot work at all.
class EClientLibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace pasaje
