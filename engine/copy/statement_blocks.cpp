#include "statement_blocks.h"

#include <algorithm>
#include <charconv>

#include "db_error.h"
#include "held_row.h"

namespace pasaje {
namespace {

constexpr std::string_view kBlockHead = "EXECUTE BLOCK AS BEGIN\r\n";
constexpr std::string_view kBlockTail = "END";
constexpr std::string_view kExecuteHead = "EXECUTE STATEMENT '";
constexpr std::string_view kExecuteTail = "';";
// The server counts a lock timeout in whole seconds from a tick of its own: a wait that
// lasted up to a second less than the lock timeout may have reached it.
constexpr auto kLockTimeoutSlack = std::chrono::seconds(1);

}  // namespace

TBlockLimits CompiledTogether(std::size_t rows) {
  return {.rows = rows, .values = 16000, .bytes = 8 << 20, .rowBytes = 2 << 20};
}

TBlockLimits ExecutedEach(std::size_t rows) {
  return {.rows = rows, .values = 0, .bytes = 8 << 20, .rowBytes = kMaxLiteralBytes, .executeEach = true};
}

TBlockLimits BlockLimitsFor(std::chrono::nanoseconds roundTrip) {
  using namespace std::chrono_literals;
  if (roundTrip < kServerRoundTrip) return {.rows = 10, .values = 200, .bytes = 1 << 20, .rowBytes = 1 << 18};
  if (roundTrip < 500us) return ExecutedEach(50);
  if (roundTrip < 15ms) return ExecutedEach(200);
  return ExecutedEach(400);
}

TStatementBlocks::TStatementBlocks(TStatement& statement, const TBlockLimits& limits, std::size_t columns,
                                   std::chrono::seconds lockTimeout)
    : statement_(statement),
      lockTimeout_(lockTimeout),
      bytes_(limits.bytes),
      rowBytes_(limits.rowBytes),
      rowsPerBlock_(std::max<std::size_t>(
          1, limits.executeEach ? limits.rows
                                : std::min(limits.rows, limits.values / std::max<std::size_t>(1, columns)))),
      executeEach_(limits.executeEach) {}

void TStatementBlocks::ExecQuery(const TExecute* execute) {
  const auto run = [this, execute] { execute ? (*execute)() : statement_.ExecQuery(); };
  TConnection& destino = statement_.Connection();
  TWaitWatcher* watcher = destino.WaitWatcher();
  if (!watcher || lockTimeout_.count() <= 0) return run();
  // Whoever shows it learns the wait's cause only from how long it lasts.
  watcher->Await({.cause = TWait::TCause::HeldRow,
                  .database = destino.DatabaseName(),
                  .server = destino.Credentials().server ? destino.Credentials().server->value : std::string(),
                  .limit = lockTimeout_,
                  .holder = [&destino] { return CurrentHolders(destino); }},
                 run);
}

bool TStatementBlocks::Execute(const TExecute* execute) {
  const auto started = std::chrono::steady_clock::now();
  try {
    ExecQuery(execute);
    return true;
  } catch (const EDatabaseError& error) {
    if (!IsHeldRow(error)) throw;
    // A wait for a row ends at the lock timeout, or earlier when its holder ends.
    if (std::chrono::steady_clock::now() - started >= lockTimeout_ - kLockTimeoutSlack) throw;
    return false;
  }
}

void TStatementBlocks::ExecuteAlone(std::string_view sql, const TExecute* execute) {
  if (!execute) statement_.SetSQL(sql);
  try {
    if (Execute(execute)) return;
  } catch (const EDatabaseError& error) {
    // "update or insert" found no row with the key, then waited for another transaction
    // that was inserting one (another copy of the same table) and that has committed it:
    // the insert fails on the key, and the same statement now updates that row. A key
    // that is really taken (by another unique column) fails again, and is reported.
    if (!error.HasCode(kUniqueKeyViolation)) throw;
  }
  // Or the row's holder ended before the lock timeout: a statement that waited for a
  // row another transaction changed fails when that transaction commits, and the same
  // statement now changes the row as it was committed.
  ExecQuery(execute);
}

void TStatementBlocks::RunAlone(std::string_view sql, const TRow& row) {
  if (!later_) return ExecuteAlone(sql);
  try {
    ExecuteAlone(sql);
  } catch (const EDatabaseError& error) {
    if (!later_(error)) throw;
    keptBack_.push_back({std::string(sql), row, error});
  }
}

bool TStatementBlocks::RetryKeptBack() {
  Flush();
  // Kept while they run, for FailedRow to name one that fails otherwise.
  retrying_.clear();
  retrying_.swap(keptBack_);
  for (const TKeptBack& kept : retrying_) {
    failed_ = &kept.row;
    failedText_ = kept.sql;
    RunAlone(kept.sql, kept.row);
  }
  failed_ = nullptr;
  return keptBack_.size() < retrying_.size();
}

void TStatementBlocks::ThrowKeptBack() {
  failed_ = &keptBack_.front().row;
  failedText_ = keptBack_.front().sql;
  throw keptBack_.front().error;
}

void TStatementBlocks::AddAlone(std::string_view sql, const TExecute& execute) {
  Flush();
  failed_ = nullptr;
  ExecuteAlone(sql, &execute);
}

void TStatementBlocks::Add(std::string_view sql, TRow row) {
  failed_ = nullptr;
  // As a literal, the statement's quotes are doubled.
  const std::size_t bytes =
      sql.size() + (executeEach_ ? static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '\'')) : 0);
  if (!Blocks() || bytes > rowBytes_) {
    Flush();
    RunAlone(sql, row);
    return;
  }
  const std::size_t runBytes = executeEach_ ? kExecuteHead.size() + bytes + kExecuteTail.size() : bytes;
  if (!waiting_.empty() && block_.size() + runBytes + 2 + kBlockTail.size() > bytes_) Flush();
  if (block_.empty()) block_ = kBlockHead;
  const std::size_t begin = texts_.size(), blockBegin = block_.size();
  texts_ += sql;
  if (executeEach_) {
    // The statement as a string literal: its quotes doubled, nothing else changed.
    block_ += kExecuteHead;
    for (const char c : sql) {
      if (c == '\'') block_ += '\'';
      block_ += c;
    }
    block_ += kExecuteTail;
  } else {
    block_ += sql;
  }
  waiting_.push_back({begin, texts_.size(), blockBegin, block_.size(), std::move(row)});
  block_ += "\r\n";
  if (waiting_.size() >= rowsPerBlock_) Flush();
}

const TStatementBlocks::TWaiting* TStatementBlocks::HeldRow(const EDatabaseError& error) const {
  // The server names the line of the block where its statement failed.
  constexpr std::string_view kWords = "At block line: ";
  const std::string_view message = error.what();
  const size_t at = message.find(kWords);
  if (at == std::string_view::npos) return nullptr;
  size_t line = 0;
  const char* digits = message.data() + at + kWords.size();
  if (std::from_chars(digits, message.data() + message.size(), line).ec != std::errc()) return nullptr;
  size_t first = 1;  // the line a row's statement begins on; the block's head is line 1
  size_t counted = 0;
  for (const TWaiting& waiting : waiting_) {
    first += static_cast<size_t>(std::count(block_.begin() + counted, block_.begin() + waiting.blockBegin, '\n'));
    const size_t last =
        first + static_cast<size_t>(std::count(block_.begin() + waiting.blockBegin, block_.begin() + waiting.blockEnd, '\n'));
    if (line >= first && line <= last) return &waiting;
    counted = waiting.blockBegin;
  }
  return nullptr;
}

void TStatementBlocks::Flush() {
  if (waiting_.empty()) return;
  failed_ = nullptr;
  if (waiting_.size() == 1) {
    failed_ = &waiting_.front().row;
    failedText_ = waiting_.front().Text(texts_);
    RunAlone(waiting_.front().Text(texts_), waiting_.front().row);
  } else {
    block_ += kBlockTail;
    const auto started = std::chrono::steady_clock::now();
    try {
      statement_.SetSQL(block_);
      ExecQuery();
    } catch (const EDatabaseError& error) {
      // A lost connection or transaction is no row's fault, and no row would go alone either.
      if (!IsStatementError(error)) throw;
      // A row another transaction holds was waited for as long as the lock timeout allows
      // already: it is not waited for twice, and the table stops at it.
      if (IsHeldRow(error) && std::chrono::steady_clock::now() - started >= lockTimeout_ - kLockTimeoutSlack) {
        if (const TWaiting* held = HeldRow(error)) {
          failed_ = &held->row;
          failedText_ = held->Text(texts_);
          throw;
        }
      }
      // The server undid the whole block: each row again, alone, in the same order.
      const std::size_t keptBefore = keptBack_.size();
      for (const TWaiting& waiting : waiting_) {
        failed_ = &waiting.row;
        failedText_ = waiting.Text(texts_);
        RunAlone(waiting.Text(texts_), waiting.row);
      }
      // A row kept back for a later one is why the block failed, not its size.
      if (keptBack_.size() == keptBefore) rowsPerBlock_ = std::max<std::size_t>(1, waiting_.size() / 2);
    }
  }
  failed_ = nullptr;
  waiting_.clear();
  block_.clear();
  texts_.clear();
}

}  // namespace pasaje
