// BTextControl: a label and a one-line text field (a BTextView child) in a
// sunken well.
//
// The control's message is posted (with the BControl fields) when Enter is
// typed in the field or the field loses the focus, in both cases only when
// the text differs from what it was at the last post or SetText. The
// modification message, if any, is posted on every edit of the field
// (typing, pasting, cutting; not SetText). The field takes the focus for
// the control (MakeFocus) and takes the control's B_NAVIGABLE flag; Tab is
// not typed into it but moves the focus on. The control owns the
// field and both messages. The window must be locked for every call once
// the control is attached.
#pragma once

#include <Control.h>

#include <string>

class BTextView;

class BTextControl : public BControl {
 public:
  // Takes the message.
  BTextControl(BRect frame, const char* name, const char* label, const char* initialText,
               BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
               uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  ~BTextControl() override;

  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  // A click on the label or the well gives the field the focus, as one on
  // the field itself does (while enabled).
  void MouseDown(BPoint where) override;
  void MakeFocus(bool focus = true) override;
  void SetEnabled(bool enabled) override;
  void FrameResized(float width, float height) override;
  void SetLabel(const char* label) override;

  void SetText(const char* text);
  const char* Text() const;
  BTextView* TextView() const;
  // The x where the field starts (the label is left of it).
  void SetDivider(float divider);
  float Divider() const;
  void SetModificationMessage(BMessage* message);
  void SetAlignment(alignment label, alignment text);

  void GetPreferredSize(float* width, float* height) override;

  // Platform extension for the field: an edit happened / Enter was typed or
  // the focus left.
  void _Edited();
  void _Committed();

 private:
  void _LayOutField();

  BTextView* fField;
  float fDivider;
  BMessage* fModificationMessage = nullptr;
  std::string fCommitted;  // the text at the last post or SetText
  alignment fLabelAlign = B_ALIGN_LEFT;
};
