#include <gtest/gtest.h>

#include <string>

#include "db_error.h"
#include "server_setting.h"

namespace pasaje {
namespace {

TEST(AttachName, BareNameWithoutServerAndServerColonNameWithOne) {
  EXPECT_EQ(AttachName("Distribuidora", std::nullopt), "Distribuidora");
  const struct {
    const char* server;
    const char* name;
  } cases[] = {
      {"oficina", "oficina:Distribuir"},
      {"oficina/3051", "oficina/3051:Distribuir"},
      {"fb-1.deposito.example.com/gds_db", "fb-1.deposito.example.com/gds_db:Distribuir"},
      {"SERVIDOR_01", "SERVIDOR_01:Distribuir"},
      {"192.168.1.20", "192.168.1.20:Distribuir"},
      {"127.0.0.1/65535", "127.0.0.1/65535:Distribuir"},
      {"10.0.0.1/1", "10.0.0.1/1:Distribuir"},
      {"[::1]", "[::1]:Distribuir"},
      {"[2001:db8::20]/3051", "[2001:db8::20]/3051:Distribuir"},
      {"[::ffff:192.168.1.20]/fb", "[::ffff:192.168.1.20]/fb:Distribuir"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(IsServerAddress(c.server)) << c.server;
    EXPECT_EQ(AttachName("Distribuir", TServerSetting{c.server, "PASAJE_DESTINO_SERVER"}), c.name);
  }
}

TEST(AttachName, ValueOutsideTheSyntaxIsRefusedNamingItsSetting) {
  const char* const refused[] = {
      "",                                  // empty
      "/srv/firebird/distribuidora.fdb",   // a path
      "oficina:/srv/firebird/otra.fdb",    // a server with a path
      "a:b",                               // a second colon in the attach string
      "::1",                               // IPv6 without brackets
      "oficina central",                   // spaces
      " oficina",                          //
      "oficina\t",                         //
      "oficina/0",                         // ports out of range
      "oficina/65536",                     //
      "oficina/0003050",                   //
      "oficina/",                          // an empty port
      "oficina//3050",                     //
      "oficina/3050/x",                    //
      "oficina/-p",                        // a service that reads as an option
      "-oficina",                          // a host that reads as an option
      "oficina?wire_crypt=disabled",       // options
      "inet://oficina",                    // the URL form
      "oficina.",                          // empty labels
      "oficina..local",                    //
      ".oficina",                          //
      "300.1.1.1",                         // not an IPv4 address
      "192.168.1",                         //
      "[::1",                              // an unclosed bracket
      "[::1/3050",                         //
      "[::1]3050",                         // text after the bracket
      "[]",                                // an empty bracket
      "[oficina]",                         // brackets around no IPv6 address
      "[::1]:x",                           //
      "\\\\oficina",                       // a Windows share
      "oficina\nDistribuir",               // a line break
  };
  for (const std::string value : refused) {
    EXPECT_FALSE(IsServerAddress(value)) << value;
    try {
      AttachName("Distribuidora", TServerSetting{value, "the key server in section [Origen] of /tmp/pasaje.conf"});
      ADD_FAILURE() << "accepted: " << value;
    } catch (const EDatabaseError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("the key server in section [Origen] of /tmp/pasaje.conf"), std::string::npos)
          << message;
      EXPECT_NE(message.find("\"" + value + "\""), std::string::npos) << message;
    }
  }
  EXPECT_FALSE(IsServerAddress(std::string(250, 'a') + ".com"));
  EXPECT_FALSE(IsServerAddress(std::string(64, 'a')));
  EXPECT_TRUE(IsServerAddress(std::string(63, 'a')));
}

}  // namespace
}  // namespace pasaje
