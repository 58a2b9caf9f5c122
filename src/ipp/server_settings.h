// SPDX-License-Identifier: Apache-2.0
// How the server sub-command's options (-o NAME=VALUE) set up the printer
// application's system: the same options, with the same meaning and
// defaults, as every PAPPL 1.3 application takes, so that its users, its
// unit file and its documentation carry over.
//
//   server-port=N        the TCP port (0, the default: PAPPL picks one)
//   listen-hostname=H    listen on that name only (default: every address)
//   private-server=true  listen on the local control socket only
//   spool-directory=D    where jobs are spooled (default below)
//   log-file=F           the log: a file, "-" for standard error, "syslog"
//   log-level=L          fatal, error, warn (the default), info or debug
//   server-options=LIST  none, dnssd-host, no-multi-queue, raw-socket,
//                        usb-printer, no-web-interface, web-log,
//                        web-network, web-remote, web-security, no-tls
//   admin-group=G        the group allowed to change settings on the web
//   auth-service=S       the PAM service that checks web logins
//
// The spool directory is, by default, SNAP_COMMON/NAME.d in a snap,
// /var/spool/NAME for root, ~/.config/NAME.d for a user with a home, else
// TMPDIR/NAMEUID.d.
#pragma once

#include <pappl/pappl.h>

#include <string>
#include <vector>

namespace kantero {

struct ServerSettings {
  pappl_soptions_t options = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                             PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_SECURITY |
                             PAPPL_SOPTIONS_WEB_TLS;
  int port = 0;
  std::string listenHostname;  // empty: every address
  bool privateServer = false;
  std::string spoolDirectory;
  std::string logFile;  // empty: PAPPL's default
  pappl_loglevel_t logLevel = PAPPL_LOGLEVEL_WARN;
  std::string adminGroup;
  std::string authService;
  // What could not be used, one sentence each (an unknown server option, a
  // log level or port that is none): the option is left at its default.
  std::vector<std::string> problems;
};

// The settings of options[0 .. count-1] for the application named
// baseName; the environment (SNAP_COMMON, HOME, TMPDIR) and the user
// choose the default spool directory.
ServerSettings readServerSettings(int count, const cups_option_t* options,
                                  const std::string& baseName);

}  // namespace kantero
