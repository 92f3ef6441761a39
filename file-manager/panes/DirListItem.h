// DirListItem: one row of a pane list - a local entry, a query result, an
// FTP listing line or the parent row "..": its five column texts (icon,
// name, size, date, permissions), the facts the list sorts and acts on, its
// colours and its marked and drop-highlighted flags.
//
// A row owns its texts and its icon, unless the icon is one of the kit's
// kind pictures, shared by every row and never freed (rows only draw or
// copy their icon). Names and paths are kept whole (a query
// row's name is the entry's full path); only the drawing clips them. The
// modification time is read once when the row is built or updated, and
// the entry's node is kept so node-monitor notices find the row after the
// entry has gone.
#pragma once

#include <CLVListItem.h>
#include <Entry.h>
#include <GraphicsDefs.h>

#include <memory>
#include <string>
#include <vector>

class BBitmap;

class DirListItem : public CLVListItem {
 public:
  // A local (MODE_LOCAL) or query (MODE_QUERY) row of the entry, links not
  // followed; with isParent the parent row (the entry is not used). A
  // listing passes its folder's node, which spares a look-up per row.
  DirListItem(BEntry* entry, rgb_color back, bool isParent, int mode, const char* dateFormat,
              rgb_color text, rgb_color selText, rgb_color selBack,
              const node_ref* folder = nullptr);
  // An FTP row from the four texts of one listing line.
  DirListItem(const char* name, const char* sizeText, const char* dateText, const char* permissions,
              rgb_color back, rgb_color text, rgb_color selText, rgb_color selBack);
  // The parent row of an FTP listing.
  DirListItem(rgb_color back, rgb_color text, rgb_color selText, rgb_color selBack);
  ~DirListItem() override;

  DirListItem(const DirListItem&) = delete;
  DirListItem& operator=(const DirListItem&) = delete;

  // Rebuilds the row from the entry as a local row (the name becomes the
  // leaf name); marks, highlight and colours stay.
  void Update(const entry_ref* ref, const char* dateFormat);
  void Update(const char* dateFormat);
  // A folder row: the size of everything below it into the Size column,
  // drawn at once in `frame`; returns the bytes. 0 for other rows.
  int64 SetDirSize(BView* owner, BRect frame);
  bool GetOver() const { return over; }
  void SetOver(bool on) { over = on; }
  bool IsParent() const { return parent; }

  void Update(BView* owner, const BFont* font) override;
  void DrawItemColumn(BView* owner, BRect frame, int32 column, bool complete) override;

  // What the row takes in memory: its record and the texts it keeps.
  size_t MemoryBytes() const;
  // The same of every row of a list.
  static size_t MemoryBytes(const std::vector<std::unique_ptr<DirListItem>>& rows);

  // Nine characters "rwxr-x---" of the permission bits.
  static std::string GetStrPermissions(unsigned int permissions);
  // The Size column's text of a file: "1024 Bytes", "1 K".
  static std::string FileSizeText(int64 bytes);
  // The several-files picture, a new 16 x 16 CMAP8 bitmap the caller owns.
  static BBitmap* NewSeveralFilesIcon();

  std::string name;
  std::string sizeText;
  BBitmap* icon = nullptr;
  entry_ref ref;
  node_ref node;
  bool isDir = true;
  rgb_color backColor;
  rgb_color selBackColor;
  rgb_color textColor;
  rgb_color selTextColor;
  std::string columnText[4];
  float textOffset = 0;
  int64 size = 0;
  time_t modified = 0;
  bool marked = false;
  bool over = false;

 private:
  void _Build(BEntry* entry, bool useFullPath, const char* dateFormat, const node_ref* folder);
  // The icon of a kind from the kit's pictures, drawn once per process.
  void _KindIcon(int kind, bool link);
  // Frees the icon the row owns and takes `picture`.
  void _SetIcon(BBitmap* picture, bool shared);
  void _MakeParent();
  void GetDisplayIcon(const entry_ref* ref);

  bool parent = false;
  bool fSharedIcon = false;
};
