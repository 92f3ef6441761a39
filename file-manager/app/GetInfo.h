// The Get Info window: the facts of one entry (icon, name, size, times,
// kind, version, folder, link target) and the list of its attributes with
// their values. The facts are read first into an EntryInfo, which needs no
// window; the constructor then builds the views from it. Read-only, never
// refreshed; it quits itself when closed and the opener keeps no
// reference (the opener calls Show).
//
// Attribute values: strings and raw values that are text (at most 4,095
// bytes read; other raw values as B_RAW_TYPE), int32 values as
// signed decimal text, other known types by their constant's name,
// anything else (an int32 of another size too) by its type code.
#pragma once

#include <Bitmap.h>
#include <ColumnListView.h>
#include <CLVListItem.h>
#include <View.h>
#include <Window.h>

#include <memory>
#include <string>

class BNode;
class BStringView;
struct attr_info;

// What Get Info shows of the entry at a native path (a link is shown as
// itself, its target named). Every text is as shown; for a path naming
// nothing the texts stay empty but for the size of nothing, the times of
// the epoch and the folder.
struct EntryInfo {
  std::string name;  // the entry's own name: the title's "<name> Info"
  std::string size;  // GetInfo::SizeText
  // In the settings' date format ("%D %R" without one).
  std::string created, modified;
  // The type's short description (else the type), "Symbolic Link",
  // "Volume", "Generic File", "Folder" or "Special File".
  std::string kind;
  bool hasVersion = false;
  std::string version;  // the long version text of a program
  std::string folder;   // the path up to and with its last "/"
  bool isLink = false;
  std::string linkTarget;  // the resolved path, else the link's own text
  // The large (32 by 32) icon of the volume at a volume's root, else the
  // node's; blank when neither has one. Owned by the record.
  std::unique_ptr<BBitmap> icon;
};

// Reads the entry on the caller's thread; it never fails (what cannot be
// read stays empty) and opens only regular files, so a fifo never blocks.
EntryInfo ReadEntryInfo(const char* path);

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
  // The left band with the icon and the name (before any row).
  void AddHeader(const EntryInfo& info, float height);
  // The labelled rows from `y` down; the bottom of the last one.
  int AddRows(const EntryInfo& info, int y);
  // The attribute list below `bottom`, the last row's bottom.
  void AddAttributes(const char* path, int bottom);

  LeftView* leftView;
  PicView* picView;
  std::unique_ptr<BBitmap> icon;
  BStringView* nameView;
  AttributeView* attributeView;
  CLVContainerView* attributesContainer;
};
