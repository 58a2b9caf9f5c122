// SPDX-License-Identifier: Apache-2.0
// Documents are not cut at the printer's margins: the driver's pre-filter
// kanterofit fits a PDF's pages that are larger than the printable area into
// it (pdftopdf auto-fit onto a custom sheet of that area) unless the job
// lays its pages out itself. First when it fits and onto what, against the
// driver's own PPDs; then an A4 PDF with a header and a footer 12.7 mm from
// its edges, made by Ghostscript, through CUPS's whole chain: both print by
// default, both are cut with -o print-scaling=none, and a small page or a
// text keeps its size.
#include "filter/document_fit.h"

#include <sstream>
#include <string>
#include <vector>

#include "filter/installed_driver.h"
#include "gtest/gtest.h"

// libcups 2.4's cupsMarkOptions leaks 16 bytes of the PPD's cache it builds
// for a job's IPP options: not the filter's leak. (Found only on stacks
// unwound in full: libcups keeps no frame pointers.)
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:_ppdCacheCreateWithPPD\n"; }

namespace kantero::testing {
namespace {

class DocumentFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!driver_.problem().empty()) GTEST_SKIP() << driver_.problem();
  }
  InstalledDriver driver_;
};

TEST_F(DocumentFitTest, FitsOntoThePrintableAreaUnlessTheJobLaysItsPagesOut) {
  struct Case {
    const char* name;
    const char* model;
    const char* options;
    const char* contentType;
    const char* fitted;  // pdftopdf's options, or nullptr
    const char* reason;  // why not, when not
  };
  const char* a4 = "PageSize=Custom.576x744 print-scaling=auto-fit";
  const Case cases[] = {
      {"a PDF on A4", kDriverModels[0], "", "application/pdf", a4, nullptr},
      {"CUPS's own number-up=1", kDriverModels[0], "number-up=1 job-uuid=x", "application/pdf", a4,
       nullptr},
      {"PostScript", kDriverModels[0], "", "application/postscript", a4, nullptr},
      {"no type known", kDriverModels[0], "", nullptr, a4, nullptr},
      {"US Letter", kDriverModels[0], "media=Letter", "application/pdf",
       "PageSize=Custom.576x696 print-scaling=auto-fit", nullptr},
      {"A4 at 360 dpi", kDriverModels[1], "", "application/pdf",
       "PageSize=Custom.480x620 print-scaling=auto-fit", nullptr},
      {"print-scaling", kDriverModels[0], "print-scaling=none", "application/pdf", nullptr,
       "the job sets print-scaling"},
      {"fit-to-page", kDriverModels[0], "fit-to-page", "application/pdf", nullptr,
       "the job sets fit-to-page"},
      {"fitplot", kDriverModels[0], "fitplot=false", "application/pdf", nullptr,
       "the job sets fitplot"},
      {"scaling", kDriverModels[0], "scaling=80", "application/pdf", nullptr,
       "the job sets scaling"},
      {"natural-scaling", kDriverModels[0], "natural-scaling=100", "application/pdf", nullptr,
       "the job sets natural-scaling"},
      {"pages per sheet", kDriverModels[0], "number-up=2", "application/pdf", nullptr,
       "the job sets number-up"},
      {"landscape", kDriverModels[0], "landscape", "application/pdf", nullptr,
       "the job sets landscape"},
      {"orientation", kDriverModels[0], "orientation-requested=4", "application/pdf", nullptr,
       "the job sets orientation-requested"},
      {"text", kDriverModels[0], "", "text/plain", nullptr,
       "CUPS laid the text/plain document out"},
      {"a picture", kDriverModels[0], "", "image/x-portable-pixmap", nullptr,
       "CUPS laid the image/"},
      {"a banner", kDriverModels[0], "", "application/vnd.cups-banner", nullptr, "CUPS laid the"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueuePpd ppd(driver_.ppd(c.model).c_str());
    ASSERT_TRUE(ppd.read()) << ppd.problem();
    const FitDecision decision = decideFit(ppd, c.options, c.contentType);
    EXPECT_EQ(decision.fit, c.fitted != nullptr);
    if (c.fitted != nullptr) {
      EXPECT_EQ(decision.pdftopdfOptions, c.fitted);
    } else {
      EXPECT_NE(decision.reason.find(c.reason), std::string::npos) << decision.reason;
    }
  }
  // Without a PPD, or one that offers no custom size, nothing is fitted.
  QueuePpd none(nullptr);
  EXPECT_EQ(decideFit(none, "", "application/pdf").reason, "the queue has no PPD");
  std::string fixed;
  std::istringstream text(readFile(driver_.ppd()));
  for (std::string line; std::getline(text, line);) {
    if (line.find("CustomPageSize") == std::string::npos) fixed += line + "\n";
  }
  TempFolder folder;
  folder.write("fixed.ppd", fixed);
  QueuePpd withoutCustom(folder.file("fixed.ppd").c_str());
  ASSERT_TRUE(withoutCustom.read()) << withoutCustom.problem();
  EXPECT_EQ(decideFit(withoutCustom, "", "application/pdf").reason,
            "the queue's PPD has no custom size as large as the printable area");
}

// An A4 page with a bar 12.7 mm (36 points) from its top edge and another
// 12.7 mm from its bottom edge, and text in between; an A6 page with a box.
const char kHeaderAndFooter[] =
    "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
    "newpath 36 796 moveto 523 0 rlineto 0 10 rlineto -523 0 rlineto closepath fill\n"
    "newpath 36 36 moveto 523 0 rlineto 0 10 rlineto -523 0 rlineto closepath fill\n"
    "/Helvetica findfont 24 scalefont setfont 72 400 moveto (Body) show\nshowpage\n";
const char kSmallPage[] =
    "%!PS\n<< /PageSize [298 420] >> setpagedevice\n"
    "newpath 10 10 moveto 278 0 rlineto 0 400 rlineto -278 0 rlineto closepath 0.5 setgray fill\n"
    "showpage\n";

// The rows of a page that carry ink: the first and the last.
std::pair<int, int> inkedRows(const DotPage& page) {
  int first = -1, last = -1;
  for (size_t y = 0; y < page.rows.size(); ++y) {
    if (blankRow(page.rows[y])) continue;
    if (first < 0) first = static_cast<int>(y);
    last = static_cast<int>(y);
  }
  return {first, last};
}

TEST_F(DocumentFitTest, HeaderAndFooterAtTwelveMillimetresPrintUnlessAskedOneToOne) {
  if (findTool("gs").empty()) GTEST_SKIP() << "gs is missing (Debian: ghostscript)";
  TempFolder folder;
  chmod(folder.path().c_str(), 0755);
  auto pdf = [&](const char* name, const char* postScript) {
    folder.write(std::string(name) + ".ps", postScript);
    RunResult r =
        runProgram(findTool("gs"), {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                    "-sOutputFile=" + folder.file(std::string(name) + ".pdf"),
                                    folder.file(std::string(name) + ".ps")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return folder.file(std::string(name) + ".pdf");
  };
  const std::string page = pdf("page", kHeaderAndFooter);
  const std::string small = pdf("small", kSmallPage);
  auto rows = [&](const std::string& document, const std::vector<std::string>& options) {
    RunResult r = driver_.cupsfilter(document, "printer/foo", options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const DecodedStream decoded = decodeStream(r.out, 2400);
    EXPECT_EQ(decoded.pages.size(), 1u);
    return decoded.pages.empty() ? std::pair<int, int>{-1, -1} : inkedRows(decoded.pages[0]);
  };
  // Fitted by 744 / 842: the bars' outer edges 36 * 0.884 points inside the
  // area's edges, 132.5 rows.
  for (const char* document : {"PDF", "PostScript"}) {
    SCOPED_TRACE(document);
    const auto [first, last] =
        rows(document == std::string("PDF") ? page : folder.file("page.ps"), {});
    EXPECT_NEAR(first, 132, 3);
    EXPECT_NEAR(last, 3100 - 133, 3);
  }
  // 1:1 the bars lie in the 49 points cut above and below: the body text
  // is all that prints.
  const auto [first, last] = rows(page, {"print-scaling=none"});
  EXPECT_GT(first, 1000);
  EXPECT_LT(last, 2000);
  // A page smaller than the area keeps its size: the same rows as 1:1.
  EXPECT_EQ(rows(small, {}), rows(small, {"print-scaling=none"}));
  EXPECT_NEAR(rows(small, {}).second - rows(small, {}).first, 400 * 300 / 72, 3);
}

// Run on its own: a document it does not fit goes through byte for byte,
// and so does one it cannot fit because pdftopdf is not there, with a
// warning.
TEST_F(DocumentFitTest, DocumentThatIsNotFittedPassesByteForByte) {
  TempFolder folder;
  const std::string document = std::string("%PDF-1.4\n") + std::string(100000, 'x') + "\n%%EOF\n";
  folder.write("doc.pdf", document);
  struct Case {
    const char* name;
    const char* options;
    const char* serverBin;
    const char* said;
  };
  for (Case c : {Case{"1:1 asked", "print-scaling=none", nullptr,
                      "DEBUG: kanterofit: the document is printed as CUPS lays it out: the job "
                      "sets print-scaling\n"},
                 Case{"no pdftopdf", "", "/nonexistent",
                      "WARNING: cannot run /nonexistent/filter/pdftopdf (No such file or "
                      "directory): the document is printed without fitting\n"}}) {
    SCOPED_TRACE(c.name);
    for (bool fromStandardInput : {false, true}) {
      RunOptions run;
      run.environment["PPD"] = driver_.ppd();
      run.environment["CONTENT_TYPE"] = "application/pdf";
      run.environment["CUPS_SERVERBIN"] =
          c.serverBin != nullptr ? std::optional<std::string>(c.serverBin) : std::nullopt;
      std::vector<std::string> arguments = {"1", "user", "title", "1", c.options};
      if (fromStandardInput) {
        run.standardInput = document;
      } else {
        arguments.push_back(folder.file("doc.pdf"));
      }
      RunResult r = runProgram(fitFilterProgram(), arguments, run);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
      EXPECT_TRUE(r.out == document);
    }
  }
}

}  // namespace
}  // namespace kantero::testing
