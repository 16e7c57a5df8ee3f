// A picture of 200 MB: copied byte for byte in segments, embedded and through a server,
// with the peak memory of the copy, of --verify (also read in parts, as over a slow link)
// and of --changed-only hardly above that of the same table without it. Slow (a
// minute or more): labelled heavy, and left out of the sanitized builds, where it takes
// many minutes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "UModulo.h"
#include "support/blob_rows.h"
#include "support/copy_and_compare.h"
#include "support/sanitized.h"
#include "support/server_fixture.h"

namespace pasaje::test {
namespace {

constexpr std::uint64_t kPictureBytes = 200ull << 20;

// Writes kPictureBytes of pseudo-random bytes, and gives their digest.
TDigest WritePicture(const std::function<void(std::string_view)>& write) {
  TDigest digest;
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::string piece(64 * 1024, '\0');
  for (std::uint64_t done = 0; done < kPictureBytes; done += piece.size()) {
    for (size_t i = 0; i < piece.size(); i += 8) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      std::memcpy(piece.data() + i, &state, 8);
    }
    digest.Add(piece);
    write(piece);
  }
  return digest;
}

// This process's resident memory now and at its peak since the last ResetPeak, in bytes.
std::uint64_t Memory(const char* line) {
  std::ifstream status("/proc/self/status");
  for (std::string text; std::getline(status, text);)
    if (text.starts_with(line)) return std::stoull(text.substr(text.find_first_of("0123456789"))) * 1024;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

class THeavyBlobTest : public TCopyAndCompareTest {
 protected:
  // How far the copy of `table` raises the peak memory above where it began.
  std::uint64_t CopyGrowth(const std::string& table) {
    ResetPeak();
    const std::uint64_t before = Memory("VmRSS:");
    EXPECT_EQ(CopyError(table), "");
    const std::uint64_t peak = Memory("VmHWM:");
    return peak > before ? peak - before : 0;
  }
  // The same for a copy with --changed-only that finds every row equal.
  std::uint64_t ChangedOnlyGrowth(const std::string& table) {
    ResetPeak();
    const std::uint64_t before = Memory("VmRSS:");
    {
      TModulo modulo(EmbeddedSettings());
      modulo.SetChangedOnly(true);
      modulo.DataModuleCreate();
      modulo.PasarTabla(table);
      EXPECT_EQ(modulo.WrittenRows(), 0);
      modulo.DataModuleDestroy();
    }
    const std::uint64_t peak = Memory("VmHWM:");
    return peak > before ? peak - before : 0;
  }
  // The same for --verify's comparison of `table`, which must find it equal; in `parts`
  // of its key's range where given, as over a slow link.
  std::uint64_t VerifyGrowth(const std::string& table, std::optional<size_t> parts = std::nullopt) {
    ResetPeak();
    const std::uint64_t before = Memory("VmRSS:");
    EXPECT_TRUE(Compare(table, parts).Equal());
    const std::uint64_t peak = Memory("VmHWM:");
    return peak > before ? peak - before : 0;
  }
};

TEST_F(THeavyBlobTest, PictureOf200MbArrivesByteForByteInSixteenMbOfMemory) {
#ifdef PASAJE_SANITIZED
  GTEST_SKIP() << "too slow under a sanitizer";
#endif
  const char* schema =
      "create table Fotos (CODIGO integer not null primary key, FOTO blob sub_type binary, NOMBRE varchar(20));";
  CreateDatabase("Distribuidora", schema);
  CreateDatabase("Distribuir", schema);
  for (const char* file : {"/Distribuidora.fdb", "/Distribuir.fdb"}) RunCommand("gfix -write async " + Folder() + file);
  std::string rows;
  for (int i = 2; i <= 200; ++i)
    rows += "insert into Fotos values (" + std::to_string(i) + ", x'0A0B0C', 'foto " + std::to_string(i) + "');";
  RunSql("Distribuidora", rows + "commit;");
  // The same table without the picture, copied twice: the first warms the engine's caches.
  CopyGrowth("Fotos");
  const std::uint64_t without = CopyGrowth("Fotos");
  VerifyGrowth("Fotos");
  const std::uint64_t verifyWithout = VerifyGrowth("Fotos");
  const std::uint64_t changedWithout = ChangedOnlyGrowth("Fotos");
  const std::uint64_t partsWithout = VerifyGrowth("Fotos", 4);

  TDigest written;
  InsertBlob(EmbeddedSettings().origen, "Distribuidora", "insert into Fotos values (1, ?, 'grande')",
             [&](const auto& write) { written = WritePicture(write); });
  const std::uint64_t with = CopyGrowth("Fotos");
  std::printf("peak memory growth of the copy: %llu KB without the picture, %llu KB with it\n",
              static_cast<unsigned long long>(without >> 10), static_cast<unsigned long long>(with >> 10));
  EXPECT_LE(with, without + (16u << 20)) << "without the picture " << without << " bytes, with it " << with;
  const std::uint64_t verifyWith = VerifyGrowth("Fotos");
  std::printf("peak memory growth of --verify: %llu KB without the picture, %llu KB with it\n",
              static_cast<unsigned long long>(verifyWithout >> 10), static_cast<unsigned long long>(verifyWith >> 10));
  EXPECT_LE(verifyWith, verifyWithout + (16u << 20));
  const std::uint64_t changedWith = ChangedOnlyGrowth("Fotos");
  std::printf("peak memory growth of --changed-only: %llu KB without the picture, %llu KB with it\n",
              static_cast<unsigned long long>(changedWithout >> 10), static_cast<unsigned long long>(changedWith >> 10));
  EXPECT_LE(changedWith, changedWithout + (16u << 20));
  const std::uint64_t partsWith = VerifyGrowth("Fotos", 4);
  std::printf("peak memory growth of --verify in parts: %llu KB without the picture, %llu KB with it\n",
              static_cast<unsigned long long>(partsWithout >> 10), static_cast<unsigned long long>(partsWith >> 10));
  EXPECT_LE(partsWith, partsWithout + (16u << 20));

  const std::string select = "select FOTO from Fotos where CODIGO = 1";
  EXPECT_EQ(BlobDigest(EmbeddedSettings().origen, "Distribuidora", select), written);
  EXPECT_EQ(BlobDigest(EmbeddedSettings().destino, "Distribuir", select), written);
}

class THeavyBlobServerTest : public TServerTest {};

TEST_F(THeavyBlobServerTest, PictureOf200MbArrivesByteForByteThroughAServer) {
#ifdef PASAJE_SANITIZED
  GTEST_SKIP() << "too slow under a sanitizer";
#endif
  const TSettings settings = ServerSettings();
  TDigest written;
  InsertBlob(settings.origen, "Distribuidora", "update Articulos set FOTO = ? where CODIGO = 1",
             [&](const auto& write) { written = WritePicture(write); });
  {
    TModulo modulo(settings);
    modulo.DataModuleCreate();
    modulo.PasarTabla("Articulos");
    modulo.DataModuleDestroy();
  }
  const std::string select = "select FOTO from Articulos where CODIGO = 1";
  EXPECT_EQ(BlobDigest(settings.origen, "Distribuidora", select), written);
  EXPECT_EQ(BlobDigest(settings.destino, "Distribuir", select), written);
}

}  // namespace
}  // namespace pasaje::test
