// Background: exporting the handed image as the desktop background, taking
// a screenshot into a new document, and the add-on's exported entry points.
#include "Background.h"

#include <strings.h>

#include <cstring>
#include <string>

#include <Alert.h>
#include <Bitmap.h>
#include <BitmapStream.h>
#include <Entry.h>
#include <File.h>
#include <Message.h>
#include <Messenger.h>
#include <NodeInfo.h>
#include <PathMap.h>
#include <Roster.h>
#include <SafeSave.h>
#include <Screen.h>
#include <Scripting.h>
#include <TranslatorRoster.h>

// The constructor does the work: a bitmap goes through Export and SaveImage, a null one leads to
// Screenshot. Screenshot calls Finalize itself, with a document or with null. Export instead posts
// a quit message, which reaches Finalize through QuitRequested once the looper runs. The fWarned
// flag comes in with the settings and goes back out through SaveState, so a later run can skip the
// alert.
const char* const kWallpaperPath = "/boot/home/KorvaneWallpaper.png";
const char* const kBackgroundsSignature = "application/x-vnd.Be-BACK";

KORVANE_EXPORT const int32 CONVERTER_API_VERSION = 9;
KORVANE_EXPORT const int32 CONVERTER_TYPE = 3;
// The returned hook has already exported or captured, but the caller must still run it, or the
// quit message queued by Export is never handled.
KORVANE_EXPORT KorvaneConverter* instantiate_converter(BMessage* settings, KorvaneCommon* common,
                                                       KorvaneDocument* document, BBitmap* bitmap) {
  return new BackgroundHook(settings, common, document, bitmap);
}

namespace {

// Names the native file the export writes, not the platform path it is
// given as.
std::string warning() {
  // The tests compare this text character for character, so a change here needs the same change
  // there.
  return "This exports a image to the hardcoded path " + platform::map_path(kWallpaperPath) +
         " and overwrite it if it exists. Please make a note of that as you will nolonger be "
         "warned!";
}
// In microseconds, so 2 seconds; it bounds how long an export waits on a Backgrounds application
// that stays silent.
const bigtime_t kScriptingTimeout = 2000000;

}  // namespace

void nuke_alpha(BBitmap* bitmap) {
  if (bitmap == nullptr || !bitmap->IsValid() ||
      (bitmap->ColorSpace() != B_RGB32 && bitmap->ColorSpace() != B_RGBA32))
    return;
  // Alpha is the fourth byte of each pixel: a 5 x 3 bitmap has 60 bytes, so 15 pixels, and bytes
  // 3, 7, up to 59 become 255.
  uint8* bits = static_cast<uint8*>(bitmap->Bits());
  const int32 pixels = bitmap->BitsLength() / 4;
  for (int32 i = 0; i < pixels; i++) bits[size_t(i) * 4 + 3] = 255;
}

BackgroundHook::BackgroundHook(BMessage* settings, KorvaneCommon* common, KorvaneDocument* document,
                               BBitmap* bitmap)
    : KorvaneConverter(settings, common, document, bitmap), fWarned(false) {
  // Read only when FindBool succeeds; with no settings or no such field, fWarned stays false and
  // an export shows the alert.
  bool warned;
  if (settings != nullptr && settings->FindBool("has_been_warned", &warned) == B_OK)
    fWarned = warned;
  if (bitmap != nullptr)
    Export(bitmap);
  else
    Screenshot();
}

BackgroundHook::~BackgroundHook() = default;

bool BackgroundHook::QuitRequested() {
  Finalize(nullptr);
  return true;
}

status_t BackgroundHook::SaveState(BMessage* settings) {
  if (settings == nullptr) return B_BAD_VALUE;
  return settings->AddBool("has_been_warned", fWarned);
}

void BackgroundHook::Export(BBitmap* bitmap) {
  // Go() blocks until the alert is answered, and its single button offers no way to cancel the
  // export.
  if (!fWarned) {
    (new BAlert(nullptr, warning().c_str(), "Will do"))->Go();
    fWarned = true;
  }
  // A launch that fails (the application runs already, or there is none)
  // is not reported.
  be_roster->Launch(kBackgroundsSignature);
  if (SaveImage(bitmap, kWallpaperPath, "image/png") == B_OK) {
    // Asks for the messenger of view 0 of view 0 of window 0: the image
    // view the file is dropped on.
    BMessage get(B_GET_PROPERTY);
    // Specifiers form a stack that the receiver resolves from the last one added, so the window
    // goes in last and the wanted property first.
    scripting::AddSpecifier(&get, "Messenger");
    scripting::AddSpecifier(&get, "View", 0);
    scripting::AddSpecifier(&get, "View", 0);
    scripting::AddSpecifier(&get, "Window", 0);
    BMessage reply;
    int32 error = -1;
    BMessenger view;
    entry_ref ref;
    // If any link of this chain fails, the drop is skipped without a report and the exported file
    // stays in place.
    if (scripting::SendAndWait(kBackgroundsSignature, get, &reply, kScriptingTimeout,
                               kScriptingTimeout) == B_OK &&
        reply.FindInt32("error", &error) == B_OK && error == 0 &&
        scripting::FindMessenger(reply, "result", &view) == B_OK &&
        BEntry(kWallpaperPath, false).GetRef(&ref) == B_OK) {
      BMessage drop(B_SIMPLE_DATA);
      drop.AddRef("refs", &ref);
      view.SendMessage(&drop);
    }
  }
  // Posted whether or not the save succeeded, so a failed export ends the converter too.
  PostMessage(B_QUIT_REQUESTED);
}

void BackgroundHook::Screenshot() {
  BBitmap* capture = nullptr;
  BScreen screen;
  if (screen.GetBitmap(&capture, true, nullptr) != B_OK || capture == nullptr) {
    delete capture;
    Finalize(nullptr);
    return;
  }
  nuke_alpha(capture);
  BMessage archive;
  BMessage layerSettings;
  const bool archived = capture->Archive(&archive, true) == B_OK;
  // The archive holds its own copy of the pixels, so the capture can go before the result is
  // checked.
  delete capture;
  KorvaneLayer* layer = nullptr;
  if (archived && layerSettings.AddMessage("Image", &archive) == B_OK && common != nullptr)
    layer = common->CreateLayerOfType("Bitmap", &layerSettings);
  if (layer == nullptr || layer->InitCheck() != B_OK) {
    delete layer;
    Finalize(nullptr);
    return;
  }
  const BRect bounds = layer->Bounds();
  KorvaneDocument* document =
      new KorvaneDocument(int32(bounds.right - bounds.left), int32(bounds.bottom - bounds.top));
  document->name = "ScreenShot";
  document->AddLayer(layer, -1);
  // Unlike Export, this posts no quit: the converter stays until the host asks it to end.
  Finalize(document);
}

status_t BackgroundHook::SaveImage(BBitmap* bitmap, const char* path, const char* mime) {
  if (bitmap == nullptr || path == nullptr || mime == nullptr) return B_BAD_VALUE;
  BTranslatorRoster* roster = BTranslatorRoster::Default();
  uint32 type = 0;
  translator_id* ids = nullptr;
  int32 count = 0;
  if (roster->GetAllTranslators(&ids, &count) == B_OK) {
    for (int32 i = 0; i < count; i++) {
      const translation_format* formats = nullptr;
      int32 formatCount = 0;
      // A translator that cannot list its formats is passed over, not treated as a failure.
      if (roster->GetOutputFormats(ids[i], &formats, &formatCount) != B_OK) continue;
      // The last format of that type wins.
      for (int32 j = 0; j < formatCount; j++)
        if (strcasecmp(formats[j].MIME, mime) == 0) type = formats[j].type;
    }
  }
  delete[] ids;

  BBitmapStream stream(bitmap);
  // Translating into memory first means a failed translation never touches the file.
  BMallocIO out;
  const status_t translated = roster->Translate(&stream, nullptr, nullptr, &out, type);
  BBitmap* detached = nullptr;
  // The stream would delete a bitmap it still holds; detaching it, before the error return as
  // well, keeps it the caller's.
  stream.DetachBitmap(&detached);
  if (translated != B_OK) return translated;

  // A safe save: a failed write leaves the old file whole.
  const status_t saved =
      safe_save_file(platform::map_path(path).c_str(), out.Buffer(), out.BufferLength());
  if (saved != B_OK) return saved;
  BNode node(path);
  // The type is sniffed from the written file, not taken from mime; when nothing is recognised it
  // is left unset and the save still counts as B_OK.
  const std::string guessed = platform::sniff_mime_type(node._Path().c_str());
  if (!guessed.empty()) BNodeInfo(&node).SetType(guessed.c_str());
  return B_OK;
}
