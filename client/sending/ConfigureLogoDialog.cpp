/*
 * Turns a picked image and its layout settings into two bitmaps: a preview painted in the window
 * and the logo composed for the current template. Handlers that change the layout write into the
 * settings and call Rebuild, which composes both again from the loaded image. A picked or typed
 * path has to load before it replaces the image or the recorded path. OK takes over a path still
 * being typed, saves the composed logo and closes only when that worked. Used without a window,
 * the settings and the template index must be set before composing, since both shape the result.
 */
#include "client/sending/ConfigureLogoDialog.h"

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/VendrixMessageBox.h"
#include "client/sending/GraphicConversion.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/LogoPipeline.h"
#include "client/sending/StockTemplates.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/winapp.h"
#include "shared/CoverFile.h"

namespace {

constexpr int kPathEdit = 1091, kPagePreview = 1090, kBrowse = 1109, kStretch = 1092, kFit = 1040, kCentre = 1093;
constexpr int kRotate = 1094, kGraphics = 1144, kPreviewArea = 1282;
constexpr int kPathLimit = 260;
constexpr char kImageFilter[] =
    "All  (*.*)|*.*|TXF  (*.txf)|*.txf|TIFF (*.tif;*.tif)|*.tif;*.tiff|JPG (*.jpg)|*.jpg|JPE (*.jpe)|*.jpe|"
    "PNG (*.png)|*.png|BMP  (*.bmp)|*.bmp|CMP  (*.cmp)|*.cmp|DCX  (*.dcx)|*.dcx|DIB  (*.dib)|*.dib|"
    "FPX  (*.fpx)|*.fpx|IMG  (*.img)|*.img|JPEG  (*.jpeg)|*.jpeg|MSP  (*.msp)|*.msp|PCD  (*.pcd)|*.pcd|"
    "PCX  (*.pcx)|*.pcx|PSD  (*.psd)|*.psd|WMF  (*.wmf)|*.wmf||";

// Tied to a scope, so each early return in saving and loading also ends the wait cursor.
struct WaitCursor {
  WaitCursor() { AfxGetApp()->BeginWaitCursor(); }
  ~WaitCursor() { AfxGetApp()->EndWaitCursor(); }
};

}  // namespace

BEGIN_MESSAGE_MAP(CConfigureLogoDialog, CDialog)
  ON_BN_CLICKED(kStretch, OnStretch)
  ON_BN_CLICKED(kFit, OnFit)
  ON_BN_CLICKED(kCentre, OnCentre)
  ON_BN_CLICKED(kRotate, OnRotate)
  ON_BN_CLICKED(kBrowse, OnBrowse)
  ON_BN_CLICKED(kGraphics, OnGraphics)
  ON_BN_CLICKED(kPagePreview, OnPagePreview)
  ON_EN_KILLFOCUS(kPathEdit, OnPathEdited)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CConfigureLogoDialog::SetLogoSettings(const SLogoSettings& settings) {
  logo = settings;
  if (!logo.OriginalLogo.IsEmpty()) source.Load(HostFilePath(logo.OriginalLogo).c_str(), 0, IMG_ORDER_BGR);
}

void CConfigureLogoDialog::ComposeForTemplate() {
  // The canvas width is fixed and only the height follows the template: its logo box is read from
  // the template file, converted to pixels and turned into a canvas height.
  const int canvasHeight = LogoCanvasHeight(LogoBoxToPixels(vx::shared::ReadLogoBox(HostFilePath(GetStockTemplatePath(templateIndex)))));
  composed = ComposeLogoOnCanvas(source, logo, kLogoCanvasWidth, canvasHeight);
}

bool CConfigureLogoDialog::SaveComposedLogo() {
  WaitCursor wait;
  if (!composed || !composed->IsAllocated()) return true;
  // Reduces the bitmap in place, so another attempt after a failed save finds one bit and skips
  // this. Rebuild starts from the source image again, which is how changed dither flags take
  // effect.
  if (composed->GetBitsPerPixel() > 1) composed->ColorRes(1, GraphicConversion::GetDitherFlags());
  const CString folder = GetCoverPagesFolder();
  const CString saved = MakeUniqueFileName(folder, "tif");
  if (saved.IsEmpty()) return false;
  if (composed->Save(HostFilePath(saved).c_str(), IMG_FILE_TIF_FAX, 1, 0) != IMG_SUCCESS) {
    // A failed save may leave part of a file under the new name.
    DeleteIfInDataFolder(saved);
    return false;
  }
  // Only now that the new logo is on disk may the one it replaces go.
  const CString replaced = logo.Logo;
  const CString profileLogo = AfxGetApp()->GetProfileString("Sending", "Logo", "");
  logo.Logo = saved;
  // Compared without case, as Windows file names are, so the profile's logo is recognised however
  // its path is written.
  if (!replaced.IsEmpty() && replaced.CompareNoCase(profileLogo) != 0 && IsFileUnusedByOtherJobs(replaced, -1))
    DeleteIfInDataFolder(replaced);
  return true;
}

void CConfigureLogoDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kPathEdit, pathEdit);
}

BOOL CConfigureLogoDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Needs the base call above: its data exchange is what binds pathEdit to the control.
  pathEdit.LimitText(kPathLimit);
  // Comes before Rebuild, which reads the stretch button that is set here.
  SetChoices();
  if (source.IsAllocated()) {
    Rebuild();
    pathEdit.SetWindowText(ShownPath(logo.OriginalLogo));
  }
  // The hidden control still serves as a placeholder: OnPaint takes the preview's position from
  // its rectangle.
  if (CWnd* area = GetDlgItem(kPreviewArea)) area->ShowWindow(SW_HIDE);
  return TRUE;
}

// An empty OriginalLogo selects the reset branch: the buttons go to fitted and centred, the edit
// is cleared, and OnFit stores LogoPosition 1 and composes. Otherwise the buttons follow the
// stored settings.
void CConfigureLogoDialog::SetChoices() {
  CWnd* centre = GetDlgItem(kCentre);
  if (!logo.OriginalLogo.IsEmpty()) {
    CheckDlgButton(kCentre, logo.Center ? BST_CHECKED : BST_UNCHECKED);
    const bool fit = logo.LogoPosition != 0;
    CheckDlgButton(kFit, fit ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kStretch, fit ? BST_UNCHECKED : BST_CHECKED);
    if (centre) centre->EnableWindow(fit);
  } else {
    CheckDlgButton(kStretch, BST_UNCHECKED);
    CheckDlgButton(kFit, BST_CHECKED);
    CheckDlgButton(kCentre, BST_CHECKED);
    pathEdit.SetWindowText("");
    OnFit();
  }
}

void CConfigureLogoDialog::Rebuild() {
  // The preview takes the stretch state from its radio button: what the user sees is what OK saves.
  SLogoSettings shown = logo;
  // Without a window there is no button to ask, and the stored LogoPosition stands.
  if (m_hWnd) shown.LogoPosition = IsDlgButtonChecked(kStretch) ? 0 : 1;
  preview = ComposeLogoOnCanvas(source, shown, kLogoPreviewWidth, kLogoPreviewHeight);
  ComposeForTemplate();
  // No erase is needed because OnPaint fills the whole preview canvas with white itself.
  if (m_hWnd) Invalidate(FALSE);
}

void CConfigureLogoDialog::OnStretch() {
  if (CWnd* centre = GetDlgItem(kCentre)) centre->EnableWindow(FALSE);
  logo.LogoPosition = 0;
  Rebuild();
}

void CConfigureLogoDialog::OnFit() {
  if (CWnd* centre = GetDlgItem(kCentre)) centre->EnableWindow(TRUE);
  logo.LogoPosition = 1;
  Rebuild();
}

void CConfigureLogoDialog::OnCentre() {
  logo.Center = IsDlgButtonChecked(kCentre) ? 1 : 0;
  Rebuild();
}

void CConfigureLogoDialog::OnRotate() {
  logo.Rotation += 90;
  // Keeps the angle at 0, 90, 180 or 270 when it starts from one of these: 270 + 90 gives 360,
  // which becomes 0.
  if (logo.Rotation >= 360) logo.Rotation = 0;
  Rebuild();
}

bool CConfigureLogoDialog::LoadImage(const CString& path) {
  WaitCursor wait;
  // Loaded into a local bitmap first, so a file that cannot be read leaves the current image as it
  // was.
  LBitmap loaded;
  if (loaded.Load(HostFilePath(path).c_str(), 0, IMG_ORDER_BGR) == IMG_SUCCESS && loaded.IsAllocated()) {
    source.Copy(loaded);
    return true;
  }
  CString format, text;
  format.LoadString(57411);
  text.Format(format, ShownPath(path).GetString());
  ShowMessageBoxText(57368, text, MB_ICONEXCLAMATION, 0);
  return false;
}

void CConfigureLogoDialog::OnBrowse() {
  // The file dialog runs as the user the program runs as: there is no other identity to take here.
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, kImageFilter, this);
  const CString start = AfxGetApp()->GetProfileString("Directories", "Logo", "");
  if (!start.IsEmpty()) dialog.m_ofn.lpstrInitialDir = start;
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  if (!LoadImage(path)) return;
  SaveCurrentDirectory("Logo");
  // Emptied only to send SetChoices into its reset branch. That branch also clears the edit, so
  // the text and the path are set after it.
  logo.OriginalLogo.Empty();
  SetChoices();
  pathEdit.SetWindowText(path);
  logo.OriginalLogo = path;
  Rebuild();
}

bool CConfigureLogoDialog::TakeTypedPath() {
  CString typed;
  pathEdit.GetWindowText(typed);
  // An unchanged path is not loaded again, so merely leaving the edit keeps the layout choices and
  // the rotation.
  if (typed.IsEmpty() || typed == ShownPath(logo.OriginalLogo)) return true;
  if (!LoadImage(typed)) return false;
  logo.OriginalLogo.Empty();
  SetChoices();
  pathEdit.SetWindowText(typed);
  logo.OriginalLogo = typed;
  // SetChoices has already composed with the old rotation; the Rebuild below brings in the upright
  // image.
  logo.Rotation = 0;
  Rebuild();
  return true;
}

void CConfigureLogoDialog::OnPathEdited() {
  HWND next = ::GetFocus();
  if (next && next == ::GetDlgItem(m_hWnd, IDCANCEL)) return;  // leaving for Cancel loads nothing
  TakeTypedPath();
}

void CConfigureLogoDialog::OnGraphics() {
  GraphicConversion dialog(this);
  if (dialog.DoModal() == IDCANCEL) return;
  Rebuild();  // the dither may have changed
}

void CConfigureLogoDialog::OnPagePreview() { pagePreview.Show(this, templateIndex, logo, composed.get()); }

void CConfigureLogoDialog::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT area = {};
  if (CWnd* place = GetDlgItem(kPreviewArea)) {
    place->GetWindowRect(&area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
  }
  // The size comes from the preview constants, not from the placeholder, which gives only the top
  // left corner.
  RECT canvas = {area.left, area.top, area.left + kLogoPreviewWidth, area.top + kLogoPreviewHeight};
  ::FillRect(dc, &canvas, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  if (preview && preview->IsAllocated()) {
    // The pixels are taken from directly behind the header, which fits only a DIB without a colour
    // table.
    const std::vector<BYTE> dib = preview->ToDib();
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    ::SetDIBitsToDevice(dc, area.left, area.top, DWORD(preview->GetWidth()), DWORD(preview->GetHeight()), 0, 0, 0,
                        UINT(preview->GetHeight()), dib.data() + info->bmiHeader.biSize, info, DIB_RGB_COLORS);
  }
  ::EndPaint(m_hWnd, &ps);
}

void CConfigureLogoDialog::OnOK() {
  // Enter triggers OK while the edit keeps the focus, so no kill-focus message has loaded the
  // typed path yet.
  if (::GetFocus() == pathEdit.m_hWnd && !TakeTypedPath()) {
    pathEdit.SetFocus();
    return;
  }
  if (!SaveComposedLogo()) {
    // The profile's logo is still there; the user may try again or cancel.
    ShowMessageBox(57355, 57371, MB_ICONEXCLAMATION, 0);
    return;
  }
  EndDialog(IDOK);
}

void CConfigureLogoDialog::OnCancel() {
  // With the focus on Cancel, OnPathEdited leaves the typed path alone, also when the dialog is
  // closed with Esc.
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->SetFocus();
  EndDialog(IDCANCEL);
}
