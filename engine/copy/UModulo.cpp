#include "UModulo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <span>
#include <vector>

#include "catalogue.h"
#include "column_name.h"
#include "db_error.h"
#include "held_row.h"
#include "shown_value.h"
#include "segmented_comparison.h"
#include "table_comparison.h"
#include "source_select.h"
#include "statement_blocks.h"
#include "texts.h"
#include "value_text.h"

namespace pasaje {

namespace {

// Names the row's largest copied value, the one that made its statement too long.
EDatabaseError StatementTooLong(const std::string& tabla, std::span<const TField> row,
                                const std::set<std::string>& computed, std::size_t statementBytes) {
  const TField* largest = nullptr;
  for (const TField& field : row) {
    if (computed.count(field.name) || field.array) continue;
    if (!largest || field.value.bytes.size() > largest->value.bytes.size()) largest = &field;
  }
  EDatabaseError error(Arg(Tr("Copy",
                              "Table %1 cannot be copied: column %2 holds a value of %3 bytes, and its row needs a "
                              "statement of %4 bytes, more than the %5 bytes the server accepts."),
                           {tabla, largest->name, std::to_string(largest->value.bytes.size()),
                            std::to_string(statementBytes), std::to_string(kMaxStatementBytes)}));
  error.SetColumn(largest->name);
  return error;
}

// The column of exactly that name: "codigo" and CODIGO are two columns.
const TField* ExactField(const TQuery& query, const std::string& name) {
  for (const TField& field : query.Fields())
    if (field.name == name) return &field;
  return nullptr;
}

// A row's primary key as an error names it ("CODIGO = '3'"), its columns joined by
// `joined` ("%1 and %2", in the user's language); empty when the table has none.
std::string KeyText(const std::vector<std::string>& primaryKey, const TQuery& query, const std::string& joined) {
  std::string key;
  for (const std::string& name : primaryKey) {
    const TField* field = ExactField(query, name);
    if (!field) return {};
    std::string column = ShownKeyPart(name, field->value, field->charsetId, query.Dialect());
    key = key.empty() ? std::move(column) : Arg(joined, {key, column});
  }
  return key;
}

std::string KeysJoined() { return Tr("Copy", "%1 and %2"); }

// The row a copy stopped at, as the error names it: its primary key as the source holds
// it, or its place in the source's order when there is no key or the row could not be
// read; and the column, when one value was the cause.
std::string RowName(const std::string& tabla, const std::string& key, int64_t fila, bool unread,
                    const std::string& column) {
  std::string text;
  if (!unread && !key.empty())
    text = Arg(Tr("Copy", "Table %1, row with %2"), {tabla, key});
  else if (unread)
    text = Arg(Tr("Copy", "Table %1, row %2 (it could not be read)"), {tabla, std::to_string(fila)});
  else
    text = Arg(Tr("Copy", "Table %1, row %2 (the table has no primary key)"), {tabla, std::to_string(fila)});
  if (!column.empty()) text = Arg(Tr("Copy", "%1, column %2"), {text, column});
  return text;
}

// The server's numbers of the character sets the copy treats apart.
constexpr unsigned kOctets = 1;
constexpr unsigned kUnicodeFss = 3;
constexpr unsigned kUtf8 = 4;
// How many source keys one probe of the destination looks up.
constexpr size_t kMergeProbes = 32;
// How many rows --changed-only reads again by their keys; more are found by reading the
// whole table again.
constexpr size_t kMaxRowsReadAgain = 15000;


// Whether a source value is an exact number: an integer or a decimal, or the text a
// Firebird 4 source gives of an INT128 or DECFLOAT. A dialect-1 decimal of five or
// more decimals reaches the program as a double already.
bool IsExact(const FieldData& value, const TColumnType* source, int dialect) {
  switch (value.kind) {
    case FieldKind::SmallInt:
    case FieldKind::BigInt: return true;
    case FieldKind::Integer: return dialect != 1 || value.scale > -5;
    case FieldKind::Char:
    case FieldKind::VarChar:
      return source && (source->type == TColumnType::kInt128 || source->type == TColumnType::kDecFloat16 ||
                        source->type == TColumnType::kDecFloat34);
    default: return false;
  }
}

// Appends a row's values list after its opening " (": each copied column's literal, or
// an empty value for the columns in `emptied`. `fields` are the table's own columns,
// then the instants of its zoned times.
void AppendValues(std::string& out, const std::vector<TField>& fields, const TRowPlan& plan, int dialect,
                  const std::set<size_t>& emptied = {}) {
  for (size_t f = 0; f < plan.writable.size(); ++f) {
    if (!plan.writable[f]) continue;
    // A blob too long to come with its row is written into it afterwards.
    if (emptied.count(f) || fields[f].value.streamed)
      out += "''";
    else if (plan.zoneOf[f] < 0)
      AppendCopyLiteral(out, fields[f].value, plan.literals[f], dialect);
    else
      AppendZonedLiteral(out, fields[f].value, fields[plan.writable.size() + plan.zoneOf[f]].value,
                         plan.zoned[plan.zoneOf[f]].second);
    out += ", ";
  }
  if (out.ends_with(", ")) out.resize(out.size() - 2);
  out += ");";
}

// Whether a probe failed as the statement did: its codes begin with the statement's
// (the block adds where in it the failure happened).
bool FailsTheSameWay(const EDatabaseError& probe, const EDatabaseError& statement) {
  const std::vector<long>& codes = statement.Codes();
  return !codes.empty() && probe.Codes().size() >= codes.size() &&
         std::equal(codes.begin(), codes.end(), probe.Codes().begin());
}

// The literals of a row statement's values list, in order: the list split at each
// comma outside a quoted text and outside parentheses (of a cast, a join of pieces, a
// power of two).
std::vector<std::string_view> ValueLiterals(std::string_view values) {
  std::vector<std::string_view> literals;
  bool quoted = false;
  int depth = 0;
  size_t begin = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const char c = values[i];
    if (c == '\'') quoted = !quoted;  // a doubled apostrophe turns it back at once
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      literals.push_back(values.substr(begin, i - begin));
      begin = i + 2;  // past ", "
    }
  }
  literals.push_back(values.substr(begin));
  return literals;
}

}  // namespace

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
  const TField* registros = qTotal.FindField("Registros");
  if (!registros) throw EDatabaseError(Tr("Database", "Field 'Registros' not found"));
  const int64_t count = IntegerValue(registros->value);
  if (count > std::numeric_limits<int32_t>::max() || count < std::numeric_limits<int32_t>::min())
    throw EDatabaseError(Tr("Database", "Overflow while converting variant of type (Int64) into type (Integer)"));
  qTotal.Close();
  return static_cast<int>(count);
}

TModulo::TCatalogo TModulo::Catalogo(const std::string& tabla) {
  TCatalogo catalogo;
  const std::string relation = CatalogueName(tabla);
  // The source's in the run's snapshot, which its rows come from too.
  ReadCharsets();
  catalogo.columns = TableColumns(Origen, tOrigen, relation);
  catalogo.primaryKey = KeyColumns(catalogo.columns);
  for (const TColumnType& column : catalogo.columns) {
    if (column.computed)
      catalogo.computed.insert(column.name);
    else if (column.Zoned())
      catalogo.zoned.emplace_back(column.name, column.type == TColumnType::kTimeWithZone);
    else if (column.type == TColumnType::kBlob && (column.subType == 0 || column.subType == 1))
      catalogo.blobs.push_back(column.name);
  }
  tCatalogoDestino_.StartTransaction();
  try {
    catalogo.destino = TableColumns(Destino, tCatalogoDestino_, relation);
    catalogo.destinoKey = KeyColumns(catalogo.destino);
    for (TForeignKey& key : ForeignKeys(Destino, tCatalogoDestino_))
      if (key.table == relation) catalogo.foreignKeys.push_back(std::move(key));
  } catch (...) {
    tCatalogoDestino_.RollbackQuietly();
    throw;
  }
  tCatalogoDestino_.Commit();
  return catalogo;
}

void TModulo::ReadCharsets() {
  charsets_.clear();
  qCatalogo_.SetSQL("select rdb$character_set_id, rdb$character_set_name, rdb$bytes_per_character"
                    " from rdb$character_sets");
  for (qCatalogo_.Open(); !qCatalogo_.Eof(); qCatalogo_.Next()) {
    const std::vector<TField>& row = qCatalogo_.Fields();
    charsets_[static_cast<unsigned>(SelectedNumber(row.at(0)))] =
        TCharset{std::string(WithoutPadding(row.at(1).value.bytes, kCharsetUnicodeFss)), static_cast<int>(SelectedNumber(row.at(2)))};
  }
  qCatalogo_.Close();
}

std::vector<TColumnLiteral> TModulo::ColumnLiterals(const std::string& tabla, const TCatalogo& catalogo,
                                                    std::span<const TField> own) const {
  std::vector<TColumnLiteral> literals(own.size());
  for (size_t f = 0; f < own.size(); ++f) {
    const TField& field = own[f];
    TColumnLiteral& literal = literals[f];
    literal.column = field.name;
    if (catalogo.computed.count(field.name) || field.array) continue;
    const TColumnType* source = FindColumn(catalogo.columns, field.name);
    const TColumnType* destination = FindColumn(catalogo.destino, field.name);
    if (source && destination && source->Zoned() && !destination->Zoned()) {
      EDatabaseError error(Arg(Tr("Copy", "Table %1 cannot be copied: column %2 holds values of %3, and the "
                                          "destination column is %4, which would lose their time zone."),
                               {tabla, field.name, source->Declared(), destination->Declared()}));
      error.SetColumn(field.name);
      throw error;
    }
    if (destination && destination->Approximate() && IsExact(field.value, source, qOrigen.Dialect())) {
      literal.approximate = destination->type == TColumnType::kFloat ? TColumnLiteral::TApproximate::Float
                                                                     : TColumnLiteral::TApproximate::Double;
      continue;
    }
    if (!IsText(field.value.kind)) continue;
    const bool intoText = destination && destination->Text();
    unsigned set = field.charsetId;
    // UNICODE_FSS holds characters of every plane, which the server's conversion of
    // that set to another one does not carry: its bytes are UTF-8, and go as such.
    if (set == kUnicodeFss && intoText && destination->charset != kUnicodeFss && destination->charset > kOctets)
      set = kUtf8;
    const auto known = charsets_.find(set);
    if (known == charsets_.end())
      throw EDatabaseError(Arg(Tr("Copy", "Column %1 is in character set number %2, which the source database does "
                                          "not list"),
                               {field.name, std::to_string(set)}));
    literal.charset = known->second;
    if (intoText && destination->charset != field.charsetId && destination->charset > kOctets) {
      literal.definedIn = ByteCharset(field.charsetId);
      literal.destinationSet = destination->charsetName;
    }
  }
  return literals;
}

void TModulo::CheckEveryRowKept(const std::string& tabla, const TCatalogo& catalogo, int64_t rows,
                                const std::vector<TColumnLiteral>& literals) {
  // RDB$RECORD_VERSION came with Firebird 3 (on-disk structure 12).
  if (rows == 0 || catalogo.destinoKey.empty() || Destino.OdsMajor() < 12) return;
  // Every row this transaction wrote has a version of its own.
  qFilas_.SetSQL("select count(*) from " + tabla + " where rdb$record_version = current_transaction");
  qFilas_.Open();
  const int64_t kept = SelectedNumber(qFilas_.Fields().at(0));
  qFilas_.Close();
  if (kept >= rows) return;

  std::string how;
  for (const std::string& name : catalogo.destinoKey) {
    const TColumnType* column = FindColumn(catalogo.destino, name);
    how += how.empty() ? "" : ", ";
    if (column && column->Text() && !column->collationName.empty())
      how += Arg(Tr("Copy", "%1 in collation %2"), {name, column->collationName});
    else if (column)
      how += Arg(Tr("Copy", "%1 as %2"), {name, column->Declared()});
    else
      how += name;
  }
  // A copy of the changed rows alone counts the rows it found equal as a full copy would.
  const std::string prefix = Arg(Tr("Copy", "Table %1 cannot be copied: the destination would hold %3 of its %2 "
                                            "source rows, since its primary key compares %4"),
                                 {tabla, std::to_string(rows + equalRows_), std::to_string(kept + equalRows_), how});
  const auto pair = MergedRows(tabla, catalogo, literals);
  EDatabaseError error(pair ? Arg(Tr("Copy", "%1; the source rows with %2 and with %3 are one row there."),
                                  {prefix, pair->first, pair->second})
                            : prefix + ".");
  if (catalogo.destinoKey.size() == 1) error.SetColumn(catalogo.destinoKey.front());
  throw error;
}

std::string TModulo::FailingColumn(const EDatabaseError& error, const std::string& tabla, std::string_view head,
                                   const std::vector<std::string>& columns) {
  // The failing row's statement, alone, is the last one sent.
  std::string_view sent = qDestino.SentText();
  if (!sent.starts_with(head) || !sent.ends_with(");\r\n")) return {};
  const std::vector<std::string_view> literals = ValueLiterals(sent.substr(head.size(), sent.size() - head.size() - 4));
  if (literals.size() != columns.size()) return {};
  for (size_t c = 0; c < columns.size(); ++c) {
    // The value alone, assigned to a variable of the destination column's type.
    std::string probe = "execute block as declare v type of column " + tabla + ".";
    AppendColumnName(probe, columns[c], Destino.Dialect());
    probe += "; begin v = ";
    probe += literals[c];
    probe += "; end";
    qSonda_.SetSQL(probe);
    try {
      qSonda_.ExecQuery();
    } catch (const EDatabaseError& failure) {
      if (FailsTheSameWay(failure, error)) return columns[c];
    }
  }
  return {};
}

std::vector<const TField*> TModulo::PrepareArrayUpdate(const std::string& tabla,
                                                       const std::vector<const TField*>& arrays) {
  const std::string& relation = arrays.front()->array->relation;
  std::map<std::string, TArrayColumn> destination;
  std::vector<std::string> key;
  try {
    destination = ArrayColumns(Destino, tCatalogoDestino_, relation);
    key = PrimaryKeyColumns(Destino, tCatalogoDestino_, relation);
  } catch (...) {
    tCatalogoDestino_.RollbackQuietly();
    throw;
  }
  tCatalogoDestino_.Commit();

  std::vector<TArrayColumn> columns;
  arrayHead_ = "update " + tabla + " set ";
  for (const TField* field : arrays) {
    const TArrayColumn& source = *field->array;
    const auto found = destination.find(source.field);
    const bool missing = found == destination.end();
    if (missing || !SameShape(found->second.shape, source.shape)) {
      EDatabaseError error(
          missing ? Arg(Tr("Copy", "Table %1 cannot be copied: column %2 holds an array of %3, and the destination "
                                   "table has no array column %4"),
                        {tabla, field->name, source.shape.Text(), source.field})
                  : Arg(Tr("Copy", "Table %1 cannot be copied: column %2 holds an array of %3, and in the "
                                   "destination an array of %4"),
                        {tabla, field->name, source.shape.Text(), found->second.shape.Text()}));
      error.SetColumn(field->name);
      throw error;
    }
    columns.push_back(found->second);
    AppendColumnName(arrayHead_, field->name, Destino.Dialect());
    arrayHead_ += " = ?, ";
  }
  arrayHead_.resize(arrayHead_.size() - 2);
  arrayHead_ += " where ";
  qArreglos.SetArrayColumns(columns);

  if (key.empty())
    throw EDatabaseError(Arg(Tr("Copy", "Table %1 cannot be copied: its array column %2 is written into the row "
                                        "found by its primary key, and the destination table has none"),
                             {tabla, arrays.front()->name}));
  std::vector<const TField*> keyFields;
  for (const std::string& name : key) {
    const TField* field = ExactField(qOrigen, name);
    if (!field)
      throw EDatabaseError(Arg(Tr("Copy", "Table %1 cannot be copied: the source has no column %2 of the "
                                          "destination's primary key"),
                               {tabla, name}));
    keyFields.push_back(field);
  }
  return keyFields;
}

void TModulo::PasarTabla(const std::string& tabla) {
  qDestino.Close();
  qDestino.SetSQL({});
  qArreglos.SetSQL({});
  qArreglos.SetArrayColumns({});
  qOrigen.SetSQL({});
  // Looked up before the rows are read on their own thread, which then has the source
  // connection to itself until the reading ends; it ends with the copy, however that ends.
  const TCatalogo catalogo = Catalogo(tabla);
  // Over a network, short blobs come with their rows instead of costing round trips of their own.
  std::vector<std::string> blobs;
  if (blobsWithRows_.value_or(BlobsWithRowsFor(Origen.RoundTrip())))
    blobs.assign(catalogo.blobs.begin(), catalogo.blobs.begin() + std::min(catalogo.blobs.size(), kMaxBlobContents));
  writtenRows_ = equalRows_ = roundedValues_ = 0;
  try {
    std::string where;
    const TRowsToWrite toWrite = changedOnly_ ? RowsToWrite(tabla, catalogo, where) : nullptr;
    if (toWrite && toWrite->empty()) {
      // Equal already: nothing to read again nor to write.
      if (tDestino.Active()) tDestino.Commit();
      return;
    }
    qOrigen.SetSQL(SourceSelect(tabla, catalogo.zoned, blobs, Origen.Dialect()) + where);
    qOrigen.SetBlobContents(blobs);
    qOrigen.SetStreamedBlobs(streamedBlobs_.value_or(kStreamedBlobBytes));
    // The comparison told the progress of every source row: the rows are not counted twice.
    TDataLink* const link = qOrigen.DataLink();
    if (toWrite) qOrigen.SetDataLink(nullptr);
    struct TRestoreLink {
      TQuery& query;
      TDataLink* link;
      ~TRestoreLink() { query.SetDataLink(link); }
    } restore{qOrigen, link};
    CopiarFilas(tabla, catalogo, blobs.size(), toWrite);
  } catch (...) {
    // A table is copied whole or not at all: what was written of it goes.
    qOrigen.StopReading();
    tDestino.RollbackQuietly();
    throw;
  }
}

TModulo::TRowsToWrite TModulo::RowsToWrite(const std::string& tabla, const TCatalogo& catalogo, std::string& where) {
  where.clear();
  // Keys in a set the program does not read itself are compared as the server reads
  // them, in other bytes than the copy finds them in: such a table is written whole.
  for (const std::string& name : catalogo.destinoKey) {
    const TColumnType* column = FindColumn(catalogo.columns, name);
    if (!column || (column->Text() && column->charset > kOctets && !DecodesItself(column->charset))) return nullptr;
  }
  // A key of one integer column finds the rows to write again, where they are few.
  const TColumnType* integerKey = catalogo.destinoKey.size() == 1 ? FindColumn(catalogo.columns, catalogo.destinoKey[0])
                                                                  : nullptr;
  if (integerKey && (integerKey->scale != 0 || (integerKey->type != TColumnType::kSmallInt &&
                                                  integerKey->type != TColumnType::kInteger &&
                                                  integerKey->type != TColumnType::kBigInt)))
    integerKey = nullptr;
  std::vector<int64_t> integers;

  auto keys = std::make_shared<std::unordered_set<std::string>>();
  TTableComparer comparer(Origen, Destino, &tOrigen, &tComparacion_);
  comparer.SetDataLink(qOrigen.DataLink());
  comparer.ListDestinationOnly(deleteMissing_);
  comparer.SetRoundToDestination(roundToDestination_);
  comparer.OnRowToWrite([&](const std::vector<FieldData>& key) {
    keys->insert(RowKeyForm(key));
    if (integerKey && integers.size() <= kMaxRowsReadAgain) integers.push_back(IntegerValue(key.at(0)));
  });
  // A table it cannot match row by row is written whole, as without the option; the
  // copy then says why it cannot be copied, if it cannot. So is a table with a row
  // another transaction holds, which the copy waits for as it always does and then
  // writes over; and one with two source rows that meet in one destination row, whose
  // copy then names them.
  TTableComparison comparison;
  try {
    comparison = comparer.Compare(tabla, 0);
  } catch (const EDatabaseError& error) {
    tComparacion_.RollbackQuietly();
    if (error.HasCode(kDeadlock) || error.HasCode(kLockConflict) || error.HasCode(kLockTimeout)) return nullptr;
    throw;
  }
  if (tComparacion_.Active()) tComparacion_.Commit();
  if (!comparison.error.empty() || comparison.merged > 0) return nullptr;
  // A server that reads a held row as last committed compared it as such: while another
  // transaction has changed rows of the table and not ended, the table is written whole,
  // so that the copy waits for them as a full copy does.
  if (OthersHaveChanged(Destino, CatalogueName(tabla))) return nullptr;
  equalRows_ = comparison.equal;
  if (deleteMissing_) found_[tabla] = std::move(comparison);
  if (integerKey && !integers.empty() && integers.size() <= kMaxRowsReadAgain) {
    // The server takes at most 1,500 values in one list.
    std::string name;
    AppendColumnName(name, integerKey->name, Origen.Dialect());
    for (size_t i = 0; i < integers.size(); ++i) {
      where += i == 0 ? " where " + name + " in (" : i % 1500 == 0 ? ") or " + name + " in (" : ", ";
      where += std::to_string(integers[i]);
    }
    where += ')';
  }
  return keys;
}

void TModulo::CopiarFilas(const std::string& tabla, const TCatalogo& catalogo, size_t blobContents,
                          TRowsToWrite toWrite) {
  struct TStopReading {
    TQuery& query;
    ~TStopReading() { query.StopReading(); }
  } stopReading{qOrigen};
  TCopia copia;
  size_t toRead = 0;
  try {
    PlanCopy(tabla, catalogo, blobContents, copia);
    toRead = WriteRows(tabla, catalogo, std::move(toWrite), copia);
    roundedValues_ = copia.rounding->Count();
  } catch (const EDatabaseError& error) {
    // Only a failure at a row names one: not a table the source lacks, nor one the
    // copy refuses as a whole before its first row.
    if (!qOrigen.Active()) throw;
    throw NamedFailure(error, tabla, catalogo, copia);
  }
  // The comparison and this reading see one snapshot of the source: each row it found to
  // write is read again, or the destination would silently miss a row.
  if (static_cast<size_t>(writtenRows_) < toRead)
    throw EDatabaseError(Arg(Tr("Copy", "Table %1: the source gave %2 of the %3 rows to write"),
                             {tabla, std::to_string(writtenRows_), std::to_string(toRead)}));
  CheckEveryRowKept(tabla, catalogo, writtenRows_, copia.plan.literals);
  if (tDestino.Active()) tDestino.Commit();
  qOrigen.Close();
}

void TModulo::PlanCopy(const std::string& tabla, const TCatalogo& catalogo, size_t blobContents, TCopia& copia) {
  const std::set<std::string>& computed = catalogo.computed;
  TBlockLimits blockLimits = blockLimits_ ? *blockLimits_ : BlockLimitsFor(Destino.RoundTrip());
  if (Destino.Dialect() < 3) blockLimits.rows = 1;
  TRowPlan& plan = copia.plan;
  plan.zoned = catalogo.zoned;
  // What the table allows is known before any row is read: a refusal names no row.
  qOrigen.Describe();
  // The table's own columns come first; the instants of its zoned times follow them,
  // then the contents of its blobs.
  const size_t extra = catalogo.zoned.size() + blobContents;
  copia.own = std::span<const TField>(qOrigen.Fields().data(), qOrigen.Fields().size() - extra);
  plan.literals = ColumnLiterals(tabla, catalogo, copia.own);
  size_t writableCount = 0;
  std::string columnList = " (";
  for (const TField& field : copia.own) {
    const auto zone = std::find_if(catalogo.zoned.begin(), catalogo.zoned.end(),
                                   [&](const auto& column) { return column.first == field.name; });
    plan.zoneOf.push_back(zone == catalogo.zoned.end() ? -1 : zone - catalogo.zoned.begin());
    plan.writable.push_back(!computed.count(field.name) && !field.array);
    if (computed.count(field.name)) continue;
    ++writableCount;
    if (field.array) {
      copia.arrays.push_back(&field);
      continue;
    }
    copia.columns.push_back(field.name);
    AppendColumnName(columnList, field.name, Destino.Dialect());
    columnList += ", ";
  }
  if (!writableCount) throw EDatabaseError(Arg(Tr("Copy", "Table %1 has no column that can be copied"), {tabla}));
  copia.rounding.emplace(catalogo.columns, catalogo.destino, copia.own, plan.writable, roundToDestination_);
  // The arrays go by a statement of their own after the row's: the server takes no
  // array parameter in an "update or insert".
  if (!copia.arrays.empty()) copia.keyFields = PrepareArrayUpdate(tabla, copia.arrays);
  if (columnList.size() > 2) columnList.resize(columnList.size() - 2);
  columnList += ")";
  // A row's arrays are written into it once its statement has run: such a table goes
  // a row at a time.
  if (!copia.arrays.empty()) blockLimits.rows = 1;
  copia.blocks.emplace(qDestino, blockLimits, writableCount, std::chrono::seconds(lockTimeout_));
  // A row that refers to a row of its own table still to come (a parent account after
  // its children) is written again after the others. Not a row whose arrays follow it.
  std::set<std::string> ownKeys;
  for (const TForeignKey& key : catalogo.foreignKeys)
    if (key.referenced == key.table) ownKeys.insert(key.name);
  if (!ownKeys.empty() && copia.arrays.empty())
    copia.blocks->KeepBackWhen([ownKeys](const EDatabaseError& error) {
      return error.HasCode(kForeignKey) && ownKeys.count(ViolatedConstraint(error.what()));
    });
  copia.head = "update or insert into " + tabla + columnList + " values (";
}

size_t TModulo::WriteRows(const std::string& tabla, const TCatalogo& catalogo, TRowsToWrite toWrite, TCopia& copia) {
  const int dialect = qOrigen.Dialect();
  const std::string keysJoined = KeysJoined();
  // Where the rows to write were chosen, the source fields of the destination's key find them.
  std::vector<size_t> keyAt;
  for (const std::string& name : catalogo.destinoKey)
    if (const TField* field = toWrite ? ExactField(qOrigen, name) : nullptr)
      keyAt.push_back(static_cast<size_t>(field - qOrigen.Fields().data()));
  if (keyAt.size() != catalogo.destinoKey.size()) toWrite = nullptr;

  // The reading thread makes each row's values list, all but its opening " (", from
  // values only, computed here: its own copy of the plan; none for a row that is equal
  // already.
  const auto rowText = [plan = copia.plan, dialect, toWrite, keyAt](const std::vector<TField>& fields,
                                                                    std::string& text) {
    if (toWrite) {
      std::vector<FieldData> key;
      for (const size_t at : keyAt) key.push_back(fields[at].value);
      if (!toWrite->count(RowKeyForm(key))) return;
    }
    AppendValues(text, fields, plan, dialect);
  };
  qOrigen.OpenReadingAhead(rowText);
  copia.reading = false;
  const bool keepsBack = std::any_of(catalogo.foreignKeys.begin(), catalogo.foreignKeys.end(),
                                     [](const TForeignKey& key) { return key.referenced == key.table; });

  while (!qOrigen.Eof()) {
    const std::string& values = qOrigen.RowText();
    if (values.empty()) {
      copia.reading = true;
      ++copia.fila;
      qOrigen.Next();
      copia.reading = false;
      continue;
    }
    copia.rounding->Check(qOrigen.Fields(), dialect);
    ++writtenRows_;
    tDestino.EnsureActive();
    statement_.assign(copia.head);
    statement_ += values;
    if (statement_.size() + 2 > kMaxStatementBytes) {
      // The rows before it go first, in their order.
      copia.blocks->Flush();
      WriteLargeRow(tabla, catalogo, copia.head, copia.own, copia.plan);
    } else {
      TStatementBlocks::TRow row{copia.fila, {}};
      if (copia.blocks->Blocks() || keepsBack) row.key = KeyText(catalogo.primaryKey, qOrigen, keysJoined);
      copia.blocks->Add(statement_, std::move(row));
    }
    WriteStreamedBlobs(tabla, catalogo, copia);
    if (!copia.arrays.empty()) {
      statement_.assign(arrayHead_);
      for (size_t k = 0; k < copia.keyFields.size(); ++k) {
        if (k) statement_ += " and ";
        AppendColumnName(statement_, copia.keyFields[k]->name, Destino.Dialect());
        statement_ += " = ";
        AppendCopyLiteral(statement_, copia.keyFields[k]->value,
                          copia.plan.literals[copia.keyFields[k] - qOrigen.Fields().data()], dialect);
      }
      statement_ += ';';
      qArreglos.SetSQL(statement_);
      arrayValues_.clear();
      for (const TField* field : copia.arrays) arrayValues_.push_back(field->value);
      qArreglos.ExecQuery(arrayValues_);
    }
    copia.reading = true;
    ++copia.fila;
    qOrigen.Next();
    copia.reading = false;
  }
  copia.blocks->Flush();
  // Rows kept back for a row of their table, as long as each round writes some.
  while (copia.blocks->HasKeptBack() && copia.blocks->RetryKeptBack()) {
  }
  if (copia.blocks->HasKeptBack()) copia.blocks->ThrowKeptBack();
  return toWrite ? toWrite->size() : 0;
}

EDatabaseError TModulo::NamedFailure(const EDatabaseError& error, const std::string& tabla, const TCatalogo& catalogo,
                                     const TCopia& copia) {
  const bool reading = copia.reading;
  const TStatementBlocks::TRow* passed = copia.blocks ? copia.blocks->FailedRow() : nullptr;
  std::string column = error.Column();
  // A value the destination column cannot take: a character it cannot hold, bytes its
  // set does not read, a text too long, a number out of its range, a text that is no
  // value of its type.
  if (column.empty() && !reading &&
      (error.HasCode(kTransliterationFailed) || error.HasCode(kMalformedString) ||
       error.HasCode(kArithmeticException) || error.HasCode(kConversionError)))
    column = FailingColumn(error, tabla, copia.head, copia.columns);
  // A reference without its row: the columns of the key the server names.
  if (column.empty() && error.HasCode(kForeignKey)) {
    const std::string constraint = ViolatedConstraint(error.what());
    for (const TForeignKey& key : catalogo.foreignKeys)
      if (key.name == constraint)
        for (const std::string& part : key.columns) column += (column.empty() ? "" : ", ") + part;
  }
  const std::string name =
      passed ? RowName(tabla, passed->key, passed->fila, false, column)
             : RowName(tabla, reading ? std::string() : KeyText(catalogo.primaryKey, qOrigen, KeysJoined()),
                       copia.fila, reading, column);
  const std::string held = reading ? std::string() : HeldRowNote(error, Destino, lockTimeout_);
  EDatabaseError named(std::string(error.what()) + (held.empty() ? "" : "\r\n" + held) + "\r\n" + name,
                       error.Codes());
  named.SetColumn(column);
  return named;
}

void TModulo::WriteLargeRow(const std::string& tabla, const TCatalogo& catalogo, const std::string& head,
                            std::span<const TField> own, const TRowPlan& plan) {
  const int dialect = qOrigen.Dialect();
  const std::vector<TColumnLiteral>& literals = plan.literals;
  const auto tooLong = [&](size_t bytes) { return StatementTooLong(tabla, own, catalogo.computed, bytes); };
  const auto rowStatement = [&](const std::set<size_t>& emptied) {
    std::string sql = head;
    AppendValues(sql, qOrigen.Fields(), plan, dialect, emptied);
    return sql;
  };
  // Where the destination finds the row again.
  const std::optional<std::string> found = KeyCondition(catalogo, own, literals);
  if (!found) throw tooLong(statement_.size() + 2);
  const std::string& where = *found;

  // Its largest blobs go by statements of their own, as few as make the row fit.
  std::vector<size_t> blobs;
  for (size_t f = 0; f < own.size(); ++f)
    if (plan.writable[f] && plan.zoneOf[f] < 0 && own[f].value.kind == FieldKind::Blob && !own[f].value.isNull &&
        !own[f].value.streamed)
      blobs.push_back(f);
  std::sort(blobs.begin(), blobs.end(),
            [&](size_t a, size_t b) { return own[a].value.bytes.size() > own[b].value.bytes.size(); });
  std::set<size_t> emptied;
  std::string sql = rowStatement(emptied);
  for (size_t b = 0; b < blobs.size() && sql.size() + 2 > kMaxStatementBytes; ++b) {
    emptied.insert(blobs[b]);
    sql = rowStatement(emptied);
  }
  if (sql.size() + 2 > kMaxStatementBytes) throw tooLong(statement_.size() + 2);
  qDestino.SetSQL(sql);
  qDestino.ExecQuery();
  for (const size_t f : emptied) {
    sql = "update " + tabla + " set ";
    AppendColumnName(sql, own[f].name, Destino.Dialect());
    sql += " = ";
    AppendCopyLiteral(sql, own[f].value, literals[f], dialect);
    sql += where;
    if (sql.size() + 2 > kMaxStatementBytes) {
      // Too long for a literal even alone: the value goes as a blob parameter.
      WriteBlob(tabla, catalogo, own[f], literals[f], where);
      continue;
    }
    qDestino.SetSQL(sql);
    try {
      qDestino.ExecQuery();
    } catch (EDatabaseError& error) {
      if (error.Column().empty()) error.SetColumn(own[f].name);
      throw;
    }
  }
}

std::optional<std::pair<std::string, std::string>> TModulo::MergedRows(const std::string& tabla,
                                                                      const TCatalogo& catalogo,
                                                                      const std::vector<TColumnLiteral>& literals) {
  // The source columns of the destination's key, and how the copy wrote them.
  std::vector<size_t> keyColumns;
  for (const std::string& name : catalogo.destinoKey) {
    size_t f = 0;
    while (f < literals.size() && literals[f].column != name) ++f;
    const bool zoned = std::any_of(catalogo.zoned.begin(), catalogo.zoned.end(),
                                   [&](const auto& column) { return column.first == name; });
    if (f == literals.size() || zoned) return std::nullopt;
    keyColumns.push_back(f);
  }
  std::string select = "select ";
  for (const std::string& name : catalogo.destinoKey) {
    AppendColumnName(select, name, Origen.Dialect());
    select += ", ";
  }
  select.resize(select.size() - 2);
  select += " from " + tabla;

  // Each source key finds the destination row the copy wrote it into.
  std::map<std::string, std::string> keyOf;  // by the destination row's db_key
  std::vector<std::string> keys;
  std::string probe;
  const auto probeDestination = [&]() -> std::optional<std::pair<std::string, std::string>> {
    std::optional<std::pair<std::string, std::string>> found;
    if (keys.empty()) return found;
    qFilas_.SetSQL(probe);
    for (qFilas_.Open(); !qFilas_.Eof() && !found; qFilas_.Next()) {
      const std::string& key = keys.at(static_cast<size_t>(SelectedNumber(qFilas_.Fields().at(0))));
      const auto [known, added] = keyOf.emplace(std::string(qFilas_.Fields().at(1).value.bytes), key);
      if (!added) found.emplace(known->second, key);
    }
    qFilas_.Close();
    keys.clear();
    probe.clear();
    return found;
  };
  TQuery source(Origen, tOrigen);
  source.SetSQL(select);
  const std::string keysJoined = KeysJoined();
  std::optional<std::pair<std::string, std::string>> found;
  for (source.Open(); !source.Eof() && !found; source.Next()) {
    probe += probe.empty() ? "select " : " union all select ";
    probe += std::to_string(keys.size()) + ", rdb$db_key from " + tabla + " where ";
    for (size_t k = 0; k < keyColumns.size(); ++k) {
      if (k) probe += " and ";
      AppendColumnName(probe, catalogo.destinoKey[k], Destino.Dialect());
      probe += " = ";
      AppendCopyLiteral(probe, source.Fields().at(k).value, literals[keyColumns[k]], source.Dialect());
    }
    keys.push_back(KeyText(catalogo.destinoKey, source, keysJoined));
    if (keys.size() == kMergeProbes) found = probeDestination();
  }
  source.Close();
  return found ? found : probeDestination();
}

}  // namespace pasaje
