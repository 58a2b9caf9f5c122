// SPDX-License-Identifier: Apache-2.0
// The server's options, read as every PAPPL 1.3 application reads them.
#include "ipp/server_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kantero {
namespace {

// Options as cupsParseOptions gives them from "-o NAME=VALUE" arguments.
struct Options {
  // cupsAddOption may move the array and returns the new count, so both go in and come back on
  // each turn. The initialisers below (0 and nullptr) have run before this body starts, which
  // gives the first call an empty list.
  explicit Options(const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [name, value] : pairs) {
      count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    }
  }
  ~Options() { cupsFreeOptions(count, options); }
  int count = 0;
  cups_option_t* options = nullptr;
};

ServerSettings read(const std::vector<std::pair<std::string, std::string>>& pairs) {
  // The options are freed when this function returns, so the settings the tests look at must hold
  // their own copies of the strings.
  const Options o(pairs);
  return readServerSettings(o.count, o.options, "kantero-printer-app");
}

TEST(ServerSettings, DefaultsAreAMultiQueueServerWithItsWebInterface) {
  // The variable changes the default spool folder, so one inherited from the caller's environment
  // would spoil the check at the end.
  unsetenv("SNAP_COMMON");
  const ServerSettings s = read({});
  EXPECT_TRUE(s.problems.empty());
  // The whole mask is compared, so an extra bit fails as surely as a missing one.
  EXPECT_EQ(s.options, PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                           PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_SECURITY |
                           PAPPL_SOPTIONS_WEB_TLS);
  EXPECT_EQ(s.port, 0);
  EXPECT_EQ(s.logLevel, PAPPL_LOGLEVEL_WARN);
  EXPECT_FALSE(s.privateServer);
  EXPECT_EQ(s.listenHostname, "");
  // The path under /var/spool is the default for root alone; for other users the test makes no
  // claim.
  if (getuid() == 0) EXPECT_EQ(s.spoolDirectory, "/var/spool/kantero-printer-app");
}

TEST(ServerSettings, TakesEveryOption) {
  const ServerSettings s = read({{"server-port", "8631"},
                                 {"listen-hostname", "localhost"},
                                 {"private-server", "true"},
                                 {"spool-directory", "/srv/spool"},
                                 {"log-file", "-"},
                                 {"log-level", "debug"},
                                 {"admin-group", "lpadmin"},
                                 {"auth-service", "cups"},
                                 {"server-options", "no-tls,raw-socket,no-multi-queue"}});
  EXPECT_TRUE(s.problems.empty());
  EXPECT_EQ(s.port, 8631);
  EXPECT_EQ(s.listenHostname, "localhost");
  EXPECT_TRUE(s.privateServer);
  EXPECT_EQ(s.spoolDirectory, "/srv/spool");
  EXPECT_EQ(s.logFile, "-");
  EXPECT_EQ(s.logLevel, PAPPL_LOGLEVEL_DEBUG);
  EXPECT_EQ(s.adminGroup, "lpadmin");
  EXPECT_EQ(s.authService, "cups");
  // The words change the defaults rather than replace them: no-tls takes out WEB_TLS and sets
  // NO_TLS, no-multi-queue takes out MULTI_QUEUE, and raw-socket adds its bit.
  EXPECT_EQ(s.options, PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG |
                           PAPPL_SOPTIONS_WEB_SECURITY | PAPPL_SOPTIONS_NO_TLS |
                           PAPPL_SOPTIONS_RAW_SOCKET);
  // Here none clears the defaults first, and web-remote is then the one bit left.
  EXPECT_EQ(read({{"server-options", "none,web-remote"}}).options, PAPPL_SOPTIONS_WEB_REMOTE);
}

// A port must be a whole number in range: 70000 lies above 65535, 80x has a letter behind its
// digits. In a list of server options only the unknown word is named, so no-tls,fast complains of
// fast.
TEST(ServerSettings, SaysWhatCannotBeUsed) {
  const struct {
    const char* name;
    const char* value;
    const char* problem;
  } cases[] = {
      {"server-port", "70000", "server-port: '70000' is no port"},
      {"server-port", "80x", "server-port: '80x' is no port"},
      {"server-port", "-1", "server-port: '-1' is no port"},
      {"log-level", "loud", "log-level: 'loud' is no level"},
      {"server-options", "no-tls,fast", "server-options: 'fast' is no server option"},
  };
  for (const auto& c : cases) {
    const ServerSettings s = read({{c.name, c.value}});
    ASSERT_EQ(s.problems.size(), 1u) << c.name << "=" << c.value;
    EXPECT_EQ(s.problems[0], c.problem);
  }
}

TEST(ServerSettings, SpoolsUnderSnapCommonInASnap) {
  setenv("SNAP_COMMON", "/var/snap/kantero/common", 1);
  EXPECT_EQ(read({}).spoolDirectory, "/var/snap/kantero/common/kantero-printer-app.d");
  // The environment belongs to the whole process, so the variable is taken away again for tests
  // that run later.
  unsetenv("SNAP_COMMON");
}

}  // namespace
}  // namespace kantero
