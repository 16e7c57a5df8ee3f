#include "UModulo.h"

#include <algorithm>
#include <limits>

#include "blob_parameters.h"
#include "catalogue.h"
#include "db_array.h"
#include "db_error.h"
#include "failed_row.h"
#include "merged_rows.h"
#include "named.h"
#include "row_values.h"
#include "row_writer.h"
#include "segmented_comparison.h"
#include "source_select.h"
#include "texts.h"
#include "value_text.h"

namespace pasaje {

TModulo::TModulo(const TSettings& settings) {
  Origen.SetCredentials(settings.origen);
  Destino.SetCredentials(settings.destino);
  lockTimeout_ = settings.destino.lockTimeout.value_or(0);
  tDestino.SetParameters(ReadCommittedParameters(lockTimeout_));
  changedOnly_ = settings.changedOnly;
  deleteMissing_ = settings.deleteMissing;
  maxDelete_ = settings.maxDelete;
  roundToDestination_ = settings.roundToDestination;
}

TModulo::~TModulo() {
  // Explicitly, before the transactions go: a transaction destroyed while active is rolled back.
  for (TConnection* connection : {&Destino, &Origen}) {
    try {
      connection->Close();
    } catch (...) {
      // Destroyed while attached: the close is silent.
    }
  }
}

void TModulo::DataModuleCreate() {
  Origen.Open();
  Destino.Open();
}

void TModulo::DataModuleDestroy() {
  Destino.Close();
  Origen.Close();
}

void TModulo::TerminarLectura() noexcept {
  found_.clear();
  qOrigen.StopReading();
  // Committing a read-only snapshot keeps nothing; the queries on it close with it.
  tOrigen.EndQuietly();
}

std::optional<TTableComparison> TModulo::TakeFoundComparison(const std::string& tabla) {
  const auto found = found_.find(tabla);
  if (found == found_.end()) return std::nullopt;
  std::optional<TTableComparison> comparison(std::move(found->second));
  found_.erase(found);
  return comparison;
}

int TModulo::ContarRegistros(const std::string& tabla) {
  qTotal.SetSQL("Select Count(*) as Registros from " + tabla);
  qTotal.Open();
  const TField* registros = NamedIgnoringCase(qTotal.Fields(), "Registros");
  if (!registros) throw EDatabaseError(Tr("Database", "Field 'Registros' not found"));
  const int64_t count = IntegerValue(registros->value);
  if (count > std::numeric_limits<int32_t>::max() || count < std::numeric_limits<int32_t>::min())
    throw EDatabaseError(Tr("Database", "Overflow while converting variant of type (Int64) into type (Integer)"));
  qTotal.Close();
  return static_cast<int>(count);
}

void TModulo::PasarTabla(const std::string& tabla) {
  qDestino.Close();
  qDestino.SetSQL({});
  qArreglos.SetSQL({});
  qArreglos.SetArrayColumns({});
  qOrigen.SetSQL({});
  // What the catalogues say is read before the rows are read on their own thread, which
  // then has the source connection to itself until the reading ends.
  const TCatalogo catalogo = ReadCatalogo(tabla, Origen, tOrigen, Destino, tCatalogoDestino_);
  // Over a network, short blobs come with their rows instead of costing round trips of their own.
  size_t blobContents = 0;
  if (blobsWithRows_.value_or(BlobsWithRowsFor(Origen.RoundTrip())))
    blobContents = std::min(catalogo.blobs.size(), kMaxBlobContents);
  writtenRows_ = equalRows_ = roundedValues_ = 0;
  try {
    TChangedRows changed;
    if (changedOnly_) {
      changed = ChangedRows(tabla, catalogo, Origen, tOrigen, Destino, tComparacion_, qOrigen.DataLink(),
                            deleteMissing_, roundToDestination_);
      equalRows_ = changed.equal;
      if (changed.comparison) found_[tabla] = std::move(*changed.comparison);
    }
    // Equal already: nothing to read again nor to write.
    if (changed.None()) {
      if (tDestino.Active()) tDestino.Commit();
      return;
    }
    CopiarFilas(tabla, catalogo, blobContents, changed);
  } catch (...) {
    // A table is copied whole or not at all: what was written of it goes.
    qOrigen.StopReading();
    tDestino.RollbackQuietly();
    throw;
  }
}

TTablePlan TModulo::PlanCopy(const std::string& tabla, const TCatalogo& catalogo, size_t blobContents) {
  TBlockLimits limits = blockLimits_ ? *blockLimits_ : BlockLimitsFor(Destino.RoundTrip());
  if (Destino.Dialect() < 3) limits.rows = 1;
  // What the table allows is known before any row is read: a refusal names no row.
  qOrigen.Describe();
  const std::vector<TField>& fields = qOrigen.Fields();
  std::map<std::string, TArrayColumn> arrays;
  const auto array = std::find_if(fields.begin(), fields.end(), [](const TField& field) { return field.array; });
  if (array != fields.end()) {
    try {
      arrays = ArrayColumns(Destino, tCatalogoDestino_, array->array->relation);
    } catch (...) {
      tCatalogoDestino_.RollbackQuietly();
      throw;
    }
    tCatalogoDestino_.Commit();
  }
  // The table's own columns come first; the instants of its zoned times follow them,
  // then the contents of its blobs.
  return PlanTable(tabla, catalogo, fields, catalogo.zoned.size() + blobContents, qOrigen.Dialect(),
                   Destino.Dialect(), arrays, limits);
}

void TModulo::CopiarFilas(const std::string& tabla, const TCatalogo& catalogo, size_t blobContents,
                          const TChangedRows& changed) {
  const std::vector<std::string> blobs(catalogo.blobs.begin(),
                                       catalogo.blobs.begin() + static_cast<std::ptrdiff_t>(blobContents));
  qOrigen.SetSQL(SourceSelect(tabla, catalogo.zoned, blobs, Origen.Dialect()) + changed.where);
  qOrigen.SetBlobContents(blobs);
  // Blobs up to the statement limit are read whole with their rows, on the reading thread,
  // while the writer writes the rows before: read from the source blob as they are
  // written, the pictures of 1 MB went at two thirds of the speed on the embedded engine.
  qOrigen.SetStreamedBlobs(kStreamedBlobBytes);
  // The comparison told the progress of every source row: the rows are not counted twice.
  struct TRestoreLink {
    TQuery& query;
    TDataLink* link;
    ~TRestoreLink() { query.SetDataLink(link); }
  } restore{qOrigen, qOrigen.DataLink()};
  if (!changed.All()) qOrigen.SetDataLink(nullptr);
  struct TStopReading {
    TQuery& query;
    ~TStopReading() { query.StopReading(); }
  } stopReading{qOrigen};

  std::optional<TTablePlan> plan;
  std::optional<TRowWriter> writer;
  int64_t fila = 1;  // the row being read or written, counted from 1
  bool reading = true;
  size_t toWrite = 0;
  try {
    plan = PlanCopy(tabla, catalogo, blobContents);
    TRowValuesMaker maker(tabla, *plan, qOrigen.Dialect(),
                          parameterBlobs_.value_or(ParameterBlobBytesFor(Destino.RoundTrip())));
    // Where the rows to write were chosen, the source fields of the destination's key find them.
    if (!changed.All() && !plan->destinationKey.empty()) {
      maker.OnlyRows(changed.forms, plan->destinationKey);
      toWrite = changed.forms->size();
    }
    writer.emplace(*plan, catalogo, qOrigen, qDestino, qArreglos, tDestino, std::chrono::seconds(lockTimeout_),
                   roundToDestination_);
    qOrigen.OpenReadingAhead(std::move(maker));
    reading = false;
    while (!qOrigen.Eof()) {
      const TRowValues values(qOrigen.RowText(), plan->listed.size());
      if (!values.Empty()) {
        ++writtenRows_;
        writer->Write(values, fila);
      }
      reading = true;
      ++fila;
      qOrigen.Next();
      reading = false;
    }
    writer->Finish();
    roundedValues_ = writer->Rounded();
  } catch (const EDatabaseError& error) {
    // Only a failure at a row names one: not a table the source lacks, nor one the
    // copy refuses as a whole before its first row.
    if (!qOrigen.Active() || !writer) throw;
    throw NamedFailure(error, tabla, *plan, catalogo, writer->Failed(fila, reading), qSonda_, Destino, lockTimeout_);
  }
  // The comparison and this reading see one snapshot of the source: each row it found to
  // write is read again, or the destination would silently miss a row.
  if (static_cast<size_t>(writtenRows_) < toWrite)
    throw EDatabaseError(Arg(Tr("Copy", "Table %1: the source gave %2 of the %3 rows to write"),
                             {tabla, std::to_string(writtenRows_), std::to_string(toWrite)}));
  CheckEveryRowKept(tabla, catalogo, *plan, writtenRows_, equalRows_, qFilas_, qClaves_);
  if (tDestino.Active()) tDestino.Commit();
  qOrigen.Close();
}

}  // namespace pasaje
