#include "table_comparison.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "byte_charsets.h"
#include "catalogue.h"
#include "column_name.h"
#include "copy_literal.h"
#include "db_error.h"
#include "db_query.h"
#include "value_text.h"
#include "texts.h"

namespace pasaje {
namespace {

// The longest part of a text or blob a difference shows.
constexpr size_t kShownBytes = 60;

bool IsText(FieldKind kind) { return kind == FieldKind::Char || kind == FieldKind::VarChar || kind == FieldKind::Blob; }
bool IsInteger(FieldKind kind) {
  return kind == FieldKind::SmallInt || kind == FieldKind::Integer || kind == FieldKind::BigInt;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

template <typename T>
T Native(std::string_view bytes) {
  T native{};
  std::memcpy(&native, bytes.data(), std::min(sizeof native, bytes.size()));
  return native;
}

template <typename T>
T Native(const FieldData& value) {
  return Native<T>(value.bytes);
}

int64_t AsInteger(const FieldData& value) {
  switch (value.kind) {
    case FieldKind::SmallInt: return Native<int16_t>(value);
    case FieldKind::Integer: return Native<int32_t>(value);
    default: return Native<int64_t>(value);
  }
}

template <typename T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Whether a key column of these two kinds has one order on both sides that this
// comparison follows: the server's order of the key in its own collation must agree
// with it, which the reading checks row by row.
bool Orderable(const FieldData& a, const FieldData& b) {
  if (IsInteger(a.kind) && IsInteger(b.kind)) return a.scale == b.scale;
  if ((a.kind == FieldKind::Char || a.kind == FieldKind::VarChar) &&
      (b.kind == FieldKind::Char || b.kind == FieldKind::VarChar))
    return true;
  switch (a.kind) {
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::Timestamp:
    case FieldKind::Boolean:
    case FieldKind::Double:
    case FieldKind::Float: return a.kind == b.kind;
    default: return false;
  }
}

// Keys as the server orders them: NULL first (a primary key has none), numbers by value,
// text by its bytes with trailing blanks not counting.
int CompareKey(const FieldData& a, const FieldData& b) {
  if (a.isNull || b.isNull) return Order(!a.isNull, !b.isNull);
  if (IsInteger(a.kind)) return Order(AsInteger(a), AsInteger(b));
  switch (a.kind) {
    case FieldKind::Char:
    case FieldKind::VarChar: {
      const int order = WithoutTrailingBlanks(a.bytes).compare(WithoutTrailingBlanks(b.bytes));
      return Order(order, 0);
    }
    case FieldKind::Date: return Order(Native<int32_t>(a), Native<int32_t>(b));
    case FieldKind::Time: return Order(Native<uint32_t>(a), Native<uint32_t>(b));
    case FieldKind::Timestamp: {
      const int days = Order(Native<int32_t>(a), Native<int32_t>(b));
      return days ? days : Order(Native<uint32_t>(a.bytes.substr(4)), Native<uint32_t>(b.bytes.substr(4)));
    }
    case FieldKind::Double: return Order(Native<double>(a), Native<double>(b));
    case FieldKind::Float: return Order(Native<float>(a), Native<float>(b));
    default: return Order(a.bytes, b.bytes);
  }
}

// The nearest value of a floating-point kind to an exact number, as the copy writes it.
std::optional<double> Nearest(const FieldData& exact, FieldKind kind, int dialect) {
  return NearestApproximate(ExactText(exact, dialect), kind == FieldKind::Float);
}

// Whether a destination value is what the copy of the source value leaves: the same
// bits, or for values of different kinds the same literal.
bool SameValue(const FieldData& s, int sourceDialect, const FieldData& d, int destinationDialect) {
  if (s.isNull || d.isNull) return s.isNull == d.isNull;
  // An exact number in a floating-point column is its nearest value there, bit for bit.
  const bool exact = (IsInteger(s.kind) && !(s.kind == FieldKind::Integer && sourceDialect == 1 && s.scale <= -5)) ||
                     s.kind == FieldKind::VarChar;
  if (exact && (d.kind == FieldKind::Double || d.kind == FieldKind::Float)) {
    if (const std::optional<double> nearest = Nearest(s, d.kind, sourceDialect)) {
      if (d.kind == FieldKind::Float) return static_cast<float>(*nearest) == Native<float>(d) &&
                                             std::signbit(*nearest) == std::signbit(Native<float>(d));
      return std::bit_cast<uint64_t>(*nearest) == std::bit_cast<uint64_t>(Native<double>(d));
    }
  }
  // An array is copied only into an array of its own shape, element for element.
  if (s.kind == FieldKind::Array || d.kind == FieldKind::Array) return s.kind == d.kind && s.bytes == d.bytes;
  // CHAR is padded to its own length on each side.
  if (s.kind == FieldKind::Char || d.kind == FieldKind::Char) {
    if (IsText(s.kind) && IsText(d.kind)) return WithoutTrailingBlanks(s.bytes) == WithoutTrailingBlanks(d.bytes);
  }
  if ((s.kind == d.kind && s.scale == d.scale) || (IsText(s.kind) && IsText(d.kind))) return s.bytes == d.bytes;
  std::string a, b;
  AppendLiteral(a, s, sourceDialect);
  AppendLiteral(b, d, destinationDialect);
  return a == b;
}

template <typename... T>
std::string Printed(const char* format, T... values) {
  char text[64];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

bool Printable(std::string_view bytes) {
  for (const unsigned char byte : bytes)
    if ((byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\t') || byte == 0x7f) return false;
  return true;
}

// A value as a difference shows it: nothing in it can end or break the report's line.
std::string Shown(const FieldData& value, int dialect) {
  if (value.isNull) return "NULL";
  switch (value.kind) {
    case FieldKind::Double: return Printed("%.17g", Native<double>(value));
    case FieldKind::Float: return Printed("%.9g", static_cast<double>(Native<float>(value)));
    case FieldKind::Char:
    case FieldKind::VarChar:
    case FieldKind::Blob:
    case FieldKind::Array: break;
    default: return ValueText(value, dialect);
  }
  const std::string_view bytes = value.bytes.substr(0, kShownBytes);
  std::string shown;
  // An array shows as the bytes of its slice.
  if (value.kind != FieldKind::Array && (value.kind != FieldKind::Blob || Printable(value.bytes))) {
    shown = "'";
    for (const unsigned char byte : bytes) {
      if (byte == '\'') shown += "''";
      else if (byte == '\r') shown += "\\r";
      else if (byte == '\n') shown += "\\n";
      else if (byte == '\t') shown += "\\t";
      else if (byte == '\\') shown += "\\\\";
      else if (byte < 0x20 || byte == 0x7f) shown += Printed("\\x%02X", byte);
      else shown += static_cast<char>(byte);
    }
    shown += "'";
  } else {
    shown = "x'";
    for (const unsigned char byte : bytes) shown += Printed("%02X", byte);
    shown += "'";
  }
  if (value.bytes.size() > kShownBytes) shown += Arg(Tr("Verify", "... (%1 bytes)"), {std::to_string(value.bytes.size())});
  return shown;
}

// The two values of a difference; when both are cut at the same place, where they part.
void ShowPair(TDifference& difference, const FieldData& s, int sourceDialect, const FieldData& d,
              int destinationDialect) {
  difference.source = Shown(s, sourceDialect);
  difference.destination = Shown(d, destinationDialect);
  if (difference.source == difference.destination && !s.isNull && !d.isNull) {
    const auto [a, b] = std::mismatch(s.bytes.begin(), s.bytes.end(), d.bytes.begin(), d.bytes.end());
    const std::string where =
        Arg(Tr("Verify", ", first difference at byte %1"), {std::to_string(a - s.bytes.begin() + 1)});
    difference.source += where;
    difference.destination += where;
    static_cast<void>(b);
  }
}

// The columns of a table's "Select * from" that have a text form, with their kinds.
std::vector<TField> Columns(TConnection& connection, TTransaction& transaction, const std::string& tabla) {
  TQuery query(connection, transaction);
  query.SetSQL("Select * from " + tabla + " where 1 = 0");
  query.Open();
  std::vector<TField> columns = query.Fields();
  query.Close();
  return columns;
}

const TField* Find(const std::vector<TField>& fields, std::string_view name) {
  for (const TField& field : fields)
    if (field.name == name) return &field;
  return nullptr;
}

// Whether a text column holds the same characters in other bytes on the two sides: both
// are in character sets, other ones. NONE and OCTETS (numbered 0 and 1) hold bytes,
// which the copy carries as they are.
bool OtherSets(const TField& a, const TField& b) {
  return a.charsetId > 1 && b.charsetId > 1 && a.charsetId != b.charsetId;
}

// A side whose set the program does not read itself has the server read it as UTF8.
void AppendAsUtf8(std::string& sql, const TField& column, int dialect) {
  std::string name;
  AppendColumnName(name, column.name, dialect);
  sql += "cast(" + name + " as blob sub_type text character set UTF8)";
}


// One side's rows in key order, with a check that the server's order is the one the
// comparison follows.
class TSide {
 public:
  TSide(TConnection& connection, TTransaction& transaction, const std::string& sql,
        const std::vector<size_t>& keyColumns)
      : query_(connection, transaction), keyColumns_(keyColumns) {
    query_.SetSQL(sql);
    query_.OpenReadingAhead(nullptr);
    CheckOrder();
  }
  bool Eof() const { return query_.Eof(); }
  const std::vector<TField>& Fields() const { return query_.Fields(); }
  int Dialect() const { return query_.Dialect(); }
  void Next() {
    query_.Next();
    CheckOrder();
  }

 private:
  void CheckOrder() {
    if (query_.Eof()) return;
    const std::vector<TField>& fields = query_.Fields();
    if (!previous_.empty()) {
      int order = 0;
      for (size_t k = 0; k < keyColumns_.size() && order == 0; ++k) {
        FieldData before = fields[keyColumns_[k]].value;
        before.bytes = previous_[k];
        order = CompareKey(before, fields[keyColumns_[k]].value);
      }
      if (order >= 0) throw EDatabaseError(Tr("Verify", "its keys do not come in an order this comparison can follow"));
    }
    previous_.resize(keyColumns_.size());
    for (size_t k = 0; k < keyColumns_.size(); ++k) previous_[k].assign(fields[keyColumns_[k]].value.bytes);
  }

  TQuery query_;
  std::vector<size_t> keyColumns_;
  std::vector<std::string> previous_;
};

}  // namespace

TTableComparer::TTableComparer(TConnection& origen, TConnection& destino)
    : origen_(origen),
      destino_(destino),
      tOrigen_(origen, kReadOnlySnapshotNoWait),
      tDestino_(destino, kReadOnlySnapshotNoWait) {}

TTableComparer::~TTableComparer() { End(); }

void TTableComparer::End() noexcept {
  tDestino_.EndQuietly();
  tOrigen_.EndQuietly();
}

TTableComparison TTableComparer::Compare(const std::string& tabla, size_t maxDifferences) {
  TTableComparison result;
  result.tabla = tabla;
  const auto cannot = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };

  const std::vector<std::string> key = PrimaryKeyColumns(destino_, tDestino_, CatalogueName(tabla));
  if (key.empty()) return cannot(Tr("Verify", "the destination table has no primary key to match its rows by"));
  const std::vector<std::string> computed = ComputedColumns(origen_, tOrigen_, CatalogueName(tabla));

  // The copied columns, in the source's order, and where the key lies among them.
  std::vector<TField> columns;
  for (TField& field : Columns(origen_, tOrigen_, tabla))
    if (std::find(computed.begin(), computed.end(), field.name) == computed.end()) columns.push_back(std::move(field));
  const std::vector<TField> destination = Columns(destino_, tDestino_, tabla);
  for (const TField& column : columns)
    if (!Find(destination, column.name)) return cannot(Arg(Tr("Verify", "the destination table has no column %1"), {column.name}));
  std::vector<size_t> keyColumns;
  for (const std::string& name : key) {
    const auto at = std::find_if(columns.begin(), columns.end(), [&](const TField& f) { return f.name == name; });
    if (at == columns.end()) return cannot(Arg(Tr("Verify", "the source table has no copied column %1 of the key"), {name}));
    if (!Orderable(at->value, Find(destination, name)->value))
      return cannot(Arg(Tr("Verify", "its key column %1 is of a kind the comparison cannot order on both sides"), {name}));
    keyColumns.push_back(static_cast<size_t>(at - columns.begin()));
  }

  // Text columns, other than the key, whose character sets differ between the sides.
  std::vector<bool> converted(columns.size(), false);
  for (size_t c = 0; c < columns.size(); ++c) {
    const TField& other = *Find(destination, columns[c].name);
    converted[c] = IsText(columns[c].value.kind) && IsText(other.value.kind) && OtherSets(columns[c], other) &&
                   std::find(keyColumns.begin(), keyColumns.end(), c) == keyColumns.end();
  }
  // A converted column is read by the program itself wherever it can, in its own set's
  // characters: never through the server's conversion, which the copy may have met too.
  const auto readItself = [&](const TField& column) { return DecodesItself(column.charsetId); };

  // The same columns in the same order on both sides, each side spelling the names its dialect needs.
  const auto select = [&](int dialect, const std::vector<TField>& side) {
    std::string sql = "select ";
    for (size_t c = 0; c < columns.size(); ++c) {
      if (c) sql += ", ";
      if (converted[c] && !readItself(*Find(side, columns[c].name)))
        AppendAsUtf8(sql, *Find(side, columns[c].name), dialect);
      else
        AppendColumnName(sql, columns[c].name, dialect);
    }
    sql += " from " + tabla + " order by ";
    for (size_t k = 0; k < key.size(); ++k) {
      if (k) sql += ", ";
      AppendColumnName(sql, key[k], dialect);
    }
    return sql;
  };

  try {
    TSide source(origen_, tOrigen_, select(origen_.Dialect(), columns), keyColumns);
    TSide target(destino_, tDestino_, select(destino_.Dialect(), destination), keyColumns);
    const auto note = [&](TDifference difference) {
      if (result.differences.size() < maxDifferences) result.differences.push_back(std::move(difference));
      ++result.differenceCount;
    };
    const std::string joined = Tr("Copy", "%1 and %2");
    const auto keyText = [&] {
      std::string text;
      for (size_t k = 0; k < keyColumns.size(); ++k) {
        std::string column = key[k] + " = ";
        AppendLiteral(column, source.Fields()[keyColumns[k]].value, source.Dialect());
        text = k ? Arg(joined, {text, column}) : std::move(column);
      }
      return text;
    };
    while (!source.Eof() || !target.Eof()) {
      int order = source.Eof() ? 1 : (target.Eof() ? -1 : 0);
      for (size_t k = 0; k < keyColumns.size() && order == 0; ++k)
        order = CompareKey(source.Fields()[keyColumns[k]].value, target.Fields()[keyColumns[k]].value);
      if (order > 0) {
        ++result.destinationOnly;
        target.Next();
        continue;
      }
      if (order < 0) {
        ++result.missing;
        note({keyText(), {}, {}, {}});
        source.Next();
        continue;
      }
      bool same = true;
      for (size_t c = 0; c < columns.size(); ++c) {
        FieldData s = source.Fields()[c].value;
        FieldData d = target.Fields()[c].value;
        bool readable = true;
        std::string sText, dText;
        if (converted[c]) {
          // Compared as UTF-8 and as the kinds they are: CHAR without its padding.
          const TField& there = *Find(destination, columns[c].name);
          if (!s.isNull && readItself(columns[c])) {
            readable = AppendAsUtf8(sText, s.bytes, columns[c].charsetId);
            s.bytes = sText;
          }
          if (!d.isNull && readItself(there)) {
            readable = AppendAsUtf8(dText, d.bytes, there.charsetId) && readable;
            d.bytes = dText;
          }
          s.kind = columns[c].value.kind;
          d.kind = there.value.kind;
          if (!readable) {
            // A byte that is no character of its set equals nothing: the copy refuses it.
            s = source.Fields()[c].value;
            d = target.Fields()[c].value;
          }
        }
        if (readable && SameValue(s, source.Dialect(), d, target.Dialect())) continue;
        same = false;
        TDifference difference{keyText(), columns[c].name, {}, {}};
        ShowPair(difference, s, source.Dialect(), d, target.Dialect());
        note(std::move(difference));
      }
      ++(same ? result.equal : result.changed);
      source.Next();
      target.Next();
    }
  } catch (const EDatabaseError& error) {
    if (error.Codes().empty()) return cannot(error.what());
    throw;
  }
  return result;
}

}  // namespace pasaje
