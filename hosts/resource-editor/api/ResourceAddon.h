// What resource-editor add-ons see of their host: items and handles, the
// collection with its read and write locks (each write lock one undo step
// of a given name), change notices, the add-on object and its mini and full
// editors, and the add-on's entry point make_nth_resourcer.
//
// Ownership: the collection owns every item; handles only name them (an
// item removed leaves its handles invalid for ReadItem/WriteItem). The host
// owns add-on objects and editors it got from the add-on and deletes them
// before it unloads the add-on. Change notices: when a write-locked step
// that changed items ends, every editor or add-on object with a change
// target, except the one that made the changes (the `changer` of
// WriteItem), gets the changes queued and one message 'RDCG' at its target;
// it takes them under the read lock with GetNextChange.
//
// Locks: one lock, taken again freely by the thread holding it. A thread
// that also locks a window takes the window first. A refused lock (the
// host's refusal switch, used by tests) gives null; failures give
// negative statuses. Offsets and lengths are checked against the data.
#pragma once

#include <DataIO.h>
#include <Rect.h>
#include <Message.h>
#include <SupportDefs.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BHandler;
class BMenu;
class BMenuItem;
class BResourceAddonBase;
class BResourceCollection;
class BString;
class BView;

// Fields of a generator's description (GetNthGenerateInfo) and request.
#define B_GENERATE_NAME "be:generate_name"
#define B_GENERATE_TYPE "be:generate_type"

// The message at a change target when items changed; mask bits of a change.
enum {
  B_RESOURCE_DATA_CHANGED = 'RDCG',
};
enum {
  B_RES_TYPE_CHANGED = 1,
  B_RES_ID_CHANGED = 2,
  B_RES_NAME_CHANGED = 4,
  B_RES_DATA_CHANGED = 8,
  B_RES_ADDED = 16,
  B_RES_REMOVED = 32,
};
constexpr uint32 B_RES_ALL_CHANGED = 0xFFFFFFFF;

// Names one item of a collection; default-constructed it names none.
class BResourceHandle {
 public:
  BResourceHandle() = default;
  BResourceHandle(const BResourceHandle&) = default;
  BResourceHandle& operator=(const BResourceHandle&) = default;
  bool operator==(const BResourceHandle& other) const { return fKey == other.fKey; }
  bool operator!=(const BResourceHandle& other) const { return fKey != other.fKey; }
  bool IsValid() const { return fKey > 0; }
  // Platform extension: the host's key of the item (0: none).
  int32 Key() const { return fKey; }
  explicit BResourceHandle(int32 key) : fKey(key) {}

 private:
  int32 fKey = 0;
};

// One resource: type, id, name and its bytes (the BMallocIO part:
// Buffer(), BufferLength()). Changes go through SetData, RemoveData and
// InsertData on an item given by WriteItem, inside a write lock; each is
// recorded in the undo step; the data given must not lie inside the item.
// B_BAD_VALUE for ranges outside the data,
// B_NOT_ALLOWED outside a write lock.
class BResourceItem : public BMallocIO {
 public:
  type_code Type() const { return fType; }
  int32 ID() const { return fID; }
  const char* Name() const { return fName.c_str(); }
  status_t SetData(const void* data, size_t length);
  status_t RemoveData(size_t offset, size_t length);
  status_t InsertData(size_t offset, const void* data, size_t length);

 private:
  friend class BResourceCollection;
  BResourceItem(BResourceCollection* owner, int32 key, type_code type, int32 id, const char* name);
  // The bytes offset..offset + removed become `inserted`.
  status_t _Replace(size_t offset, size_t removed, const void* inserted, size_t length,
                    bool record);

  BResourceCollection* fOwner;
  int32 fKey;
  type_code fType;
  int32 fID;
  std::string fName;
};

// The in-memory collection of one file's resources, with its lock, undo
// log, change queues and a refusal switch for tests.
class BResourceCollection {
 public:
  enum conflict_resolution {
    B_ASK_USER = 0,       // as B_RENUMBER_ITEM: the host asks no one
    B_RENUMBER_ITEM = 1,  // the new item takes the next free id of its type
    B_REPLACE_ITEM = 2,   // the old item of that type and id is removed
  };

  BResourceCollection();
  ~BResourceCollection();
  BResourceCollection(const BResourceCollection&) = delete;
  BResourceCollection& operator=(const BResourceCollection&) = delete;

  // ---- for add-ons (under the locks) ----
  const BResourceItem* ReadItem(BResourceHandle handle) const;
  // Null outside a write lock or for an invalid handle. `changer` gets no
  // notice of what changes through the item.
  BResourceItem* WriteItem(BResourceHandle handle, BResourceAddonBase* changer);
  // A new item (copy of the data; length 0 allowed). B_NOT_ALLOWED outside
  // a write lock, B_BAD_VALUE for null data with a length.
  status_t AddItem(BResourceHandle* out, type_code type, int32 id, const char* name,
                   const void* data, size_t length, bool makeSelected,
                   conflict_resolution resolution);
  status_t RemoveItem(BResourceHandle handle);
  // The next item changed for `base` (and its mask); invalid when none.
  BResourceHandle GetNextChange(BResourceAddonBase* base, uint32* mask) const;

  // ---- for the host ----
  // Outside any lock: items as loaded, no undo step, no notice.
  BResourceHandle Load(type_code type, int32 id, const char* name, const void* data, size_t length);
  std::vector<BResourceHandle> Items() const;
  BResourceHandle Find(type_code type, int32 id) const;
  BResourceHandle Selected() const { return fSelected; }
  // Null when refused.
  const BResourceCollection* ReadLock() const;
  void ReadUnlock(const BResourceCollection* collection) const;
  BResourceCollection* WriteLock(const char* undoName);
  void WriteUnlock(BResourceCollection* collection);
  // Undoes the last step (false when there is none).
  bool Undo();

  // ---- test seams ----
  void RefuseLocks(bool read, bool write);
  // The names of the steps in the undo log, oldest first ("" for none).
  std::vector<std::string> UndoNames() const;
  // Write locks granted so far.
  int32 WriteLocksTaken() const;

 private:
  friend class BResourceItem;
  friend class BResourceAddonBase;
  struct Change {
    int32 key;
    size_t offset;
    std::string removed, inserted;  // data changes
    bool added = false;             // the item was made (removed: deleted)
    bool deleted = false;
    std::unique_ptr<BResourceItem> item;  // the deleted item, for undo
    BResourceAddonBase* changer;
  };
  struct Step {
    std::string name;
    std::vector<Change> changes;
  };

  void _Record(Change change);
  void _Notify(const Step& step);
  void _Register(BResourceAddonBase* base);
  void _Unregister(BResourceAddonBase* base);
  void _Targeted(BResourceAddonBase* base);

  mutable std::recursive_mutex fLock;
  int32 fWriteDepth = 0;
  bool fRefuseRead = false, fRefuseWrite = false;
  int32 fWriteLocks = 0;
  int32 fNextKey = 1;
  std::map<int32, std::unique_ptr<BResourceItem>> fItems;
  std::map<int32, BResourceAddonBase*> fChangers;  // key -> changer, during a step
  std::unique_ptr<Step> fOpen;                     // the step being written
  std::vector<Step> fUndo;
  BResourceHandle fSelected;
  std::vector<BResourceAddonBase*> fBases;
  mutable std::map<BResourceAddonBase*, std::map<int32, uint32>> fPending;
};

// What the host hands an add-on and its editors.
class BResourceAddonArgs {
 public:
  explicit BResourceAddonArgs(BResourceCollection* collection) : fCollection(collection) {}
  BResourceCollection* Collection() const { return fCollection; }

 private:
  BResourceCollection* fCollection;
};

// Locks and change notices for add-ons and editors.
class BResourceAddonBase {
 public:
  explicit BResourceAddonBase(const BResourceAddonArgs& args);
  virtual ~BResourceAddonBase();
  BResourceAddonBase(const BResourceAddonBase&) = delete;
  BResourceAddonBase& operator=(const BResourceAddonBase&) = delete;

  const BResourceCollection* ReadLock() const;
  void ReadUnlock(const BResourceCollection* collection) const;
  BResourceCollection* WriteLock(const char* undoName = nullptr);
  void WriteUnlock(BResourceCollection* collection);
  // Where 'RDCG' goes (null: no notices).
  void SetChangeTarget(BHandler* target);
  BHandler* ChangeTarget() const { return fTarget; }

 private:
  BResourceAddonArgs fArgs;
  BHandler* fTarget = nullptr;
};

class BFullItemEditor;
class BMiniItemEditor;

// An add-on's object. A negative quality declines.
class BResourceAddon : public BResourceAddonBase {
 public:
  explicit BResourceAddon(const BResourceAddonArgs& args);
  ~BResourceAddon() override;
  virtual void DataChanged(BResourceHandle& item);
  virtual status_t GetNthGenerateInfo(int32 n, BMessage* info) const;
  virtual status_t GenerateResource(BResourceHandle* out, const BMessage* request, int32 id,
                                    const char* name, bool makeSelected,
                                    BResourceCollection::conflict_resolution resolution);
  virtual float QuickQuality(const BResourceItem* item) const;
  virtual float PreciseQuality(const BResourceItem* item) const;
  virtual BMiniItemEditor* MakeMiniEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                          const BMessage* configuration);
  virtual BFullItemEditor* MakeFullEditor(const BResourceAddonArgs& args, BResourceHandle item,
                                          const BMessage* configuration);
  virtual float PasteQuality(const BMessage* clipboard) const;
  virtual status_t HandlePaste(const BMessage* clipboard);
  virtual float DropQuality(const BMessage* drop) const;
  virtual status_t HandleDrop(const BMessage* drop);
  virtual float BufferQuality(const void* data, size_t length, type_code type) const;
  virtual status_t HandleBuffer(const void* data, size_t length, type_code type);
};

// An editor that fills the host's editing area.
class BFullItemEditor : public BResourceAddonBase {
 public:
  BFullItemEditor(const BResourceAddonArgs& args, BResourceHandle item,
                  BHandler* changeTarget = nullptr);
  ~BFullItemEditor() override;
  BResourceHandle PrimaryItem() const { return fPrimary; }
  void SetPrimaryItem(BResourceHandle item) { fPrimary = item; }

  virtual void DataChanged(BResourceHandle& item);
  virtual bool HasOpenChanges() const;
  virtual status_t ApplyChanges();
  virtual void Retarget(BResourceHandle item);
  virtual BView* View() = 0;
  virtual BMenuItem* EditMenuItem(int32 which);
  virtual BMenu* CustomMenu();
  virtual status_t GetConfiguration(BMessage* into) const;
  virtual status_t SetConfiguration(const BMessage* from);

 private:
  BResourceHandle fPrimary;
};

// An editor of an item's row in the host's list: the row's text, read and
// written as one line.
class BMiniItemEditor : public BResourceAddonBase {
 public:
  BMiniItemEditor(const BResourceAddonArgs& args, BResourceHandle item);
  ~BMiniItemEditor() override;
  BResourceHandle PrimaryItem() const { return fPrimary; }
  // The host's row drawing: `text` (null: MakeText's) at `inset` pixels
  // from the frame's left on the frame's middle line, cut at the frame;
  // flags B_MINI_TEXT_DIM greys it; `selected` draws it inverted.
  void DrawText(BView* view, BRect frame, float inset, const char* text, uint32 flags,
                bool selected) const;

  virtual void DataChanged(BResourceHandle& item);
  virtual bool HasOpenChanges() const;
  virtual status_t ApplyChanges();
  // A view to edit the row in place (null: the host's line editor).
  virtual BView* MakeEditView(BRect frame);
  virtual status_t ReadData(BString* out) const;
  virtual status_t WriteData(const char* text);
  virtual void DrawData(BView* view, BRect frame, float inset) const;
  virtual status_t MakeText(BString* out) const;

 private:
  BResourceHandle fPrimary;
};

enum { B_MINI_TEXT_DIM = 1, B_MINI_TEXT_PLAIN = 2 };

class BResourceParser {
 public:
  // Whether the bytes read as text: 1 to 64 KiB of valid UTF-8 without
  // control characters other than tab, line feed and carriage return,
  // ending at most in NULs (all of them at the end). `isCString` (when
  // given) tells whether it ends in exactly one NUL. Reads only
  // data[0 .. length - 1].
  static bool LooksLikeString(const void* data, size_t length, bool* isCString);
};

// The add-on's entry point: the n-th add-on object (n from 0), or null.
typedef BResourceAddon* (*make_nth_resourcer_func)(int32 n, void* image,
                                                   const BResourceAddonArgs& args);
extern "C" __attribute__((visibility("default"))) BResourceAddon* make_nth_resourcer(
    int32 n, void* image, const BResourceAddonArgs& args);
