// SPDX-License-Identifier: Apache-2.0
// What one PAPPL job asks for, gathered from the job's attributes, the
// options PAPPL worked out for it and the printer's defaults: the
// halftone and density (job_options.h), the copies and the paper.
#pragma once

#include <pappl/pappl.h>

#include "halftone/density.h"
#include "halftone/dither_choice.h"
#include "ipp/drivers.h"
#include "ipp/media.h"

namespace kantero {

struct JobChoices {
  Dither dither = Dither::kKnuth;
  int density = kDefaultDriverDensity;  // 1..10, levelTableForDriverDensity
  int copies = 1;
  // The job's medium (media or media-col, else the printer's default):
  // always one of the driver's.
  const Medium* medium = nullptr;
};

// job: the job being printed; options: PAPPL's options for it.
JobChoices choicesOfJob(pappl_job_t* job, const pappl_pr_options_t& options,
                        const PrinterDriver& driver);

// The printer's halftone as its defaults choose it, for a page printed
// without a job's options (the test page).
Dither defaultDitherOf(pappl_printer_t* printer);

}  // namespace kantero
