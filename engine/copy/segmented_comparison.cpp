/*
 * Finds the first byte where two values differ, without holding a streamed blob whole. Each side
 * fills a buffer piece by piece, the source's text being carried into the destination's charset on
 * the way when the two charsets differ. Equal beginnings are dropped and counted in `offset` until
 * the sides part or both end. Equal values give nothing; others give a description of each side
 * for the message.
 */
#include "segmented_comparison.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "byte_charsets.h"
#include "db_error.h"
#include "segmented_text.h"
#include "texts.h"

namespace pasaje {
namespace {

// Bytes of each side held at once, and shown from where they part.
constexpr size_t kWindow = 64 * 1024;
constexpr size_t kPartingBytes = 8;

// A value's bytes, piece by piece: a streamed blob's from the database, any other's at once.
class TPieces {
 public:
  // A value held whole is only viewed, so its bytes must outlive this object.
  TPieces(const FieldData& value, const std::function<TBlobPieces(const FieldData&)>& open) {
    if (value.streamed)
      blob_.emplace(open(value));
    else
      whole_ = value.bytes;
  }
  std::string_view Next() {
    if (blob_) return blob_->Next();
    const std::string_view whole = whole_;
    // The next call then gives an empty piece, which is how either kind of value says it has
    // ended.
    whole_ = {};
    return whole;
  }

 private:
  std::optional<TBlobPieces> blob_;
  std::string_view whole_;
};

std::string Hex(std::string_view bytes) {
  std::string hex;
  // Two digits and the closing null that snprintf writes.
  char two[3];
  for (const unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02X", c);
    hex += two;
  }
  return hex;
}

}  // namespace

std::optional<TStreamedParting> StreamedParting(const FieldData& s, const FieldData& d, const TCarriage& carriage,
                                                const std::function<TBlobPieces(const FieldData&)>& source,
                                                const std::function<TBlobPieces(const FieldData&)>& destination) {
  // Bytes in these sets belong to no alphabet, so they are compared as they stand.
  const auto binary = [](unsigned set) { return set == kCharsetNone || set == kCharsetOctets; };
  const unsigned from = carriage.sourceSet, to = carriage.destinationSet;
  std::optional<TSegmentedText> carried;
  if (IsText(s.kind) && IsText(d.kind) && from != to && !binary(from) && !binary(to) && DecodesItself(from) &&
      DecodesItself(to))
    carried.emplace(from, to, std::string(), std::string(), std::string());

  TPieces a(s, source), b(d, destination);
  std::string left, right, piece;
  bool leftEnd = false, rightEnd = false;
  // A source text that cannot be carried equals nothing: it parts where it stops.
  bool uncarried = false;
  const auto fill = [&](size_t want) {
    // Reads until `want` bytes wait or the side ends. Pieces are added whole, so a buffer may hold
    // more than that, and the two may differ in length.
    while (!leftEnd && left.size() < want) {
      const std::string_view next = a.Next();
      if (next.empty()) {
        leftEnd = true;
        try {
          if (carried) carried->Finish();
        } catch (const EDatabaseError&) {
          uncarried = true;
        }
        break;
      }
      if (!carried) {
        left.append(next);
        continue;
      }
      try {
        piece.clear();
        carried->Feed(next, piece);
        left += piece;
      } catch (const EDatabaseError&) {
        // Ends the side as well, so that nothing more is fed after the failure.
        uncarried = leftEnd = true;
      }
    }
    while (!rightEnd && right.size() < want) {
      const std::string_view next = b.Next();
      if (next.empty())
        rightEnd = true;
      else
        right.append(next);
    }
  };

  std::uint64_t offset = 0;  // of left's and right's first bytes in the whole values
  for (;;) {
    fill(kWindow);
    const size_t common = std::min(left.size(), right.size());
    // Looks only at the bytes both sides have; the rest of the longer buffer waits for the next
    // round.
    const auto at = static_cast<size_t>(std::mismatch(left.begin(), left.begin() + common, right.begin()).first -
                                        left.begin());
    // Nothing parted yet. After a fill, `common` is 0 only when a side has ended, so each turn
    // through here moves forward.
    if (at == common && common > 0) {
      left.erase(0, common);
      right.erase(0, common);
      offset += common;
      continue;
    }
    // A side left empty has ended: the other parts from it there, unless it ended too.
    if (at == common && left.empty() && right.empty() && !uncarried) return std::nullopt;
    // The parting may lie at the end of what is held: reads on so that the bytes after it can be
    // shown.
    fill(at + kPartingBytes);
    const auto side = [&](const FieldData& value, const std::string& bytes) {
      // The length is that of the value as stored, while the position below counts the source's
      // bytes after carrying.
      const std::uint64_t length = value.streamed ? value.streamed : value.bytes.size();
      // Positions are shown from 1. For "abc" against "abcde" the first round drops 3 bytes, then
      // the left side is empty: both sides say byte 4, the left with no bytes and the right with
      // 6465.
      return Arg(Tr("Verify", "a value of %1 bytes"), {std::to_string(length)}) +
             Arg(Tr("Verify", ", first difference at byte %1: %2"),
                 {std::to_string(offset + at + 1), Hex(std::string_view(bytes).substr(std::min(at, bytes.size()), kPartingBytes))});
    };
    return TStreamedParting{side(s, left), side(d, right)};
  }
}

}  // namespace pasaje
