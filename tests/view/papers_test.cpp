// SPDX-License-Identifier: Apache-2.0
// The preview's own table of kantero's papers against the copy typed by
// hand in support/known_tables.h, and the bounds that follow from it.
#include "papers.h"

#include "gtest/gtest.h"
#include "support/known_tables.h"

namespace kantero::view {
namespace {

TEST(BuiltInTables, ThePreviewKnowsEachPaperByItsDocumentedSize) {
  for (int paper = 0; paper < 7; ++paper) {
    EXPECT_EQ(kPapers[paper].width, kantero::testing::kKnownPapers[paper].width) << paper;
    EXPECT_EQ(kPapers[paper].height, kantero::testing::kKnownPapers[paper].height) << paper;
  }
  EXPECT_EQ(kWidestPaper, 2500);
  EXPECT_EQ(kTallestPaper, 3800);
}

}  // namespace
}  // namespace kantero::view
