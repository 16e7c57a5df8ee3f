#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pasaje {

// Whether the source select gives short blobs' contents with their rows on a link: not
// on the embedded engine, where reading a blob costs no round trip.
bool BlobsWithRowsFor(std::chrono::nanoseconds roundTrip);

// A blob content rides in its row up to this many bytes in all, shared by the blob
// columns, and at least kBlobContentMinBytes each; a longer one is read as a blob. The
// row message's size sets how many rows a fetch brings. A table's first
// kMaxBlobContents text and binary blob columns ride so.
constexpr std::size_t kBlobContentBytes = 8192;
constexpr std::size_t kBlobContentMinBytes = 512;
constexpr std::size_t kMaxBlobContents = 16;

// Appends to a select's columns the content of each of `blobContents` as octets, or
// null when it is longer than its share: `widths` bytes each when given, otherwise an
// equal share of kBlobContentBytes.
void AppendBlobContents(std::string& select, const std::vector<std::string>& blobContents, int dialect,
                        const std::vector<std::size_t>& widths = {});

// The select of a table's rows: its columns; then each zoned time once more, at UTC (its
// instant, which its text alone does not always tell), `zoned` giving each one's name;
// then the content of each of `blobContents` as octets, or null when it is longer than
// its share.
std::string SourceSelect(const std::string& tabla, const std::vector<std::pair<std::string, bool>>& zoned,
                         const std::vector<std::string>& blobContents, int dialect);

}  // namespace pasaje
