// Drop-down lists as a person uses them on an X display: the list opens below its field as high as
// its items need, a click on an item chooses it and closes the list, and the dialog's
// pixels where the list was are the dialog's own.
#include <gtest/gtest.h>

#include <string>

#include "client/e2e/FaxdeskOnX.h"

namespace vx::client::testing {
namespace {

class DropDownsOnX : public FaxdeskOnX {
 protected:
  // Opens the drop-down list whose template rectangle is `units` in `dialog` by a click on its
  // button, chooses its second item by a click, and checks what the screen shows on the way.
  void ChooseSecondItem(Window dialog, RECT units, const std::string& name) {
    const RECT combo = DialogPixels(units);
    const POINT client = DialogClientOrigin();
    const POINT button = {client.x + combo.right - 6, client.y + combo.top + 8};
    const vx::xtest::XBox box = x_->Box(dialog);
    const vx::xtest::XBox field = {box.x + client.x + combo.left, box.y + client.y + combo.top,
                                   combo.right - combo.left, 16};
    const vx::xtest::Shot before = x_->Grab(field);
    x_->ClickAt(dialog, button.x, button.y);
    const Window list = WaitForPopup();
    ASSERT_TRUE(list) << name << ": the list did not open";
    const vx::xtest::XBox dropped = x_->Box(list);
    Settled(dropped);  // a person clicks what the list shows
    KeepScreen(name + "-dropped.png");
    // Below the field, as wide as the control, and as high as its items need within what its
    // template asks: no empty rows below the last item.
    const int row = DialogPixels({0, 0, 4, 8}).bottom;  // about one item
    EXPECT_NEAR(dropped.x, field.x, 2) << name;
    EXPECT_GE(dropped.y, field.y + 10) << name;
    EXPECT_NEAR(dropped.width, combo.right - combo.left, 2) << name;
    EXPECT_LE(dropped.height, combo.bottom - combo.top) << name;
    EXPECT_GT(x_->Grab({dropped.x + 1, dropped.y + dropped.height - row, dropped.width - 2, row - 2}).DarkPixels(), 0)
        << name << ": the lowest row of the list is empty";
    x_->ClickAt(list, 20, row + row / 2);
    ASSERT_TRUE(vx::xtest::PollUntil([&] { return x_->Popups().empty(); })) << name << ": the list stayed open";
    const vx::xtest::Shot after = Settled(dropped);
    x_->Keep(after, "x11-input/" + name + "-where-the-list-was.png");
    EXPECT_EQ(after.pixels, Repainted(dropped).pixels) << name << ": a picture of the list stayed on the dialog";
    EXPECT_TRUE(vx::xtest::PollUntil([&] { return x_->Grab(field).pixels != before.pixels; }))
        << name << ": the field does not show another item";
    KeepScreen(name + "-chosen.png");
  }
};

TEST_F(DropDownsOnX, ThePhoneBookPickersFolderList) {
  const Window picker = Start({"dlg", "149"}, "Select Recipients");
  ASSERT_TRUE(picker) << "no picker";
  ChooseSecondItem(picker, {40, 7, 232, 127}, "picker-folder");
}

TEST_F(DropDownsOnX, TheViewersZoomListOpensToItsFullHeight) {
  const Window viewer = Start({"dlg", "20001"}, String(32881));
  ASSERT_TRUE(viewer) << "no viewer";
  // The zoom list's button on the tool bar, below the frame's caption.
  const POINT client = {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION)};
  const POINT button = {client.x + 259, client.y + 12};
  Settled(x_->Box(viewer));
  x_->ClickAt(viewer, button.x, button.y);
  const Window list = WaitForPopupOfHeight(40);  // the tool bar's tip may show too
  ASSERT_TRUE(list) << "the zoom list did not open";
  const vx::xtest::XBox dropped = x_->Box(list);
  Settled(dropped);
  KeepScreen("viewer-zoom-list.png");
  const int row = DialogPixels({0, 0, 4, 8}).bottom;
  EXPECT_GE(dropped.height, 7 * (row - 2)) << "the list is not as high as its seven zooms";
  // A press on the field's button again closes it.
  x_->ClickAt(viewer, button.x, button.y);
  EXPECT_TRUE(vx::xtest::PollUntil([&] { return x_->Box(list).empty(); })) << "the list stayed open";
}

}  // namespace
}  // namespace vx::client::testing
