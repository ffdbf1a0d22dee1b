// Custom buttons: windows (a combo box, an edit) hosted on separator places of a cool tool bar,
// shown as a plain substitute button where the bar's docking mode does not allow the window; and
// the process-wide registration of the custom buttons a program offers, by control id.
#pragma once

#include <vector>

#include "classlib/frames/toolbar/WKCoolToolBar.h"
#include "platform/mfc/mfc.h"

// The object behind a custom button. A program derives one per kind of window it offers.
class CWKCustomButton {
 public:
  virtual ~CWKCustomButton() = default;
  // The hosted window, or null before it is created.
  virtual CWnd* GetWnd() = 0;
  virtual BOOL CreateWnd(UINT nCtrlID, CWKCoolToolBar* pBar, DWORD dwStyle, CWnd* pParent, LPCSTR pszClass,
                         LPCSTR pszName) = 0;
  // A copy serving another bar, its window made on that bar; null when the kind cannot be copied.
  virtual CWKCustomButton* Clone(CWKCoolToolBar* pBar) = 0;
  // The button's place on its bar was deleted.
  virtual void OnPlaceDeleted() {}
  // TRUE when a bar that reloads its layout should not keep this object.
  virtual BOOL IsDisposable() { return FALSE; }
  virtual void Save(CArchive& ar) = 0;
  virtual void Load(CArchive& ar) = 0;
};

namespace vx::frames {
// The process-wide registration. Registering an id again replaces its descriptor and keeps its
// registration index. Returns the registration index.
int RegisterCustomButton(const WKCUSTOMBUTTONDESCRIPTOR& descriptor);
int GetRegisteredCustomButtonCount();
// The control id at a registration index, 0 when out of range.
UINT GetRegisteredCustomButtonID(int nRegIndex);
// The descriptor registered for the id; FALSE (and defaults in *pOut) when none.
BOOL LookupRegisteredCustomButton(UINT nCtrlID, WKCUSTOMBUTTONDESCRIPTOR* pOut);
// Stores the descriptor under the id (registering the id when new).
void SetRegisteredCustomButton(UINT nCtrlID, const WKCUSTOMBUTTONDESCRIPTOR& descriptor);
// Every registration in registration order.
std::vector<WKCUSTOMBUTTONDESCRIPTOR> RegisteredCustomButtons();
// Empties the registration (tests; the process's end).
void ClearRegisteredCustomButtons();
}  // namespace vx::frames
