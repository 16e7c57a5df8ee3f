#include "UModulo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "column_name.h"
#include "db_error.h"
#include "statement_blocks.h"
#include "value_text.h"

namespace pasaje {

namespace {

// Names the row's largest copied value, the one that made its statement too long.
EDatabaseError StatementTooLong(const std::string& tabla, std::span<const TField> row,
                                const std::set<std::string>& computed, std::size_t statementBytes) {
  const TField* largest = nullptr;
  for (const TField& field : row) {
    if (computed.count(field.name)) continue;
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

}  // namespace

TModulo::TModulo(const TSettings& settings) {
  Origen.SetCredentials(settings.origen);
  Destino.SetCredentials(settings.destino);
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
  std::string name;
  AppendLiteral(name, FieldData{FieldKind::VarChar, 0, false, tabla}, Origen.Dialect());
  const auto names = [&](std::string sql) {
    std::vector<std::string> found;
    qCatalogo_.SetSQL(std::move(sql));
    for (qCatalogo_.Open(); !qCatalogo_.Eof(); qCatalogo_.Next()) {
      std::string_view column = qCatalogo_.Fields().at(0).value.bytes;
      found.emplace_back(column.substr(0, column.find_last_not_of(' ') + 1));
    }
    qCatalogo_.Close();
    return found;
  };
  TCatalogo catalogo;
  tCatalogo_.StartTransaction();
  try {
    for (std::string& column : names("select rf.rdb$field_name from rdb$relation_fields rf"
                                      " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
                                      " where f.rdb$computed_blr is not null and rf.rdb$relation_name = upper(" +
                                      name + ")"))
      catalogo.computed.insert(std::move(column));
    catalogo.primaryKey = names(
        "select s.rdb$field_name from rdb$relation_constraints c"
        " join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name"
        " where c.rdb$constraint_type = 'PRIMARY KEY' and c.rdb$relation_name = upper(" +
        name + ") order by s.rdb$field_position");
    if (Origen.OdsMajor() >= kOdsOfFirebird4) {
      // Types 28 and 29: time and timestamp with time zone.
      const auto zoned = [&](const char* type) {
        return names("select rf.rdb$field_name from rdb$relation_fields rf"
                     " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
                     " where f.rdb$field_type = " + std::string(type) +
                     " and f.rdb$computed_blr is null and rf.rdb$relation_name = upper(" + name + ")");
      };
      for (std::string& column : zoned("28")) catalogo.zoned.emplace_back(std::move(column), true);
      for (std::string& column : zoned("29")) catalogo.zoned.emplace_back(std::move(column), false);
    }
  } catch (...) {
    tCatalogo_.RollbackQuietly();
    throw;
  }
  tCatalogo_.Commit();
  return catalogo_.emplace(tabla, std::move(catalogo)).first->second;
}

void TModulo::PasarTabla(const std::string& tabla) {
  qDestino.Close();
  qDestino.SetSQL({});
  qOrigen.SetSQL({});
  // Looked up before the rows are read on their own thread, which then has the source
  // connection to itself until the reading ends; it ends with the copy, however that ends.
  const TCatalogo& catalogo = Catalogo(tabla);
  std::string select = "Select * from " + tabla;
  if (!catalogo.zoned.empty()) {
    // Each zoned time once more, at UTC: its instant, which its text alone does not always tell.
    select = "Select " + tabla + ".*";
    for (const auto& [column, timeOnly] : catalogo.zoned) {
      select += ", ";
      AppendColumnName(select, column, Origen.Dialect());
      select += " at time zone 'UTC'";
    }
    select += " from " + tabla;
  }
  qOrigen.SetSQL(std::move(select));
  try {
    CopiarFilas(tabla, catalogo);
  } catch (...) {
    // A table is copied whole or not at all: what was written of it goes.
    qOrigen.StopReading();
    tDestino.RollbackQuietly();
    throw;
  }
}

void TModulo::CopiarFilas(const std::string& tabla, const TCatalogo& catalogo) {
  const std::set<std::string>& computed = catalogo.computed;
  const auto& zoned = catalogo.zoned;
  struct TStopReading {
    TQuery& query;
    ~TStopReading() { query.StopReading(); }
  } stopReading{qOrigen};

  // The reading thread also makes each row's values list, all but its opening " (". The
  // table's own columns come first; the instants of its zoned times follow them.
  const int dialect = qOrigen.Dialect();
  const auto rowText = [computed, zoned, dialect, writable = std::vector<bool>(),
                        zoneOf = std::vector<std::ptrdiff_t>()](const std::vector<TField>& fields,
                                                                std::string& text) mutable {
    const size_t own = fields.size() - zoned.size();
    if (writable.empty()) {
      for (size_t f = 0; f < own; ++f) {
        writable.push_back(!computed.count(fields[f].name));
        const auto zone = std::find_if(zoned.begin(), zoned.end(),
                                       [&](const auto& column) { return column.first == fields[f].name; });
        zoneOf.push_back(zone == zoned.end() ? -1 : zone - zoned.begin());
      }
    }
    for (size_t f = 0; f < own; ++f) {
      if (!writable[f]) continue;
      if (zoneOf[f] < 0)
        AppendLiteral(text, fields[f].value, dialect);
      else
        AppendZonedLiteral(text, fields[f].value, fields[own + zoneOf[f]].value, zoned[zoneOf[f]].second);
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
  try {
    qOrigen.OpenReadingAhead(rowText);
    reading = false;
    const std::span<const TField> own(qOrigen.Fields().data(), qOrigen.Fields().size() - zoned.size());

    size_t writable = 0;
    std::string columnList = " (";
    for (const TField& field : own) {
      if (computed.count(field.name)) continue;
      ++writable;
      AppendColumnName(columnList, field.name, Destino.Dialect());
      columnList += ", ";
    }
    if (!writable) throw EDatabaseError("Table " + tabla + " has no column that can be copied");
    columnList.resize(columnList.size() - 2);
    columnList += ")";
    blocks.emplace(qDestino, rowsPerBlock, writable);

    const std::string head = "update or insert into " + tabla + columnList + " values (";
    while (!qOrigen.Eof()) {
      tDestino.EnsureActive();
      statement_.assign(head);
      statement_ += qOrigen.RowText();
      if (statement_.size() + 2 > kMaxStatementBytes)
        throw StatementTooLong(tabla, own, computed, statement_.size() + 2);
      TStatementBlocks::TRow row{fila, {}};
      if (blocks->Blocks()) row.key = KeyText(catalogo.primaryKey, qOrigen);
      blocks->Add(statement_, std::move(row));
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
    const std::string name =
        passed ? RowName(tabla, passed->key, passed->fila, false, error.Column())
               : RowName(tabla, reading ? std::string() : KeyText(catalogo.primaryKey, qOrigen), fila, reading,
                         error.Column());
    throw EDatabaseError(std::string(error.what()) + "\r\n" + name, error.Codes());
  }
  if (tDestino.Active()) tDestino.Commit();
  qOrigen.Close();
}

}  // namespace pasaje
