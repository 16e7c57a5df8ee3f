/*
 * Gathers what the system catalogues of both databases say of one table into a single TCatalogo.
 * The source side is read first, in the caller's transaction, which is neither started nor ended
 * here; the destination side follows in a transaction that begins and ends here. On each side the
 * columns are read before the key, which is worked out from them without another query.
 */
#include "table_catalogue.h"

#include "db_query.h"

namespace pasaje {
namespace {

std::map<unsigned, TCharset> Charsets(TConnection& connection, TTransaction& transaction) {
  std::map<unsigned, TCharset> charsets;
  TQuery query(connection, transaction);
  query.SetSQL("select rdb$character_set_id, rdb$character_set_name, rdb$bytes_per_character"
               " from rdb$character_sets");
  for (query.Open(); !query.Eof(); query.Next()) {
    const std::vector<TField>& row = query.Fields();
    charsets[static_cast<unsigned>(SelectedNumber(row.at(0)))] =
        TCharset{CatalogueText(row.at(1)), static_cast<int>(SelectedNumber(row.at(2)))};
  }
  query.Close();
  return charsets;
}

}  // namespace

TCatalogo ReadCatalogo(const std::string& tabla, TConnection& origen, TTransaction& sourceSnapshot,
                       TConnection& destino, TTransaction& destinationCatalogue) {
  TCatalogo catalogo;
  const std::string relation = CatalogueName(tabla);
  catalogo.charsets = Charsets(origen, sourceSnapshot);
  catalogo.columns = TableColumns(origen, sourceSnapshot, relation);
  catalogo.primaryKey = TTableKey(catalogo.columns);
  for (const TColumnType& column : catalogo.columns) {
    // The tests run in order and a column enters one list at most: a computed blob counts only as
    // computed, and a blob of subtype 2 enters none.
    if (column.computed)
      catalogo.computed.insert(column.name);
    else if (column.Zoned())
      catalogo.zoned.emplace_back(column.name, column.type == TColumnType::kTimeWithZone);
    else if (column.type == TColumnType::kBlob && (column.subType == 0 || column.subType == 1))
      catalogo.blobs.push_back(column.name);
  }
  destinationCatalogue.StartTransaction();
  try {
    catalogo.destino = TableColumns(destino, destinationCatalogue, relation);
    catalogo.destinoKey = TTableKey(catalogo.destino);
    for (TForeignKey& key : ForeignKeys(destino, destinationCatalogue))
      if (key.table == relation) catalogo.foreignKeys.push_back(std::move(key));
  } catch (...) {
    // Ended before the error goes on, so that the next table's StartTransaction does not meet a
    // transaction still open.
    destinationCatalogue.RollbackQuietly();
    throw;
  }
  destinationCatalogue.Commit();
  return catalogo;
}

}  // namespace pasaje
