// A menu field whose box item is replaced by one of the program's own: the
// item draws itself in the box, follows the marked choice and still opens
// the field's menu; items that do not hold the field's menu are refused.
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// An item that draws a mark of its own before its label, as an item with
// an icon would.
class MarkedBoxItem : public BMenuItem {
 public:
  explicit MarkedBoxItem(BMenu* menu) : BMenuItem(menu) {}

 protected:
  void DrawContent() override {
    Menu()->DrawString("*", ContentLocation() + BPoint(0, 10));
    Menu()->MovePenTo(ContentLocation() + BPoint(10, 0));
    BMenuItem::DrawContent();
  }
};

class ChoiceWindow : public BWindow {
 public:
  ChoiceWindow() : BWindow(BRect(100, 100, 399, 199), "field", B_TITLED_WINDOW, 0) {}
  void MessageReceived(BMessage* message) override {
    if (message->what == 'FmtS') {
      chosen++;
      return;
    }
    BWindow::MessageReceived(message);
  }
  std::atomic<int> chosen{0};
};

}  // namespace

TEST(MenuFieldItem, AReplacedItemDrawsItselfFollowsTheMarkAndOpensTheMenu) {
  test_kit::ScopedRecording recording;
  ChoiceWindow* window = new ChoiceWindow();
  BPopUpMenu* formats = new BPopUpMenu("formats");
  for (const char* label : {"Short", "Medium", "Long"})
    formats->AddItem(new BMenuItem(label, new BMessage('FmtS')));
  formats->ItemAt(1)->SetMarked(true);
  BMenuField* field = new BMenuField(BRect(10, 10, 209, 33), "Format", "Date:", formats);
  field->SetDivider(60);
  window->AddChild(field);

  // Refused: no item, and an item holding another menu.
  EXPECT_FALSE(field->SetMenuItem(nullptr));
  BMenuItem* stranger = new BMenuItem(new BPopUpMenu("other"));
  EXPECT_FALSE(field->SetMenuItem(stranger));
  delete stranger;
  EXPECT_EQ(formats, field->MenuItem()->Submenu());

  MarkedBoxItem* item = new MarkedBoxItem(formats);
  ASSERT_TRUE(field->SetMenuItem(item));
  EXPECT_EQ(item, field->MenuItem());
  EXPECT_STREQ("Medium", item->Label());
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  // The field draws its label; the item draws its own mark and label.
  auto drawn = [&] {
    std::vector<std::string> texts;
    for (const interface_kit::DrawRecord& record : recording.TakeDrawLog())
      if (record.window == "field") texts.push_back(record.text);
    return texts;
  };
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Date:", "*", "Medium"}));

  test_kit::ChooseMenuItem("Long");
  test_kit::Click(window, BPoint(100, 20));  // in the box, over the item
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(1, window->chosen.load());
  EXPECT_STREQ("Long", field->MenuItem()->Label());
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Date:", "*", "Long"}));

  // Replacing again deletes the previous item but keeps the menu.
  ASSERT_TRUE(window->Lock());
  EXPECT_TRUE(field->SetMenuItem(new MarkedBoxItem(formats)));
  EXPECT_STREQ("Long", field->MenuItem()->Label());
  EXPECT_EQ(formats->FindMarked(), formats->ItemAt(2));
  window->Quit();
}
