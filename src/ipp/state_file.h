// SPDX-License-Identifier: Apache-2.0
// Where the application keeps its state (its printers, their settings and
// their jobs), and how a state saved by a stopped application is put right
// before it is loaded.
//
// PAPPL 1.3.1 saves the job that was printing when the application stopped
// (a crash, a kill, a printer that never answered) as printing; loaded
// again, such a job is never printed and holds up every job behind it. So
// before the state is loaded, each job saved as printing becomes a pending
// job again when nothing of it reached the printer (it has no printing
// mark, printing_mark.h), and an aborted one when something did, so that
// no page prints twice, or when it has no file to print again (a raster
// job streams in and is never spooled). A job saved as pending that has a
// mark (it began to print after the state was saved) is aborted too.
#pragma once

#include <functional>
#include <string>

namespace kantero {

// The state file of the application named baseName, where PAPPL 1.3
// applications keep it: SNAP_COMMON/NAME.state in a snap,
// /var/lib/NAME.state for root, XDG_CONFIG_HOME/NAME.state or
// ~/.config/NAME.state for a user, else TMPDIR/NAMEUID.state.
std::string stateFilePath(const std::string& baseName);

// Tells whether a job had begun to print: printerId and jobId, and the
// job's spooled file ("" for none).
using JobBegunToPrint = std::function<bool(int printerId, int jobId, const std::string& file)>;

// The state text with every job saved as printing put right (see above);
// now: the time written as such a job's completion.
std::string repairedState(const std::string& text, const JobBegunToPrint& begun, long now);

// Puts the state file at path right in place (when it exists), looking for
// the printing marks beside each job's file, and removes those marks.
// False, with the reason in *problem, when the file cannot be read or
// written.
bool repairStateFile(const std::string& path, std::string* problem);

}  // namespace kantero
