/*
 * Checks how connection settings are gathered from environment variables, a configuration file and
 * built-in defaults, and how a deletion limit is parsed and applied. The fixture gives the loader
 * a lookup over an in-memory map, so the process environment is never changed, and points it at a
 * temporary folder where each test writes its own file. A test fills the map and the file, loads,
 * and compares the resulting fields. A bad or missing value is expected as text in the refusal of
 * the side concerned, not as an exception. The last test uses no fixture, as the limit needs
 * neither file nor variables.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "settings.h"

namespace pasaje {
namespace {

// Each test gets a fresh fixture object and folder, so variables and files never pass from one
// test to the next. Within a test they stay until changed, and several tests build on that between
// loads.
class TSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/pasaje-settings-XXXXXX";
    config_ = mkdtemp(pattern);
    // The loader looks for pasaje/pasaje.conf below this folder, which keeps the user's own
    // configuration out of the tests.
    variables_["XDG_CONFIG_HOME"] = config_;
  }
  // GoogleTest runs this even after a failed ASSERT has left the test body early, so the folder
  // goes away in that case too.
  void TearDown() override { std::filesystem::remove_all(config_); }

  // Replaces any earlier file, since opening the stream truncates it. The mode is set by chmod
  // because the mode of a newly created file would depend on the umask.
  void WriteFile(const std::string& content, mode_t mode) {
    std::filesystem::create_directories(config_ + "/pasaje");
    const std::string path = config_ + "/pasaje/pasaje.conf";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // mode changes and before a load reads the file.
    std::ofstream(path) << content;
    chmod(path.c_str(), mode);
  }
  TSettings Load() {
    return LoadSettings([this](const char* name) -> std::optional<std::string> {
      auto found = variables_.find(name);
      // A name absent from the map is an unset variable, while one mapped to an empty string is
      // set but empty. The server test depends on this difference.
      if (found == variables_.end()) return std::nullopt;
      return found->second;
    });
  }

  std::string config_;
  std::map<std::string, std::string> variables_;
};

TEST_F(TSettingsTest, EnvironmentThenFirebirdVariablesThenFileThenDefaultUser) {
  WriteFile("[Origen]\nuser = LECTOR\npassword = desde-archivo\n[Destino]\npassword=otra\n", 0600);
  // Only the file supplies values at this point. [Destino] has no user, so that side gets SYSDBA
  // while its password still comes from the file: each key falls back on its own.
  TSettings settings = Load();
  EXPECT_EQ(settings.origen.user, "LECTOR");
  EXPECT_EQ(settings.origen.password, "desde-archivo");
  EXPECT_EQ(settings.destino.user, "SYSDBA");
  EXPECT_EQ(settings.destino.password, "otra");
  EXPECT_TRUE(settings.origen.refusal.empty());

  // The ISC variables belong to no side, so they override the file for both connections.
  variables_["ISC_USER"] = "FIREBIRD_USER";
  variables_["ISC_PASSWORD"] = "firebird-password";
  settings = Load();
  EXPECT_EQ(settings.origen.user, "FIREBIRD_USER");
  EXPECT_EQ(settings.origen.password, "firebird-password");

  // The side's own variables beat the ISC ones, and only for that side: the source goes on using
  // firebird-password.
  variables_["PASAJE_DESTINO_USER"] = "ESCRITOR";
  variables_["PASAJE_DESTINO_PASSWORD"] = "propia";
  settings = Load();
  EXPECT_EQ(settings.destino.user, "ESCRITOR");
  EXPECT_EQ(settings.destino.password, "propia");
  EXPECT_EQ(settings.origen.password, "firebird-password");
}

TEST_F(TSettingsTest, MissingPasswordNamesTheSettingsToSet) {
  // No file has been written and no password variable is set, so both sides end up with a refusal
  // that names where a password can be given.
  const TSettings settings = Load();
  EXPECT_NE(settings.origen.refusal.find("PASAJE_ORIGEN_PASSWORD"), std::string::npos) << settings.origen.refusal;
  EXPECT_NE(settings.origen.refusal.find("[Origen]"), std::string::npos);
  EXPECT_NE(settings.destino.refusal.find("PASAJE_DESTINO_PASSWORD"), std::string::npos);
}

TEST_F(TSettingsTest, FileReadableByOthersIsRefusedWithoutShowingItsPassword) {
  // Read permission for the group alone (0640) or for others alone (0604) is already enough for a
  // refusal.
  for (const mode_t mode : {0640, 0604, 0660, 0644}) {
    WriteFile("[Origen]\npassword = secreto\n[Destino]\npassword = secreto\n", mode);
    const TSettings settings = Load();
    EXPECT_TRUE(settings.origen.password.empty()) << mode;
    EXPECT_NE(settings.origen.refusal.find("chmod 600"), std::string::npos) << settings.origen.refusal;
    EXPECT_EQ(settings.origen.refusal.find("secreto"), std::string::npos);
  }
  // Passwords from the environment do not make the exposed password safe again.
  variables_["PASAJE_ORIGEN_PASSWORD"] = "env";
  variables_["PASAJE_DESTINO_PASSWORD"] = "env";
  // The file on disk is still the one from the loop's last turn, mode 0644 with a password in both
  // sections, so both sides must be refused although neither needs its password.
  TSettings settings = Load();
  EXPECT_NE(settings.origen.refusal.find("chmod 600"), std::string::npos) << settings.origen.refusal;
  EXPECT_NE(settings.destino.refusal.find("chmod 600"), std::string::npos) << settings.destino.refusal;

  // A file without a password holds no secret: others may read it.
  WriteFile("[Origen]\nuser = LECTOR\n[Destino]\nlock_timeout = 5\n", 0644);
  settings = Load();
  EXPECT_TRUE(settings.origen.refusal.empty()) << settings.origen.refusal;
  EXPECT_EQ(settings.origen.user, "LECTOR");
  EXPECT_EQ(settings.destino.lockTimeout, 5);
}

TEST_F(TSettingsTest, ServerPerConnectionFromTheEnvironmentThenTheFile) {
  WriteFile("[Origen]\npassword=x\nserver = oficina/3051\n[Destino]\npassword=x\n", 0600);
  TSettings settings = Load();
  ASSERT_TRUE(settings.origen.server);
  EXPECT_EQ(settings.origen.server->value, "oficina/3051");
  // The setting's origin is kept beside its value so that an error about the address can name the
  // place to correct.
  EXPECT_EQ(settings.origen.server->setting,
            "the key server in section [Origen] of " + config_ + "/pasaje/pasaje.conf");
  // No server configured is an empty optional, distinct from a server whose value is an empty
  // string.
  EXPECT_FALSE(settings.destino.server);

  variables_["PASAJE_ORIGEN_SERVER"] = "[2001:db8::20]/gds_db";
  variables_["PASAJE_DESTINO_SERVER"] = "deposito";
  settings = Load();
  EXPECT_EQ(settings.origen.server->value, "[2001:db8::20]/gds_db");
  EXPECT_EQ(settings.origen.server->setting, "PASAJE_ORIGEN_SERVER");
  EXPECT_EQ(settings.destino.server->value, "deposito");

  // Set but empty stays set, for the connection to refuse; it never falls back to the bare name.
  variables_["PASAJE_ORIGEN_SERVER"] = "";
  // With its variable gone the destination falls back to the file, where the empty server= must
  // also count as set. The source has the opposite mix: an empty variable that still wins over
  // oficina in the file.
  variables_.erase("PASAJE_DESTINO_SERVER");
  WriteFile("[Origen]\npassword=x\nserver = oficina\n[Destino]\npassword=x\nserver=\n", 0600);
  settings = Load();
  ASSERT_TRUE(settings.origen.server);
  EXPECT_EQ(settings.origen.server->value, "");
  EXPECT_EQ(settings.origen.server->setting, "PASAJE_ORIGEN_SERVER");
  ASSERT_TRUE(settings.destino.server);
  EXPECT_EQ(settings.destino.server->value, "");
}

// Some editors begin a UTF-8 file with a byte-order mark: the first key is read all the same.
TEST_F(TSettingsTest, ByteOrderMarkAtTheStartOfTheFileIsIgnored) {
  // The mark stands before a key outside any section. That password must neither reach the source
  // nor cause a refusal.
  WriteFile("\xEF\xBB\xBFpassword = antes\n[Origen]\npassword = secreto\n[Destino]\npassword = otro\n", 0600);
  TSettings settings = Load();
  EXPECT_EQ(settings.origen.password, "secreto");
  EXPECT_TRUE(settings.origen.refusal.empty()) << settings.origen.refusal;
  // Here the mark touches the section header itself, which must still be recognised for the source
  // to get its password.
  WriteFile("\xEF\xBB\xBF[Origen]\npassword = secreto\n[Destino]\npassword = otro\n", 0600);
  settings = Load();
  EXPECT_EQ(settings.origen.password, "secreto");
  EXPECT_TRUE(settings.origen.refusal.empty()) << settings.origen.refusal;
}

TEST_F(TSettingsTest, TimeoutsFromTheEnvironmentThenTheFileThenTheirDefaults) {
  const std::string file = config_ + "/pasaje/pasaje.conf";
  const struct {
    const char* what;
    std::map<std::string, std::string> environment;
    const char* content;
    int origenConnect, destinoConnect;
    // No value means that no lock timeout was configured. Zero is a valid setting of its own here,
    // unlike for the connect timeout.
    std::optional<int> lock;
    std::string refusal;  // of the destination, what it begins with; empty when none
  } cases[] = {
      {"defaults", {}, "", 15, 15, std::nullopt, ""},
      {"from the file", {}, "[Origen]\nconnect_timeout = 4\n[Destino]\nconnect_timeout=9\nlock_timeout = 0\n", 4, 9, 0,
       ""},
      {"the environment wins",
       {{"PASAJE_ORIGEN_CONNECT_TIMEOUT", "2"}, {"PASAJE_DESTINO_LOCK_TIMEOUT", "3600"}},
       "[Origen]\nconnect_timeout = 4\n[Destino]\nlock_timeout = 5\n", 2, 15, 3600, ""},
      {"a lock timeout in the source's section is not the destination's", {}, "[Origen]\nlock_timeout = 5\n", 15, 15,
       std::nullopt, ""},
      {"not a number", {{"PASAJE_DESTINO_CONNECT_TIMEOUT", "15s"}}, "", 15, 15, std::nullopt,
       "The connect timeout set by PASAJE_DESTINO_CONNECT_TIMEOUT, \"15s\", is not a whole number of seconds from 1 "
       "to 3600"},
      {"no connect timeout of 0", {}, "[Destino]\nconnect_timeout = 0\n", 15, 15, std::nullopt,
       "The connect timeout set by the key connect_timeout in section [Destino] of " + file + ", \"0\""},
      {"too long", {{"PASAJE_DESTINO_LOCK_TIMEOUT", "3601"}}, "", 15, 15, std::nullopt,
       "The lock timeout set by PASAJE_DESTINO_LOCK_TIMEOUT, \"3601\""},
      {"negative", {}, "[Destino]\nlock_timeout = -1\n", 15, 15, std::nullopt,
       "The lock timeout set by the key lock_timeout in section [Destino] of " + file + ", \"-1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from the same variables, so nothing is left over from the case before. The
    // two passwords are needed because a missing one would itself fill the refusal being checked.
    variables_ = {{"XDG_CONFIG_HOME", config_}, {"PASAJE_ORIGEN_PASSWORD", "x"}, {"PASAJE_DESTINO_PASSWORD", "y"}};
    variables_.insert(c.environment.begin(), c.environment.end());
    WriteFile(c.content, 0600);
    const TSettings settings = Load();
    // In "the environment wins", the source's 2 replaces the file's 4 and the lock timeout's 3600
    // replaces 5, while the destination's connect timeout, set nowhere, stays 15. A refused value
    // such as 15s or 3601 leaves the default in its field.
    EXPECT_EQ(settings.origen.connectTimeout, c.origenConnect);
    EXPECT_EQ(settings.destino.connectTimeout, c.destinoConnect);
    EXPECT_EQ(settings.destino.lockTimeout, c.lock);
    // The source has no lock timeout in any case, even when its own section contains the key.
    EXPECT_FALSE(settings.origen.lockTimeout);
    EXPECT_TRUE(settings.origen.refusal.empty()) << settings.origen.refusal;
    if (c.refusal.empty())
      EXPECT_TRUE(settings.destino.refusal.empty()) << settings.destino.refusal;
    else
      EXPECT_TRUE(settings.destino.refusal.starts_with(c.refusal)) << settings.destino.refusal;
  }
}

TEST_F(TSettingsTest, DeletionsAndTheirLimitFromTheEnvironmentThenTheFile) {
  const std::string file = config_ + "/pasaje/pasaje.conf";
  const struct {
    const char* what;
    std::map<std::string, std::string> environment;
    const char* content;
    bool deleteMissing;
    // Comparing the text also tells a count from a percentage: 200 is a number of rows, 10% a
    // share of them.
    std::string maxDelete;  // as TMaxDelete::Text shows it
    std::string refusal;    // of the destination, what it begins with; empty when none
  } cases[] = {
      {"defaults", {}, "", false, "50%", ""},
      {"from the file", {}, "[Destino]\ndelete_missing = yes\nmax_delete = 200\n", true, "200", ""},
      {"the environment wins", {{"PASAJE_DELETE_MISSING", "0"}, {"PASAJE_MAX_DELETE", "10%"}},
       "[Destino]\ndelete_missing = yes\nmax_delete = 200\n", false, "10%", ""},
      {"not in the source's section", {}, "[Origen]\ndelete_missing = yes\n", false, "50%", ""},
      {"a percentage past 100", {{"PASAJE_MAX_DELETE", "101%"}}, "", false, "50%",
       "The setting PASAJE_MAX_DELETE, \"101%\", is neither a number of rows nor a percentage up to 100%"},
      {"neither", {}, "[Destino]\nmax_delete = half\n", false, "50%",
       "The setting the key max_delete in section [Destino] of " + file + ", \"half\""},
      {"no switch", {}, "[Destino]\ndelete_missing = sometimes\n", false, "50%",
       "The setting the key delete_missing in section [Destino] of " + file + ", \"sometimes\", is neither yes nor no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    variables_ = {{"XDG_CONFIG_HOME", config_}, {"PASAJE_ORIGEN_PASSWORD", "x"}, {"PASAJE_DESTINO_PASSWORD", "y"}};
    variables_.insert(c.environment.begin(), c.environment.end());
    WriteFile(c.content, 0600);
    const TSettings settings = Load();
    // A value that cannot be read leaves the default, so "sometimes" gives no deletion and "half"
    // gives 50%. The refusal reports the mistake.
    EXPECT_EQ(settings.deleteMissing, c.deleteMissing);
    EXPECT_EQ(settings.maxDelete.Text(), c.maxDelete);
    // Both settings are reported on the destination's side, even though their variables name no
    // side.
    if (c.refusal.empty())
      EXPECT_TRUE(settings.destino.refusal.empty()) << settings.destino.refusal;
    else
      EXPECT_TRUE(settings.destino.refusal.starts_with(c.refusal)) << settings.destino.refusal;
  }
}

// A percentage is measured against the destination's rows and the limit itself is allowed: 50% of
// 10 permits 5 but not 6, and of a single row it permits none. A count ignores the table's size: 3
// permits 3 of 4 and refuses 4 of 400. With 0% and an empty table, deleting nothing is allowed.
TEST(MaxDeleteTest, ACountOrAPercentageOfTheDestinationsRows) {
  const struct {
    const char* text;
    // When this is false the text must fail to parse, and the remaining fields of the case are not
    // used.
    bool valid;
    int64_t rows, destinationRows;
    bool allowed;
  } cases[] = {
      {"50%", true, 5, 10, true},   {"50%", true, 6, 10, false}, {"50%", true, 1, 1, false},
      {"100%", true, 7, 7, true},   {"0", true, 1, 100, false},  {"3", true, 3, 4, true},
      {"3", true, 4, 400, false},   {"0%", true, 0, 0, true},    {"", false, 0, 0, false},
      {"%", false, 0, 0, false},    {"-1", false, 0, 0, false},  {"5 %", false, 0, 0, false},
      {"150%", false, 0, 0, false}, {"1e3", false, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<TMaxDelete> most = ParseMaxDelete(c.text);
    ASSERT_EQ(most.has_value(), c.valid);
    // Texts that must be rejected give no limit to ask, so the check is made only for parsed ones.
    if (most) {
      EXPECT_EQ(most->Allows(c.rows, c.destinationRows), c.allowed);
    }
  }
}

}  // namespace
}  // namespace pasaje
