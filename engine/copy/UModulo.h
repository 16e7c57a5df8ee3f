#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "copy_literal.h"
#include "db_array.h"
#include "db_connection.h"
#include "db_query.h"
#include "db_error.h"
#include "db_statement.h"
#include "field_data.h"
#include "foreign_keys.h"
#include "rounded_values.h"
#include "settings.h"
#include "statement_blocks.h"
#include "table_comparison.h"

namespace pasaje {

// The data module: the two connections, their transactions, the source
// queries and the destination statement, and the two operations the window
// runs per table.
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
  // Blobs longer than this go from the source to the destination in segments, after
  // their row: longer than a statement unless set here.
  void SetStreamedBlobs(std::optional<std::uint64_t> bytes) { streamedBlobs_ = bytes; }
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
  // What the two catalogues say of a table's columns, read for each copy of it.
  struct TCatalogo {
    std::set<std::string> computed;
    std::vector<std::string> primaryKey;  // in key order; empty without one
    std::vector<TColumnType> columns;     // of the source table
    std::vector<TColumnType> destino;     // of the destination table
    std::vector<std::string> destinoKey;  // its primary key, in key order
    // Its times and timestamps with a time zone (on Firebird 4 and later), each with
    // whether it holds a time alone.
    std::vector<std::pair<std::string, bool>> zoned;
    // Its text and binary blob columns, in the table's order.
    std::vector<std::string> blobs;
    // The destination table's foreign keys.
    std::vector<TForeignKey> foreignKeys;
  };
  // Looks up the table in both catalogues, and the source's character sets: the
  // source's in the run's snapshot, the destination's in a transaction of its own.
  TCatalogo Catalogo(const std::string& tabla);
  void ReadCharsets();
  // How each of the source's columns is written, in result order (null for those not
  // copied). Raises, naming the column, for a column whose values its destination
  // column cannot take as they are.
  std::vector<TColumnLiteral> ColumnLiterals(const std::string& tabla, const TCatalogo& catalogo,
                                             std::span<const TField> own) const;
  // Raises, naming two source rows, when the table's rows landed on fewer destination
  // rows than they are: the destination's key took two of them for one.
  void CheckEveryRowKept(const std::string& tabla, const TCatalogo& catalogo, int64_t rows,
                         const std::vector<TColumnLiteral>& literals);
  // Writes the current row, whose statement would be longer than the server accepts:
  // first with its largest blobs empty, then each of those by a statement of its own
  // into the row found by the destination's primary key, in the table's transaction.
  void WriteLargeRow(const std::string& tabla, const TCatalogo& catalogo, const std::string& head,
                     std::span<const TField> own, const TRowPlan& plan);
  // The condition that finds the current row in the destination by its primary key
  // (" where K = ...;"); none when the destination has no key or the source lacks one of
  // its columns.
  std::optional<std::string> KeyCondition(const TCatalogo& catalogo, std::span<const TField> own,
                                          const std::vector<TColumnLiteral>& literals) const;
  // Writes the value of `field` in the current row into the destination row `where`
  // finds, by a statement whose parameter is a blob: its content goes in segments, read
  // from the source blob when it is streamed, and a text into a column of another set is
  // carried character by character as a literal would carry it.
  void WriteBlob(const std::string& tabla, const TCatalogo& catalogo, const TField& field,
                 const TColumnLiteral& literal, const std::string& where);
  // Writes the current row's streamed blobs, after the row itself.
  struct TCopia;
  void WriteStreamedBlobs(const std::string& tabla, const TCatalogo& catalogo, TCopia& copia);
  // Two source keys, as an error names them, that the copy wrote into one destination
  // row; none when no two are found.
  std::optional<std::pair<std::string, std::string>> MergedRows(const std::string& tabla, const TCatalogo& catalogo,
                                                                const std::vector<TColumnLiteral>& literals);
  // The key forms (RowKeyForm) of the source rows a copy of the table must write; null
  // when every row is written. `where` gets the condition that reads those rows alone
  // again (" where K in (...)"), for a key of one integer column and a few rows; empty
  // otherwise, and the whole table is read again.
  using TRowsToWrite = std::shared_ptr<const std::unordered_set<std::string>>;
  TRowsToWrite RowsToWrite(const std::string& tabla, const TCatalogo& catalogo, std::string& where);
  // One table's copy: what it needs before its first row, and where it stands.
  struct TCopia {
    TRowPlan plan;
    std::string head;                      // of every row statement, up to its values
    std::vector<std::string> columns;      // that it lists
    std::span<const TField> own;           // the table's own columns among qOrigen's fields
    std::vector<const TField*> arrays;     // its array columns, written after their row
    std::vector<const TField*> keyFields;  // the source fields of the destination's key, for them
    std::optional<TStatementBlocks> blocks;
    std::optional<TRoundedValues> rounding;  // of the values it writes
    int64_t fila = 1;  // the row being read or written, counted from 1
    bool reading = true;
  };
  // `blobContents`: how many blob contents the select gives after the table's columns
  // and its zoned instants; `toWrite`: the rows to write, all when null.
  void CopiarFilas(const std::string& tabla, const TCatalogo& catalogo, size_t blobContents, TRowsToWrite toWrite);
  // Describes the source's rows and decides how they are written; raises, naming no
  // row, for a table the copy refuses as a whole.
  void PlanCopy(const std::string& tabla, const TCatalogo& catalogo, size_t blobContents, TCopia& copia);
  // Reads the rows on their own thread and writes those of `toWrite` (all when null),
  // the last block included. Returns how many rows `toWrite` holds: 0 when every row
  // read was written.
  size_t WriteRows(const std::string& tabla, const TCatalogo& catalogo, TRowsToWrite toWrite, TCopia& copia);
  // The error that stopped the copy at a row, naming the row, and the column when one
  // value was the cause.
  EDatabaseError NamedFailure(const EDatabaseError& error, const std::string& tabla, const TCatalogo& catalogo,
                              const TCopia& copia);
  // For a row refused for its characters: the first of its columns whose value alone
  // fails in the destination column as the row did; empty when none does. `head` is
  // the row statements' text up to their values, `columns` the names they list.
  std::string FailingColumn(const EDatabaseError& error, const std::string& tabla, std::string_view head,
                            const std::vector<std::string>& columns);
  // Sets qArreglos up for the source's array fields and gives the source fields of the
  // destination's primary key. Raises, naming the column, when an array column is
  // missing in the destination or has another shape there, or when the destination
  // table has no primary key.
  std::vector<const TField*> PrepareArrayUpdate(const std::string& tabla, const std::vector<const TField*>& arrays);

  // The source's catalogue is read in the run's snapshot.
  TQuery qCatalogo_{Origen, tOrigen};
  // The source's character sets by number, looked up with each table.
  std::map<unsigned, TCharset> charsets_;
  TStatement qSonda_{Destino, tDestino};
  // Reads back what the table's transaction wrote.
  TQuery qFilas_{Destino, tDestino};
  std::string statement_;  // reused for every row
  std::optional<TBlockLimits> blockLimits_;
  std::optional<bool> blobsWithRows_;
  std::optional<std::uint64_t> streamedBlobs_;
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
  // The destination's catalogue is read for tables with array columns only, in a
  // transaction of its own.
  TTransaction tCatalogoDestino_{Destino, {}};
  // --changed-only compares the destination in it: a row another transaction holds
  // stops the reading at once, and the table is then written whole.
  TTransaction tComparacion_{Destino, kReadCommittedHeldNoWait};
  std::string arrayHead_;  // "update T set A = ?, B = ? where "
  std::vector<FieldData> arrayValues_;  // reused for every row
  // Writes a blob whose content goes as a parameter, in segments.
  TStatement qBlob_{Destino, tDestino};
};

}  // namespace pasaje
