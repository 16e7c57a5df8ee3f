/*
 * Opens one cursor per select and hands them all to a single TReadAheadCursor, whose thread
 * fetches while the owner takes each part's rows through Next.
 */
#include "query_parts.h"

#include "row_fetch.h"

namespace pasaje {

TQueryParts::TQueryParts(TConnection& connection, TTransaction& transaction)
    : connection_(connection), transaction_(transaction) {}

TQueryParts::~TQueryParts() { Close(); }

void TQueryParts::Open(const std::vector<std::string>& sqls, const std::vector<std::string>& blobContents,
                       std::uint64_t streamAbove) {
  Close();
  std::vector<std::unique_ptr<TRowFetch>> fetches;
  for (const std::string& sql : sqls) {
    auto query = std::make_unique<TQuery>(connection_, transaction_);
    query->SetSQL(sql);
    query->SetBlobContents(blobContents);
    query->SetStreamedBlobs(streamAbove);
    fetches.push_back(query->OpenCursor());
    fields_.push_back(query->Fields());
    queries_.push_back(std::move(query));
  }
  // Comes after every select is open, because from here the thread uses the connection. It gets a
  // copy of fields_, so the two threads never write the same values.
  ahead_ = std::make_unique<TReadAheadCursor>(std::move(fetches), fields_);
}

bool TQueryParts::Next(size_t part) { return ahead_->Next(fields_.at(part), part); }

void TQueryParts::Close() noexcept {
  // The thread stops before the statements its cursors belong to are freed.
  ahead_.reset();
  queries_.clear();
  fields_.clear();
}

}  // namespace pasaje
