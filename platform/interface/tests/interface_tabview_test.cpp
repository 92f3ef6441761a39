// Tab views: the first tab added is shown, a click on a tab shows its page
// and hides the others, clicks beside the tabs change nothing; a picture
// of the second page is left beside the test program.
#include <TabView.h>
#include <TestKit.h>
#include <Window.h>

#include <gtest/gtest.h>
#include <tempdir.h>

namespace {

TEST(TabView, AClickOnATabShowsItsPageOnly) {
  BWindow* window = new BWindow(BRect(0, 0, 299, 199), "Tabs", B_TITLED_WINDOW, 0);
  BTabView* tabs = new BTabView(window->Bounds(), "tab_view");
  BView* pages[3];
  const char* labels[] = {"General", "Advanced", "Load/Save"};
  ASSERT_TRUE(window->Lock());
  for (int i = 0; i < 3; i++) {
    pages[i] = new BView(BRect(5, 5, 280, 150), labels[i], B_FOLLOW_ALL, B_WILL_DRAW);
    pages[i]->SetViewColor(i == 1 ? rgb_color{200, 40, 40, 255} : rgb_color{216, 216, 216, 255});
    // A tab given no label takes its page's name.
    tabs->AddTab(pages[i], new BTab());
    EXPECT_STREQ(tabs->TabAt(i)->Label(), labels[i]);
  }
  window->AddChild(tabs);
  BRect second = tabs->TabFrame(1), third = tabs->TabFrame(2);
  float height = tabs->TabHeight();
  window->Unlock();
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_GT(height, 10);
  EXPECT_GT(second.left, tabs->TabFrame(0).right - 1);

  struct Step {
    BPoint where;
    int32 selected;
  } steps[] = {
      {BPoint((second.left + second.right) / 2, height / 2), 1},
      {BPoint(second.right + 200, height / 2), 1},  // beside the tabs
      {BPoint((third.left + third.right) / 2, height / 2), 2},
      {BPoint((second.left + second.right) / 2, height / 2), 1},
  };
  for (const Step& step : steps) {
    test_kit::Click(window, step.where);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(tabs->Selection(), step.selected);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(pages[i]->IsHidden(), i != step.selected) << i;
      EXPECT_EQ(tabs->TabAt(i)->IsSelected(), i == step.selected);
    }
    window->Unlock();
  }
  // The red page fills the container below the tab row.
  EXPECT_EQ(test_kit::PixelAt(window, 100, (int32)height + 50), 0x00C82828u);
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("tabview.png").c_str()), B_OK);
  if (window->Lock()) window->Quit();
}

}  // namespace
