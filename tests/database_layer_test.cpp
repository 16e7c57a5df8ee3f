/*
 * Checks the database layer on its own: the bytes it attaches with, the texts and codes of its
 * errors, and what becomes of transactions, cursors and values when something is closed, committed
 * or destroyed. Credentials are set on a connection before it opens, and transactions, statements
 * and queries are built upon it. A query's Open attaches and starts its transaction where needed,
 * while a statement raises unless the connection is open and the transaction active. Whether work
 * was committed or rolled back is read back through CountRows, whose separate transaction sees
 * committed rows only.
 */
#include <gtest/gtest.h>
#include <ibase.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "UModulo.h"
#include "db_array.h"
#include "db_connection.h"
#include "db_error.h"
#include "db_query.h"
#include "named.h"
#include "db_statement.h"
#include "fb_client.h"
#include "fb_describe.h"
#include "fb_status.h"
#include "row_fetch.h"
#include "statement_blocks.h"
#include "support/caught_error.h"
#include "support/firebird_fixture.h"

namespace pasaje::test {
namespace {

// Counts in a snapshot of its own, begun by the query's Open, so rows still pending in another
// transaction are left out. That is what lets a test tell a commit from a rollback by the number
// returned.
int64_t CountRows(TConnection& connection, const std::string& table) {
  TTransaction transaction(connection, kReadOnlySnapshotNoWait);
  TQuery query(connection, transaction);
  query.SetSQL("select count(*) from " + table);
  query.Open();
  int64_t count = 0;
  // The field holds raw bytes in the cursor's buffers, so the number is copied out before Close
  // clears them. Eight bytes are taken, which requires the column to come as a 64-bit integer, as
  // COUNT does.
  std::memcpy(&count, query.Fields().at(0).value.bytes.data(), sizeof count);
  query.Close();
  transaction.Commit();
  return count;
}

using TDatabaseLayerTest = TFirebirdTest;

// Needs no database, since the parameters are built without attaching. Only the password and the
// timeout are set here, so SYSDBA and NONE are what the layer gives when the user and the
// character set are left alone.
TEST(AttachParameters, UserPasswordCharacterSetTimeoutAndProgramByteForByte) {
  TConnection connection("Distribuidora");
  TCredentials credentials;
  credentials.password = "pw";
  // A value whose two low bytes differ shows the byte order: 0x102 must come out as 2, 1, 0, 0,
  // lowest byte first.
  credentials.connectTimeout = 0x102;
  connection.SetCredentials(credentials);
  std::vector<unsigned char> expected = {1,   28, 6, 'S', 'Y', 'S', 'D', 'B', 'A', 29, 2, 'p',
                                         'w', 48, 4, 'N', 'O', 'N', 'E', 57, 4, 2,   1, 0,  0};
  // The program's path and process id, which the server shows in its monitoring tables.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  expected.push_back(74);
  // The length takes a single byte ahead of the text, so the expected bytes hold for a program
  // path of at most 255 bytes.
  expected.push_back(static_cast<unsigned char>(program.size()));
  expected.insert(expected.end(), program.begin(), program.end());
  const int pid = getpid();
  // The process id goes as four bytes, lowest first, whatever the machine's own order: 0x1234
  // gives 0x34, 0x12, 0, 0.
  expected.insert(expected.end(), {71, 4, static_cast<unsigned char>(pid), static_cast<unsigned char>(pid >> 8),
                                   static_cast<unsigned char>(pid >> 16), static_cast<unsigned char>(pid >> 24)});
  EXPECT_EQ(connection.AttachParameters(), expected);
  EXPECT_EQ(kReadOnlySnapshotNoWait, (std::vector<unsigned char>{3, 2, 8, 7}));
  EXPECT_EQ(kReadCommittedNoWait, (std::vector<unsigned char>{3, 15, 17, 7}));
  EXPECT_EQ(ReadCommittedParameters(0), kReadCommittedNoWait);
  // Wait, with a lock timeout of 300 s.
  EXPECT_EQ(ReadCommittedParameters(300), (std::vector<unsigned char>{3, 15, 17, 6, 21, 4, 0x2c, 1, 0, 0}));
}

// Walks one transaction and one statement through closed, open and active in turn, as the message
// depends on the state. The connection is checked before the transaction: with neither ready,
// ExecQuery complains of the database, and only after Open does it complain of the transaction.
TEST_F(TDatabaseLayerTest, LayerMessagesForTransactionsAndClosedConnections) {
  CreateDatabase("Distribuir", "create table T (ID integer not null primary key);");
  TConnection connection("Distribuir");
  connection.SetCredentials(Embedded());
  TTransaction transaction(connection, kReadCommittedNoWait);
  TStatement statement(connection, transaction);
  statement.SetSQL("insert into T values (1)");

  EXPECT_EQ(ErrorOf([&] { transaction.StartTransaction(); }), "Cannot perform operation -- DB is not open");
  EXPECT_EQ(ErrorOf([&] { statement.ExecQuery(); }), "Cannot perform operation -- DB is not open");
  connection.Open();
  EXPECT_EQ(ErrorOf([&] { statement.ExecQuery(); }), "Transaction is not active");
  const EDatabaseError notActive = Caught([&] { transaction.Commit(); });
  EXPECT_STREQ(notActive.what(), "Transaction is not active");
  EXPECT_EQ(notActive.Code(), 0);  // the layer's own message
  transaction.StartTransaction();
  EXPECT_EQ(ErrorOf([&] { transaction.StartTransaction(); }), "Transaction is active");
  // On a transaction already active this must do nothing, where a second StartTransaction raises
  // as just seen.
  transaction.EnsureActive();
  statement.ExecQuery();
  transaction.Commit();
  EXPECT_EQ(CountRows(connection, "T"), 1);
}

// Takes one error from attaching and one from preparing a statement, because both must pass
// through the same formatting: lines joined by CR LF, no blank line between them and no period at
// the end.
TEST_F(TDatabaseLayerTest, ServerMessageLinesJoinedByCrLfWithoutFinalPeriod) {
  TConnection connection("NoSuchAlias");
  connection.SetCredentials(Embedded());
  const EDatabaseError attachError = Caught([&] { connection.Open(); });
  const std::string message = attachError.what();
  EXPECT_NE(attachError.Code(), 0);
  EXPECT_NE(message.find("NoSuchAlias"), std::string::npos) << message;
  EXPECT_NE(message.find("\r\n"), std::string::npos) << message;
  EXPECT_EQ(message.find("\n\n"), std::string::npos) << message;
  EXPECT_NE(message.back(), '.');
  EXPECT_FALSE(connection.Connected());

  CreateDatabase("Distribuir");
  TConnection destination("Distribuir");
  destination.SetCredentials(Embedded());
  destination.Open();
  TTransaction transaction(destination, {});
  transaction.StartTransaction();
  TStatement statement(destination, transaction);
  statement.SetSQL("insert into Missing values (1)");
  const EDatabaseError unknown = Caught([&] { statement.ExecQuery(); });
  // The server folds the unquoted name to upper case, hence MISSING. Column 13 is where the name
  // starts: "insert " fills columns 1 to 7 and "into " 8 to 12.
  EXPECT_STREQ(unknown.what(),
               "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\nMISSING\r\nAt line 1, column 13");
  // The first code is the general one; the cause follows it.
  EXPECT_EQ(unknown.Code(), isc_dsql_error);
  // One code for each of the five lines of the text. The arguments that travel with them, such as
  // -204 and the table's name, are not codes and must stay out of the list.
  EXPECT_EQ(unknown.Codes(), (std::vector<long>{isc_dsql_error, isc_sqlerr, isc_dsql_relation_err, isc_random,
                                                isc_dsql_line_col_error}));
  // Code() gives only the general first code, so a caller that looks for a particular cause has to
  // ask HasCode, which searches the whole list.
  EXPECT_TRUE(unknown.HasCode(isc_dsql_relation_err));
}

// The database exists and could be attached, so the error can only come from the refusal carried
// in the credentials, whose text is raised unchanged.
TEST_F(TDatabaseLayerTest, RefusalIsRaisedInsteadOfAttaching) {
  CreateDatabase("Distribuir");
  TConnection connection("Distribuir");
  TCredentials refused;
  refused.refusal = "No password is set";
  connection.SetCredentials(refused);
  EXPECT_EQ(ErrorOf([&] { connection.Open(); }), "No password is set");
  EXPECT_FALSE(connection.Connected());
}

// The third argument of CreateDatabase is the dialect. Both connections are set up alike, so the
// difference in Dialect() comes from the database found on attaching, which is why it is asked
// only after Open.
TEST_F(TDatabaseLayerTest, DialectIsLoweredToTheDatabases) {
  CreateDatabase("Distribuidora", "", 1);
  CreateDatabase("Distribuir", "", 3);
  TConnection old("Distribuidora"), current("Distribuir");
  old.SetCredentials(Embedded());
  current.SetCredentials(Embedded());
  old.Open();
  current.Open();
  EXPECT_EQ(old.Dialect(), 1);
  EXPECT_EQ(current.Dialect(), 3);
}

TEST_F(TDatabaseLayerTest, ClosingCommitsWhatIsActiveAndFreesQueries) {
  CreateDatabase("Distribuir", "create table T (ID integer not null primary key); insert into T values (7); commit;");
  TConnection connection("Distribuir");
  connection.SetCredentials(Embedded());
  TTransaction writer(connection, kReadCommittedNoWait);
  TTransaction reader(connection, kReadOnlySnapshotNoWait);
  TStatement statement(connection, writer);
  TQuery query(connection, reader);
  query.SetSQL("select ID from T");
  query.Open();  // attaches and starts its own transaction
  EXPECT_TRUE(connection.Connected());
  EXPECT_TRUE(reader.Active());
  // Only rows read ahead have a text made of them.
  EXPECT_THROW(query.RowText(), std::logic_error);
  writer.StartTransaction();
  statement.SetSQL("insert into T values (8)");
  statement.ExecQuery();
  // Both transactions are active here and the query's cursor is open; Close has to end all of them
  // before it detaches. The insert of 8 has not been committed by the test itself.
  connection.Close();
  EXPECT_FALSE(connection.Connected());
  EXPECT_FALSE(writer.Active());
  EXPECT_FALSE(reader.Active());
  EXPECT_FALSE(query.Active());

  connection.Open();
  // Row 7 was there before and row 8 was pending at the close, so 2 means the close committed; a
  // rollback would leave 1.
  EXPECT_EQ(CountRows(connection, "T"), 2);
  // The query prepares again after the close.
  query.Open();
  EXPECT_FALSE(query.Eof());
}

// What nobody committed goes with a transaction destroyed while active. The data module,
// destroyed while attached, closes its connections silently, which commits what is
// active on them.
TEST_F(TDatabaseLayerTest, TransactionDestroyedWhileActiveRollsBackAndTheModuleClosesCommitting) {
  CreateDatabase("Distribuidora");
  CreateDatabase("Distribuir", "create table T (ID integer not null primary key);");
  TConnection connection("Distribuir");
  connection.SetCredentials(Embedded());
  connection.Open();
  {
    // The statement is declared after the transaction and so is destroyed before it. The
    // connection outlives the block, which leaves the transaction's own destructor to decide the
    // fate of row 1.
    TTransaction transaction(connection, kReadCommittedNoWait);
    TStatement statement(connection, transaction);
    transaction.StartTransaction();
    statement.SetSQL("insert into T values (1)");
    statement.ExecQuery();
  }
  EXPECT_EQ(CountRows(connection, "T"), 0);
  {
    TModulo modulo(TTestDatabases::EmbeddedSettings());
    modulo.DataModuleCreate();
    // StartTransaction raises on a closed connection, so DataModuleCreate has to come first. No
    // commit follows: the row depends on what the module's destructor does.
    modulo.tDestino.StartTransaction();
    modulo.qDestino.SetSQL("insert into T values (2)");
    modulo.qDestino.ExecQuery();
  }
  // Only row 2 is counted, since row 1 was rolled back above.
  EXPECT_EQ(CountRows(connection, "T"), 1);
}

// The values a query handed out view its cursor's buffers: closed, however it read
// them and whoever closed it, it leaves them null and empty.
TEST_F(TDatabaseLayerTest, ClosingAQueryClearsTheValuesItHandedOut) {
  CreateDatabase("Distribuidora",
                 "create table T (ID integer, NOMBRE varchar(10)); insert into T values (1, 'uno'); commit;");
  TConnection connection("Distribuidora");
  connection.SetCredentials(Embedded());
  TTransaction transaction(connection, kReadOnlySnapshotNoWait);
  TQuery query(connection, transaction);
  query.SetSQL("select ID, NOMBRE from T");
  // Reads the query's fields anew at each call instead of keeping a copy, so it must be called
  // after the close to say anything about it.
  const auto cleared = [&] {
    return std::all_of(query.Fields().begin(), query.Fields().end(),
                       [](const TField& field) { return field.value.isNull && field.value.bytes.empty(); });
  };
  const struct {
    const char* how;
    std::function<void()> open, close;
  } cases[] = {
      {"read in place", [&] { query.Open(); }, [&] { query.Close(); }},
      {"read ahead", [&] { query.OpenReadingAhead({}); }, [&] { query.Close(); }},
      {"closed by a commit", [&] { query.Open(); }, [&] { transaction.Commit(); }},
  };
  // The cases share one query and one transaction and run in order, so each also shows that the
  // query can be opened again after the close before it. The text is checked before closing, so
  // that a value empty from the start could not pass for a cleared one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    c.open();
    ASSERT_EQ(query.Fields().at(1).value.bytes, "uno");
    c.close();
    EXPECT_FALSE(query.Active());
    EXPECT_TRUE(cleared());
  }
}

// A block that fails because its connection went is not redone row by row: no row is
// to blame, and the error is the connection's.
TEST_F(TDatabaseLayerTest, BlockWhoseConnectionWentIsNeitherRedoneNorBlamedOnARow) {
  CreateDatabase("Distribuir", "create table T (ID integer not null primary key);");
  TConnection connection("Distribuir");
  connection.SetCredentials(Embedded());
  connection.Open();
  TTransaction transaction(connection, kReadCommittedNoWait);
  TStatement statement(connection, transaction);
  TBlockLimits limits = BlockLimitsFor(std::chrono::nanoseconds(0));
  // Above the three rows added below, so their number does not send the block early and the
  // failure falls in Flush, after the connection has gone.
  limits.rows = 10;
  TStatementBlocks blocks(statement, limits, 1);
  transaction.StartTransaction();
  for (int id = 1; id <= 3; ++id)
    blocks.Add("insert into T values (" + std::to_string(id) + ");", {id, "ID = '" + std::to_string(id) + "'", {}});
  {
    TConnection other("Distribuir");
    other.SetCredentials(Embedded());
    other.Open();
    TTransaction ending(other, kReadCommittedNoWait);
    TStatement end(other, ending);
    ending.StartTransaction();
    // Deleting from this monitoring table ends the attachments deleted. Its own is left out, so
    // that it can still commit, while the one holding the pending block is cut off.
    end.SetSQL("delete from mon$attachments where mon$attachment_id <> current_connection");
    end.ExecQuery();
    ending.Commit();
  }
  const EDatabaseError error = Caught([&] { blocks.Flush(); });
  EXPECT_FALSE(IsStatementError(error)) << error.what();
  EXPECT_EQ(blocks.FailedRow(), nullptr);
  // The text last sent is still the whole block. Had the rows been tried one by one, a single
  // insert would stand here instead.
  EXPECT_TRUE(statement.SentText().starts_with("EXECUTE BLOCK")) << statement.SentText();
}

// A result column of a kind the program has no reading of stops the query, naming the
// column's kind, instead of being left out of what is copied and compared.
TEST(DescribeFields, ColumnOfAKindWithoutAReadingStopsTheQueryNamingTheKind) {
  const struct {
    unsigned type;
    unsigned length;
    const char* kind;  // null for a kind that is read
  } cases[] = {{SQL_D_FLOAT, 8, "D_FLOAT"}, {SQL_QUAD, 8, "QUAD"}, {SQL_NULL, 0, "NULL"}, {SQL_DOUBLE, 8, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TStatus status;
    TOwned<Firebird::IMetadataBuilder> builder(FbClient().master->getMetadataBuilder(&status, 2));
    status.Check();
    // Adding 1 to a type sets its low bit, which marks the column as nullable. The first column is
    // an integer the layer reads, so only the second can stop the description.
    builder->setType(&status, 0, SQL_LONG + 1);
    builder->setLength(&status, 0, 4);
    builder->setType(&status, 1, c.type + 1);
    builder->setLength(&status, 1, c.length);
    status.Check();
    TOwned<Firebird::IMessageMetadata> described(builder->getMetadata(&status));
    status.Check();
    TRowLayout layout;
    std::vector<std::pair<std::string, std::string>> arrays;
    if (!c.kind) {
      // The control case: with a readable second column both fields must be described, which shows
      // that the errors of the other cases come from the kind and not from the way the metadata is
      // built.
      EXPECT_EQ(DescribeFields(described.get(), described.get(), status, layout, arrays).size(), 2u);
      continue;
    }
    const std::string message =
        ErrorOf([&] { DescribeFields(described.get(), described.get(), status, layout, arrays); });
    EXPECT_TRUE(message.ends_with(std::string(" is of type ") + c.kind + ", which the program cannot read")) << message;
  }
}

TEST_F(TDatabaseLayerTest, CommitClosesTheOpenCursorsOfItsQueries) {
  CreateDatabase("Distribuidora", "create table T (ID integer); insert into T values (1); commit;");
  TConnection connection("Distribuidora");
  connection.SetCredentials(Embedded());
  TTransaction transaction(connection, kReadOnlySnapshotNoWait);
  TQuery query(connection, transaction);
  query.SetSQL("select ID from T");
  query.Open();
  transaction.Commit();
  EXPECT_FALSE(query.Active());
  // The commit ended the transaction and nothing here starts it again: Open does so itself.
  query.Open();
  EXPECT_TRUE(query.Active());
}

TEST_F(TDatabaseLayerTest, StatementsBeyondSixtyFourKilobytesAreSentWhole) {
  CreateDatabase("Distribuir",
                 "create table T (ID integer not null primary key, A blob sub_type text, B blob sub_type text);");
  TConnection connection("Distribuir");
  connection.SetCredentials(Embedded());
  connection.Open();
  TTransaction transaction(connection, kReadCommittedNoWait);
  transaction.StartTransaction();
  TStatement statement(connection, transaction);
  // No single literal may pass 65,535 bytes, but the statement may.
  const std::string part(40000, 'x');
  statement.SetSQL("update or insert into T (ID, A, B) values ('1', '" + part + "', '" + part + "');");
  // Two literals of 40,000 bytes make over 80,000 together, each below the limit for one. The
  // assertion guards the premise: with shorter text the test would pass without trying a long
  // statement.
  ASSERT_GT(statement.SentText().size(), 65535u);
  statement.ExecQuery();
  transaction.Commit();

  // The snapshot begins at the query's Open, after the commit, and so sees the row. The blobs must
  // come back as their whole content, not as identifiers.
  TTransaction reader(connection, kReadOnlySnapshotNoWait);
  TQuery query(connection, reader);
  query.SetSQL("select A, B from T");
  query.Open();
  EXPECT_EQ(query.Fields().at(0).value.bytes, part);
  EXPECT_EQ(query.Fields().at(1).value.bytes, part);

  const std::string tooLong(70000, 'y');
  transaction.StartTransaction();
  statement.SetSQL("update or insert into T (ID, B) values ('2', '" + tooLong + "');");
  // SetSQL accepts the text, and the error comes on execution, naming the limit that 70,000 bytes
  // exceed. The transaction stays active and is rolled back when destroyed.
  const std::string message = ErrorOf([&] { statement.ExecQuery(); });
  EXPECT_NE(message.find("65535"), std::string::npos) << message;
}

TEST_F(TDatabaseLayerTest, ArrayColumnsComeWithTheirShapeAndWholeContent) {
  CreateDatabase("Distribuidora",
                 "create table T (ID integer, LISTA integer[0:1, 2], NOMBRE varchar(10));"
                 "insert into T (ID, NOMBRE) values (1, 'uno'); commit;");
  TConnection connection("Distribuidora");
  connection.SetCredentials(Embedded());
  TTransaction transaction(connection, kReadOnlySnapshotNoWait);
  TQuery query(connection, transaction);
  query.SetSQL("select * from T");
  query.Open();
  ASSERT_EQ(query.Fields().size(), 3u);
  const TField& lista = query.Fields()[1];
  EXPECT_EQ(lista.name, "LISTA");
  EXPECT_EQ(lista.value.kind, FieldKind::Array);
  // The insert leaves LISTA out, so its value is null; the shape checked below therefore comes
  // from the column's declaration and not from stored elements.
  EXPECT_TRUE(lista.value.isNull);
  ASSERT_NE(lista.array, nullptr);
  EXPECT_EQ(lista.array->relation, "T");
  // A dimension given by one number starts at 1, so [0:1, 2] reads as 0:1 and 1:2. That is 2 by 2
  // elements of 4 bytes, the 16 bytes of the slice.
  EXPECT_EQ(lista.array->shape.Text(), "INTEGER[0:1, 1:2]");
  EXPECT_EQ(lista.array->shape.SliceBytes(), 16u);
  EXPECT_EQ(query.Fields()[2].value.bytes, "uno");
  ASSERT_NE(NamedIgnoringCase(query.Fields(), "nombre"), nullptr);
  // A column that is no array has no description of one, so code may tell them apart by this
  // pointer.
  EXPECT_EQ(query.Fields()[0].array, nullptr);
}

}  // namespace
}  // namespace pasaje::test
