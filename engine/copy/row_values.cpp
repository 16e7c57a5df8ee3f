/*
 * Makes a row's values list as one text and reads it back from there. The text begins with one
 * 32-bit end offset for each listed column, followed by the literals; TRowValues splits it into
 * two views without copying, so the text must outlive them. The number of listed columns is not
 * stored, so the maker and the reader must use the same one. Making a row takes one pass, and a
 * second one when blobs have to leave the statement to shorten it.
 */
#include "row_values.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "copy_literal.h"
#include "db_error.h"
#include "db_statement.h"
#include "table_key.h"
#include "texts.h"
#include "value_text.h"

namespace pasaje {

TRowValues::TRowValues(std::string_view text, std::size_t listed) {
  const std::size_t header = listed * sizeof(std::uint32_t);
  // A text too short for its header, such as an empty one, leaves both views empty, and Empty() is
  // then true.
  if (text.size() < header) return;
  ends_ = text.substr(0, header);
  values_ = text.substr(header);
}

std::vector<std::uint32_t> TRowValues::Ends() const {
  std::vector<std::uint32_t> ends(ends_.size() / sizeof(std::uint32_t));
  if (!ends.empty()) std::memcpy(ends.data(), ends_.data(), ends_.size());
  return ends;
}

// Each literal begins two bytes after the end of the one before. In "12, 'ab');" the ends are 2
// and 8, so literal 1 begins at 4 and has 4 bytes. `c` must be below the number of listed columns,
// and the row not Empty(): nothing is checked here.
std::string_view TRowValues::Literal(std::size_t c) const {
  std::uint32_t end = 0, begin = 0;
  // Copied out because nothing aligns the text for reading an integer in place.
  std::memcpy(&end, ends_.data() + c * sizeof end, sizeof end);
  if (c > 0) {
    std::memcpy(&begin, ends_.data() + (c - 1) * sizeof begin, sizeof begin);
    begin += 2;  // past ", "
  }
  return values_.substr(begin, end - begin);
}

std::string_view LiteralAt(std::string_view values, const std::vector<std::uint32_t>& ends, std::size_t c) {
  const std::uint32_t begin = c == 0 ? 0 : ends.at(c - 1) + 2;
  return values.substr(begin, ends.at(c) - begin);
}

TRowValuesMaker::TRowValuesMaker(const std::string& tabla, const TTablePlan& plan, int dialect,
                                 std::uint64_t parameterBytes)
    : tabla_(tabla),
      row_(plan.row),
      listed_(plan.listed),
      targets_(plan.targets),
      headBytes_(plan.head.size()),
      dialect_(dialect),
      parameterBytes_(parameterBytes) {}

void TRowValuesMaker::OnlyRows(std::shared_ptr<const std::unordered_set<std::string>> forms,
                               std::vector<std::size_t> keyAt) {
  forms_ = std::move(forms);
  keyAt_ = std::move(keyAt);
}

void TRowValuesMaker::Append(const std::vector<TField>& fields, const std::vector<bool>& parameters,
                             std::string& text, std::vector<std::uint32_t>& ends) const {
  const std::size_t header = listed_.size() * sizeof(std::uint32_t);
  // Holds the header's place until the ends are known. It also drops the former contents, so the
  // second pass can use the same text.
  text.assign(header, '\0');
  ends.clear();
  for (std::size_t c = 0; c < listed_.size(); ++c) {
    const std::size_t f = listed_[c];
    if (c) text += ", ";
    if (parameters[c])
      text += '?';
    else if (row_.zoneOf[f] < 0)
      AppendCopyLiteral(text, fields[f].value, row_.literals[f], dialect_);
    else
      AppendZonedLiteral(text, fields[f].value, fields[row_.writable.size() + row_.zoneOf[f]].value,
                         row_.zoned[row_.zoneOf[f]].second);
    // Taken before the next ", " and without the header, so that the ends count from the start of
    // the literals.
    ends.push_back(static_cast<std::uint32_t>(text.size() - header));
  }
  text += ");";
  if (header) std::memcpy(text.data(), ends.data(), header);
}

void TRowValuesMaker::operator()(const std::vector<TField>& fields, std::string& text) const {
  if (forms_) {
    std::vector<FieldData> key;
    for (const std::size_t at : keyAt_) key.push_back(fields[at].value);
    // Leaves `text` as it came: the caller must pass it empty for the row to count as not to be
    // written.
    if (!forms_->count(KeyForm(key))) return;
  }
  std::vector<bool> parameters(listed_.size(), false);
  for (std::size_t c = 0; c < listed_.size(); ++c) {
    const FieldData& value = fields[listed_[c]].value;
    // A streamed value was not read with its row: it can go only so.
    parameters[c] = !value.isNull && (value.streamed ||
                                      (targets_[listed_[c]].blob && value.bytes.size() > parameterBytes_));
  }
  std::vector<std::uint32_t> ends;
  Append(fields, parameters, text, ends);
  // The header is not sent to the server, so its bytes are taken off.
  const auto statementBytes = [&] { return headBytes_ + text.size() - ends.size() * sizeof(std::uint32_t) + 2; };
  if (statementBytes() <= kMaxStatementBytes) return;
  // Too long for the server: the largest literals of blobs go as parameters instead, as
  // few as make the statement fit.
  std::vector<std::size_t> order(listed_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto literalBytes = [&](std::size_t c) { return ends[c] - (c ? ends[c - 1] + 2 : 0); };
  // Longest first, so that the fewest blobs have to change.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return literalBytes(a) > literalBytes(b); });
  const std::size_t tooLong = statementBytes();
  // The longest literal of any column, blob or not: the one the error names if the row cannot be
  // made to fit.
  const std::size_t largest = order.front();
  std::size_t bytes = tooLong;
  for (const std::size_t c : order) {
    if (bytes <= kMaxStatementBytes) break;
    if (parameters[c] || !targets_[listed_[c]].blob || fields[listed_[c]].value.isNull) continue;
    parameters[c] = true;
    // The "?" still takes one byte: a literal of 5000 bytes saves 4999.
    bytes -= literalBytes(c) - 1;
  }
  if (bytes > kMaxStatementBytes) {
    const TField& field = fields[listed_[largest]];
    EDatabaseError error(Arg(Tr("Copy",
                                "Table %1 cannot be copied: column %2 holds a value of %3 bytes, and its row needs a "
                                "statement of %4 bytes, more than the %5 bytes the server accepts."),
                             {tabla_, field.name, std::to_string(field.value.bytes.size()), std::to_string(tooLong),
                              std::to_string(kMaxStatementBytes)}));
    error.SetColumn(field.name);
    throw error;
  }
  // Each new "?" moves the literals after it, so the text and its ends are made again.
  Append(fields, parameters, text, ends);
}

}  // namespace pasaje
