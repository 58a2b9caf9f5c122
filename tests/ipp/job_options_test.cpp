// SPDX-License-Identifier: Apache-2.0
// How a job's IPP options choose the halftone and the density curve
// (job_options.h), case by case.
#include "ipp/job_options.h"

#include <gtest/gtest.h>

#include <string>

#include "ipp/keywords.h"

namespace kantero {
namespace {

// Checks the table in both directions: the keyword written for a halftone must read back as that
// same halftone, so a name changed on one side alone fails here.
TEST(HalftoneKeywords, AreTheChoicesNamesAsIppKeywords) {
  const struct {
    Dither dither;
    const char* keyword;
  } cases[] = {{Dither::kKnuth, "knuth"}, {Dither::kSpiral, "spiral"},
               {Dither::kBayer, "bayer"}, {Dither::kErrorDiffusion, "error-diffusion"},
               {Dither::kPhoto, "photo"}, {Dither::kThreshold, "threshold"}};
  for (const auto& c : cases) {
    EXPECT_EQ(halftoneKeyword(c.dither), c.keyword);
    // Starts from a real value, so a reader that returned true without storing anything would fail
    // each row but spiral's.
    Dither read = Dither::kSpiral;
    EXPECT_TRUE(halftoneOfKeyword(c.keyword, &read)) << c.keyword;
    EXPECT_EQ(read, c.dither) << c.keyword;
  }
  // One variable goes through all the refused words and is compared once at the end: a refusal
  // must leave the caller's value as it was. The match is exact, so neither the CamelCase name nor
  // a longer word that begins with a keyword passes, and "auto" names no halftone.
  Dither unchanged = Dither::kBayer;
  for (const char* none : {"auto", "ErrorDiffusion", "error diffusion", "", "photo-x"}) {
    EXPECT_FALSE(halftoneOfKeyword(none, &unchanged)) << none;
  }
  // A null keyword is refused like an unknown word, without being read.
  EXPECT_FALSE(halftoneOfKeyword(nullptr, &unchanged));
  EXPECT_EQ(unchanged, Dither::kBayer);
}

// A hyphen goes before a capital inside the name, never before the first letter, and a digit gets
// none: "PostcardRotated" is split, "Paper1" is not.
TEST(Keywords, AreCamelCaseNamesInLowerCaseWithHyphens) {
  EXPECT_EQ(keywordOf("ErrorDiffusion"), "error-diffusion");
  EXPECT_EQ(keywordOf("PostcardRotated"), "postcard-rotated");
  EXPECT_EQ(keywordOf("Paper1"), "paper1");
  EXPECT_EQ(keywordOf("A4"), "a4");
  EXPECT_EQ(keywordOf("Knuth"), "knuth");
  EXPECT_EQ(keywordOf(""), "");
}

struct DitherCase {
  const char* what;
  HalftoneRequest request;
  Dither expected;
};

// The job's two wishes come first, then the printer's two. An empty optional means the job named
// no halftone, which is distinct from the word "auto", though both leave the choice to what
// follows.
HalftoneRequest request(std::optional<std::string> halftone, PrintIntent job,
                        std::string halftoneDefault, PrintIntent defaults) {
  HalftoneRequest r;
  r.halftone = std::move(halftone);
  r.job = std::move(job);
  r.halftoneDefault = std::move(halftoneDefault);
  r.defaults = std::move(defaults);
  return r;
}

// This helper and the next two set a single field and leave the others at their defaults, so a
// case shows the effect of one wish alone. The qualities are IPP's: 3 draft, 4 normal, 5 high.
PrintIntent quality(int q) {
  PrintIntent i;
  i.quality = q;
  return i;
}
PrintIntent content(const char* c) {
  PrintIntent i;
  i.content = c;
  return i;
}
PrintIntent colorMode(const char* m) {
  PrintIntent i;
  i.colorMode = m;
  return i;
}

// The order the rows pin down is the job's halftone, the job's other wishes, the printer's
// halftone, the printer's other defaults. With a spiral printer, a job of quality 5 gives photo,
// but quality 4 decides nothing and falls through to spiral. An unknown halftone word counts as
// none.
TEST(DitherFor, TakesTheMostSpecificWordOfTheJobThenOfThePrinter) {
  const PrintIntent none;
  const DitherCase cases[] = {
      {"nothing asked: kantero's own", request({}, none, "auto", none), Dither::kKnuth},
      {"the job's halftone", request("bayer", quality(5), "spiral", none), Dither::kBayer},
      {"the job's auto leaves it open", request("auto", quality(5), "spiral", none),
       Dither::kPhoto},
      {"a halftone that is none", request("nothing", none, "auto", none), Dither::kKnuth},
      {"draft", request({}, quality(3), "auto", none), Dither::kThreshold},
      {"normal says nothing: the printer's halftone", request({}, quality(4), "spiral", none),
       Dither::kSpiral},
      // High quality and a photograph print as the CUPS driver's High.
      {"high", request({}, quality(5), "spiral", none), Dither::kPhoto},
      {"photo", request({}, content("photo"), "auto", none), Dither::kPhoto},
      {"text", request({}, content("text"), "auto", none), Dither::kThreshold},
      {"graphic says nothing", request({}, content("graphic"), "auto", none), Dither::kKnuth},
      {"bi-level", request({}, colorMode("bi-level"), "auto", none), Dither::kThreshold},
      {"monochrome says nothing", request({}, colorMode("monochrome"), "auto", none),
       Dither::kKnuth},
      {"the job's word before the printer's default", request({}, quality(3), "bayer", none),
       Dither::kThreshold},
      {"the printer's halftone before its other defaults", request({}, none, "bayer", quality(5)),
       Dither::kBayer},
      {"the printer's defaults when its halftone is auto", request({}, none, "auto", quality(5)),
       Dither::kPhoto},
      {"a printer that defaults to bi-level", request({}, none, "auto", colorMode("bi-level")),
       Dither::kThreshold},
  };
  for (const DitherCase& c : cases) {
    EXPECT_EQ(ditherFor(c.request), c.expected) << c.what;
  }
}

// Two wishes in one job: draft beats photo content, normal quality leaves the decision to the
// content, and bi-level beats even high quality.
TEST(DitherFor, QualityComesBeforeContentAndBiLevelBeforeBoth) {
  PrintIntent draftPhoto = quality(3);
  draftPhoto.content = "photo";
  EXPECT_EQ(ditherFor(request({}, draftPhoto, "auto", {})), Dither::kThreshold);
  PrintIntent normalPhoto = quality(4);
  normalPhoto.content = "photo";
  EXPECT_EQ(ditherFor(request({}, normalPhoto, "auto", {})), Dither::kPhoto);
  PrintIntent biLevelHigh = quality(5);
  biLevelHigh.colorMode = "bi-level";
  EXPECT_EQ(ditherFor(request({}, biLevelHigh, "auto", {})), Dither::kThreshold);
}

// The sum is held to 0..100 and each ten steps make one band, 10 - sum / 10 in whole numbers and
// at least 1. So -5 on 75 is 70, density 3, while -6 gives 69, density 4; 100 on 100 is cut to 100
// and gives 1.
TEST(DensityForDarkness, TenBandsOfTheSumOfJobAndPrinter) {
  const struct {
    int printDarkness, configured, density;
  } cases[] = {
      {0, kDefaultDarknessConfigured, 3},  // kantero's own -g3
      {0, 75, 3},
      {0, 70, 3},
      {0, 79, 3},
      {0, 80, 2},
      {0, 89, 2},
      {0, 90, 1},
      {0, 100, 1},
      {25, 75, 1},
      {-5, 75, 3},
      {-6, 75, 4},
      {-50, 75, 8},
      {-75, 75, 10},
      {0, 9, 10},
      {0, 10, 9},
      {0, 0, 10},
      {100, 100, 1},
      {-100, 0, 10},
      {100, 0, 1},
      {-100, 100, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(densityForDarkness(c.printDarkness, c.configured), c.density)
        << c.printDarkness << " on " << c.configured;
  }
}

}  // namespace
}  // namespace kantero
