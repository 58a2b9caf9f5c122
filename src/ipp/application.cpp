// SPDX-License-Identifier: Apache-2.0
#include "ipp/application.h"

#include <cstdio>
#include <ctime>

#include "ipp/drivers.h"
#include "ipp/interface_strings.h"
#include "ipp/job_abort_guard.h"
#include "ipp/kantero_devices.h"
#include "ipp/picture_job.h"
#include "ipp/picture_types.h"
#include "ipp/server_settings.h"
#include "ipp/state_file.h"
#include "ipp/strings_languages.h"

namespace kantero {
namespace {

// The name the system has in its web pages and its DNS-SD service.
constexpr const char* kSystemName = "Kantero";

const char* typeOfRequest(const unsigned char* header, size_t size, void* data) {
  (void)data;
  return typeOfDocument(header, size, kStreamFormat);
}

// PAPPL's own save, after a change of its settings or a job's end. While a
// job is being aborted the save would deadlock (job_abort_guard.h): it is
// put off, and the timer below makes it a second later.
bool saveState(pappl_system_t* system, void* data) {
  auto& application = *static_cast<Application*>(data);
  const JobAbortsHeldOff heldOff;
  if (!heldOff.held()) {
    application.saveWanted = true;
    return true;
  }
  application.saveWanted = false;
  return papplSystemSaveState(system, application.statePath.c_str());
}

void startQueuedJobsOf(pappl_printer_t* printer, void* data) {
  (void)data;
  if (papplPrinterGetNumberOfActiveJobs(printer) > 0 &&
      papplPrinterGetState(printer) == IPP_PSTATE_IDLE) {
    papplPrinterResume(printer);
  }
}

// Runs as soon as the system runs, and again each second until it could
// run without meeting the abort of a job (timers run under the system's
// lock: job_abort_guard.h).
bool startQueuedJobs(pappl_system_t* system, void* data) {
  const JobAbortsHeldOff heldOff;
  if (!heldOff.held()) return true;
  papplSystemIteratePrinters(system, startQueuedJobsOf, data);
  return false;
}

// What the saved state says of the jobs: for each printer, its next job's
// number and its counts of jobs. PAPPL 1.3.1 saves its state when a job
// ends but not when one comes, so a job queued since could be lost with
// the process; when this changes, the state is saved.
void addJobCounts(pappl_printer_t* printer, void* data) {
  auto& counts = *static_cast<std::string*>(data);
  counts += std::to_string(papplPrinterGetID(printer)) + ":" +
            std::to_string(papplPrinterGetNextJobID(printer)) + "," +
            std::to_string(papplPrinterGetNumberOfActiveJobs(printer)) + "," +
            std::to_string(papplPrinterGetNumberOfJobs(printer)) + ";";
}

// Each second: saves the state when a printer's job counts changed, or
// when PAPPL's own save was put off. Counting takes each printer's lock
// under the system's, as the save does, so both wait while a job is being
// aborted and are made a second later.
bool saveNewJobs(pappl_system_t* system, void* data) {
  auto& application = *static_cast<Application*>(data);
  const JobAbortsHeldOff heldOff;
  if (!heldOff.held()) return true;
  std::string counts;
  papplSystemIteratePrinters(system, addJobCounts, &counts);
  if (counts != application.savedJobCounts || application.saveWanted) {
    application.saveWanted = false;
    papplSystemSaveState(system, application.statePath.c_str());
    application.savedJobCounts = counts;
  }
  return true;
}

void addPictureFilters(pappl_system_t* system) {
  for (const PictureType& type : pictureTypes()) {
    const PictureFormat* format = pictureFormatOf(type.mimeType);
    if (format == nullptr) continue;
    papplSystemAddMIMEFilter(system, type.mimeType, kStreamFormat, printPicture,
                             const_cast<PictureFormat*>(format));
  }
}

// Loads the state, put right first; false when it cannot be put right.
bool loadState(pappl_system_t* system, Application& application) {
  application.statePath = stateFilePath(application.baseName);
  std::string problem;
  if (!repairStateFile(application.statePath, &problem)) {
    std::fprintf(stderr, "%s: %s\n", application.baseName.c_str(), problem.c_str());
    return false;
  }
  papplSystemSetSaveCallback(system, saveState, &application);
  papplSystemLoadState(system, application.statePath.c_str());
  return true;
}

}  // namespace

pappl_system_t* makeSystem(int count, cups_option_t* options, void* data) {
  Application& application = *static_cast<Application*>(data);
  const ServerSettings settings = readServerSettings(count, options, application.baseName);
  for (const std::string& problem : settings.problems) {
    std::fprintf(stderr, "%s: %s\n", application.baseName.c_str(), problem.c_str());
  }
  if (!settings.problems.empty()) return nullptr;

  pappl_system_t* system = papplSystemCreate(
      settings.options, kSystemName, settings.port, "_print,_universal",
      settings.spoolDirectory.c_str(),
      settings.logFile.empty() ? nullptr : settings.logFile.c_str(), settings.logLevel,
      settings.authService.empty() ? nullptr : settings.authService.c_str(), false);
  if (system == nullptr) return nullptr;
  if (!settings.adminGroup.empty()) papplSystemSetAdminGroup(system, settings.adminGroup.c_str());
  if (!settings.privateServer) {
    papplSystemAddListeners(
        system, settings.listenHostname.empty() ? nullptr : settings.listenHostname.c_str());
  }

  addKanteroDeviceSchemes();
  const auto drivers = papplDriverList();
  papplSystemSetPrinterDrivers(system, static_cast<int>(drivers.size()), drivers.data(),
                               driverForDevice, nullptr, describePrinter, data);
  addPictureFilters(system);
  static const std::string strings = englishStrings();
  papplSystemAddStringsData(system, kStringsPath, kStringsLanguage, strings.c_str());
  papplSystemSetMIMECallback(system, typeOfRequest, nullptr);
  if (!loadState(system, application)) {
    papplSystemDelete(system);
    return nullptr;
  }
  papplSystemAddTimerCallback(system, std::time(nullptr), 1, startQueuedJobs, nullptr);
  papplSystemAddTimerCallback(system, std::time(nullptr), 1, saveNewJobs, &application);
  return system;
}

}  // namespace kantero
