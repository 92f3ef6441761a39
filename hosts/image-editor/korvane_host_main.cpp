// korvane-host: runs one image editor add-on on image files.
//
//   korvane-host filter <add-on> <in> <out> [--set key=value]...
//   korvane-host cms <add-on> <in> <out> [--set key=value]...
//   korvane-host convert <add-on> [<in> [<out>]] [--set key=value]...
//
// A converter given "-" as <in> gets no image.
// The add-on is a path, or a name looked up in "add-ons/" beside the
// program. Its kept settings are loaded before it is made and saved after
// it is done; --set gives key to those settings with the type the add-on
// keeps it as (true/false, a whole number, a number or text), which the
// add-on reads as they are. A key the add-on does not keep itself sets the
// control of its settings view named or labelled key (a number within the
// control's range, a fraction truncated) as the user would. A key that is neither, or a value that
// does not read as its type, is refused before the add-on runs: exit 1, nothing kept changes. A
// converter works as it is made, so its keys must be among the settings kept by an earlier run. A
// converter's finished document is written to <out> (its first layer).
// Files the add-on asks the host to open are printed as "open <path>".
// Exit status 0 on success, 1 for a usage or file error, 2 when the add-on
// does not load.
#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <Application.h>
#include <BitmapStream.h>
#include <Control.h>
#include <Entry.h>
#include <Path.h>
#include <PathMap.h>
#include <Slider.h>
#include <TranslatorRoster.h>
#include <View.h>
#include <Window.h>

#include <Errors.h>
#include <SafeSave.h>

#include "BitmapTools.h"
#include "HostArguments.h"
#include "KorvaneHostKit.h"

namespace {

using korvane_host::AddOn;

using Options = korvane_host::HostOptions;

int Usage() {
  fprintf(stderr,
          "usage: korvane-host filter|cms <add-on> <in> <out> [--set key=value]...\n"
          "       korvane-host convert <add-on> [<in> [<out>]] [--set key=value]...\n");
  return 1;
}

BBitmap* ReadImage(const std::string& path) {
  BBitmap* image = BTranslationUtils::GetBitmapFile(path.c_str());
  if (image == nullptr)
    fprintf(stderr, "korvane-host: cannot read an image from %s\n", path.c_str());
  return image;
}

bool WriteImage(BBitmap* image, const std::string& path) {
  BMallocIO png;
  BBitmapStream stream(image);
  status_t status =
      BTranslatorRoster::Default()->Translate(&stream, nullptr, nullptr, &png, B_PNG_FORMAT);
  BBitmap* back = nullptr;
  stream.DetachBitmap(&back);
  // Replaced whole or not at all: with <out> = <in>, or on a full disk, a
  // failed write keeps the old picture.
  if (status == B_OK)
    status =
        safe_save_file(platform::map_path(path.c_str()).c_str(), png.Buffer(), png.BufferLength());
  if (status != B_OK)
    fprintf(stderr, "korvane-host: cannot write %s: %s\n", path.c_str(), status_text(status));
  return status == B_OK;
}

// The control of the view tree named or labelled `key` (ignoring case).
BControl* FindControl(BView* view, const char* key) {
  if (view == nullptr) return nullptr;
  if (BControl* control = dynamic_cast<BControl*>(view)) {
    if ((control->Name() != nullptr && strcasecmp(control->Name(), key) == 0) ||
        (control->Label() != nullptr && strcasecmp(control->Label(), key) == 0))
      return control;
  }
  for (int32 i = 0; i < view->CountChildren(); i++)
    if (BControl* found = FindControl(view->ChildAt(i), key)) return found;
  return nullptr;
}

// The whole numbers `control` takes: a slider's limits, otherwise any
// int32.
void ControlRange(BControl* control, int32* minimum, int32* maximum) {
  *minimum = INT32_MIN;
  *maximum = INT32_MAX;
  if (BSlider* slider = dynamic_cast<BSlider*>(control)) slider->GetLimits(minimum, maximum);
}

// Reads `text` as the value of `control`: a finite number within the
// control's range, a fraction truncated. Anything else (nan, inf, 1e30)
// is refused before it is turned into a whole number.
bool ControlValue(BControl* control, const std::string& text, int32* value) {
  char* end = nullptr;
  const double number = strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !isfinite(number)) return false;
  int32 minimum, maximum;
  ControlRange(control, &minimum, &maximum);
  if (number < double(minimum) || number >= double(maximum) + 1.0) return false;
  *value = int32(number);
  return true;
}

// Reads `text` as a value of `type` into `settings` under `key`. False
// when the text does not read as that type or the type is not one a
// command line can give.
bool SetTyped(BMessage* settings, const char* key, type_code type, const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  switch (type) {
    case B_BOOL_TYPE:
      if (text == "true" || text == "1") return settings->AddBool(key, true) == B_OK;
      if (text == "false" || text == "0") return settings->AddBool(key, false) == B_OK;
      return false;
    case B_STRING_TYPE:
      return settings->AddString(key, start) == B_OK;
    case B_FLOAT_TYPE:
    case B_DOUBLE_TYPE: {
      const double value = strtod(start, &end);
      if (text.empty() || *end != '\0' || errno != 0 || !isfinite(value)) return false;
      if (type == B_DOUBLE_TYPE) return settings->AddDouble(key, value) == B_OK;
      // A double beyond the float range has no float to become.
      return fabs(value) <= FLT_MAX && settings->AddFloat(key, float(value)) == B_OK;
    }
    case B_INT8_TYPE:
    case B_INT16_TYPE:
    case B_INT32_TYPE:
    case B_INT64_TYPE: {
      const long long value = strtoll(start, &end, 10);
      if (text.empty() || *end != '\0' || errno != 0) return false;
      switch (type) {
        case B_INT8_TYPE:
          return value >= INT8_MIN && value <= INT8_MAX &&
                 settings->AddInt8(key, int8(value)) == B_OK;
        case B_INT16_TYPE:
          return value >= INT16_MIN && value <= INT16_MAX &&
                 settings->AddInt16(key, int16(value)) == B_OK;
        case B_INT32_TYPE:
          return value >= INT32_MIN && value <= INT32_MAX &&
                 settings->AddInt32(key, int32(value)) == B_OK;
        default:
          return settings->AddInt64(key, int64(value)) == B_OK;
      }
    }
    default:
      return false;
  }
}

// Puts every --set the add-on keeps into `settings` (the kept settings) as
// the type it keeps it as: the kept settings tell first, then `own` (what
// the add-on saves of itself). A key kept by neither must name a control
// of `view` and be a number. False, with the reason printed and
// `settings` unchanged, for anything else.
bool ResolveSets(const std::string& addOn, const Options& options, const BMessage& own, BView* view,
                 BMessage* settings) {
  BMessage result(*settings);
  for (const auto& set : options.sets) {
    const char* key = set.first.c_str();
    type_code type;
    if (settings->GetInfo(key, &type) != B_OK && own.GetInfo(key, &type) != B_OK) {
      if (BControl* control = FindControl(view, key)) {
        int32 value;
        if (ControlValue(control, set.second, &value)) continue;
        int32 minimum, maximum;
        ControlRange(control, &minimum, &maximum);
        fprintf(stderr, "korvane-host: --set %s=%s: %s takes a number from %d to %d\n", key,
                set.second.c_str(), key, int(minimum), int(maximum));
        return false;
      }
      fprintf(stderr, "korvane-host: --set %s: %s keeps no setting \"%s\"\n", key, addOn.c_str(),
              key);
      return false;
    }
    result.RemoveName(key);
    if (!SetTyped(&result, key, type, set.second)) {
      fprintf(stderr, "korvane-host: --set %s=%s: \"%s\" does not read as %s's %s\n", key,
              set.second.c_str(), set.second.c_str(), addOn.c_str(), key);
      return false;
    }
  }
  *settings = result;
  return true;
}

// Shows the settings view in a window, sets the controls the options
// name, and takes the view out again (the add-on deletes it). A key in
// `kept` (what the add-on saves of itself) reached the add-on in its
// settings with its own type and value; its control is left alone, as a
// control holds whole numbers only and would round a fraction away.
void ApplyToSettingsView(BView* view, const Options& options, const BMessage& kept) {
  if (view == nullptr || options.sets.empty()) return;
  BRect frame = view->Frame();
  BWindow* window = new BWindow(BRect(100, 100, 100 + frame.Width(), 100 + frame.Height()),
                                "Settings", B_TITLED_WINDOW, B_NOT_RESIZABLE);
  window->Lock();
  window->AddChild(view);
  for (const auto& set : options.sets) {
    int32 value;
    type_code type;
    if (kept.GetInfo(set.first.c_str(), &type) == B_OK) continue;
    BControl* control = FindControl(view, set.first.c_str());
    if (control == nullptr || !ControlValue(control, set.second, &value)) continue;
    control->SetValue(value);
    // The control's message goes to its target at once, as a click would
    // send it; the window is locked, so its thread is not in a handler.
    BLooper* looper = nullptr;
    BHandler* target = control->Target(&looper);
    if (control->Message() != nullptr && target != nullptr) {
      BMessage message(*control->Message());
      message.AddInt32("be:value", control->Value());
      target->MessageReceived(&message);
    }
  }
  view->RemoveSelf();
  window->Quit();
}

// The application: prints the files an add-on asks it to open.
class HostApp : public BApplication {
 public:
  HostApp() : BApplication("application/x-vnd.korvane-host") {}
  void MessageReceived(BMessage* message) override {
    if (message->what != KORVANE_OPEN_REFS) {
      BApplication::MessageReceived(message);
      return;
    }
    entry_ref ref;
    for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
      BPath path(&ref);
      printf("open %s\n", path.Path() != nullptr ? path.Path() : "?");
      fflush(stdout);
    }
  }
};

int RunFilter(const AddOn& addOn, BMessage* settings, const Options& options) {
  BBitmap* image = ReadImage(options.in);
  if (image == nullptr) return 1;
  korvane_host::HostCommon common;
  korvane_host::BitmapLayer layer(image);
  korvane_host::SetCurrentImage(layer.Bitmap());
  BitmapToolsInit(&common, static_cast<bitmap_layer_info*>(layer.GetLayerInfo()), nullptr);
  // A first filter made from the kept settings tells what it keeps and
  // which controls it shows; the one that works gets the --set values.
  KorvaneFilter* filter = nullptr;
  if (!options.sets.empty()) {
    BMessage asKept(*settings);
    if ((filter = addOn.instantiateFilter(&asKept, &common)) != nullptr) {
      BMessage own;
      filter->SaveState(&own);
      const bool resolved =
          ResolveSets(addOn.name, options, own, filter->GetSettingsView(), settings);
      delete filter;
      if (!resolved) {
        korvane_host::SetCurrentImage(nullptr);
        return 1;
      }
    }
  }
  filter = addOn.instantiateFilter(settings, &common);
  if (filter == nullptr) {
    korvane_host::SetCurrentImage(nullptr);
    fprintf(stderr, "korvane-host: %s made no filter\n", addOn.name.c_str());
    return 2;
  }
  BMessage own;
  filter->SaveState(&own);
  ApplyToSettingsView(filter->GetSettingsView(), options, own);
  BRect bounds = layer.Bounds();
  filter_mode mode = {bounds.left, bounds.top, bounds.right, bounds.bottom, 0, 0};
  int32 result = filter->Filter(&layer, mode, PROOF_FINAL);
  BMessage kept;
  filter->SaveState(&kept);
  korvane_host::SaveSettings(addOn.name.c_str(), kept);
  delete filter;
  korvane_host::SetCurrentImage(nullptr);
  if (result != 0) {
    fprintf(stderr, "korvane-host: %s refused the image\n", addOn.name.c_str());
    return 1;
  }
  return WriteImage(layer.Bitmap(), options.out) ? 0 : 1;
}

int RunCMS(const AddOn& addOn, BMessage* settings, const Options& options) {
  BBitmap* image = ReadImage(options.in);
  if (image == nullptr) return 1;
  korvane_host::BitmapLayer layer(image);
  KorvaneCMS* cms = nullptr;
  if (!options.sets.empty()) {
    BMessage asKept(*settings);
    if ((cms = addOn.instantiateCMS(&asKept)) != nullptr) {
      BMessage own;
      cms->SaveState(&own);
      const bool resolved = ResolveSets(addOn.name, options, own, cms->GetConfigView(), settings);
      delete cms;
      if (!resolved) return 1;
    }
  }
  cms = addOn.instantiateCMS(settings);
  if (cms == nullptr) {
    fprintf(stderr, "korvane-host: %s made no colour management\n", addOn.name.c_str());
    return 2;
  }
  BMessage own;
  cms->SaveState(&own);
  ApplyToSettingsView(cms->GetConfigView(), options, own);
  cms->Transform(layer.Bitmap(), layer.Bounds());
  BMessage kept;
  cms->SaveState(&kept);
  korvane_host::SaveSettings(addOn.name.c_str(), kept);
  delete cms;
  return WriteImage(layer.Bitmap(), options.out) ? 0 : 1;
}

int RunConverter(const AddOn& addOn, BMessage* settings, const Options& options) {
  if (!ResolveSets(addOn.name, options, BMessage(), nullptr, settings)) return 1;
  BBitmap* image = nullptr;
  if (!options.in.empty() && options.in != "-" && (image = ReadImage(options.in)) == nullptr)
    return 1;
  korvane_host::HostCommon common;
  korvane_host::SetCurrentImage(image);
  const int32 windowsBefore = be_app->CountWindows();
  KorvaneConverter* converter = addOn.instantiateConverter(settings, &common, nullptr, image);
  if (converter == nullptr) {
    delete image;
    fprintf(stderr, "korvane-host: %s made no converter\n", addOn.name.c_str());
    return 2;
  }
  // What the converter keeps is taken now: it deletes itself when it
  // quits, and converters do their work (and change their settings) in
  // their constructors.
  BMessage kept;
  converter->SaveState(&kept);
  converter->Run();
  // A converter that opened no window has done its work in its
  // constructor: it is asked to end.
  if (be_app->CountWindows() == windowsBefore) converter->PostMessage(B_QUIT_REQUESTED);
  KorvaneDocument* document = nullptr;
  korvane_host::WaitForConverter(converter, B_INFINITE_TIMEOUT, &document);
  korvane_host::SaveSettings(addOn.name.c_str(), kept);
  korvane_host::SetCurrentImage(nullptr);
  delete image;
  int status = 0;
  if (document != nullptr) {
    KorvaneLayer* layer = document->LayerAt(0);
    printf("document \"%s\" %dx%d\n", document->name.c_str(), int(document->Width()),
           int(document->Height()));
    if (!options.out.empty() && layer != nullptr && strcmp(layer->GetType(), "Bitmap") == 0) {
      auto* info = static_cast<bitmap_layer_info*>(layer->GetLayerInfo());
      if (!WriteImage(info->bitmap, options.out)) status = 1;
    }
    delete document;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!korvane_host::ParseHostArguments(argc, argv, &options)) return Usage();
  const bool convert = options.command == "convert";

  AddOn addOn;
  std::string error;
  if (korvane_host::LoadAddOn(korvane_host::FindAddOn(options.addOn.c_str()).c_str(), &addOn,
                              &error) != B_OK) {
    fprintf(stderr, "korvane-host: %s\n", error.c_str());
    return 2;
  }
  const korvane_host::AddOnKind wanted = convert ? korvane_host::ADDON_CONVERTER
                                         : options.command == "filter" ? korvane_host::ADDON_FILTER
                                                                       : korvane_host::ADDON_CMS;
  if (addOn.kind != wanted) {
    fprintf(stderr, "korvane-host: %s is not a %s add-on\n", addOn.name.c_str(),
            options.command.c_str());
    return 2;
  }

  BMessage settings;
  korvane_host::LoadSettings(addOn.name.c_str(), &settings);

  HostApp* app = new HostApp();
  int status = 0;
  std::thread job([&] {
    status = convert                                ? RunConverter(addOn, &settings, options)
             : wanted == korvane_host::ADDON_FILTER ? RunFilter(addOn, &settings, options)
                                                    : RunCMS(addOn, &settings, options);
    app->PostMessage(B_QUIT_REQUESTED);
  });
  app->Run();
  job.join();
  delete app;
  // The add-on stays loaded: objects it made (windows, loopers) may still
  // be ending on their threads.
  return status;
}
