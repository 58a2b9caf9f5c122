// SPDX-License-Identifier: Apache-2.0
// The queue's PPD file, which CUPS names in $PPD: the defaults the queue's
// administrator chose (they never arrive among the job's options), the job's
// own options marked over them, and the sheet and imageable area of each
// page size, custom sizes included.
//
// A filter opens it once per job and asks it as it goes; a queue without a
// PPD (a filter run by hand) answers with nothing, and the filter keeps its
// built-in defaults.
#pragma once

#include <cups/cups.h>

#include <optional>
#include <string>

// libcups's PPD file, which only queue_ppd.cpp looks into.
struct ppd_file_s;

namespace kantero {

// A page size of the PPD, in points from the sheet's lower left corner:
// the sheet, and the part of it the printer prints on.
struct SheetArea {
  std::string name;  // the PageSize choice ("A4", "Custom.300x400")
  double width = 0;  // the sheet
  double length = 0;
  double left = 0;  // the imageable area
  double bottom = 0;
  double right = 0;
  double top = 0;
};

class QueuePpd {
 public:
  // Opens the PPD at path and marks its defaults; nullptr or "" for none.
  // A file that cannot be read leaves the object without a PPD and says
  // why in problem().
  explicit QueuePpd(const char* path);
  ~QueuePpd();
  QueuePpd(const QueuePpd&) = delete;
  QueuePpd& operator=(const QueuePpd&) = delete;

  // Whether a PPD was read; when not, why (empty when none was named).
  bool read() const { return ppd_ != nullptr; }
  const std::string& problem() const { return problem_; }

  // Marks the job's options over the defaults, so that marked() and
  // markedSheet() give what the job asked for.
  void markJobOptions(int count, cups_option_t* options);

  // The queue's default choice of an option ("Knuth" for Dither), whatever
  // is marked; nullptr when the PPD has no such option (or no PPD was read).
  const char* defaultChoice(const char* option) const;

  // The marked choice of an option, nullptr when none.
  const char* marked(const char* option) const;

  // The page size named so (a size of the PPD, or "Custom.WxH" with
  // custom sizes), else the PPD's size of that sheet (width x length
  // points, within half a point), else nothing.
  std::optional<SheetArea> sheet(const char* name, double width, double length) const;

  // The page size the marked options ask for.
  std::optional<SheetArea> markedSheet() const;

  // The resolution of the marked Resolution choice ("300dpi"), 0 when
  // there is none.
  int markedResolution() const;

 private:
  ppd_file_s* ppd_ = nullptr;
  std::string problem_;
};

}  // namespace kantero
