#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "changed_rows.h"
#include "db_connection.h"
#include "db_query.h"
#include "db_statement.h"
#include "settings.h"
#include "statement_blocks.h"
#include "table_catalogue.h"
#include "table_comparison.h"
#include "table_plan.h"

namespace pasaje {

// The data module: the two connections, their transactions, the source queries and the
// destination statements, and the copy of one table at a time.
class TModulo {
 public:
  // Creates the objects (loading the client library with the first one);
  // attaches nothing yet: that is DataModuleCreate.
  explicit TModulo(const TSettings& settings);
  // Closes what DataModuleDestroy left open, destination first, silently: what is
  // active on a connection is committed.
  ~TModulo();
  TModulo(const TModulo&) = delete;
  TModulo& operator=(const TModulo&) = delete;

  void DataModuleCreate();
  void DataModuleDestroy();

  // The number of rows of a source table.
  int ContarRegistros(const std::string& tabla);
  // Copies every row of a source table into the destination table of the
  // same name, one "update or insert" per row, committed as a whole. When it
  // fails, the table's rows written so far are rolled back before the error
  // goes on, and the error names the row it stopped at.
  void PasarTabla(const std::string& tabla);
  // Ends a run's reading of the source: closes the source queries and ends
  // tOrigen, so that the next run reads the source as it is then and no
  // snapshot stays open between runs. Never raises.
  void TerminarLectura() noexcept;
  // How the statements go to the destination in blocks: chosen per table from the
  // destination's link unless set here (rows = 1 sends every statement alone).
  void SetBlockLimits(std::optional<TBlockLimits> limits) { blockLimits_ = limits; }
  // Whether short blobs come with their source rows: chosen from the source's link
  // unless set here.
  void SetBlobsWithRows(std::optional<bool> withRows) { blobsWithRows_ = withRows; }
  // Blobs longer than this go as parameters of their row's statement, in segments,
  // instead of as literals: chosen from the destination's link unless set here.
  void SetParameterBlobs(std::optional<std::uint64_t> bytes) { parameterBlobs_ = bytes; }
  // Whether a copy writes only the source rows missing in the destination or differing
  // there: the table is compared first, reading the destination as committed, as --verify
  // compares it. Off unless set. A table that comparison cannot match by a key is
  // written whole.
  void SetChangedOnly(bool changedOnly) { changedOnly_ = changedOnly; }
  // Whether a run deletes, after its copy, the destination rows whose key the source
  // lacks, and how many of a table's rows at most. Off unless set.
  void SetDeleteMissing(bool deleteMissing) { deleteMissing_ = deleteMissing; }
  bool DeleteMissing() const { return deleteMissing_; }
  void SetMaxDelete(const TMaxDelete& maxDelete) { maxDelete_ = maxDelete; }
  const TMaxDelete& MaxDelete() const { return maxDelete_; }
  // With both options, the copy's comparison of a table found its rows only in the
  // destination too: taken once; none when it made no such comparison.
  std::optional<TTableComparison> TakeFoundComparison(const std::string& tabla);
  // How long a destination write waits for a row another transaction holds, in seconds.
  int LockTimeout() const { return lockTimeout_; }
  // The rows the last table copied wrote, and those it found equal already.
  int64_t WrittenRows() const { return writtenRows_; }
  int64_t EqualRows() const { return equalRows_; }
  // Whether the destination may round a value its column holds only rounded (fewer
  // decimals, FLOAT from DOUBLE PRECISION, ...): otherwise such a value stops its table.
  // Off unless set.
  void SetRoundToDestination(bool round) { roundToDestination_ = round; }
  bool RoundToDestination() const { return roundToDestination_; }
  // The values the last table copied let the destination round.
  int64_t RoundedValues() const { return roundedValues_; }

  TConnection Origen{"Distribuidora", "source"};
  // One read-only snapshot per run: from the run's first count to TerminarLectura.
  TTransaction tOrigen{Origen, kReadOnlySnapshotNoWait};
  TConnection Destino{"Distribuir", "destination"};
  TTransaction tDestino{Destino, kReadCommittedNoWait};
  TQuery qOrigen{Origen, tOrigen};
  TQuery qTotal{Origen, tOrigen};
  TStatement qDestino{Destino, tDestino};
  // Writes a row's arrays into the row qDestino wrote, in tables that have any.
  TStatement qArreglos{Destino, tDestino};

 private:
  // Describes the source's rows and plans how they are written; raises, naming no row,
  // for a table the copy refuses as a whole.
  TTablePlan PlanCopy(const std::string& tabla, const TCatalogo& catalogo, size_t blobContents);
  // Reads the rows on their own thread and writes those of `changed`, then checks that
  // the destination kept each.
  void CopiarFilas(const std::string& tabla, const TCatalogo& catalogo, size_t blobContents,
                   const TChangedRows& changed);

  // Reads the source's keys again, in the run's snapshot, to name two rows that the
  // destination took for one.
  TQuery qClaves_{Origen, tOrigen};
  // Tries a value alone in the table's transaction, to tell which one a row failed for.
  TStatement qSonda_{Destino, tDestino};
  // Reads back what the table's transaction wrote.
  TQuery qFilas_{Destino, tDestino};
  std::optional<TBlockLimits> blockLimits_;
  std::optional<bool> blobsWithRows_;
  std::optional<std::uint64_t> parameterBlobs_;
  bool changedOnly_ = false;
  bool deleteMissing_ = false;
  TMaxDelete maxDelete_;
  // What the copy's comparisons found, by table, for the deletions after it.
  std::map<std::string, TTableComparison> found_;
  bool roundToDestination_ = false;
  int64_t roundedValues_ = 0;
  int64_t writtenRows_ = 0;
  int64_t equalRows_ = 0;
  // How long a destination write waits for a row another transaction holds, in seconds.
  int lockTimeout_ = 0;
  // The destination's catalogue is read in a transaction of its own.
  TTransaction tCatalogoDestino_{Destino, {}};
  // --changed-only compares the destination in it: a row another transaction holds
  // stops the reading at once, and the table is then written whole.
  TTransaction tComparacion_{Destino, kReadCommittedHeldNoWait};
};

}  // namespace pasaje
