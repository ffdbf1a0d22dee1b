// CWKWorkspaceState: the layout of the application's windows from one run to the next: the main
// window's placement, the main frame's docking state and splitter, and one record per MDI child
// frame. Captured from the live windows into one block in the framework's archive encoding, kept
// in a file or as a REG_BINARY value under root\Software\<company>\<application>\WorkspaceState,
// and later read back and applied.
#pragma once

#include "classlib/controls/WKChildFrameState.h"
#include "platform/registry/registry.h"

#define WKWORKSPACE_MAGIC 0x1234FEDC
#define WKWORKSPACE_VERSION 1

class CWKWorkspaceState : public CObject {
  DECLARE_DYNCREATE(CWKWorkspaceState)

 public:
  CWKWorkspaceState();
  ~CWKWorkspaceState() override;
  CWKWorkspaceState(const CWKWorkspaceState&) = delete;
  CWKWorkspaceState& operator=(const CWKWorkspaceState&) = delete;
  void Reset();
  void Serialize(CArchive& ar) override;

  virtual BOOL CaptureState();
  virtual BOOL ApplyState();
  virtual BOOL StoreToFile(LPCTSTR lpszFileName, BOOL bSaveDocuments = FALSE, BOOL bCapture = TRUE,
                           BOOL bMarkUnmodified = FALSE);
  virtual BOOL LoadFromFile(LPCTSTR lpszFileName, BOOL bApply = TRUE);
  virtual BOOL StoreToRegistry(LPCTSTR lpszValueName = nullptr, LPCTSTR lpszCompany = nullptr,
                               LPCTSTR lpszApplication = nullptr, HKEY hRoot = HKEY_CURRENT_USER,
                               BOOL bSaveDocuments = FALSE, BOOL bCapture = TRUE, BOOL bMarkUnmodified = FALSE);
  virtual BOOL LoadFromRegistry(LPCTSTR lpszValueName = nullptr, LPCTSTR lpszCompany = nullptr,
                                LPCTSTR lpszApplication = nullptr, HKEY hRoot = HKEY_CURRENT_USER, BOOL bApply = TRUE);
  virtual BOOL CaptureChildFrames();
  virtual BOOL ApplyChildFrames();
  virtual BOOL CaptureSplitters(CFrameWnd* pFrame);
  virtual BOOL ApplySplitters(CFrameWnd* pFrame);
  virtual void StoreContents(CArchive& ar);
  virtual void LoadContents(CArchive& ar);
  // Throws the file or archive exception it meets.
  virtual void SerializeFile(LPCTSTR lpszFileName, BOOL bStore);
  // A failed load leaves the object as it was.
  virtual BOOL LoadFromBytes(const CByteArray& bytes);
  virtual BOOL StoreToBytes(CByteArray& bytes);
  virtual BOOL TransferRegistryValue(BOOL bStore, LPCTSTR lpszValueName, LPCTSTR lpszCompany,
                                     LPCTSTR lpszApplication, HKEY hRoot, CByteArray& bytes);

  // A normal rectangle moved, and shrunk when it must, into the work area (a placement stored on
  // a larger or other screen).
  static RECT FitIntoWorkArea(const RECT& rect);

  CSize m_sizeScreen;
  BOOL m_bKeepPlacement;
  WINDOWPLACEMENT m_placement;
  BOOL m_bKeepDockState;
  CDockState* m_pDockState = nullptr;
  BOOL m_bKeepChildFrames;
  CObArray* m_pChildFrameStates = nullptr;
  BOOL m_bKeepSplitters;
  CObArray* m_pSplitterStates = nullptr;
  int m_nVersionRead;

 protected:
  // Applies a docking state to a frame; flat tool bars lose their flat look meanwhile.
  static void ApplyDockState(CFrameWnd* frame, CDockState& state);
  // Reads a block into a fresh object of this kind and takes it over only when all of it was read.
  void LoadWhole(CArchive& ar);
  void TakeContents(CWKWorkspaceState& other);
  void SaveDocuments(BOOL bMarkUnmodified);
  // The registry defaults; FALSE without any company key.
  static BOOL RegistryNames(LPCTSTR value, LPCTSTR company, LPCTSTR application, CString& v, CString& c, CString& a);
};
