// The client's bitmap push button: a picture from the resource library for each state (normal,
// pressed, focused, disabled, hovered), one colour of it keyed out so the parent's painted
// background shows through, and the caption drawn centred on the picture when asked.
#pragma once

#include "platform/mfc/ctrls.h"
#include "platform/mfc/gdi_wrappers.h"

class CVendrixHoverButton : public CButton {
 public:
  CVendrixHoverButton();
  ~CVendrixHoverButton() override;

  // Set by the owning dialog after construction; 0 leaves the loaded picture in place.
  UINT NormalBitmap = 0;
  UINT PressedBitmap = 0;
  UINT FocusBitmap = 0;
  UINT DisabledBitmap = 0;
  UINT HoverBitmap = 0;
  // -1: the parent's background captured under the button.
  COLORREF BackgroundColor = COLORREF(-1);
  // -1: no transparency; the picture is stretched over the button.
  COLORREF TransparentColor = COLORREF(-1);
  RECT FocusMargins = {0, 0, 0, 0};
  BOOL TrackHover = FALSE;
  BOOL DrawCaption = FALSE;

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The picture the button last loaded (0: none yet), and whether the mouse is over it.
  UINT LoadedBitmapId() const { return LoadedId; }
  BOOL IsHovering() const { return Hovering; }

 private:
  void EnsureOwnerDraw();
  void CaptureParentBackground(HDC eraseDc);
  // The id the state asks for, by precedence; 0 keeps the loaded picture.
  UINT ChooseBitmap(UINT state) const;
  void DrawCaptionText(HDC dc, const RECT& inset, UINT state);
  void DrawTransparent(HDC dc, const RECT& client);

  CBitmap Loaded;
  UINT LoadedId = 0;
  CBitmap Background;
  RECT BackgroundRect = {0, 0, 0, 0};
  BOOL Hovering = FALSE;
  BOOL Tracking = FALSE;
};
