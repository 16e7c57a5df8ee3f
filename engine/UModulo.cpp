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
#include "source_select.h"
#include "statement_blocks.h"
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
  EDatabaseError error("Table " + tabla + " cannot be copied: column " + largest->name + " holds a value of " +
                       std::to_string(largest->value.bytes.size()) + " bytes, and its row needs a statement of " +
                       std::to_string(statementBytes) + " bytes, more than the " +
                       std::to_string(kMaxStatementBytes) + " bytes the server accepts.");
  error.SetColumn(largest->name);
  return error;
}

// A row's primary key as an error names it ("with CODIGO = '3'"); empty when the
// table has none.
std::string KeyText(const std::vector<std::string>& primaryKey, const TQuery& query) {
  std::string key;
  for (const std::string& name : primaryKey) {
    const TField* field = query.FindField(name);
    if (!field) return {};
    key += key.empty() ? "with " : " and ";
    key += name + " = ";
    AppendLiteral(key, field->value, query.Dialect());
  }
  return key;
}

// The row a copy stopped at, as the error names it: its primary key as the source holds
// it, or its place in the source's order when there is no key or the row could not be
// read; and the column, when one value was the cause.
std::string RowName(const std::string& tabla, const std::string& key, int64_t fila, bool unread,
                    const std::string& column) {
  std::string text = "Table " + tabla + ", row ";
  if (!unread && !key.empty())
    text += key;
  else
    text += std::to_string(fila) + (unread ? " (it could not be read)" : " (the table has no primary key)");
  if (!column.empty()) text += ", column " + column;
  return text;
}

// Text without a character set of its own (NONE, OCTETS, binary blobs) has always
// been taken as the workstation's Windows-1252: it keeps that meaning.
const TCharset kWithoutCharset{"WIN1252", 1};

bool IsText(FieldKind kind) { return kind == FieldKind::Char || kind == FieldKind::VarChar || kind == FieldKind::Blob; }

std::string_view TrimRight(std::string_view text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

int16_t SmallInt(const TField& field) {
  int16_t value = 0;
  std::memcpy(&value, field.value.bytes.data(), sizeof value);
  return value;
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
  qOrigen.StopReading();
  // Committing a read-only snapshot keeps nothing; the queries on it close with it.
  tOrigen.EndQuietly();
}

int TModulo::ContarRegistros(const std::string& tabla) {
  qTotal.SetSQL("Select Count(*) as Registros from " + tabla);
  qTotal.Open();
  const TField* registros = qTotal.FindField("Registros");
  if (!registros) throw EDatabaseError("Field 'Registros' not found");
  const FieldData& value = registros->value;
  int64_t count = 0;
  if (value.kind == FieldKind::BigInt) {
    std::memcpy(&count, value.bytes.data(), sizeof count);
    if (count > std::numeric_limits<int32_t>::max() || count < std::numeric_limits<int32_t>::min())
      throw EDatabaseError("Overflow while converting variant of type (Int64) into type (Integer)");
  } else {
    int32_t small = 0;
    std::memcpy(&small, value.bytes.data(), sizeof small);
    count = small;
  }
  qTotal.Close();
  return static_cast<int>(count);
}

const TModulo::TCatalogo& TModulo::Catalogo(const std::string& tabla) {
  if (auto known = catalogo_.find(tabla); known != catalogo_.end()) return known->second;
  TCatalogo catalogo;
  tCatalogo_.StartTransaction();
  try {
    if (charsets_.empty()) ReadCharsets();
    for (std::string& column : ComputedColumns(Origen, tCatalogo_, CatalogueName(tabla)))
      catalogo.computed.insert(std::move(column));
    catalogo.primaryKey = PrimaryKeyColumns(Origen, tCatalogo_, CatalogueName(tabla));
    // The table's stored columns of the types `condition` names, in the table's order.
    const auto columnsWhere = [&](const std::string& condition) {
      return ColumnsWhere(Origen, tCatalogo_, CatalogueName(tabla), condition + " and f.rdb$computed_blr is null");
    };
    if (Origen.OdsMajor() >= kOdsOfFirebird4) {
      // Types 28 and 29: time and timestamp with time zone.
      for (std::string& column : columnsWhere("f.rdb$field_type = 28"))
        catalogo.zoned.emplace_back(std::move(column), true);
      for (std::string& column : columnsWhere("f.rdb$field_type = 29"))
        catalogo.zoned.emplace_back(std::move(column), false);
    }
    // Type 261: blobs; sub-types 0 and 1: binary and text.
    catalogo.blobs = columnsWhere("f.rdb$field_type = 261 and f.rdb$field_sub_type in (0, 1)");
  } catch (...) {
    tCatalogo_.RollbackQuietly();
    throw;
  }
  tCatalogo_.Commit();
  return catalogo_.emplace(tabla, std::move(catalogo)).first->second;
}

void TModulo::ReadCharsets() {
  qCatalogo_.SetSQL("select rdb$character_set_id, rdb$character_set_name, rdb$bytes_per_character"
                    " from rdb$character_sets");
  for (qCatalogo_.Open(); !qCatalogo_.Eof(); qCatalogo_.Next()) {
    const std::vector<TField>& row = qCatalogo_.Fields();
    charsets_[SmallInt(row.at(0))] = TCharset{std::string(TrimRight(row.at(1).value.bytes)), SmallInt(row.at(2))};
  }
  qCatalogo_.Close();
}

std::vector<const TCharset*> TModulo::TextCharsets(const std::vector<TField>& fields) const {
  std::vector<const TCharset*> charsets;
  for (const TField& field : fields) {
    if (!IsText(field.value.kind)) {
      charsets.push_back(nullptr);
    } else if (field.charsetId <= 1) {
      charsets.push_back(&kWithoutCharset);
    } else if (auto known = charsets_.find(field.charsetId); known != charsets_.end()) {
      charsets.push_back(&known->second);
    } else {
      throw EDatabaseError("Column " + field.name + " is in character set number " + std::to_string(field.charsetId) +
                           ", which the source database does not list");
    }
  }
  return charsets;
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
      EDatabaseError error("Table " + tabla + " cannot be copied: column " + field->name + " holds an array of " +
                           source.shape.Text() +
                           (missing ? ", and the destination table has no array column " + source.field
                                    : ", and in the destination an array of " + found->second.shape.Text()));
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
    throw EDatabaseError("Table " + tabla + " cannot be copied: its array column " + arrays.front()->name +
                         " is written into the row found by its primary key, and the destination table has none");
  std::vector<const TField*> keyFields;
  for (const std::string& name : key) {
    const TField* field = qOrigen.FindField(name);
    if (!field || field->name != name)
      throw EDatabaseError("Table " + tabla + " cannot be copied: the source has no column " + name +
                           " of the destination's primary key");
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
  const TCatalogo& catalogo = Catalogo(tabla);
  // Over a network, short blobs come with their rows instead of costing round trips of their own.
  std::vector<std::string> blobs;
  if (blobsWithRows_.value_or(BlobsWithRowsFor(Origen.RoundTrip())))
    blobs.assign(catalogo.blobs.begin(), catalogo.blobs.begin() + std::min(catalogo.blobs.size(), kMaxBlobContents));
  qOrigen.SetSQL(SourceSelect(tabla, catalogo.zoned, blobs, Origen.Dialect()));
  qOrigen.SetBlobContents(blobs);
  try {
    CopiarFilas(tabla, catalogo, blobs.size());
  } catch (...) {
    // A table is copied whole or not at all: what was written of it goes.
    qOrigen.StopReading();
    tDestino.RollbackQuietly();
    throw;
  }
}

void TModulo::CopiarFilas(const std::string& tabla, const TCatalogo& catalogo, size_t blobContents) {
  const std::set<std::string>& computed = catalogo.computed;
  const auto& zoned = catalogo.zoned;
  struct TStopReading {
    TQuery& query;
    ~TStopReading() { query.StopReading(); }
  } stopReading{qOrigen};

  // The reading thread also makes each row's values list, all but its opening " (". The
  // table's own columns come first; the instants of its zoned times follow them, then
  // the contents of its blobs.
  const int dialect = qOrigen.Dialect();
  const size_t extra = zoned.size() + blobContents;
  const auto rowText = [this, computed, zoned, extra, dialect, writable = std::vector<bool>(),
                        charsets = std::vector<const TCharset*>(),
                        zoneOf = std::vector<std::ptrdiff_t>()](const std::vector<TField>& fields,
                                                                std::string& text) mutable {
    const size_t own = fields.size() - extra;
    if (writable.empty()) {
      for (size_t f = 0; f < own; ++f) {
        writable.push_back(!computed.count(fields[f].name) && !fields[f].array);
        const auto zone = std::find_if(zoned.begin(), zoned.end(),
                                       [&](const auto& column) { return column.first == fields[f].name; });
        zoneOf.push_back(zone == zoned.end() ? -1 : zone - zoned.begin());
      }
      charsets = TextCharsets(fields);
    }
    for (size_t f = 0; f < own; ++f) {
      if (!writable[f]) continue;
      if (zoneOf[f] < 0) {
        FieldData value = fields[f].value;
        value.charset = charsets[f];
        AppendLiteral(text, value, dialect);
      } else {
        AppendZonedLiteral(text, fields[f].value, fields[own + zoneOf[f]].value, zoned[zoneOf[f]].second);
      }
      text += ", ";
    }
    if (text.size() >= 2) text.resize(text.size() - 2);
    text += ");";
  };

  // The row being read or written, counted from 1, for the error that stops at it.
  int64_t fila = 1;
  bool reading = true;
  const size_t rowsPerBlock =
      Destino.Dialect() < 3 ? 1 : rowsPerBlock_.value_or(RowsPerBlockFor(Destino.RoundTrip()));
  std::optional<TStatementBlocks> blocks;
  std::string head;                  // of every row statement, up to its values
  std::vector<std::string> columns;  // that it lists
  try {
    qOrigen.OpenReadingAhead(rowText);
    reading = false;
    const std::span<const TField> own(qOrigen.Fields().data(), qOrigen.Fields().size() - extra);

    size_t writable = 0;
    std::string columnList = " (";
    std::vector<const TField*> arrays;
    for (const TField& field : own) {
      if (computed.count(field.name)) continue;
      ++writable;
      if (field.array) {
        arrays.push_back(&field);
        continue;
      }
      columns.push_back(field.name);
      AppendColumnName(columnList, field.name, Destino.Dialect());
      columnList += ", ";
    }
    if (!writable) throw EDatabaseError("Table " + tabla + " has no column that can be copied");
    // The arrays go by a statement of their own after the row's: the server takes no
    // array parameter in an "update or insert".
    std::vector<const TField*> keyFields;
    std::vector<const TCharset*> keyCharsets;
    if (!arrays.empty()) {
      keyFields = PrepareArrayUpdate(tabla, arrays);
      const std::vector<const TCharset*> charsets = TextCharsets(qOrigen.Fields());
      for (const TField* field : keyFields) keyCharsets.push_back(charsets[field - qOrigen.Fields().data()]);
    }
    if (columnList.size() > 2) columnList.resize(columnList.size() - 2);
    columnList += ")";
    // A row's arrays are written into it once its statement has run: such a table goes
    // a row at a time.
    blocks.emplace(qDestino, arrays.empty() ? rowsPerBlock : 1, writable, std::chrono::seconds(lockTimeout_));

    head = "update or insert into " + tabla + columnList + " values (";
    while (!qOrigen.Eof()) {
      tDestino.EnsureActive();
      statement_.assign(head);
      statement_ += qOrigen.RowText();
      if (statement_.size() + 2 > kMaxStatementBytes)
        throw StatementTooLong(tabla, own, computed, statement_.size() + 2);
      TStatementBlocks::TRow row{fila, {}};
      if (blocks->Blocks()) row.key = KeyText(catalogo.primaryKey, qOrigen);
      blocks->Add(statement_, std::move(row));
      if (!arrays.empty()) {
        statement_.assign(arrayHead_);
        for (size_t k = 0; k < keyFields.size(); ++k) {
          if (k) statement_ += " and ";
          AppendColumnName(statement_, keyFields[k]->name, Destino.Dialect());
          statement_ += " = ";
          FieldData key = keyFields[k]->value;
          key.charset = keyCharsets[k];
          AppendLiteral(statement_, key, dialect);
        }
        statement_ += ';';
        qArreglos.SetSQL(statement_);
        arrayValues_.clear();
        for (const TField* field : arrays) arrayValues_.push_back(field->value);
        qArreglos.ExecQuery(arrayValues_);
      }
      reading = true;
      ++fila;
      qOrigen.Next();
      reading = false;
    }
    blocks->Flush();
  } catch (const EDatabaseError& error) {
    // Only a failure at a row names one: not a table the source lacks.
    if (!qOrigen.Active()) throw;
    const TStatementBlocks::TRow* passed = blocks ? blocks->FailedRow() : nullptr;
    std::string column = error.Column();
    // A character the destination column cannot hold, or bytes its set does not read.
    if (column.empty() && !reading && (error.HasCode(kTransliterationFailed) || error.HasCode(kMalformedString)))
      column = FailingColumn(error, tabla, head, columns);
    const std::string name =
        passed ? RowName(tabla, passed->key, passed->fila, false, column)
               : RowName(tabla, reading ? std::string() : KeyText(catalogo.primaryKey, qOrigen), fila, reading, column);
    const std::string held = reading ? std::string() : HeldRowNote(error, Destino, lockTimeout_);
    throw EDatabaseError(std::string(error.what()) + (held.empty() ? "" : "\r\n" + held) + "\r\n" + name,
                         error.Codes());
  }
  if (tDestino.Active()) tDestino.Commit();
  qOrigen.Close();
}

}  // namespace pasaje
