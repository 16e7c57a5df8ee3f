#include "UModulo.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "column_name.h"
#include "db_error.h"
#include "value_text.h"

namespace pasaje {

namespace {

// Names the row's largest copied value, the one that made its statement too long.
EDatabaseError StatementTooLong(const std::string& tabla, const std::vector<TField>& row,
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

// The row a copy stopped at, as the error names it: its primary key as the source holds
// it, or its place in the source's order when there is no key or the row could not be
// read; and the column, when one value was the cause.
std::string RowName(const std::string& tabla, const std::vector<std::string>& primaryKey, const TQuery& query,
                    int64_t fila, bool unread, const std::string& column) {
  std::string key;
  for (const std::string& name : primaryKey) {
    const TField* field = unread ? nullptr : query.FindField(name);
    if (!field) {
      key.clear();
      break;
    }
    key += key.empty() ? "with " : " and ";
    key += name + " = ";
    AppendLiteral(key, field->value, query.Dialect());
  }
  std::string text = "Table " + tabla + ", row ";
  if (!key.empty())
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
  } catch (...) {
    tCatalogo_.RollbackQuietly();
    throw;
  }
  tCatalogo_.Commit();
  return catalogo_.emplace(tabla, std::move(catalogo)).first->second;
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
  qOrigen.SetSQL("Select * from " + tabla);
  // Looked up before the rows are read on their own thread, which then has the source
  // connection to itself until the reading ends; it ends with the copy, however that ends.
  const TCatalogo& catalogo = Catalogo(tabla);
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
  struct TStopReading {
    TQuery& query;
    ~TStopReading() { query.StopReading(); }
  } stopReading{qOrigen};

  // The reading thread also makes each row's values list, all but its opening " (".
  const int dialect = qOrigen.Dialect();
  const auto rowText = [computed, dialect, writable = std::vector<bool>()](const std::vector<TField>& fields,
                                                                          std::string& text) mutable {
    if (writable.empty())
      for (const TField& field : fields) writable.push_back(!computed.count(field.name) && !field.array);
    for (size_t f = 0; f < fields.size(); ++f) {
      if (!writable[f]) continue;
      AppendLiteral(text, fields[f].value, dialect);
      text += ", ";
    }
    if (text.size() >= 2) text.resize(text.size() - 2);
    text += ");";
  };

  // The row being read or written, counted from 1, for the error that stops at it.
  int64_t fila = 1;
  bool reading = true;
  try {
    qOrigen.OpenReadingAhead(rowText);
    reading = false;

    size_t writable = 0;
    std::string columnList = " (";
    std::vector<const TField*> arrays;
    for (const TField& field : qOrigen.Fields()) {
      if (computed.count(field.name)) continue;
      ++writable;
      if (field.array) {
        arrays.push_back(&field);
        continue;
      }
      AppendColumnName(columnList, field.name, Destino.Dialect());
      columnList += ", ";
    }
    if (!writable) throw EDatabaseError("Table " + tabla + " has no column that can be copied");
    // The arrays go by a statement of their own after the row's: the server takes no
    // array parameter in an "update or insert".
    std::vector<const TField*> keyFields;
    if (!arrays.empty()) keyFields = PrepareArrayUpdate(tabla, arrays);
    if (columnList.size() > 2) columnList.resize(columnList.size() - 2);
    columnList += ")";

    const std::string head = "update or insert into " + tabla + columnList + " values (";
    while (!qOrigen.Eof()) {
      tDestino.EnsureActive();
      statement_.assign(head);
      statement_ += qOrigen.RowText();
      qDestino.SetSQL(statement_);
      if (qDestino.SentText().size() > kMaxStatementBytes) {
        throw StatementTooLong(tabla, qOrigen.Fields(), computed, qDestino.SentText().size());
      }
      qDestino.ExecQuery();
      if (!arrays.empty()) {
        statement_.assign(arrayHead_);
        for (size_t k = 0; k < keyFields.size(); ++k) {
          if (k) statement_ += " and ";
          AppendColumnName(statement_, keyFields[k]->name, Destino.Dialect());
          statement_ += " = ";
          AppendLiteral(statement_, keyFields[k]->value, dialect);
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
  } catch (const EDatabaseError& error) {
    // Only a failure at a row names one: not a table the source lacks.
    if (!qOrigen.Active()) throw;
    throw EDatabaseError(std::string(error.what()) + "\r\n" + RowName(tabla, catalogo.primaryKey, qOrigen, fila, reading, error.Column()),
                         error.Codes());
  }
  if (tDestino.Active()) tDestino.Commit();
  qOrigen.Close();
}

}  // namespace pasaje
