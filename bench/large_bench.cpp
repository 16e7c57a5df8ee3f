/*
 * Fills the source's picture table and times two ways of copying it to the destination. One goes
 * through the data module; the other drives a prepared statement directly, writing each picture as
 * a blob first. After either copy, the clock is stopped and both sides are compared before a rate
 * is printed, so a copy that fails the check throws and reports nothing. The fill has to come
 * first, and its picture size decides how many bytes the copies move.
 */
#include "large_bench.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "UModulo.h"
#include "db_query.h"
#include "db_statement.h"
#include "fb_blob_stream.h"
#include "fb_handles.h"
#include "settings.h"

namespace pasaje::bench {
namespace {

constexpr const char* kFotos = "FOTOS";
// PASAJE_BENCH_PICTURE_BYTES sets another size, to measure how the size decides.
size_t PictureBytes() {
  const char* bytes = std::getenv("PASAJE_BENCH_PICTURE_BYTES");
  // Unset or empty means 1 << 20, that is 1048576 bytes. Text that does not start with a number
  // makes stoull throw.
  return bytes && *bytes ? std::stoull(bytes) : 1 << 20;
}

using Clock = std::chrono::steady_clock;

// The peak is that of the whole process so far, in kilobytes on Linux, so it includes set-up and
// checking as well as the timed copy. A megabyte here is 1 << 20 bytes.
void Report(long rows, double seconds, double bytes) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("rows=%ld seconds=%.3f rows_per_second=%.0f mb_per_second=%.1f peak_kb=%ld\n", rows, seconds,
              rows / seconds, bytes / seconds / (1 << 20), usage.ru_maxrss);
}

// The rows and bytes of FOTOS on a database, read in their own transaction.
std::pair<long, double> Content(TConnection& connection) {
  TTransaction transaction(connection, kReadCommittedNoWait);
  TQuery query(connection, transaction);
  query.SetSQL(std::string("select count(*), sum(octet_length(FOTO)) from ") + kFotos);
  query.Open();
  int64_t count = 0, bytes = 0;
  // count(*) arrives as a 64-bit integer, whose raw bytes are copied out.
  std::memcpy(&count, query.Fields().at(0).value.bytes.data(), sizeof count);
  // The sum is NULL when the table has no rows or every picture is NULL; the total then stays 0.
  if (!query.Fields().at(1).value.isNull) bytes = IntegerValue(query.Fields().at(1).value);
  query.Close();
  transaction.Commit();
  return {static_cast<long>(count), static_cast<double>(bytes)};
}

// Every run must have written every picture whole, or its rate means nothing.
double CheckCopied(TConnection& origen, TConnection& destino) {
  // Compares the row count and the byte total of the two sides. Each is read in a new transaction,
  // so the copy must be committed before this is called.
  const auto source = Content(origen), destination = Content(destino);
  if (source != destination)
    throw std::runtime_error("the destination holds " + std::to_string(destination.first) + " pictures of " +
                             std::to_string(destination.second) + " bytes, the source " +
                             std::to_string(source.first) + " of " + std::to_string(source.second));
  return source.second;
}

}  // namespace

// All the rows go into one transaction, committed at the end, with CODIGO running from 1 to
// `rows`.
int LargeFill(long rows) {
  TConnection origen("Distribuidora");
  origen.SetCredentials(LoadSettings().origen);
  origen.Open();
  TTransaction transaction(origen, kReadCommittedNoWait);
  transaction.StartTransaction();
  TStatement insert(origen, transaction);
  // The generator's state must not be zero, because shifts and exclusive ors would keep it zero.
  // The fixed start gives the same pictures on each fill of the same size and row count, and the
  // state carries on from row to row, so the pictures differ from one another.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const size_t pictureBytes = PictureBytes();
  std::string piece(std::min<size_t>(64 * 1024, pictureBytes), '\0');
  for (long row = 1; row <= rows; ++row) {
    insert.SetSQL("insert into " + std::string(kFotos) + " values (" + std::to_string(row) + ", ?)");
    // Random bytes, which no compression of the link could shrink.
    insert.ExecQuery({TBlobParameter{[&](const auto& write) {
      for (size_t done = 0; done < pictureBytes; done += piece.size()) {
        for (size_t i = 0; i < piece.size(); i += 8) {
          state ^= state << 13, state ^= state >> 7, state ^= state << 17;
          // The last copy is cut to what is left of the piece: with pictures of 100 bytes, the
          // step at i = 96 copies 4 bytes.
          std::memcpy(piece.data() + i, &state, std::min<size_t>(8, piece.size() - i));
        }
        // The last piece is cut to the size of the picture: 100000 bytes go out as 65536 and then
        // 34464.
        write(std::string_view(piece).substr(0, std::min(piece.size(), pictureBytes - done)));
      }
    }}});
  }
  transaction.Commit();
  origen.Close();
  return 0;
}

// Only PasarTabla is timed. The row count is taken before the clock starts, and the check runs on
// the module's own connections, so it has to come before DataModuleDestroy.
int LargeProgram() {
  TModulo modulo(LoadSettings());
  // PASAJE_BENCH_BLOB_PARAMETERS=BYTES sends the blobs longer than that as parameters of
  // their rows' statements, to measure the choice.
  if (const char* parameters = std::getenv("PASAJE_BENCH_BLOB_PARAMETERS"); parameters && *parameters)
    modulo.SetParameterBlobs(std::stoull(parameters));
  modulo.DataModuleCreate();
  const long rows = modulo.ContarRegistros(kFotos);
  const auto start = Clock::now();
  modulo.PasarTabla(kFotos);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  modulo.TerminarLectura();
  const double bytes = CheckCopied(modulo.Origen, modulo.Destino);
  modulo.DataModuleDestroy();
  Report(rows, seconds, bytes);
  return 0;
}

int LargePrepared() {
  const TSettings settings = LoadSettings();
  TConnection origen("Distribuidora"), destino("Distribuir");
  origen.SetCredentials(settings.origen);
  destino.SetCredentials(settings.destino);
  origen.Open();
  destino.Open();
  // The writes use an attachment of their own, opened with the parameters of `destino`, which
  // itself serves for the dialect and the final check.
  TOwned<Firebird::IAttachment> attachment = Attach("Distribuir", destino.AttachParameters());
  TStatus status;

  // The measured time takes in starting the transactions and preparing the statement, and runs
  // until the destination commit.
  const auto start = Clock::now();
  TTransaction tOrigen(origen, kReadOnlySnapshotNoWait);
  TQuery source(origen, tOrigen);
  source.SetSQL(std::string("select CODIGO, FOTO from ") + kFotos);
  source.SetStreamedBlobs(1);
  TOwned<Firebird::ITransaction> transaction = StartTransaction(attachment.get(), kReadCommittedNoWait);
  const std::string sql = std::string("update or insert into ") + kFotos + " (CODIGO, FOTO) values (?, ?)";
  TOwned<Firebird::IStatement> statement(attachment->prepare(&status, transaction.get(), 0, sql.c_str(),
                                                             static_cast<unsigned>(destino.Dialect()), 0));
  status.Check();
  TOwned<Firebird::IMessageMetadata> input(statement->getInputMetadata(&status));
  status.Check();
  // Elements of max_align_t align the buffer for any field. The division rounds down, and the
  // extra element covers the remainder.
  std::vector<std::max_align_t> message(input->getMessageLength(&status) / sizeof(std::max_align_t) + 1);
  status.Check();
  char* bytes = reinterpret_cast<char*>(message.data());
  const unsigned codigo = input->getOffset(&status, 0), foto = input->getOffset(&status, 1);
  const unsigned codigoNull = input->getNullOffset(&status, 0), fotoNull = input->getNullOffset(&status, 1);
  status.Check();
  long rows = 0;
  for (source.Open(); !source.Eof(); source.Next(), ++rows) {
    const FieldData& key = source.Fields().at(0).value;
    const FieldData& picture = source.Fields().at(1).value;
    // Four bytes are written for CODIGO, so the server must describe that parameter as a 32-bit
    // integer.
    const int32_t code = static_cast<int32_t>(IntegerValue(key));
    const short notNull = 0, null = -1;
    std::memcpy(bytes + codigo, &code, sizeof code);
    std::memcpy(bytes + codigoNull, &notNull, sizeof notNull);
    // Stays zero for a NULL picture, where the null indicator below is what counts.
    ISC_QUAD id{};
    if (!picture.isNull) {
      // The blob is created in the transaction that runs the statement, because its id is
      // temporary until a row stored there refers to it.
      TBlobWriter blob(attachment.get(), transaction.get());
      if (picture.streamed)
        source.ReadStreamedBlob(picture, [&](std::string_view piece) { blob.Write(piece); });
      else
        blob.Write(picture.bytes);
      // The blob must be closed before the statement that stores its id is executed.
      id = blob.Close();
    }
    std::memcpy(bytes + foto, &id, sizeof id);
    // Written for every row, since the buffer is reused: otherwise a NULL picture would leave its
    // -1 for the next row.
    std::memcpy(bytes + fotoNull, picture.isNull ? &null : &notNull, sizeof notNull);
    statement->execute(&status, transaction.get(), input.get(), bytes, nullptr, nullptr);
    status.Check();
  }
  source.Close();
  EndTransaction(transaction, TEnding::Commit);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  tOrigen.Commit();
  // The statement belongs to the attachment, so it is freed before the attachment is let go.
  End(statement, status, [](auto* object, Firebird::CheckStatusWrapper* s) { object->free(s); });
  attachment.reset();
  const double copied = CheckCopied(origen, destino);
  destino.Close();
  origen.Close();
  Report(rows, seconds, copied);
  return 0;
}

}  // namespace pasaje::bench
