// BView: a rectangle of a window that draws and takes input.
//
// Views form a tree under the window; a view's frame is in its parent's
// coordinates, its bounds in its own (origin at the top left). Hooks run on
// the window's thread: AttachedToWindow (parents before children),
// DetachedFromWindow, Draw for the parts the window needs redrawn (cleared
// to the view colour first, unless that is B_TRANSPARENT_COLOR), the mouse
// and key hooks, Pulse (B_PULSE_NEEDED), FrameResized (B_FRAME_EVENTS) and
// WindowActivated. Messages a view does not handle climb to its parent and
// then to the window. The default KeyDown moves the focus on Tab (Shift+Tab
// backwards) through the window's B_NAVIGABLE views in tree order; the
// default MessageReceived turns a wheel over a view with scroll bars into
// scrolling.
//
// Drawing calls work at any time, from any thread holding the window lock,
// inside Draw or not: they paint the window's surface at once, clipped to
// the view's visible part (minus its children), to the region given to
// ConstrainClippingRegion and, inside Draw, to the area being updated.
// Coordinates are the view's; integer coordinates are pixel centres and
// rectangles include their right and bottom edges.
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Painter.h>
#include <Rect.h>
#include <Region.h>

#include <memory>
#include <vector>

class BBitmap;
class BMessage;
class BPicture;
class BScrollBar;
class BWindow;

class BView : public BHandler {
 public:
  BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
  // Deletes the child views; an attached view is removed from its parent
  // first.
  ~BView() override;

  // Hooks.
  virtual void AttachedToWindow();
  virtual void AllAttached();
  virtual void DetachedFromWindow();
  virtual void AllDetached();
  virtual void Draw(BRect updateRect);
  virtual void MouseDown(BPoint where);
  virtual void MouseUp(BPoint where);
  virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
  virtual void KeyDown(const char* bytes, int32 numBytes);
  virtual void KeyUp(const char* bytes, int32 numBytes);
  virtual void Pulse();
  virtual void FrameMoved(BPoint newPosition);
  virtual void FrameResized(float newWidth, float newHeight);
  virtual void WindowActivated(bool active);
  virtual void MakeFocus(bool focus = true);
  void MessageReceived(BMessage* message) override;

  // The tree.
  void AddChild(BView* child, BView* before = nullptr);
  bool RemoveChild(BView* child);
  bool RemoveSelf();
  int32 CountChildren() const;
  BView* ChildAt(int32 index) const;
  BView* NextSibling() const;
  BView* Parent() const;
  BWindow* Window() const;
  BView* FindView(const char* name) const;
  bool IsFocus() const;

  // Geometry.
  BRect Frame() const;
  BRect Bounds() const;
  void MoveTo(BPoint where);
  void MoveTo(float x, float y);
  void MoveBy(float dx, float dy);
  void ResizeTo(float width, float height);
  void ResizeBy(float dx, float dy);
  uint32 ResizingMode() const;
  uint32 Flags() const;
  void SetFlags(uint32 flags);
  virtual void Show();
  virtual void Hide();
  bool IsHidden() const;

  // Scrolling moves the view's coordinate system under its frame: after
  // ScrollTo(p), Bounds().LeftTop() == p and children (whose frames are in
  // these coordinates) move with the contents. The view is redrawn, and the
  // scroll bars that target it show the new position.
  virtual void ScrollTo(BPoint where);
  void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
  void ScrollBy(float dx, float dy);
  // The scroll bar of that orientation that targets this view, or null.
  // Removing a view from its parent ends the targeting.
  BScrollBar* ScrollBar(orientation posture) const;

  void ConvertToScreen(BPoint* point) const;
  BPoint ConvertToScreen(BPoint point) const;
  void ConvertToScreen(BRect* rect) const;
  BRect ConvertToScreen(BRect rect) const;
  void ConvertFromScreen(BPoint* point) const;
  BPoint ConvertFromScreen(BPoint point) const;
  void ConvertFromScreen(BRect* rect) const;
  BRect ConvertFromScreen(BRect rect) const;
  void ConvertToParent(BPoint* point) const;
  BPoint ConvertToParent(BPoint point) const;
  void ConvertToParent(BRect* rect) const;
  BRect ConvertToParent(BRect rect) const;

  // Input.
  // The pointer (view coordinates) and buttons. On the window's thread the
  // first call while a message is handled gives the pointer as it was at
  // that message's input event; each later call gives the next event's
  // pointer, then the pointer as it is now. Other threads get it as it is
  // now.
  void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
  // With B_POINTER_EVENTS (called from MouseDown) every mouse message goes
  // to this view, wherever the pointer is, until all buttons are up.
  status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
  status_t SetEventMask(uint32 mask, uint32 options = 0);

  // Drag and drop inside the process. Called while a button is held (from
  // MouseDown or MouseMoved): a copy of the message travels with the
  // pointer; MouseMoved of the views it passes gets it as `dragMessage`,
  // and when the buttons are released it is delivered to the view under
  // the pointer (MessageReceived, on that view's window thread), where
  // WasDropped() is true, DropPoint() gives the point and GetMouse() the
  // pointer at the release. The image (taken over and deleted) and the
  // drawing mode only decide what follows the pointer on screen; the
  // reply handler is not used. A new drag replaces one in progress.
  void DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo = nullptr);
  void DragMessage(BMessage* message, BBitmap* image, BPoint offset, BHandler* replyTo = nullptr);
  void DragMessage(BMessage* message, BBitmap* image, drawing_mode mode, BPoint offset,
                   BHandler* replyTo = nullptr);

  // Invalid parts are redrawn by Draw when the window handles its update.
  void Invalidate();
  void Invalidate(BRect rect);

  // Drawing state.
  void SetViewColor(rgb_color color);
  void SetViewColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
  rgb_color ViewColor() const;
  void SetHighColor(rgb_color color);
  void SetHighColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
  rgb_color HighColor() const;
  void SetLowColor(rgb_color color);
  void SetLowColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
  rgb_color LowColor() const;
  void SetDrawingMode(drawing_mode mode);
  drawing_mode DrawingMode() const;
  void SetPenSize(float size);
  float PenSize() const;
  void MovePenTo(BPoint point);
  void MovePenTo(float x, float y);
  BPoint PenLocation() const;
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
  void GetFont(BFont* font) const;
  void SetFontSize(float size);
  void GetFontHeight(font_height* height) const;
  float StringWidth(const char* text) const;
  float StringWidth(const char* text, int32 length) const;
  // View coordinates; null removes the constraint.
  void ConstrainClippingRegion(BRegion* region);
  void GetClippingRegion(BRegion* region) const;

  // Drawing.
  void StrokeLine(BPoint to, pattern p = B_SOLID_HIGH);
  void StrokeLine(BPoint from, BPoint to, pattern p = B_SOLID_HIGH);
  void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
  void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
  void InvertRect(BRect rect);
  void FillRegion(BRegion* region, pattern p = B_SOLID_HIGH);
  void StrokeEllipse(BRect rect, pattern p = B_SOLID_HIGH);
  void StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
  void FillEllipse(BRect rect, pattern p = B_SOLID_HIGH);
  void FillEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
  // Many one-colour lines drawn in one call: the lines added between Begin
  // and End are drawn at End, under one hold of the surface, each in its
  // own colour; the high colour and the pen are left as they were. count
  // is a hint of how many lines follow.
  void BeginLineArray(int32 count);
  void AddLine(BPoint start, BPoint end, rgb_color color);
  void EndLineArray();
  void StrokeArc(BRect rect, float startAngle, float arcAngle, pattern p = B_SOLID_HIGH);
  void StrokeArc(BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle,
                 pattern p = B_SOLID_HIGH);
  void FillArc(BRect rect, float startAngle, float arcAngle, pattern p = B_SOLID_HIGH);
  void FillArc(BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle,
               pattern p = B_SOLID_HIGH);
  // Text at the pen (its baseline); the pen moves past it.
  void DrawString(const char* text, escapement_delta* delta = nullptr);
  void DrawString(const char* text, int32 length, escapement_delta* delta = nullptr);
  void DrawString(const char* text, BPoint location, escapement_delta* delta = nullptr);
  void DrawString(const char* text, int32 length, BPoint location,
                  escapement_delta* delta = nullptr);
  void DrawChar(char c);
  void DrawChar(char c, BPoint location);
  // At the pen, at a point (the bitmap's top left), or scaled into a
  // rectangle (nearest neighbour).
  void DrawBitmap(const BBitmap* bitmap);
  void DrawBitmap(const BBitmap* bitmap, BPoint where);
  void DrawBitmap(const BBitmap* bitmap, BRect dest);
  void DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest);
  void DrawBitmapAsync(const BBitmap* bitmap);
  void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);
  void DrawBitmapAsync(const BBitmap* bitmap, BRect dest);
  void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect dest);

  // Pictures (Picture.h): between BeginPicture and EndPicture the drawing
  // calls of an attached view paint the picture (the view's bounds,
  // transparent where nothing is drawn) instead of the window; EndPicture
  // returns the picture given to BeginPicture (null when none). The
  // drawing state set meanwhile stays the view's. DrawPicture draws a
  // picture with its origin at `where` (default: the pen), over what is
  // there where it was drawn.
  void BeginPicture(BPicture* picture);
  BPicture* EndPicture();
  void DrawPicture(const BPicture* picture);
  void DrawPicture(const BPicture* picture, BPoint where);

  // Shows what was drawn (the window's Flush) / and waits (Sync).
  void Flush() const;
  void Sync() const;

 private:
  friend class BWindow;
  class DrawScope;

  void _Attach(BWindow* window);
  void _Detach();
  void _ParentResized(float dx, float dy);
  void _SetFrame(BRect frame);
  void _FrameChanged();
  BPoint _Offset() const;  // top left in window coordinates
  const BRegion& _Visible();
  bool _PrepareDraw();
  bool _PrepareRecording();  // Picture.cpp
  void _ClipChanged() { fClipGeneration++; }
  void _ConvertToWindow(BPoint* point) const;
  void _ConvertFromWindow(BPoint* point) const;

  BWindow* fOwner = nullptr;
  BView* fParent = nullptr;
  std::vector<BView*> fChildren;

  BRect fFrame;
  BPoint fOrigin;  // Bounds().LeftTop(), moved by scrolling
  uint32 fResizingMode;
  uint32 fFlags;
  int32 fHideLevel = 0;
  float fNotifiedWidth, fNotifiedHeight;

  rgb_color fViewColor;
  BPoint fPen;
  BFont fFont;
  std::unique_ptr<BRegion> fConstraint;  // view coordinates
  const BRegion* fUpdateClip = nullptr;  // window coordinates, during Draw
  // Holds the high and low colours, drawing mode and pen size; its target,
  // clipping and origin are a cache, valid while the generations match.
  Painter fPainter;

  // Caches, valid while the generations match.
  uint32 fVisibleGeneration = 0;
  BRegion fVisible;  // window coordinates
  BPoint fOffset;
  uint32 fPainterGeometry = 0;
  uint32 fPainterSurface = 0;
  uint32 fPainterClip = 0;
  const void* fPainterBits = nullptr;
  uint32 fClipGeneration = 1;

  struct Line {
    BPoint start, end;
    rgb_color color;
  };
  std::vector<Line> fLineArray;    // between BeginLineArray and EndLineArray
  BPicture* fRecording = nullptr;  // between BeginPicture and EndPicture
};
