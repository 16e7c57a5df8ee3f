#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db_error.h"
#include "db_statement.h"
#include "value_text.h"

namespace pasaje {

// The server's own limits on a block whose statements it compiles together: 256 contexts
// per request, three for each "update or insert", and (Firebird 3) a request of at most
// about 54,000 column values.
constexpr std::size_t kMaxBlockRows = 85;
constexpr std::size_t kMaxBlockValues = 54000;

// What one block carries at most: its statements, the column values of all of them, its
// text, and the largest statement that joins a block (a larger one goes alone).
struct TBlockLimits {
  std::size_t rows = 1;
  std::size_t values = 0;
  std::size_t bytes = 0;
  std::size_t rowBytes = 0;
  // Each statement of the block run by "EXECUTE STATEMENT '<statement>'": the server then
  // compiles each as it compiles one sent alone, in a time that grows with its rows, where
  // a block of statements compiled together takes longer for each row it adds. No context
  // or value limit holds then; each statement, as a literal with its quotes doubled, is at
  // most kMaxLiteralBytes, the longest literal the server reads.
  bool executeEach = false;
};

// Blocks of `rows` statements compiled together, within the server's limits, 16,000
// values (a larger block compiles slower than its rows would go alone) and 8 MB of text.
TBlockLimits CompiledTogether(std::size_t rows);
// Blocks of `rows` statements each run by EXECUTE STATEMENT, and 8 MB of text.
TBlockLimits ExecutedEach(std::size_t rows);

// The limits for a link, chosen from the measured speed of blocks. On the embedded engine
// (a round trip of a few microseconds), 10 rows and 200 values compiled together (running
// each by EXECUTE STATEMENT costs more there than it saves); through a server, each run
// by EXECUTE STATEMENT, so that a block carries more rows for the requests it saves: 50
// up to a round trip of half a millisecond (a server on the same machine), 200 beyond,
// and 400 from a round trip of 15 ms.
TBlockLimits BlockLimitsFor(std::chrono::nanoseconds roundTrip);

// Executes a table's row statements through `statement`, consecutive ones together as
// "EXECUTE BLOCK AS BEGIN <statement> <statement> ... END" (or each within it as
// "EXECUTE STATEMENT '<statement>';"), one execute for as many rows as `limits` allow,
// in the same transaction and order. The statement texts are those
// a row alone would send. A block that fails is undone whole by the server and redone
// here one statement at a time, so that the row that fails raises the server's own
// message and FailedRow names it; when every row of it goes through alone, the block
// was refused for being a block, and the rest of the table goes in blocks half as large.
class TStatementBlocks {
 public:
  // Who a statement is for, to name the row whose statement fails.
  struct TRow {
    int64_t fila = 0;
    std::string key;  // its primary key as the error names it; empty when it has none
    // Where each value's literal ends in the statement, counted from its values list, to
    // tell which value a failure is due to; empty when none is told.
    std::vector<std::uint32_t> ends;
  };
  // Executes a statement whose text is set, with the parameters it has.
  using TExecute = std::function<void()>;

  // `columns`: the values each row carries; `lockTimeout`: how long the statement's
  // transaction waits for a row another transaction holds. A statement that failed on
  // such a row before the lock timeout, because its holder committed, is executed again;
  // one that waited the whole lock timeout is not, and the table stops at its row.
  TStatementBlocks(TStatement& statement, const TBlockLimits& limits, std::size_t columns,
                   std::chrono::seconds lockTimeout = std::chrono::seconds(0));

  // True when rows may wait for a block: then Add needs their TRow.
  bool Blocks() const { return rowsPerBlock_ > 1; }
  std::size_t RowsPerBlock() const { return rowsPerBlock_; }
  // Executes `sql` now, or later with the block it joins. A statement that does not
  // join a block is executed at once, after the rows waiting before it.
  void Add(std::string_view sql, TRow row);
  // Executes `sql` at once, after the rows waiting before it, by `execute` (which sets it
  // as the text of the statement it runs, and runs it with its parameters), as a
  // statement alone is executed: it waits for a row another transaction holds, and its
  // failure is the row just added's. Never kept back: its parameters are gone after it.
  void AddAlone(std::string_view sql, const TExecute& execute);
  // Executes the rows waiting.
  void Flush();
  // The row whose statement raised the last error, when it was executed after its row
  // had been passed (in a block); null when the failing statement was the one just added.
  const TRow* FailedRow() const { return failed_; }
  // That row's statement, as it was executed alone.
  std::string_view FailedText() const { return failedText_; }

  // A row whose statement fails alone with an error that `later` accepts (a key to a row
  // of the table still to come) is kept back instead of stopping the table, and the rows
  // after it go on; the server has undone that statement alone.
  void KeepBackWhen(std::function<bool(const EDatabaseError&)> later) { later_ = std::move(later); }
  // Runs the rows kept back again, in their order, keeping back those that fail so again.
  // False when none of them went through.
  bool RetryKeptBack();
  bool HasKeptBack() const { return !keptBack_.empty(); }
  // Raises the last error of the first row still kept back; FailedRow names that row.
  [[noreturn]] void ThrowKeptBack();

 private:
  // Executes `sql` alone, by `execute` when given.
  void ExecuteAlone(std::string_view sql, const TExecute* execute = nullptr);
  // ExecuteAlone, or the row kept back.
  void RunAlone(std::string_view sql, const TRow& row);
  // Executes the statement as it stands (by `execute` when given), through the
  // connection's wait watcher when it may wait for a held row.
  void ExecQuery(const TExecute* execute = nullptr);
  // Executes the statement; false when it failed on a held row before the lock timeout.
  bool Execute(const TExecute* execute);
  struct TWaiting;
  // The row whose statement a block's error names as held by another transaction; null
  // for any other error.
  const TWaiting* HeldRow(const EDatabaseError& error) const;

  TStatement& statement_;
  std::chrono::seconds lockTimeout_;
  std::size_t bytes_, rowBytes_;
  std::size_t rowsPerBlock_;
  std::string block_;
  bool executeEach_;
  std::string texts_;  // the waiting rows' statements, one after another
  struct TWaiting {
    std::size_t begin, end;            // of its statement in texts_
    std::size_t blockBegin, blockEnd;  // of what runs it in block_
    TRow row;
    std::string_view Text(const std::string& texts) const { return std::string_view(texts).substr(begin, end - begin); }
  };
  std::vector<TWaiting> waiting_;
  const TRow* failed_ = nullptr;
  std::string_view failedText_;
  std::function<bool(const EDatabaseError&)> later_;
  struct TKeptBack {
    std::string sql;
    TRow row;
    EDatabaseError error;
  };
  std::vector<TKeptBack> keptBack_, retrying_;
};

}  // namespace pasaje
