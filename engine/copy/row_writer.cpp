/*
 * Joins each row's values list to the plan's head and hands the statement to the blocks, which may
 * hold it until later. Write takes one row at a time while the source query is still on it; Finish
 * has to follow the last one, since rows may still be waiting or kept back. Both leave their state
 * in members, from which Failed tells the row and the statement an error belongs to.
 */
#include "row_writer.h"

#include "blob_parameters.h"
#include "copy_literal.h"
#include "foreign_keys.h"

namespace pasaje {

TRowWriter::TRowWriter(const TTablePlan& plan, const TCatalogo& catalogo, TQuery& origen, TStatement& destino,
                       TStatement& arreglos, TTransaction& transaction,
                       std::chrono::seconds lockTimeout, bool roundToDestination)
    : plan_(plan),
      catalogo_(catalogo),
      origen_(origen),
      destino_(destino),
      arreglos_(arreglos),
      transaction_(transaction),
      dialect_(origen.Dialect()),
      blocks_(destino, plan.limits, plan.listed.size(), lockTimeout),
      rounding_(catalogo.columns, catalogo.destino,
                std::span<const TField>(origen.Fields().data(), plan.ownColumns), plan.row.writable,
                roundToDestination),
      keepsBack_(!plan.ownKeys.empty()) {
  arreglos_.SetArrayColumns(plan.arrayColumns);
  // A row may be refused only because the row of the same table it refers to has not been written
  // yet. Such a foreign key error keeps it for Finish; other errors are not kept back.
  if (keepsBack_)
    blocks_.KeepBackWhen([keys = plan.ownKeys](const EDatabaseError& error) {
      return error.HasCode(kForeignKey) && keys.count(ViolatedConstraint(error.what()));
    });
}

std::string TRowWriter::RowKey() const {
  const TTableKey& key = catalogo_.primaryKey;
  // Without a primary key, or with some of its columns not found in the source, the row has no key
  // to show.
  if (key.Empty() || plan_.sourceKey.size() != key.Size()) return {};
  const std::vector<TField>& fields = origen_.Fields();
  return key.Text([&](size_t k) { return fields[plan_.sourceKey[k]].value; },
                  [&](size_t k) { return fields[plan_.sourceKey[k]].charsetId; }, dialect_);
}

void TRowWriter::Write(const TRowValues& values, int64_t fila) {
  const std::vector<TField>& fields = origen_.Fields();
  current_ = values;
  arraysFailed_ = false;
  // Set before anything below can raise, so that Failed gives this row's statement even when the
  // rounding check stops it.
  statement_.assign(plan_.head);
  statement_ += values.Values();
  rounding_.Check(fields, dialect_);
  transaction_.EnsureActive();
  blobs_.clear();
  for (size_t c = 0; c < plan_.listed.size(); ++c) {
    if (!values.Parameter(c)) continue;
    const size_t f = plan_.listed[c];
    blobs_.push_back(BlobParameter(fields[f], plan_.row.literals[f], plan_.targets[f], origen_));
  }
  if (blobs_.empty()) {
    TStatementBlocks::TRow row{fila, {}, {}};
    // A row whose statement waits in a block is named by what it keeps.
    if (blocks_.Blocks() || keepsBack_) {
      // Taken now: `origen_` will have moved on by the time the block runs.
      row.key = RowKey();
      row.ends = values.Ends();
    }
    blocks_.Add(statement_, std::move(row));
  } else {
    // The function reads `statement_` and `blobs_` when it runs; they hold this row only until
    // WriteArrays or the next Write reuses them.
    blocks_.AddAlone(statement_, [this] {
      destino_.SetSQL(statement_);
      destino_.ExecQuery(blobs_);
    });
  }
  if (!plan_.arrays.empty()) WriteArrays();
}

void TRowWriter::WriteArrays() {
  const std::vector<TField>& fields = origen_.Fields();
  statement_.assign(plan_.arrayHead);
  // The row just written is found by its destination key, with the values taken from the source
  // fields.
  catalogo_.destinoKey.AppendCondition(statement_, destino_.Connection().Dialect(), [&](std::string& out, size_t k) {
    const size_t f = plan_.destinationKey.at(k);
    AppendCopyLiteral(out, fields[f].value, plan_.row.literals[f], dialect_);
  });
  statement_ += ';';
  arrayValues_.clear();
  for (const size_t a : plan_.arrays) arrayValues_.push_back(fields[a].value);
  // Stays true if the statement raises: `statement_` then holds the arrays' statement, which
  // Failed must not give as the row's.
  arraysFailed_ = true;
  blocks_.AddAlone(statement_, [this] {
    arreglos_.SetSQL(statement_);
    arreglos_.ExecQuery(arrayValues_);
  });
  arraysFailed_ = false;
}

void TRowWriter::Finish() {
  blocks_.Flush();
  // One round may write the rows that others wait for, so a chain of references can take several.
  // A round that writes none ends the loop.
  while (blocks_.HasKeptBack() && blocks_.RetryKeptBack()) {
  }
  if (blocks_.HasKeptBack()) blocks_.ThrowKeptBack();
}

TFailedRow TRowWriter::Failed(int64_t fila, bool reading) const {
  TFailedRow failed;
  failed.reading = reading;
  failed.fila = fila;
  // A block may fail while a later row is being written or read, so its own row comes before
  // `fila`, and the error is not one of reading.
  if (const TStatementBlocks::TRow* passed = blocks_.FailedRow()) {
    failed.fila = passed->fila;
    failed.key = passed->key;
    failed.statement = blocks_.FailedText();
    failed.ends = passed->ends;
    failed.reading = false;
    return failed;
  }
  if (reading) return failed;
  failed.key = RowKey();
  if (!arraysFailed_ && !current_.Empty()) {
    failed.statement = statement_;
    failed.ends = current_.Ends();
  }
  return failed;
}

}  // namespace pasaje
