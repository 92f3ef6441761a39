// The Get Info window: the facts of one entry (icon, name, size, times,
// kind, version, folder, link target) and the list of its attributes with
// their values. Built completely in its constructor, read-only, never
// refreshed; it quits itself when closed and the opener keeps no
// reference (the opener calls Show).
//
// Attribute values: strings and raw values that are text (at most 4,095
// bytes read; other raw values as B_RAW_TYPE), int32 values as
// signed decimal text, other known types by their constant's name,
// anything else (an int32 of another size too) by its type code.
#pragma once

#include <ColumnListView.h>
#include <CLVListItem.h>
#include <View.h>
#include <Window.h>

#include <string>

class BBitmap;
class BNode;
class BStringView;
struct attr_info;

class LeftView : public BView {
 public:
  LeftView(int width, int height);
  ~LeftView() override;
  void Draw(BRect updateRect) override;
};

class PicView : public BView {
 public:
  explicit PicView(BBitmap* bitmap);  // not owned
  ~PicView() override;
  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;

 private:
  BBitmap* bitmap;
};

class AttVListItem : public CLVListItem {
 public:
  AttVListItem(const char* name, const char* value, rgb_color background);
  ~AttVListItem() override;
  void DrawItemColumn(BView* owner, BRect rect, int32 column, bool complete) override;

  char attrName[1024];
  char attrValue[4096];

 private:
  float textOffset;
  rgb_color background;
};

class AttributeView : public ColumnListView {
 public:
  // Lists the attributes of the node at the native `path` (links
  // followed), "BEOS:TYPE" left out; an unreadable node lists nothing.
  AttributeView(BRect frame, CLVContainerView** container, const char* path);
  ~AttributeView() override;

  // The value text of one attribute (see the file's head).
  static std::string ReadAttr(BNode& node, const char* name, const attr_info& info);
};

class GetInfo : public BWindow {
 public:
  // `path` is native; the window is titled "<name> Info".
  GetInfo(BRect frame, const char* path);
  ~GetInfo() override;
  void MessageReceived(BMessage* message) override;

  // The long_info text of the file's version information; false when the
  // file has none.
  static bool GetAppVersion(const char* path, std::string* version);
  // "<size>" for a file, "<total> (<n> files)" for a folder, the volume
  // line for a volume's root: the size row's text.
  static std::string SizeText(const char* path);

 private:
  BStringView* GetLabel(int y, const char* name, const char* text);

  LeftView* leftView;
  PicView* picView;
  BBitmap* icon;
  BStringView* nameView;
  AttributeView* attributeView;
  CLVContainerView* attributesContainer;
  bool isLink;
  bool hasVersion;
};
