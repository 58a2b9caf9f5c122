// SPDX-License-Identifier: Apache-2.0
// kantero-printer-app: kantero's printer as an IPP Everywhere printer, for
// phones, tablets and every computer that prints driverless.
//
//   kantero-printer-app server [-o NAME=VALUE ...]
//   kantero-printer-app add -d NAME -m DRIVER -v DEVICE-URI
//   kantero-printer-app submit [-d NAME] FILE ...
//   kantero-printer-app SUB-COMMAND ...   (--help lists them)
//
// papplMainloop gives the sub-commands; everything of kantero's is in the
// system (application.h) and the drivers (drivers.h).
#include <cstring>

#include "ipp/application.h"
#include "ipp/drivers.h"

// PAPPL 1.3.1 leaves some memory unfreed, once per process: papplMainloop
// the options of a sub-command it gathers with libcups' cupsAddOption (which
// this program calls nowhere else), papplSystemDelete the footer of the web
// pages and a timer that has run its last, papplSystemLoadState the
// system's first UUID when the state file gives another. In a sanitizer build
// LeakSanitizer asks for the leaks to pass over: those, which are not the
// program's, and nothing said of them on standard error. Other builds never
// call these.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:cupsAddOption\n"
         "leak:papplSystemSetFooterHTML\n"
         "leak:papplSystemAddTimerCallback\n"
         "leak:papplSystemSetUUID\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  kantero::Application application;
  const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
  application.baseName = slash != nullptr ? slash + 1 : argc > 0 ? argv[0] : "kantero-printer-app";
  const auto drivers = kantero::papplDriverList();
  return papplMainloop(argc, argv, KANTERO_VERSION,
                       "kantero " KANTERO_VERSION ": pictures as black-and-white halftones",
                       static_cast<int>(drivers.size()), drivers.data(), kantero::driverForDevice,
                       kantero::describePrinter, nullptr, nullptr, kantero::makeSystem, nullptr,
                       &application);
}
