// Slivant, the image splitter add-on: the converter, its window and the
// image view on which the user places column and row guides, and the cut
// of the image into pieces with the page that lays them out again.
//
// The view owns a copy of its image. A cut writes into the folder chosen
// in the save panel; every failure is told by an alert and the remaining
// pieces and the page are still written.
#pragma once

#include <string>
#include <vector>

#include <Entry.h>
#include <GraphicsDefs.h>
#include <View.h>
#include <Window.h>

#include <KorvaneAddOn.h>
#include <TranslationDefs.h>

class BBitmap;
class BBox;
class BMenuBar;
class BStringView;
class TranslatorSavePanel;

// Message codes of the window and the view.
enum {
  SLIVANT_SAVE_AS = 'svas',
  SLIVANT_NEW_ROW = 'newr',
  SLIVANT_NEW_COLUMN = 'newc',
  SLIVANT_DELETE_SELECTED = 'delS',
  SLIVANT_SAVE_IMAGE = 'simg',
};

extern const rgb_color WhiteGrey;
extern const rgb_color LightGrey;
extern const rgb_color MediumGrey;
extern const rgb_color DarkGrey;
extern const rgb_color BlackGrey;

// The view of the image with its rulers and guides.
class ImageView : public BView {
 public:
  ImageView(BRect frame, bool embedded);
  ~ImageView() override;
  void MessageReceived(BMessage* message) override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseUp(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void FrameResized(float width, float height) override;

  // A copy of the bitmap becomes the image (NULL is ignored). Locks the
  // view's window when it has one.
  void SetBitmap(const BBitmap* bitmap);

  // Replaces the guides and clears the selection (the caller holds the
  // window's lock).
  void SetGuides(const std::vector<int32>& columns, const std::vector<int32>& rows) {
    fColumns = columns;
    fRows = rows;
    fSelectedColumn = -1;
    fSelectedRow = -1;
    Invalidate();
  }
  // The guides as the user placed them.
  const std::vector<int32>& ColumnGuides() const { return fColumns; }
  const std::vector<int32>& RowGuides() const { return fRows; }
  const BBitmap* Image() const { return fImage; }

 private:
  void _Save(BMessage* message);
  // Reads the save message's four fields in order; -1 at the first one
  // missing (the later ones keep their values), 0 when all were read.
  int32 GrabInfo(BMessage* message);
  void CutImage(const std::vector<int32>& columns, const std::vector<int32>& rows);
  void SaveImages(const char* name, BBitmap* piece);
  void MakeHTML(const std::vector<int32>& columns, const std::vector<int32>& rows);
  void _Drop(BMessage* message);
  void _DrawMarker(float g, bool column, bool selected);
  std::string _FolderPath(const std::string& leaf) const;

  translator_id fTranslator = 0;
  uint32 fFormat = 0;
  std::string fBaseName;
  entry_ref fFolder;
  bool fEmbedded;
  BBitmap* fImage = nullptr;
  std::vector<int32> fColumns;
  std::vector<int32> fRows;
  bool fDragging = false;
  int32 fSelectedColumn = -1;
  int32 fSelectedRow = -1;
};

class SlivantWindow : public BWindow {
 public:
  // With an owner window the splitter is embedded: its page is not written
  // to a file. The converter passes none.
  SlivantWindow(BRect frame, BLooper* converter, BWindow* owner = nullptr);
  ~SlivantWindow() override;
  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;
  void FrameResized(float width, float height) override;
  virtual void AboutRequested();

  void SetBitmap(const BBitmap* bitmap);
  ImageView* View() const { return fImageView; }
  TranslatorSavePanel* SavePanel() const { return fSavePanel; }

 private:
  BLooper* fConverter;
  BStringView* fStatus;
  TranslatorSavePanel* fSavePanel;
  BMenuBar* fMenuBar;
  BBox* fStatusBox;
  ImageView* fImageView;
  int32 fToolBoxHeight = 100;
  bool fEmbedded;
};

class SlivantHook : public KorvaneConverter {
 public:
  SlivantHook(BMessage* settings, KorvaneCommon* common, KorvaneDocument* document,
              BBitmap* bitmap);
  ~SlivantHook() override;
  bool QuitRequested() override;
  status_t SaveState(BMessage* into) override;

  SlivantWindow* Window() const { return fWindow; }

 private:
  SlivantWindow* fWindow;
};
