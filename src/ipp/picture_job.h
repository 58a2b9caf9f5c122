// SPDX-License-Identifier: Apache-2.0
// Pictures sent to the printer application (JPEG, PNG and every other
// format kantero reads) print through kantero's own picture path, in this
// process: the format's converter makes a KNP picture of the document, and
// the page is laid out on the job's paper and printed as `kantero PICTURE`
// prints it (its layout, EXIF orientation, alpha on white, the NTSC grey
// formula), with the job's halftone, density and copies.
//
// printPicture is the MIME filter PAPPL runs for each picture type, from
// the type to the printer's own stream format: PAPPL chooses such a filter
// before its own JPEG and PNG path, so that path never prints here.
#pragma once

#include <pappl/pappl.h>

namespace kantero {

// data: the PictureFormat of the job's type (picture_types.h). False, with
// the reason in the job-state-message, when the picture cannot be printed.
bool printPicture(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace kantero
