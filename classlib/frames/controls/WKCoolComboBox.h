// The flat, hot-tracked combo box of tool bars. It paints its whole look itself (border, drop
// button, arrow and, for a drop-down list, the selected item) and takes over its edit part and
// its list, so the three share one hot state and one tooltip text.
#pragma once

#include "classlib/frames/controls/WKCoolCtrl.h"

namespace vx::frames {
constexpr UINT kComboEditId = 1001;
constexpr UINT kComboListId = 1000;
// The drop arrow of a combo button (bl, bt, br, bb): three points, moved down and right by one
// while the list is dropped.
void ComboArrowPoints(const RECT& button, BOOL dropped, POINT out[3]);
}  // namespace vx::frames

class CWKCoolComboBox;

class CWKCoolComboEdit : public CWKCoolCtrl<CEdit> {
 public:
  CWKCoolComboBox* m_pComboBox = nullptr;  // set when the combo takes the edit over

  void OnChangeFocus(CWnd* pGaining, CWnd* pLosing) override;
};

class CWKCoolComboBox : public CWKCoolCtrl<CComboBox> {
 public:
  CWKCoolComboBox() = default;
  ~CWKCoolComboBox() override;

  BOOL InitializeCoolCtrl() override;
  void SetHighlighted(BOOL bHighlighted) override;
  BOOL PreSetTooltipText(const CString& text) override;

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;
  int CompareItem(LPCOMPAREITEMSTRUCT item) override;

  CWKCoolComboEdit& GetCoolEdit() { return m_edit; }
  CWKCoolCtrl<CListBox>& GetCoolList() { return m_list; }
  int GetTextHeight() const { return m_nTextHeight; }
  int GetSampleHeight() const { return m_nSampleHeight; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PreSubclassWindow() override;

  LRESULT OnPaintMessage(WPARAM, LPARAM);
  LRESULT OnParentNotifyMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlColorListBox(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetFontMessage(WPARAM wParam, LPARAM lParam);
  BOOL OnCloseUp();

  DECLARE_MESSAGE_MAP()

 private:
  BOOL AttachEdit();
  BOOL AttachList();
  void GiveTooltipText(CWnd& member);
  void MeasureFont();
  BOOL IsOwnerDrawn() const { return (GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
  BOOL FocusInCombo() const;
  CString ItemText(int index) const;
  void Paint();

  CWKCoolComboEdit m_edit;
  CWKCoolCtrl<CListBox> m_list;
  int m_nTextHeight = 0;
  int m_nSampleHeight = 0;
};
