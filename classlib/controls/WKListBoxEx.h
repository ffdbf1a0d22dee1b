// CWKListBoxEx: an owner-drawn list box whose items each carry their own font, colours (normal
// and selected), tooltip, image and indent; item heights and the horizontal extent follow the
// content. The first items may form a block of most recently used entries (the MRU block), drawn
// with a separator under its last item, limited in size and kept in the application profile.
#pragma once

#include <map>

#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/ctrls.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/gdi_wrappers.h"

// Which attributes a call sets.
#define WKLBI_FONT 0x01
#define WKLBI_TEXTCOLOR 0x02
#define WKLBI_BKCOLOR 0x04
#define WKLBI_TOOLTIP 0x08
#define WKLBI_IMAGE 0x10
#define WKLBI_INDENT 0x20
#define WKLBI_SELTEXTCOLOR 0x40
#define WKLBI_SELBKCOLOR 0x80
#define WKLBI_ALL 0xFF

// The id of the tool that covers the whole list box.
#define WKLB_WHOLE_AREA_TOOL 0xFFF0

struct _tagWKLISTBOXITEM {
  CFont* font = nullptr;
  COLORREF text_colour = ::GetSysColor(COLOR_WINDOWTEXT);
  COLORREF selected_text_colour = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  COLORREF background = ::GetSysColor(COLOR_WINDOW);
  COLORREF selected_background = ::GetSysColor(COLOR_HIGHLIGHT);
  CString tooltip;
  int image = -1;
  int indent = 0;
  RECT item_rect = {0, 0, 0, 0};
  RECT image_rect = {0, 0, 0, 0};
  RECT text_rect = {0, 0, 0, 0};
  int mru_position = -1;
};
typedef _tagWKLISTBOXITEM WKLISTBOXITEM;

class CWKListBoxEx : public CListBox {
  DECLARE_DYNAMIC(CWKListBoxEx)

 public:
  CWKListBoxEx();
  ~CWKListBoxEx() override;

  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void DrawItem(LPDRAWITEMSTRUCT draw) override;
  void MeasureItem(LPMEASUREITEMSTRUCT) override {}
  int CompareItem(LPCOMPAREITEMSTRUCT compare) override;
  void DeleteItem(LPDELETEITEMSTRUCT del) override;

  virtual CString GetToolTipText() const { return m_strToolTipText; }
  virtual COLORREF GetBackgroundColor() const { return m_crBackground; }
  virtual BOOL IsTextOnlyHighlight() const { return m_bTextOnlyHighlight; }
  virtual CToolTipCtrl* GetToolTipCtrl() { return &m_toolTip; }
  virtual CImageList* GetImageList() const { return m_pImageList; }
  virtual BOOL SetItemInfo(int index, UINT mask, CFont* font = nullptr,
                           COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT),
                           COLORREF background = ::GetSysColor(COLOR_WINDOW), CString tooltip = CString(),
                           int image = -1, int indent = 0, COLORREF selected_text = ::GetSysColor(COLOR_HIGHLIGHTTEXT),
                           COLORREF selected_background = ::GetSysColor(COLOR_HIGHLIGHT));
  virtual int MoveItem(int index, int position, BOOL force = FALSE);
  virtual int RemoveFromMRU(int index);
  // The item's rectangles (stored in its record) and the item rectangle cut to the client width.
  virtual RECT CalcItemRects(int index);
  virtual void GetImageSize(int index, int* width, int* height);
  virtual void GetTextSize(int index, int* width, int* height);
  virtual int AddStringFromInfo(LPCTSTR text, UINT mask, const WKLISTBOXITEM* info);
  virtual BOOL SaveMRU(LPCTSTR section);
  virtual BOOL LoadMRU(LPCTSTR section);
  virtual BOOL InitListBox();
  virtual void DrawMRUSeparator(CDC* dc, RECT rect, const WKLISTBOXITEM* item);
  virtual void DrawItemImage(CDC* dc, const RECT* rect, UINT style, const WKLISTBOXITEM* item);
  virtual void DrawItemText(CDC* dc, LPCTSTR text, const RECT* rect, COLORREF colour, CFont* font);

  BOOL SetItemFont(int index, CFont* font) { return SetItemInfo(index, WKLBI_FONT, font); }
  int AddString(LPCTSTR text, UINT mask = 0, CFont* font = nullptr, COLORREF text_colour = ::GetSysColor(COLOR_WINDOWTEXT),
                COLORREF background = ::GetSysColor(COLOR_WINDOW), CString tooltip = CString(), int image = -1,
                int indent = 0, COLORREF selected_text = ::GetSysColor(COLOR_HIGHLIGHTTEXT),
                COLORREF selected_background = ::GetSysColor(COLOR_HIGHLIGHT));
  int InsertString(int index, LPCTSTR text, UINT mask = 0, CFont* font = nullptr,
                   COLORREF text_colour = ::GetSysColor(COLOR_WINDOWTEXT),
                   COLORREF background = ::GetSysColor(COLOR_WINDOW), CString tooltip = CString(), int image = -1,
                   int indent = 0, COLORREF selected_text = ::GetSysColor(COLOR_HIGHLIGHTTEXT),
                   COLORREF selected_background = ::GetSysColor(COLOR_HIGHLIGHT));
  int InsertStringFromInfo(int index, LPCTSTR text, UINT mask, const WKLISTBOXITEM* info);
  int DeleteString(int index);
  int ResetContent();
  void SetMRUMaxNumber(int max);
  int GetMRUMaxNumber() const { return m_nMRUMax; }
  int GetMRULast() const { return m_nMRULast; }
  void SetSaveMRUOnDestroy(BOOL save) { m_bSaveMRUOnDestroy = save; }
  void SetImageList(CImageList* list) { m_pImageList = list; }
  void UpdateItemSize(int index);
  void UpdateToolTips();
  // The item's record, or null.
  const WKLISTBOXITEM* GetItemRecord(int index) const;

 protected:
  std::map<int, WKLISTBOXITEM*> m_items;
  CToolTipCtrl m_toolTip;
  CImageList* m_pImageList = nullptr;
  int m_nMRUMax = 0;
  int m_nMRULast = -1;
  int m_nWidestItem = -1;
  int m_nLastTop = -1;
  COLORREF m_crBackground;
  BOOL m_bTextOnlyHighlight = FALSE;
  CString m_strToolTipText;
  BOOL m_bSaveMRUOnDestroy = FALSE;

  WKLISTBOXITEM* Record(int index) const;
  void RemoveRecord(int index);
  // What DrawItemText does, with the DrawText format given: a derived box that shortens its
  // texts draws them the same way otherwise.
  void DrawItemTextWith(CDC* dc, LPCTSTR text, const RECT* rect, COLORREF colour, CFont* font, UINT format);
  // The clean-up after an item is deleted: its record goes, the records after it and the MRU
  // block close up, sizes and tooltips follow.
  void ForgetItem(int index);
  // An item taken out to be put back elsewhere: text, data, record and selection.
  struct SavedItem {
    CString text;
    DWORD_PTR data = 0;
    WKLISTBOXITEM record;
    BOOL selected = FALSE;
    BOOL had_caret = FALSE;
  };
  SavedItem SaveItem(int index) const;
  void RestoreItem(int index, const SavedItem& saved);

  LRESULT OnCreateMsg(WPARAM, LPARAM);
  LRESULT OnSizeMsg(WPARAM, LPARAM);
  LRESULT OnVScrollMsg(WPARAM, LPARAM);
  LRESULT OnEraseBkgndMsg(WPARAM, LPARAM);
  LRESULT OnShowWindowMsg(WPARAM, LPARAM);
  LRESULT OnDestroyMsg(WPARAM, LPARAM);
  LRESULT OnMouseWheelMsg(WPARAM, LPARAM);
  HBRUSH CtlColor(CDC* dc, UINT control);
  DECLARE_MESSAGE_MAP()
};

// A list box of font names; it behaves as the extended list box.
class CWKFontListBox : public CWKListBoxEx {
 public:
  CWKFontListBox() = default;
  ~CWKFontListBox() override = default;
};

// Whether list boxes report each deleted item with WM_DELETEITEM (decided once for the program).
BOOL WKListBoxDeletesThroughNotification();
