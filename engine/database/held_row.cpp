/*
 * Finds out from Firebird's monitoring tables who else is writing to the destination, and words it
 * for the user. OtherWriters lists the read-write transactions of other attachments;
 * CurrentHolders names them while a write is still waiting, and HeldRowNote explains a write that
 * has failed. OthersHaveChanged asks whether another attachment's open transaction has changed a
 * given table. Each look uses a short transaction of its own, because the monitoring tables keep
 * showing one transaction the same picture. The two functions that word a message treat a failed
 * look as not knowing who it is.
 */
#include "held_row.h"

#include <unistd.h>

#include <climits>
#include <optional>
#include <string_view>
#include <vector>

#include "db_query.h"
#include "texts.h"
#include "value_text.h"

namespace pasaje {
namespace {

// A read-write transaction of another attachment, not yet ended (whether or not it
// runs a statement right now).
struct THolder {
  std::string transaction, user, address, process, pid;
  bool running = false;  // its attachment is running a statement right now
};

// Gives one entry per transaction, so an attachment with two open write transactions appears
// twice. The asking attachment is left out by the query itself, but other attachments of this
// process are not.
std::vector<THolder> OtherWriters(TConnection& destino) {
  TTransaction look(destino, kReadOnlySnapshotNoWait);
  TQuery query(destino, look);
  query.SetSQL(
      "select cast(t.mon$transaction_id as varchar(20)), cast(trim(a.mon$user) as varchar(63)),"
      " cast(a.mon$remote_address as varchar(255)), cast(a.mon$remote_process as varchar(255)),"
      " cast(a.mon$remote_pid as varchar(20)),"
      " (select count(*) from mon$statements s where s.mon$attachment_id = a.mon$attachment_id and s.mon$state = 1)"
      " from mon$transactions t join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id"
      " where t.mon$attachment_id <> current_connection and t.mon$read_only = 0");
  std::vector<THolder> holders;
  const auto text = [&](size_t column) {
    const TField& field = query.Fields().at(column);
    return field.value.isNull ? std::string() : std::string(field.value.bytes);
  };
  for (query.Open(); !query.Eof(); query.Next()) {
    const FieldData& running = query.Fields().at(5).value;
    // The count comes as the raw bytes of an integer, so any byte other than zero means at least
    // one running statement, whatever the integer's width or byte order.
    holders.push_back({text(0), text(1), text(2), text(3), text(4),
                       !running.isNull && running.bytes.find_first_not_of('\0') != std::string::npos});
  }
  query.Close();
  look.Commit();
  return holders;
}

// The transaction the server names as the holder: "concurrent transaction number is 123".
std::string ConcurrentTransaction(std::string_view message) {
  constexpr std::string_view kWords = "concurrent transaction number is ";
  const size_t at = message.find(kWords);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = message.substr(at + kWords.size());
  // Keeps the leading digits: "123" followed by a line break gives 123. When the digits run to the
  // end of the message, the whole rest is taken.
  return std::string(rest.substr(0, rest.find_first_not_of("0123456789")));
}

std::string_view BaseName(std::string_view path) {
  // Both separators count, as a client on Windows reports its path with backslashes.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// This program's file name, as its attachments give it to the server.
std::string ProgramName() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink writes no terminating zero, so the length it returns bounds the name. A failure gives
  // an empty name, with which IsCopy matches nothing.
  return length > 0 ? std::string(BaseName(std::string_view(path, static_cast<size_t>(length)))) : std::string();
}

// Another process of this program; not an attachment of this one.
bool IsCopy(const THolder& writer, const std::string& program) {
  return !program.empty() && BaseName(writer.process) == program && writer.pid != std::to_string(getpid());
}

// Joins with commas whatever the server knows, leaving out empty parts; a holder known only by
// process and user reads like "app, process 12, user ANA".
std::string Describe(const THolder& holder) {
  std::vector<std::string> parts;
  if (!holder.process.empty()) parts.push_back(holder.process);
  if (!holder.pid.empty()) parts.push_back(Arg(Tr("Copy", "process %1"), {holder.pid}));
  if (!holder.user.empty()) parts.push_back(Arg(Tr("Copy", "user %1"), {holder.user}));
  if (!holder.address.empty()) parts.push_back(Arg(Tr("Copy", "from %1"), {holder.address}));
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

std::string CurrentHolders(const TConnection& destino) noexcept {
  try {
    // Looks through a second attachment, leaving the given connection untouched. That connection
    // therefore shows up among the writers, which is why the loop has to pass over this process's
    // running one.
    TConnection monitor(destino.DatabaseName());
    monitor.SetCredentials(destino.Credentials());
    monitor.Open();
    const std::string self = std::to_string(getpid());
    std::string text;
    for (THolder writer : OtherWriters(monitor)) {
      // This process's attachment that runs a statement is the one waiting.
      if (writer.pid == self && writer.running) continue;
      writer.process = std::string(BaseName(writer.process));
      // One attachment's several transactions are one holder.
      const std::string holder = Describe(writer);
      // Separators are put round both texts so that only whole entries match: a holder ending in
      // "process 12" is not taken for one ending in "process 123".
      if (("; " + text + "; ").find("; " + holder + "; ") == std::string::npos)
        text += (text.empty() ? "" : "; ") + holder;
    }
    monitor.Close();
    return text;
  } catch (...) {
    // An empty text thus means either that nobody was found or that the look failed.
    return {};
  }
}

// Handles two kinds of error, a row held by another transaction and a duplicate key; others give
// an empty note. It looks through the failed write's own connection, so that attachment is not
// among the candidates.
std::string HeldRowNote(const EDatabaseError& error, TConnection& destino, int lockTimeout) noexcept {
  const bool held = IsHeldRow(error);
  const bool duplicate = error.HasCode(kUniqueKeyViolation) || error.HasCode(kNoDuplicate);
  if (!held && !duplicate) return {};
  // Only a held row with a positive timeout was waited for; a duplicate key gets no such ending.
  const std::string waited = held && lockTimeout > 0
                                 ? Arg(Tr("Copy", "; the copy waited %1 s for it"), {std::to_string(lockTimeout)})
                                 : std::string();
  const std::string heldByAnother = Tr(
      "Copy", "Another transaction holds this row in the destination: it has changed the row and not committed yet");
  try {
    const std::vector<THolder> writers = OtherWriters(destino);
    const std::string number = ConcurrentTransaction(error.what());
    const std::string program = ProgramName();

    const THolder* holder = nullptr;
    const THolder* copy = nullptr;
    for (const THolder& writer : writers) {
      if (!number.empty() && writer.transaction == number) holder = &writer;
      // Without a number from the server, the first running copy of the program is the best
      // candidate.
      if (!copy && IsCopy(writer, program)) copy = &writer;
    }
    // The server named the holder: that one it is, a copy or not.
    if (holder) copy = IsCopy(*holder, program) ? holder : nullptr;
    if (copy)
      return Arg(held ? Tr("Copy", "Another copy of the same tables is running (%1) and holds this row until it "
                                   "commits the table; run one copy at a time")
                      : Tr("Copy", "Another copy of the same tables is running (%1) and has written this row until it "
                                   "commits the table; run one copy at a time"),
                 {Describe(*copy)}) +
             waited;
    if (holder)
      return heldByAnother + Arg(Tr("Copy", " (transaction %1: %2)"), {holder->transaction, Describe(*holder)}) +
             waited;
  } catch (...) {
    // Who it is stays unknown; that the row is held is known all the same.
  }
  // A duplicate key with nobody identified gets no note, since the key may simply be in the table
  // already. A held row is reported even without a name.
  return held ? heldByAnother + waited : std::string();
}

// Counts changes by transactions of other attachments that are still open, including other
// attachments of this process. Those that have ended are no longer listed by the server.
bool OthersHaveChanged(TConnection& destino, const std::string& relation) {
  // A transaction of its own: the monitoring tables are read as they are at its first look.
  TTransaction look(destino, kReadOnlySnapshotNoWait);
  TQuery query(destino, look);
  std::string name;
  // The name goes into the text as a literal, because TQuery passes no parameters.
  AppendLiteral(name, FieldData{FieldKind::VarChar, 0, false, relation}, destino.Dialect());
  query.SetSQL(
      "select count(*) from mon$transactions t"
      " join mon$table_stats s on s.mon$stat_id = t.mon$stat_id and s.mon$stat_group = 2"
      " join mon$record_stats r on r.mon$stat_id = s.mon$record_stat_id"
      " where t.mon$attachment_id <> current_connection and s.mon$table_name = " +
      name + " and r.mon$record_inserts + r.mon$record_updates + r.mon$record_deletes > 0");
  query.Open();
  const FieldData& count = query.Fields().at(0).value;
  // Worked out before Close, which sets the field to null and takes away the buffer it views. As
  // in OtherWriters, any byte other than zero means a count above zero.
  const bool changed = !count.isNull && count.bytes.find_first_not_of('\0') != std::string::npos;
  query.Close();
  look.Commit();
  return changed;
}

}  // namespace pasaje
