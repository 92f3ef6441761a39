// Ostravel: the converter add-on that lets the user pick an image of a
// folder by its thumbnail. A folder panel asks for the folder, a window
// shows its images as a scrolling grid of 100-pixel cells, and "OK" asks
// the host ('Idoo' with "refs") to open the selected file.
#pragma once

#include <Entry.h>
#include <Path.h>
#include <View.h>
#include <Window.h>

#include "KorvaneAddOn.h"

class BBitmap;
class BFilePanel;
class ThumbNail;

enum {
  OSTRAVEL_OK = 'optm',
  OSTRAVEL_SELECT_DIR = 'seld',
  OSTRAVEL_OPEN = 'Idoo',
};

// One image of the folder: its file and its thumbnail (owned; NULL when
// neither stored nor made).
struct thumb_item {
  entry_ref ref;
  BBitmap* thumb;
};

class ThumbView : public BView {
 public:
  explicit ThumbView(BRect frame);
  // Deletes the items and their thumbnails.
  ~ThumbView() override;

  void MessageReceived(BMessage* message) override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void FrameResized(float width, float height) override;

  // Fills the view with the images of the folder (files whose type begins
  // with "image/"), thumbnails read from their attributes or made and
  // stored. The selection stays when the folder holds it, else it is the
  // first image, or none in a folder without images.
  void SetPath(BPath path);
  // A reference without a name when nothing is selected.
  entry_ref GetSelected() const { return fSelected; }
  int32 CountItems() const { return fItems.CountItems(); }
  thumb_item* ItemAt(int32 index) const { return static_cast<thumb_item*>(fItems.ItemAt(index)); }

 private:
  void DrawItem(thumb_item* item, BRect cell);
  void DeleteItems();
  int32 Columns() const;

  YList fItems;
  entry_ref fSelected;
};

class TNWindow : public BWindow {
 public:
  TNWindow(ThumbNail* converter, KorvaneCommon* common);
  // Deletes the folder panel.
  ~TNWindow() override;

  void MessageReceived(BMessage* message) override;
  // Hides the window and asks the converter to quit; answers false.
  bool QuitRequested() override;

  ThumbView* View() const { return fView; }
  BFilePanel* Panel() const { return fPanel; }

 private:
  BFilePanel* fPanel;
  ThumbNail* fConverter;
  ThumbView* fView;
};

class ThumbNail : public KorvaneConverter {
 public:
  ThumbNail(BMessage* settings, KorvaneCommon* common, KorvaneDocument* document, BBitmap* bitmap);
  ~ThumbNail() override;

  // Quits the window and ends with no document.
  bool QuitRequested() override;
  status_t SaveState(BMessage* settings) override;

  TNWindow* Window() const { return fWindow; }

 private:
  TNWindow* fWindow;
};

// The entry point the host calls.
KORVANE_EXPORT KorvaneConverter* instantiate_converter(BMessage* settings, KorvaneCommon* common,
                                                       KorvaneDocument* document, BBitmap* bitmap);
