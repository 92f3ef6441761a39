// The pane list following its folder: the watch on it, and rows added,
// removed, renamed and refreshed as the node monitor reports changes.
#include "DirView.h"

#include "DirListItem.h"

#include <Message.h>
#include <Node.h>
#include <NodeMonitor.h>
#include <Window.h>

#include <algorithm>

status_t DirView::DoNodeMonitor(const char* folder) {
  monitoring = true;
  BNode node(folder);
  status_t status = node.InitCheck();
  if (status == B_OK) status = node.GetNodeRef(&watchedNode);
  if (status == B_OK) status = watch_node(&watchedNode, B_WATCH_DIRECTORY, pane, nullptr);
  return status;
}

void DirView::StopNodeMonitoring() {
  if (!monitoring) return;
  stop_watching(pane, nullptr);
  monitoring = false;
}

bool DirView::InListedFolder(const entry_ref* ref) const {
  return mode == MODE_LOCAL && watchedNode.node >= 0 && ref->name != nullptr &&
         ref->device == watchedNode.device && ref->directory == watchedNode.node;
}

// ---- the indexes ----

void DirView::_Index(DirListItem* row) {
  if (!fIndexed || row->ref.name == nullptr) return;
  fRefIndex[&row->ref] = row;
  if (row->node.node >= 0) fNodeIndex.emplace(row->node, row);
}

void DirView::_EnsureIndexed() {
  if (fIndexed) return;
  fIndexed = true;
  fRefIndex.clear();
  fNodeIndex.clear();
  const int32 count = CountItems();
  fRefIndex.reserve((size_t)count);
  fNodeIndex.reserve((size_t)count);
  for (int32 i = 0; i < count; i++) _Index(RowAt(i));
}

void DirView::_Unindex(DirListItem* row) {
  _EnsureIndexed();
  if (row->ref.name == nullptr) return;
  auto byRef = fRefIndex.find(&row->ref);
  if (byRef != fRefIndex.end() && byRef->second == row) fRefIndex.erase(byRef);
  auto range = fNodeIndex.equal_range(row->node);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == row) {
      fNodeIndex.erase(it);
      break;
    }
  }
}

// The row of the entry, by its ref; else the first row of the node (the
// entry may have gone under that name already).
DirListItem* DirView::_FindRow(const entry_ref* ref, const node_ref* node) {
  _EnsureIndexed();
  if (ref != nullptr && ref->name != nullptr) {
    auto found = fRefIndex.find(ref);
    if (found != fRefIndex.end()) return found->second;
  }
  if (node != nullptr && node->node >= 0) {
    auto found = fNodeIndex.find(*node);
    if (found != fNodeIndex.end()) return found->second;
  }
  return nullptr;
}

void DirView::_DestroyRow(DirListItem* row) {
  RemoveItem(row);
  auto drop = [row](std::vector<DirListItem*>& list) {
    auto it = std::find(list.begin(), list.end(), row);
    if (it != list.end()) list.erase(it);
  };
  drop(row->isDir ? dirList : fileList);
  drop(row->isDir ? fileList : dirList);
  drop(markedList);
  if (focusRow == row) focusRow = nullptr;
  dropRow = -1;
  _Unindex(row);
  delete row;
}

int32 DirView::_InsertionIndex(const DirListItem* row) {
  const std::vector<BListItem*>& rows = _Rows();
  const auto start = rows.begin() + (_ParentAt0() ? 1 : 0);
  const auto firstFile = std::partition_point(
      start, rows.end(), [](const BListItem* r) { return ((const DirListItem*)r)->isDir; });
  const auto from = row->isDir ? start : firstFile;
  const auto to = row->isDir ? firstFile : rows.end();
  CLVSortMode sortMode;
  int32 keys[8];
  CLVSortMode modes[8];
  const int32 key = Sorting(keys, modes) > 0 ? keys[0] : -1;
  sortMode = key >= 0 ? modes[0] : NoSort;
  if (key < 0 || sortMode == NoSort) return (int32)(to - rows.begin());
  const int direction = sortMode == Descending ? -1 : 1;
  const auto place = std::upper_bound(from, to, row, [&](const DirListItem* a, const BListItem* b) {
    return direction * CompareFunc(a, (const DirListItem*)b, key) < 0;
  });
  return (int32)(place - rows.begin());
}

// ---- the notices ----

int DirView::AddEntry(entry_ref* ref) {
  if (!InListedFolder(ref)) return 0;
  BEntry entry(ref, false);
  if (entry.InitCheck() != B_OK || !entry.Exists()) return 0;
  if (DirListItem* old = _FindRow(ref, nullptr)) {
    // The entry the row already shows (listed while the notice waited, or
    // made by this list): the row is read again and kept, with its mark,
    // its selection and an edit under way.
    node_ref now;
    if (entry.GetNodeRef(&now) == B_OK && now == old->node) {
      _Rebuild(old, nullptr);
      return old->isDir ? 1 : 2;
    }
    _DestroyRow(old);
  }
  const node_ref folder(ref->device, ref->directory);
  DirListItem* row = _NewRow(&entry, false, MODE_LOCAL, &folder);
  if (row->node.node < 0) {
    // Gone again before its stat was read (a temporary renamed at once):
    // the rename's notice brings the entry under its final name.
    _Unindex(row);
    delete row;
    return 0;
  }
  (row->isDir ? dirList : fileList).push_back(row);
  const int32 index = _InsertionIndex(row);
  AddItem(row, index);
  if (alternateColors) _Colour(index);
  return row->isDir ? 1 : 2;
}

void DirView::RemoveEntry(entry_ref* ref, const node_ref* node) {
  // Checked before the node is looked up too: the node number of a file
  // gone from another folder may be in use here again.
  if (!InListedFolder(ref)) return;
  DirListItem* row = _FindRow(ref, node);
  if (row == nullptr) return;
  const int32 index = IndexOf(row);
  const bool wasSelected = row->IsSelected();
  _DestroyRow(row);
  const int32 count = CountItems();
  if (wasSelected && count > 0) Select(index < count ? index : count - 1, false);
  if (alternateColors) _Colour(index);
}

// Moves a row whose key changed to its sorted place; its mark and
// selection stay.
void DirView::_Resort(DirListItem* row) {
  const int32 from = IndexOf(row);
  int32 keys[8];
  CLVSortMode modes[8];
  if (from < 0 || CountColumns() > 8 || Sorting(keys, modes) == 0) return;
  const int direction = modes[0] == Descending ? -1 : 1;
  auto inOrder = [&](int32 a, int32 b) {
    DirListItem* first = RowAt(a);
    DirListItem* second = RowAt(b);
    if (first == nullptr || second == nullptr || first->IsParent()) return true;
    if (first->isDir != second->isDir) return first->isDir;
    return direction * CompareFunc(first, second, keys[0]) <= 0;
  };
  if (inOrder(from - 1, from) && inOrder(from, from + 1)) return;
  const bool wasSelected = row->IsSelected();
  RemoveItem(row);
  const int32 to = _InsertionIndex(row);
  AddItem(row, to);
  if (wasSelected) Select(to, false);
  if (alternateColors) _Colour(std::min(from, to));
}

void DirView::UpdateEntry(node_ref* node) {
  if (mode != MODE_LOCAL) return;
  _EnsureIndexed();
  auto range = fNodeIndex.equal_range(*node);
  std::vector<DirListItem*> rows;
  for (auto it = range.first; it != range.second; ++it) rows.push_back(it->second);
  for (DirListItem* row : rows) _Rebuild(row, nullptr);
  if (Window() != nullptr) Window()->UpdateIfNeeded();
}

void DirView::_Rebuild(DirListItem* row, const entry_ref* now) {
  const bool wasDir = row->isDir;
  _Unindex(row);
  if (now != nullptr)
    row->Update(now, dateFormat.c_str());
  else
    row->Update(dateFormat.c_str());
  _Index(row);
  if (row->isDir != wasDir) {
    // Another kind of entry under the name now: the row changes group.
    std::vector<DirListItem*>& from = wasDir ? dirList : fileList;
    auto it = std::find(from.begin(), from.end(), row);
    if (it != from.end()) from.erase(it);
    (row->isDir ? dirList : fileList).push_back(row);
  }
  InvalidateItem(IndexOf(row));
  _Resort(row);
}

int DirView::UpdateEntry(entry_ref* now, entry_ref* old, const node_ref* node) {
  if (!InListedFolder(now) || !InListedFolder(old)) return 0;
  DirListItem* row = _FindRow(old, node);
  if (row == nullptr) return AddEntry(now);
  // A rename over another entry replaces that entry's row.
  DirListItem* replaced = _FindRow(now, nullptr);
  if (replaced != nullptr && replaced != row) _DestroyRow(replaced);
  _Rebuild(row, now);
  if (Window() != nullptr) Window()->UpdateIfNeeded();
  return 0;
}
