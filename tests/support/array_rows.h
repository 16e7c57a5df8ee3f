/*
 * Builds table text, raw array bytes and a reading query from one list of columns, so that rows
 * can be written as binary slices and read back element by element as SQL text. The slice builders
 * lay elements end to end as the array parameters carry them, and the row functions return one
 * slice per column in the list's order. Inserting composes a statement with a parameter mark per
 * array, then runs it on a connection and transaction of its own, committed before returning.
 * Column list, row functions and replaced positions depend on the same order and must change
 * together.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db_array.h"
#include "db_connection.h"
#include "db_statement.h"

namespace pasaje::test {

// A table ARREGLOS with an array of every element kind, and rows for it written
// through the database layer's array parameters.

template <typename T>
inline std::string Slice(std::initializer_list<T> elements) {
  std::string bytes;
  // Copies each element's memory as it stands, so the template argument fixes the element width:
  // Slice<int16_t>({-9999, 1}) gives 4 bytes.
  for (const T& element : elements) bytes.append(reinterpret_cast<const char*>(&element), sizeof element);
  return bytes;
}

// A VARCHAR(length) element in a slice: its bytes, then NULs up to the length and its word.
inline std::string Varchars(size_t length, std::initializer_list<std::string_view> texts) {
  std::string bytes;
  for (std::string_view text : texts) {
    bytes += text;
    // Each element takes length + 2 bytes whatever its text: with length 8, "O'Brien" is 7 bytes
    // and 3 NULs. A text must not exceed length, as the unsigned subtraction would wrap once it
    // passed length + 2.
    bytes.append(length + 2 - text.size(), '\0');
  }
  return bytes;
}

// CHAR elements are padded with spaces to exactly the length, with no extra word: "ab" in a
// char(3) becomes "ab" and one space. A longer text would wrap the subtraction.
inline std::string Chars(size_t length, std::initializer_list<std::string_view> texts) {
  std::string bytes;
  for (std::string_view text : texts) {
    bytes += text;
    bytes.append(length - text.size(), ' ');
  }
  return bytes;
}

// Two 4-byte members with no padding between them, so Slice can copy it whole as 8 bytes; {60369,
// 1} is 2024-02-29 00:00:00.0001.
struct TStamp {
  int32_t date;   // days since 1858-11-17
  uint32_t time;  // ten-thousandths of a second
};

// One array column of the fixture: its declaration and every element as SQL names it.
struct TArrayColumnCase {
  const char* name;
  const char* type;
  // Lower and upper bound of each dimension, both inclusive, repeating what the type declares:
  // "smallint[2]" is {1, 2}, since a lone number counts from 1. The query handles one or two
  // dimensions.
  std::vector<std::pair<int, int>> bounds;
};

// The position here is the index of the column's slice in a row: NOMBRES is 8, MARCAS is 13.
inline const std::vector<TArrayColumnCase> kArrayColumns = {
    {"ENTEROS", "integer[-1:1]", {{-1, 1}}},
    {"CHICOS", "smallint[2]", {{1, 2}}},
    {"GRANDES", "bigint[0:1]", {{0, 1}}},
    {"PRECIOS", "numeric(15,2)[3]", {{1, 3}}},
    {"TASAS", "decimal(9,3)[2]", {{1, 2}}},
    {"MARGENES", "numeric(4,2)[2]", {{1, 2}}},
    {"MEDIDAS", "double precision[2, 0:2]", {{1, 2}, {0, 2}}},
    {"PESOS", "float[2]", {{1, 2}}},
    {"NOMBRES", "varchar(8)[1:4]", {{1, 4}}},
    {"CODIGOS", "char(3)[2]", {{1, 2}}},
    {"FECHAS", "date[4]", {{1, 4}}},
    {"HORAS", "time[2]", {{1, 2}}},
    {"MOMENTOS", "timestamp[2:3, 0:1]", {{2, 3}, {0, 1}}},
    {"MARCAS", "boolean[2]", {{1, 2}}},
};

inline std::string ArraySchema() {
  std::string sql = "create table ARREGLOS (CODIGO integer not null primary key";
  for (const TArrayColumnCase& column : kArrayColumns) sql += std::string(", ") + column.name + " " + column.type;
  return sql + ", NOTA varchar(10));\n";
}

// Every element of every array, by key, as isql prints them.
inline std::string ElementsQuery(const std::string& where = "") {
  // `where` is placed as given, so it must bring its own WHERE keyword; left empty, every row is
  // read.
  std::string sql = "select CODIGO, NOTA";
  for (const TArrayColumnCase& column : kArrayColumns) {
    const auto& [lower0, upper0] = column.bounds[0];
    for (int i = lower0; i <= upper0; ++i) {
      if (column.bounds.size() == 1) {
        sql += std::string(", ") + column.name + "[" + std::to_string(i) + "]";
        continue;
      }
      // The second subscript runs fastest: MEDIDAS gives [1, 0], [1, 1], [1, 2], then [2, 0] to
      // [2, 2].
      for (int j = column.bounds[1].first; j <= column.bounds[1].second; ++j)
        sql += std::string(", ") + column.name + "[" + std::to_string(i) + ", " + std::to_string(j) + "]";
    }
  }
  return sql + " from ARREGLOS " + where + " order by CODIGO;";
}

// The fixture's rows, their arrays given as slices (nullopt for NULL), written through
// the database layer's array parameters.
using TSlices = std::vector<std::optional<std::string>>;

// Executes `sql`, whose parameters are the arrays of `table` named by `arrays`, in order.
inline void ExecuteWithArrays(const TCredentials& credentials, const std::string& alias, const std::string& table,
                              const std::string& sql, const std::vector<std::string>& arrays, const TSlices& slices) {
  TConnection connection(alias);
  connection.SetCredentials(credentials);
  connection.Open();
  TTransaction transaction(connection, kReadCommittedNoWait);
  const std::map<std::string, TArrayColumn> shapes = ArrayColumns(connection, transaction, table);
  std::vector<TArrayColumn> columns;
  std::vector<FieldData> arrayValues;
  for (size_t c = 0; c < arrays.size(); ++c) {
    // The shape comes from the table itself, and at() throws if it has no array of that name.
    // `slices` is indexed unchecked, so it needs an entry for each name.
    columns.push_back(shapes.at(arrays[c]));
    arrayValues.push_back(slices[c] ? FieldData{FieldKind::Array, 0, false, *slices[c]}
                                    : FieldData{FieldKind::Array, 0, true, {}});
  }
  TStatement statement(connection, transaction);
  statement.SetSQL(sql);
  // Columns and values go in the order of the statement's parameter marks.
  statement.SetArrayColumns(columns);
  transaction.EnsureActive();
  statement.ExecQuery(arrayValues);
  transaction.Commit();
  connection.Close();
}

inline void InsertRow(const TCredentials& credentials, const std::string& alias, const std::string& table,
                      const std::string& names, const std::string& values, const std::vector<std::string>& arrays,
                      const TSlices& slices) {
  std::string allNames = names, marks;
  for (const std::string& array : arrays) {
    allNames += ", " + array;
    // Each mark brings its own leading comma, so `values` must hold at least one value: "1, 'x'"
    // with two arrays becomes "1, 'x', ?, ?".
    marks += ", ?";
  }
  ExecuteWithArrays(credentials, alias, table,
                    "insert into " + table + " (" + allNames + ") values (" + values + marks + ")", arrays, slices);
}

// `nota` goes between quotes unchanged, so an apostrophe in it must already be doubled, and it has
// to fit varchar(10).
inline void InsertRow(const TCredentials& credentials, const std::string& alias, int codigo, const std::string& nota,
                      const TSlices& slices) {
  std::vector<std::string> arrays;
  for (const TArrayColumnCase& column : kArrayColumns) arrays.push_back(column.name);
  InsertRow(credentials, alias, "ARREGLOS", "CODIGO, NOTA", std::to_string(codigo) + ", '" + nota + "'", arrays,
            slices);
}

inline TSlices FullRow() {
  // Numerics are given as integers scaled by their decimals, in the width their precision needs:
  // numeric(15,2) in 8 bytes, decimal(9,3) in 4, numeric(4,2) in 2. The string_view with its
  // explicit length keeps the NUL inside "a\0b", where a plain literal would end.
  return {
      Slice<int32_t>({std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max()}),
      Slice<int16_t>({-32768, 32767}),
      Slice<int64_t>({std::numeric_limits<int64_t>::min() + 1, std::numeric_limits<int64_t>::max()}),
      Slice<int64_t>({-5, 999999999999999, 100}),  // -0.05, 9999999999999.99, 1.00
      Slice<int32_t>({-1, 2147483647}),              // -0.001, 2147483.647
      Slice<int16_t>({-9999, 1}),                    // -99.99, 0.01
      Slice<double>({0.1, -0.0, 5e-324, -1.7976931348623157e308, 1.0 / 3, 12.5}),
      Slice<float>({0.1f, std::numeric_limits<float>::max()}),
      Varchars(8, {"O'Brien", "", "a  ", "\x80\xf1\r\n;?:"}),
      Chars(3, {"ab", std::string_view("a\0b", 3)}),
      Slice<int32_t>({0, 60369, -678575, 2973483}),  // 1858-11-17, 2024-02-29, 0001-01-01, 9999-12-31
      Slice<uint32_t>({0, 863999999}),                 // 00:00, 23:59:59.9999
      Slice<TStamp>({{60369, 0}, {60369, 1}, {-678575, 0}, {2973483, 863999999}}),
      Slice<uint8_t>({1, 0}),
  };
}

inline TSlices OtherRow() {
  TSlices row = FullRow();
  // Each replacement keeps its column's element count (3, 4 and 2), so the slices stay the same
  // size as the full row's.
  row[0] = Slice<int32_t>({7, 8, 9});
  row[8] = Varchars(8, {"viejo", "", "", ""});
  row[13] = Slice<uint8_t>({0, 0});
  return row;
}

}  // namespace pasaje::test
