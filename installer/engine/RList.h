// RList<T>: the installer's typed list. Items are values (often owned
// pointers, which the list's owner deletes); ItemAt out of range gives T().
#pragma once

#include <SupportDefs.h>

#include <vector>

template <typename T>
class RList {
 public:
  void AddItem(T item) { fItems.push_back(item); }
  T ItemAt(int32 index) const {
    return index >= 0 && (size_t)index < fItems.size() ? fItems[index] : T();
  }
  bool ReplaceItem(int32 index, T item) {
    if (index < 0 || (size_t)index >= fItems.size()) return false;
    fItems[index] = item;
    return true;
  }
  int32 CountItems() const { return (int32)fItems.size(); }
  void MakeEmpty() { fItems.clear(); }

 private:
  std::vector<T> fItems;
};
