/*
 * Turns the metadata of a query's result into the program's fields and the layout needed to read
 * its rows. FetchCharAsVarChar first derives the metadata that rows are fetched with;
 * DescribeFields then reads it side by side with the server's own description, column by column.
 * The original description decides a field's kind, and the fetched one gives its offsets and
 * lengths. A column whose type has no FieldKind ends the work with an error.
 */
#include "fb_describe.h"

#include <optional>
#include <string>

#include "db_error.h"
#include "fb_status.h"
#include "row_fetch.h"
#include "texts.h"

namespace pasaje {
namespace {

// The lowest bit of a type code only says that the column can be null, so it is cleared before
// comparing: 449 and 448 are both SQL_VARYING.
std::optional<FieldKind> KindOf(unsigned type) {
  switch (type & ~1u) {
    case SQL_TEXT: return FieldKind::Char;
    case SQL_VARYING: return FieldKind::VarChar;
    case SQL_SHORT: return FieldKind::SmallInt;
    case SQL_LONG: return FieldKind::Integer;
    case SQL_INT64: return FieldKind::BigInt;
    case SQL_FLOAT: return FieldKind::Float;
    case SQL_DOUBLE: return FieldKind::Double;
    case SQL_TYPE_DATE: return FieldKind::Date;
    case SQL_TYPE_TIME: return FieldKind::Time;
    case SQL_TIMESTAMP: return FieldKind::Timestamp;
    case SQL_BLOB: return FieldKind::Blob;
    case SQL_BOOLEAN: return FieldKind::Boolean;
    case SQL_ARRAY: return FieldKind::Array;
    default: return std::nullopt;  // quads, D_FLOAT and codes without a text form
  }
}

// The kinds a Firebird 4 server describes when a connection asks for them natively;
// this client's header predates them.
constexpr unsigned kSqlTimeZoneEx = 32748;
constexpr unsigned kSqlTimestampZoneEx = 32750;
constexpr unsigned kSqlInt128 = 32752;
constexpr unsigned kSqlTimestampZone = 32754;
constexpr unsigned kSqlTimeZone = 32756;
constexpr unsigned kSqlDecFloat16 = 32760;
constexpr unsigned kSqlDecFloat34 = 32762;

// Names, for the error message, the types that KindOf turns down. The nullable bit is cleared here
// too, so 32753 reads as 32752, INT128; a code not listed is shown as its even number.
std::string TypeName(unsigned type) {
  switch (type & ~1u) {
    case SQL_D_FLOAT: return "D_FLOAT";
    case SQL_QUAD: return "QUAD";
    case SQL_NULL: return "NULL";
    case kSqlInt128: return "INT128";
    case kSqlDecFloat16: return "DECFLOAT(16)";
    case kSqlDecFloat34: return "DECFLOAT(34)";
    case kSqlTimeZone:
    case kSqlTimeZoneEx: return "TIME WITH TIME ZONE";
    case kSqlTimestampZone:
    case kSqlTimestampZoneEx: return "TIMESTAMP WITH TIME ZONE";
    default: return Arg(Tr("Database", "number %1"), {std::to_string(type & ~1u)});
  }
}

// A result column of a kind the program cannot read stops the query: left out, its
// values would be neither copied nor compared, and nothing would say so.
EDatabaseError UnreadableColumn(Firebird::IMessageMetadata* described, unsigned i, unsigned type, TStatus& status) {
  const std::string name = described->getAlias(&status, i);
  status.Check();
  const std::string relation = described->getRelation(&status, i);
  status.Check();
  // A column that is an expression, such as a count, belongs to no relation, and the message then
  // leaves the table out.
  return EDatabaseError(
      relation.empty()
          ? Arg(Tr("Database", "Column %1 is of type %2, which the program cannot read"), {name, TypeName(type)})
          : Arg(Tr("Database", "Column %1 of %2 is of type %3, which the program cannot read"),
                {name, relation, TypeName(type)}));
}

}  // namespace

// The builder starts from the described columns, so whatever is not changed here stays as the
// server gave it. A VARCHAR carries a length word that a CHAR lacks, so offsets can differ from
// the described ones: rows fetched with this metadata must be read with its offsets, not the
// original's.
TOwned<Firebird::IMessageMetadata> FetchCharAsVarChar(Firebird::IMessageMetadata* described, TStatus& status) {
  TOwned<Firebird::IMetadataBuilder> builder(described->getBuilder(&status));
  status.Check();
  const unsigned count = described->getCount(&status);
  status.Check();
  for (unsigned i = 0; i < count; ++i) {
    const unsigned type = described->getType(&status, i);
    status.Check();
    if ((type & ~1u) != SQL_TEXT) continue;
    // The nullable bit is carried over: a nullable CHAR, 453, becomes 449, a nullable VARCHAR.
    builder->setType(&status, i, SQL_VARYING | (type & 1u));
    status.Check();
  }
  TOwned<Firebird::IMessageMetadata> metadata(builder->getMetadata(&status));
  status.Check();
  return metadata;
}

// The two metadata objects must have the same columns in the same order, as FetchCharAsVarChar
// leaves them, because one index serves both. The layout's columns and the arrays list are
// appended to, one entry per field, so both must come in empty for their indexes to match those of
// the returned fields.
std::vector<TField> DescribeFields(Firebird::IMessageMetadata* described, Firebird::IMessageMetadata* fetched,
                                   TStatus& status, TRowLayout& layout,
                                   std::vector<std::pair<std::string, std::string>>& arrays) {
  const unsigned count = fetched->getCount(&status);
  status.Check();
  std::vector<TField> fields;
  for (unsigned i = 0; i < count; ++i) {
    // The kind as described: a CHAR stays a CHAR, fetched as a VARCHAR.
    const unsigned type = described->getType(&status, i);
    status.Check();
    const auto kind = KindOf(type);
    if (!kind) throw UnreadableColumn(described, i, type, status);
    TField field;
    field.name = fetched->getAlias(&status, i);
    field.value.kind = *kind;
    field.value.scale = fetched->getScale(&status, i);
    // The collation, when the column has one of its own, is in the high byte.
    field.charsetId = fetched->getCharSet(&status, i) & 0xFFu;
    // Offsets and length come from the fetched metadata, since that is the form the row buffer
    // has.
    const TRowLayout::TColumn column = {fetched->getOffset(&status, i), fetched->getNullOffset(&status, i),
                                        fetched->getLength(&status, i)};
    status.Check();
    if (*kind == FieldKind::Array) {
      // The field's own array pointer stays null here. The pair holds the relation and the
      // underlying column, not the alias: for "select A as B" the field is named B, but the
      // array's shape is declared under A.
      arrays.emplace_back(fetched->getRelation(&status, i), fetched->getField(&status, i));
      status.Check();
    } else {
      // An empty pair keeps the list in step with the fields.
      arrays.emplace_back();
    }
    fields.push_back(std::move(field));
    layout.columns.push_back(column);
  }
  return fields;
}

}  // namespace pasaje
