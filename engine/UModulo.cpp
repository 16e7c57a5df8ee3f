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
    if (computed.count(field.name)) continue;
    if (!largest || field.value.bytes.size() > largest->value.bytes.size()) largest = &field;
  }
  return EDatabaseError("Table " + tabla + " cannot be copied: column " + largest->name + " holds a value of " +
                        std::to_string(largest->value.bytes.size()) + " bytes, and its row needs a statement of " +
                        std::to_string(statementBytes) + " bytes, more than the " +
                        std::to_string(kMaxStatementBytes) + " bytes the server accepts.");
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

const std::set<std::string>& TModulo::ComputedColumns(const std::string& tabla) {
  if (auto known = computed_.find(tabla); known != computed_.end()) return known->second;
  std::string sql =
      "select rf.rdb$field_name from rdb$relation_fields rf"
      " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
      " where f.rdb$computed_blr is not null and rf.rdb$relation_name = upper(";
  AppendLiteral(sql, FieldData{FieldKind::VarChar, 0, false, tabla}, Origen.Dialect());
  sql += ")";
  std::set<std::string> columns;
  tCatalogo_.StartTransaction();
  qCatalogo_.SetSQL(std::move(sql));
  for (qCatalogo_.Open(); !qCatalogo_.Eof(); qCatalogo_.Next()) {
    std::string_view name = qCatalogo_.Fields().at(0).value.bytes;
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    columns.emplace(name);
  }
  qCatalogo_.Close();
  tCatalogo_.Commit();
  return computed_.emplace(tabla, std::move(columns)).first->second;
}

void TModulo::PasarTabla(const std::string& tabla) {
  qDestino.Close();
  qDestino.SetSQL({});
  qOrigen.SetSQL({});
  qOrigen.SetSQL("Select * from " + tabla);
  // Looked up before the rows are read on their own thread, which then has the source
  // connection to itself until the reading ends; it ends with the copy, however that ends.
  const std::set<std::string>& computed = ComputedColumns(tabla);
  struct TStopReading {
    TQuery& query;
    ~TStopReading() { query.StopReading(); }
  } stopReading{qOrigen};

  // The reading thread also makes each row's values list, all but its opening " (".
  const int dialect = qOrigen.Dialect();
  qOrigen.OpenReadingAhead([computed, dialect, writable = std::vector<bool>()](
                               const std::vector<TField>& fields, std::string& text) mutable {
    if (writable.empty())
      for (const TField& field : fields) writable.push_back(!computed.count(field.name));
    for (size_t f = 0; f < fields.size(); ++f) {
      if (!writable[f]) continue;
      AppendLiteral(text, fields[f].value, dialect);
      text += ", ";
    }
    if (text.size() >= 2) text.resize(text.size() - 2);
    text += ");";
  });

  size_t writable = 0;
  std::string columnList = " (";
  for (const TField& field : qOrigen.Fields()) {
    if (computed.count(field.name)) continue;
    ++writable;
    AppendColumnName(columnList, field.name, Destino.Dialect());
    columnList += ", ";
  }
  if (!writable) throw EDatabaseError("Table " + tabla + " has no column that can be copied");
  columnList.resize(columnList.size() - 2);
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
    qOrigen.Next();
  }
  if (tDestino.Active()) tDestino.Commit();
  qOrigen.Close();
}

}  // namespace pasaje
