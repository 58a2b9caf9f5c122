// SPDX-License-Identifier: Apache-2.0
// What a printer of each driver tells a client that asks for its
// attributes (Get-Printer-Attributes, through ipptool): what it takes,
// how it names its papers and options, its supply and its icons. The
// expected values are typed from what IPP Everywhere clients need and what
// kantero's printer is: one grey format for PWG raster, the paper list of
// the printer, the halftones by name.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/printer_application.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

// Every value of every attribute of the answer in an ipptool -v report
// (which shows the request's attributes first, then the status line, then
// the answer's): name -> the value texts, one per time the attribute came
// (twice would be a fault).
using Attributes = std::map<std::string, std::vector<std::string>>;

Attributes attributesIn(const std::string& report) {
  Attributes attributes;
  std::istringstream lines(report);
  bool answer = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("status-code = ") != std::string::npos) {
      answer = true;
      continue;
    }
    if (!answer) continue;
    const size_t start = line.find_first_not_of(' ');
    const size_t open = line.find(" (", start);
    const size_t equals = line.find(") = ", open);
    if (start == std::string::npos || open == std::string::npos || equals == std::string::npos) {
      continue;
    }
    attributes[line.substr(start, open - start)].push_back(line.substr(equals + 4));
  }
  return attributes;
}

// The printer's attributes; `requested` as requested-attributes (all of
// them by default: "all" leaves out the vendor's own, so they are named).
Attributes printerAttributes(const PrinterApplication& app, const std::string& printer,
                             const std::string& requested =
                                 "all,media-col-database,"
                                 "kantero-halftone-supported,"
                                 "kantero-halftone-default") {
  TempFolder folder;
  folder.write("get.test",
               "{\n"
               "  OPERATION Get-Printer-Attributes\n"
               "  GROUP operation-attributes-tag\n"
               "  ATTR charset attributes-charset utf-8\n"
               "  ATTR naturalLanguage attributes-natural-language en\n"
               "  ATTR uri printer-uri $uri\n"
               "  ATTR keyword requested-attributes " +
                   requested +
                   "\n"
                   "  STATUS successful-ok\n"
                   "}\n");
  const RunResult r = runProgram("/usr/bin/ipptool",
                                 {"-T", "30", "-tv", app.uri(printer), folder.file("get.test")});
  EXPECT_EQ(r.exitCode, 0) << describeRun(r);
  return attributesIn(r.out);
}

// A resource of the server's web side, as bytes; "" when it cannot be had.
std::string webResource(int port, const std::string& path) {
  http_t* http =
      httpConnect2("localhost", port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
  if (http == nullptr) return "";
  std::string body;
  httpClearFields(http);
  if (httpGet(http, path.c_str()) == 0) {
    http_status_t status;
    while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
    }
    if (status == HTTP_STATUS_OK) {
      char buffer[8192];
      ssize_t n;
      while ((n = httpRead2(http, buffer, sizeof buffer)) > 0) body.append(buffer, size_t(n));
    } else {
      httpFlush(http);
    }
  }
  httpClose(http);
  return body;
}

class AdvertisedAttributes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new PrinterApplication();
    if (!app_->problem().empty()) return;
    app_->addPrinter("p300", "kantero_300dpi", app_->outDevice());
    app_->addPrinter("p360", "kantero_360dpi", app_->outDevice());
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(app_->problem().empty()) << app_->problem(); }

  static PrinterApplication* app_;
};

PrinterApplication* AdvertisedAttributes::app_ = nullptr;

struct Expected {
  const char* attribute;
  const char* value;  // as ipptool shows it
};

const char* const kMedia300 =
    "iso_a4_210x297mm,om_paper1_211.67x245.54mm,om_paper2_211.67x321.74mm,jis_b5_182x257mm,"
    "om_paper4_211.67x67.74mm,jpn_hagaki_100x148mm,om_postcard-rotated_148x100mm,"
    "na_letter_8.5x11in,iso_a5_148x210mm";
const char* const kMedia360 =
    "iso_a4_210x297mm,om_paper1_176.39x204.62mm,om_paper2_176.39x268.12mm,jis_b5_182x257mm,"
    "om_paper4_176.39x56.45mm,jpn_hagaki_100x148mm,om_postcard-rotated_148x100mm,"
    "na_letter_8.5x11in,iso_a5_148x210mm";

// What both drivers say alike.
const Expected kCommon[] = {
    {"pwg-raster-document-type-supported", "sgray_8"},
    {"printer-kind", "document,photo,postcard"},
    {"print-quality-supported", "draft,normal,high"},
    {"print-quality-default", "normal"},
    {"print-color-mode-supported", "auto,bi-level,monochrome"},
    {"kantero-halftone-supported", "auto,knuth,spiral,bayer,error-diffusion,photo,threshold"},
    {"kantero-halftone-default", "auto"},
    {"orientation-requested-supported",
     "portrait,landscape,reverse-landscape,reverse-portrait,none"},
    {"identify-actions-supported", "display"},
    {"sides-supported", "one-sided"},
    {"printer-supply",
     "index=0;type=ink;maxcapacity=100;level=-1;colorantname=black;"},  // level unknown
    {"media-ready", "iso_a4_210x297mm"},
    {"media-source-supported", "main,auto"},
    {"document-format-supported",
     "application/octet-stream,image/pwg-raster,image/urf,application/vnd.kantero-stream,"
     "image/avif,image/bmp,image/gif,image/heic,image/heif,image/jpeg,image/png,image/tiff,"
     "image/webp,image/x-mag,image/x-pi"},
};

TEST_F(AdvertisedAttributes, EachDriverSaysWhatThePrinterTakes) {
  struct DriverCase {
    const char* printer;
    std::vector<Expected> own;
  };
  const DriverCase cases[] = {
      {"p300",
       {{"pwg-raster-document-resolution-supported", "300dpi"},
        {"printer-resolution-supported", "300dpi"},
        {"urf-supported", "V1.5,W8,PQ3-4-5,FN3,IS1,MT1,OB10,RS300"},
        {"media-supported", kMedia300},
        {"media-col-ready",
         "{media-bottom-margin=2032 media-left-margin=635 media-right-margin=635 "
         "media-size={x-dimension=21000 y-dimension=29700} media-size-name=iso_a4_210x297mm "
         "media-source=main media-top-margin=2032 media-type=stationery}"}}},
      {"p360",
       {{"pwg-raster-document-resolution-supported", "360dpi"},
        {"printer-resolution-supported", "360dpi"},
        {"urf-supported", "V1.5,W8,PQ3-4-5,FN3,IS1,MT1,OB10,RS360"},
        {"media-supported", kMedia360},
        {"media-col-ready",
         "{media-bottom-margin=3916 media-left-margin=2329 media-right-margin=2329 "
         "media-size={x-dimension=21000 y-dimension=29700} media-size-name=iso_a4_210x297mm "
         "media-source=main media-top-margin=3916 media-type=stationery}"}}},
  };
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.printer);
    const Attributes attributes = printerAttributes(*app_, c.printer);
    std::vector<Expected> expected(std::begin(kCommon), std::end(kCommon));
    expected.insert(expected.end(), c.own.begin(), c.own.end());
    for (const Expected& e : expected) {
      const auto found = attributes.find(e.attribute);
      ASSERT_NE(found, attributes.end()) << e.attribute << " is missing";
      EXPECT_EQ(found->second, std::vector<std::string>{e.value}) << e.attribute;
    }
    // Every attribute comes once.
    for (const auto& [name, values] : attributes) EXPECT_EQ(values.size(), 1u) << name;
  }
}

TEST_F(AdvertisedAttributes, TheIconsAreTheApplicationsOwnPngsOfTheThreeSizes) {
  const Attributes attributes = printerAttributes(*app_, "p300", "printer-icons");
  ASSERT_EQ(attributes.count("printer-icons"), 1u);
  std::vector<std::string> uris;
  std::istringstream list(attributes.at("printer-icons")[0]);
  for (std::string uri; std::getline(list, uri, ',');) uris.push_back(uri);
  ASSERT_EQ(uris.size(), 3u);
  const unsigned sizes[] = {48, 128, 512};
  for (size_t i = 0; i < uris.size(); ++i) {
    SCOPED_TRACE(uris[i]);
    const std::string prefix = "http://localhost:" + std::to_string(app_->port());
    ASSERT_EQ(uris[i].rfind(prefix, 0), 0u);
    const std::string png = webResource(app_->port(), uris[i].substr(prefix.size()));
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto bigEndian = [&](size_t at) {
      return unsigned(uint8_t(png[at])) << 24 | unsigned(uint8_t(png[at + 1])) << 16 |
             unsigned(uint8_t(png[at + 2])) << 8 | unsigned(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(bigEndian(16), sizes[i]);  // width
    EXPECT_EQ(bigEndian(20), sizes[i]);  // height
  }
}

// PAPPL 1.3.1 adds the languages of its strings files to the printer's
// stored attributes on every request that names them, so that answers
// came with the attribute twice, three times, and more.
TEST_F(AdvertisedAttributes, TheStringsLanguagesComeOnceHoweverOftenTheyAreAskedFor) {
  const std::string requested = "printer-strings-languages-supported,printer-strings-uri";
  for (int time = 1; time <= 5; ++time) {
    SCOPED_TRACE(time);
    const Attributes attributes = printerAttributes(*app_, "p360", requested);
    ASSERT_EQ(attributes.count("printer-strings-uri"), 1u);
    EXPECT_EQ(attributes.at("printer-strings-uri"),
              std::vector<std::string>{"http://localhost:" + std::to_string(app_->port()) +
                                       "/en.strings"});
    const auto languages = attributes.find("printer-strings-languages-supported");
    // The first answer has none (PAPPL adds the languages only after it).
    if (time == 1 && languages == attributes.end()) continue;
    ASSERT_NE(languages, attributes.end());
    EXPECT_EQ(languages->second, std::vector<std::string>{"en"});
  }
  const std::string strings = webResource(app_->port(), "/en.strings");
  EXPECT_NE(strings.find("\"kantero-halftone\" = \"Halftoning\";"), std::string::npos) << strings;
}

}  // namespace
}  // namespace kantero::testing
