// SPDX-License-Identifier: Apache-2.0
// The printer application's system: what `kantero-printer-app server`
// runs, made by the system callback of papplMainloop.
//
// It is a PAPPL system set up from the server options (server_settings.h)
// with kantero's drivers (drivers.h), a MIME filter per picture type to
// the printer's own stream (picture_job.h), which PAPPL then prefers to its
// own JPEG and PNG path, the typing of documents sent without a type
// (picture_types.h), and its state, put right before it is loaded
// (state_file.h). Once it runs, the jobs a previous run left queued start
// (PAPPL 1.3.1 starts them only when a new job comes), and the state is
// saved within a second of a job coming (PAPPL 1.3.1 saves it only when
// one ends), so that a queued job outlives the process.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace kantero {

struct Application {
  std::string baseName;   // the program's name: the state file and control socket are named so
  std::string statePath;  // the state file, set when the system is made
  // The jobs as the state file last saved them (application.cpp).
  std::string savedJobCounts;
  // Whether a save PAPPL asked for was put off (application.cpp).
  bool saveWanted = false;
};

// The system callback. data: the Application. nullptr, with the reason on
// standard error, when an option cannot be used or the system cannot be
// made.
pappl_system_t* makeSystem(int count, cups_option_t* options, void* data);

}  // namespace kantero
