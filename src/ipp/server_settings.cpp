// SPDX-License-Identifier: Apache-2.0
#include "ipp/server_settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kantero {
namespace {

// Turns the server sub-command's options into one ServerSettings value. It starts from the
// struct's defaults and looks up each option by name; a log level, port or server option it does
// not recognise leaves a sentence in problems, and reading goes on. Two tables map words to
// PAPPL's levels and option bits, and without a spool-directory option the directory comes from
// the environment and the user id.
struct LevelName {
  const char* name;
  pappl_loglevel_t level;
};

constexpr LevelName kLevels[] = {
    {"fatal", PAPPL_LOGLEVEL_FATAL}, {"error", PAPPL_LOGLEVEL_ERROR}, {"warn", PAPPL_LOGLEVEL_WARN},
    {"info", PAPPL_LOGLEVEL_INFO},   {"debug", PAPPL_LOGLEVEL_DEBUG},
};

// A server option: the bits it sets and the bits it clears.
struct ServerOption {
  const char* name;
  pappl_soptions_t set;
  pappl_soptions_t clear;
};

// The rows that only clear take away bits the defaults turn on. web-log and web-security are on by
// default, so naming them matters only after "none".
constexpr ServerOption kServerOptions[] = {
    {"dnssd-host", PAPPL_SOPTIONS_DNSSD_HOST, 0},
    {"no-multi-queue", 0, PAPPL_SOPTIONS_MULTI_QUEUE},
    {"raw-socket", PAPPL_SOPTIONS_RAW_SOCKET, 0},
    {"usb-printer", PAPPL_SOPTIONS_USB_PRINTER, 0},
    {"no-web-interface", 0, PAPPL_SOPTIONS_WEB_INTERFACE},
    {"web-log", PAPPL_SOPTIONS_WEB_LOG, 0},
    {"web-network", PAPPL_SOPTIONS_WEB_NETWORK, 0},
    {"web-remote", PAPPL_SOPTIONS_WEB_REMOTE, 0},
    {"web-security", PAPPL_SOPTIONS_WEB_SECURITY, 0},
    {"no-tls", PAPPL_SOPTIONS_NO_TLS, PAPPL_SOPTIONS_WEB_TLS},
};

const char* optionValue(const char* name, int count, const cups_option_t* options) {
  return cupsGetOption(name, count, const_cast<cups_option_t*>(options));
}

// Applies the names from left to right on top of the bits already in settings, so their order
// counts: "none,web-log" ends with the web log bit alone, "web-log,none" with no option at all.
void readServerOptions(const std::string& list, ServerSettings& settings) {
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(at, end - at);
    at = end + 1;
    // A doubled or trailing comma gives an empty name, which is no problem to report:
    // "raw-socket," yields "raw-socket", then "" at the end of the list.
    if (name.empty()) continue;
    if (name == "none") {
      settings.options = PAPPL_SOPTIONS_NONE;
      continue;
    }
    bool known = false;
    for (const ServerOption& option : kServerOptions) {
      if (name != option.name) continue;
      settings.options = (settings.options | option.set) & ~option.clear;
      known = true;
    }
    if (!known) settings.problems.push_back("server-options: '" + name + "' is no server option");
  }
}

// The first case that applies wins, and a variable set to an empty string counts as unset.
std::string defaultSpoolDirectory(const std::string& baseName) {
  if (const char* snap = std::getenv("SNAP_COMMON"); snap != nullptr && *snap != '\0') {
    return std::string(snap) + "/" + baseName + ".d";
  }
  if (getuid() == 0) return "/var/spool/" + baseName;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config/" + baseName + ".d";
  }
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + baseName +
         std::to_string(getuid()) + ".d";
}

}  // namespace

ServerSettings readServerSettings(int count, const cups_option_t* options,
                                  const std::string& baseName) {
  ServerSettings settings;
  if (const char* value = optionValue("log-level", count, options)) {
    bool known = false;
    for (const LevelName& level : kLevels) {
      if (std::strcmp(value, level.name) == 0) {
        settings.logLevel = level.level;
        known = true;
      }
    }
    if (!known) settings.problems.push_back(std::string("log-level: '") + value + "' is no level");
  }
  if (const char* value = optionValue("server-options", count, options)) {
    readServerOptions(value, settings);
  }
  if (const char* value = optionValue("server-port", count, options)) {
    char* end = nullptr;
    // strtol reports overflow only through errno and does not clear it on success, so an old error
    // would make a good port look bad.
    errno = 0;
    const long port = std::strtol(value, &end, 10);
    // Refuses a value without digits (end == value), one with anything after the number ("80a"
    // stops at 'a'), and one out of range; 0 passes and leaves the choice to PAPPL.
    if (end == value || *end != '\0' || errno != 0 || port < 0 || port > 65535) {
      settings.problems.push_back(std::string("server-port: '") + value + "' is no port");
    } else {
      settings.port = static_cast<int>(port);
    }
  }
  if (const char* value = optionValue("listen-hostname", count, options)) {
    settings.listenHostname = value;
  }
  settings.privateServer = optionValue("private-server", count, options) != nullptr;
  const char* spool = optionValue("spool-directory", count, options);
  settings.spoolDirectory = spool != nullptr ? spool : defaultSpoolDirectory(baseName);
  if (const char* value = optionValue("log-file", count, options)) settings.logFile = value;
  if (const char* value = optionValue("admin-group", count, options)) settings.adminGroup = value;
  if (const char* value = optionValue("auth-service", count, options)) settings.authService = value;
  return settings;
}

}  // namespace kantero
