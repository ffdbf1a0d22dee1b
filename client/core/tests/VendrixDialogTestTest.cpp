#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/VendrixDialogTest.h"

namespace {

// A window with the mix-in that keeps the defaults.
struct PlainWindow : VendrixDialogTest {
  PlainWindow() : VendrixDialogTest(198) {}
};

// A window that brings its own content and case handling, reached through the mix-in.
struct SampleWindow : VendrixDialogTest {
  SampleWindow() : VendrixDialogTest(0) {}
  void SetTestCase(int number) override {
    VendrixDialogTest::SetTestCase(number);
    calls.push_back("case " + std::to_string(number));
  }
  void ShowTestContent() override { calls.push_back("content"); }
  std::vector<std::string> calls;
};

TEST(VendrixDialogTest, StartsOutsideTestModeWithItsTemplateAsCase) {
  PlainWindow w;
  VendrixDialogTest& mixin = w;
  EXPECT_FALSE(mixin.IsTestMode());
  EXPECT_EQ(mixin.GetTestCase(), 198);
  mixin.ShowTestContent();  // nothing to show by default
  EXPECT_FALSE(mixin.IsTestMode());
  EXPECT_EQ(mixin.GetTestCase(), 198);
  mixin.SetTestMode(true);
  mixin.SetTestCase(21003);
  EXPECT_TRUE(mixin.IsTestMode());
  EXPECT_EQ(mixin.GetTestCase(), 21003);
}

TEST(VendrixDialogTest, OverridesAreReachedThroughTheMixin) {
  SampleWindow w;
  VendrixDialogTest& mixin = w;
  mixin.SetTestMode(true);
  mixin.SetTestCase(21004);
  mixin.ShowTestContent();
  EXPECT_EQ(w.calls, (std::vector<std::string>{"case 21004", "content"}));
  EXPECT_TRUE(mixin.IsTestMode());
  EXPECT_EQ(mixin.GetTestCase(), 21004);
}

}  // namespace
