// Two modal questions of the install engine: "Multiple Items Found"
// (FindChoiceWind: a query found several places for an item; the user
// picks one or cancels, the close box counting as cancel) and "Patching
// Status" (PatchInfoWind: the files the patches apply to, with "Delete
// Original Files"). The asker waits in Go() and then reads its flags.
#pragma once

#include "ModalDialog.h"
#include "RList.h"
#include "SimpleListView.h"

#include <Entry.h>

#include <string>
#include <vector>

class ArchivePatchItem;
class BButton;

// The rows of a paths list, owned with their vector.
class PathListView : public SimpleListView {
 public:
  PathListView(BRect frame, const char* name, float textX);
  ~PathListView() override;

  void AddPath(const char* path);
  const char* PathAt(int32 index) const;

  void DrawItem(BRect update, int32 index, BRect* itemFrame) override;

 protected:
  float fTextX;
  std::vector<ListItem*> fRows;
};

class FindChoiceWind;

class FindListView : public PathListView {
 public:
  FindListView(BRect frame, FindChoiceWind* window);

  void SelectionSet() override;
  void Invoke(int32 index) override;

 private:
  FindChoiceWind* fWindow;
};

class FindChoiceWind : public ModalDialog {
 public:
  // `title` names the item searched for ("%s returned multiple search
  // results."); *chosen gets the first path at once.
  FindChoiceWind(const std::vector<std::string>& matches, bool* cont, entry_ref* chosen,
                 const char* title);

  bool QuitRequested() override;
  void SelectionSet(const char* path);

 private:
  bool* fContinue;
  entry_ref* fChosen;
  BButton* fContinueButton;
};

class PatchListView : public PathListView {
 public:
  explicit PatchListView(BRect frame);

  void MouseDown(BPoint where) override;
  void SelectionSet() override;
  void Invoke(int32 index) override;
};

class PatchInfoWind : public ModalDialog {
 public:
  // *deleteFlag starts true; only patches whose file was found are listed.
  PatchInfoWind(RList<ArchivePatchItem*>* patches, bool* cont, bool* deleteFlag);

  bool QuitRequested() override;
  void MessageReceived(BMessage* message) override;

 private:
  bool* fContinue;
  bool* fDelete;
};
