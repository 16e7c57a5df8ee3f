#include "statement_blocks.h"

#include <algorithm>

#include "db_error.h"

namespace pasaje {
namespace {

constexpr std::string_view kBlockHead = "EXECUTE BLOCK AS BEGIN\r\n";
constexpr std::string_view kBlockTail = "END";

}  // namespace

std::size_t RowsPerBlockFor(std::chrono::nanoseconds roundTrip) {
  using namespace std::chrono_literals;
  if (roundTrip < 500us) return 10;
  return 20;
}

TStatementBlocks::TStatementBlocks(TStatement& statement, std::size_t rowsPerBlock, std::size_t columns)
    : statement_(statement),
      rowsPerBlock_(std::max<std::size_t>(1, std::min(rowsPerBlock, kBlockValues / std::max<std::size_t>(1, columns)))) {}

void TStatementBlocks::ExecuteAlone(std::string_view sql) {
  statement_.SetSQL(sql);
  try {
    statement_.ExecQuery();
  } catch (const EDatabaseError& error) {
    // "update or insert" found no row with the key, then waited for another transaction
    // that was inserting one (another copy of the same table) and that has committed it:
    // the insert fails on the key, and the same statement now updates that row. A key
    // that is really taken (by another unique column) fails again, and is reported.
    if (!error.HasCode(kUniqueKeyViolation)) throw;
    statement_.ExecQuery();
  }
}

void TStatementBlocks::Add(std::string_view sql, TRow row) {
  failed_ = nullptr;
  if (!Blocks() || sql.size() > kBlockRowBytes) {
    Flush();
    ExecuteAlone(sql);
    return;
  }
  if (!waiting_.empty() && block_.size() + sql.size() + 2 + kBlockTail.size() > kBlockBytes) Flush();
  if (block_.empty()) block_ = kBlockHead;
  const std::size_t begin = block_.size();
  block_ += sql;
  waiting_.push_back({begin, block_.size(), std::move(row)});
  block_ += "\r\n";
  if (waiting_.size() >= rowsPerBlock_) Flush();
}

void TStatementBlocks::Flush() {
  if (waiting_.empty()) return;
  failed_ = nullptr;
  if (waiting_.size() == 1) {
    failed_ = &waiting_.front().row;
    ExecuteAlone(std::string_view(block_).substr(waiting_.front().begin, waiting_.front().end - waiting_.front().begin));
  } else {
    block_ += kBlockTail;
    try {
      statement_.SetSQL(block_);
      statement_.ExecQuery();
    } catch (const EDatabaseError&) {
      // The server undid the whole block: each row again, alone, in the same order.
      for (const TWaiting& waiting : waiting_) {
        failed_ = &waiting.row;
        ExecuteAlone(std::string_view(block_).substr(waiting.begin, waiting.end - waiting.begin));
      }
      rowsPerBlock_ = std::max<std::size_t>(1, waiting_.size() / 2);
    }
  }
  failed_ = nullptr;
  waiting_.clear();
  block_.clear();
}

}  // namespace pasaje
