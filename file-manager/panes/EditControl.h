// The in-place rename field of a pane list: a text view over the Name
// column of a row, holding the old name. Enter sends the accept message
// (with "pos" = the row) to the target, Escape or losing the focus the
// cancel message; both arrive through the target's looper, after the
// event that caused them. The list (DirView) opens and closes it; its
// members for renaming and the new folder live in EditControl.cpp.
#pragma once

#include <Entry.h>
#include <TextView.h>

#include <string>

class EditControl : public BTextView {
 public:
  EditControl(BRect frame, int32 row, const char* text, BHandler* target, uint32 acceptCode,
              uint32 cancelCode);
  ~EditControl() override;

  void KeyDown(const char* bytes, int32 numBytes) override;
  // Losing the focus cancels (the text view's own handling is skipped);
  // gaining it is the text view's.
  void MakeFocus(bool focused = true) override;

  std::string oldName;
  // The folder the list listed when the field opened (unset outside a
  // local listing): the rename applies only while it is still listed.
  node_ref folder;
  BHandler* target;
  int32 row;
  uint32 acceptCode;
  uint32 cancelCode;

 private:
  void Send(uint32 code, bool withRow);
};

// True for a name a rename or a new folder may take in its folder: not
// empty, no "/", not "." or "..".
bool IsPlainName(const char* name);
