// The values too long for a statement's literal: written after their row, by a statement
// whose parameter is a blob filled in segments.

#include <algorithm>
#include <optional>
#include <string>

#include "UModulo.h"
#include "byte_charsets.h"
#include "column_name.h"
#include "segmented_text.h"
#include "texts.h"

namespace pasaje {
namespace {

// The pieces a value held whole is written in.
constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

// Builds the clause that finds one written row again, such as " where A = 1 and B = 2;".
// `literals` must run parallel to `own`, as one index serves both. The result is empty when there
// is no key or a key column is not among the row's fields, because a partial key could match other
// rows.
std::optional<std::string> TModulo::KeyCondition(const TCatalogo& catalogo, std::span<const TField> own,
                                                 const std::vector<TColumnLiteral>& literals) const {
  if (catalogo.destinoKey.empty()) return std::nullopt;
  std::string where = " where ";
  for (const std::string& name : catalogo.destinoKey) {
    size_t f = 0;
    while (f < own.size() && own[f].name != name) ++f;
    if (f == own.size()) return std::nullopt;
    // Seven is the length of " where ", so only the second and later columns get an "and".
    if (where.size() > 7) where += " and ";
    AppendColumnName(where, name, Destino.Dialect());
    where += " = ";
    AppendCopyLiteral(where, own[f].value, literals[f], qOrigen.Dialect());
  }
  where += ';';
  return where;
}

void TModulo::WriteBlob(const std::string& tabla, const TCatalogo& catalogo, const TField& field,
                        const TColumnLiteral& literal, const std::string& where) {
  std::string sql = "update " + tabla + " set ";
  AppendColumnName(sql, field.name, Destino.Dialect());
  sql += " = ?" + where;
  qBlob_.SetSQL(sql);

  // How the text changes set on the way, as the literal would have it change.
  const TColumnType* destination = FindColumn(catalogo.destino, field.name);
  const unsigned from = field.charsetId;
  // A destination that is missing or not text counts as NONE, which switches off any conversion
  // below.
  const unsigned to = destination && destination->Text() ? destination->charset : kCharsetNone;
  const auto binary = [](unsigned set) { return set == kCharsetNone || set == kCharsetOctets; };
  std::optional<TSegmentedText> carried;
  std::optional<unsigned> serverFrom;
  // Equal sets, or NONE or OCTETS on either side, send the bytes unchanged.
  if (from != to && !binary(from) && !binary(to)) {
    if (DecodesItself(from) && DecodesItself(to))
      carried.emplace(from, to, field.name, literal.charset ? literal.charset->name : std::string(),
                      destination->charsetName);
    else
      serverFrom = from;  // a set the program does not read: the server converts it
  }
  std::string piece;
  const auto content = [&](const std::function<void(std::string_view)>& write) {
    const auto pass = [&](std::string_view bytes) {
      if (!carried) return write(bytes);
      piece.clear();
      carried->Feed(bytes, piece);
      write(piece);
    };
    // A streamed value is read from the source while it is being written, so it is never gathered
    // whole here. One already in memory is cut up: 150000 bytes go as 65536, 65536 and 18928.
    if (field.value.streamed) {
      qOrigen.ReadStreamedBlob(field.value, pass);
    } else {
      for (std::string_view rest = field.value.bytes; !rest.empty(); rest.remove_prefix(std::min(rest.size(), kPieceBytes)))
        pass(rest.substr(0, kPieceBytes));
    }
    // Must follow the last piece, since only then has the converter been given the whole text.
    if (carried) carried->Finish();
  };
  try {
    qBlob_.ExecQueryWithBlob(content, serverFrom);
  } catch (EDatabaseError& error) {
    // A column the error already names is kept. The catch is by reference, so the rethrown error
    // carries the name set here.
    if (error.Column().empty()) error.SetColumn(field.name);
    throw;
  }
}

// Flushes and builds the condition at the first streamed value only, then reuses it for the row's
// other blobs. The flush must come before the update, which would otherwise find no row to fill.
void TModulo::WriteStreamedBlobs(const std::string& tabla, const TCatalogo& catalogo, TCopia& copia) {
  std::optional<std::string> where;
  for (size_t f = 0; f < copia.own.size(); ++f) {
    const TField& field = copia.own[f];
    if (!copia.plan.writable[f] || !field.value.streamed || field.value.isNull) continue;
    if (!where) {
      // The row is written first, with the rows before it.
      copia.blocks->Flush();
      where = KeyCondition(catalogo, copia.own, copia.plan.literals);
      if (!where) {
        EDatabaseError error(Arg(Tr("Copy", "Table %1 cannot be copied: column %2 holds a value of %3 bytes, which "
                                            "is written into its row found by the primary key, and the destination "
                                            "table has none"),
                                 {tabla, field.name, std::to_string(field.value.streamed)}));
        error.SetColumn(field.name);
        throw error;
      }
    }
    WriteBlob(tabla, catalogo, field, copia.plan.literals[f], *where);
  }
}

}  // namespace pasaje
