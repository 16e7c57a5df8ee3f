/*
 * Builds the texts that stand for a row's key: in messages, in matching and in the select that
 * finds rows again.
 */
#include "table_key.h"

#include "texts.h"

namespace pasaje {

TTableKey::TTableKey(const std::vector<TColumnType>& columns)
    : columns_(KeyColumns(columns)), joined_(Tr("Copy", "%1 and %2")) {}

std::string TTableKey::Joined(const std::string& key, const std::string& part) const {
  return Arg(joined_, {key, part});
}

void AppendKeyForm(std::string& form, std::optional<std::string_view> part) {
  if (!part) {
    // No length begins with a sign.
    form += "-;";
    return;
  }
  // The length keeps parts from running together: "1", "23" gives "1:12:23", while "12", "3" gives
  // "2:121:3". An empty value gives "0:", distinct from a NULL.
  form += std::to_string(part->size());
  form += ':';
  form += *part;
}

std::string KeyForm(const std::vector<FieldData>& key) {
  std::string form;
  for (const FieldData& value : key)
    AppendKeyForm(form, value.isNull ? std::nullopt : std::optional<std::string_view>(value.bytes));
  return form;
}

// I_ tells which condition found a row, as union all promises no order. Without conditions the
// text is empty, not a statement.
std::string KeyProbe(std::string_view selected, const std::vector<std::string>& conditions) {
  std::string probe;
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    probe += i ? " union all select " : "select ";
    probe += std::to_string(i);
    probe += " as I_, ";
    probe += selected;
    probe += " where ";
    probe += conditions[i];
  }
  return probe;
}

}  // namespace pasaje
