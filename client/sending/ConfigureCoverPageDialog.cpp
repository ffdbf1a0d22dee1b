/*
 * Lets the user browse the stock cover templates and give them a logo, with the templates on disk
 * as the working copy. Browsing, changing or deleting the logo updates the shared logo settings,
 * then ApplyLogoToTemplate saves the template's first bytes, rewrites its logo record and calls
 * UpdatePreview, which renders a temporary copy for OnPaint. Links and buttons lead to the same
 * operations. The list of logos made here and the saved template bytes must stay accurate, because
 * OnOK and OnCancel use them to decide which files to delete or put back.
 */
#include "client/sending/ConfigureCoverPageDialog.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/LinkMessages.h"
#include "client/core/VendrixMessageBox.h"
#include "client/sending/ConfigureLogoDialog.h"
#include "client/sending/CoverLogoFiles.h"
#include "client/sending/CoverPageFile.h"
#include "client/sending/FaxPageLoader.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/LogoPipeline.h"
#include "client/sending/StockTemplates.h"
#include "client/sending/VendrixWizard.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/winapp.h"
#include "shared/CoverFile.h"

namespace {

constexpr int kPageArea = 1271, kThumbnailArea = 1272, kDeletedFocus = 1175, kNoLogoLabel = 1258, kLogoLabel = 1179;
constexpr int kHeading = 1174;
constexpr int kPrevious = 1106, kNext = 1111, kPreview = 1107, kChangeLogo = 1109, kDeleteLogo = 1110;
// Each operation's button, its link and the button's first bitmap (the second is the hovered one).
constexpr int kButtonIds[5] = {kPrevious, kNext, kChangeLogo, kDeleteLogo, kPreview};
// The links and bitmaps follow the order of kButtonIds, as do the messages in OnInitDialog: one
// index picks the button, link, bitmap and message of an operation, so reorder them together.
constexpr int kLinkIds[5] = {1181, 1182, 1184, 1185, 1183};
constexpr UINT kButtonBitmaps[5] = {960, 962, 966, 968, 964};
// OnCancel stores this mark in the page area's user data; UpdatePreview then leaves the thumbnail
// and the logo labels alone.
constexpr LONG_PTR kClosing = 100;
constexpr UINT kTemplateNotWritten = 32970;

// Registered message numbers are known only at run time, so these are handled through
// ON_REGISTERED_MESSAGE and not as fixed message numbers.
const UINT kPreviousLinkMessage = RegisterWindowMessageA("PreviousLink");
const UINT kNextLinkMessage = RegisterWindowMessageA("NextLink");
const UINT kChangeLogoLinkMessage = RegisterWindowMessageA("ChangeLogoLink");
const UINT kDeleteLogoLinkMessage = RegisterWindowMessageA("DeleteLogoLink");
const UINT kPreviewLinkMessage = RegisterWindowMessageA("PreviewLink");

// The control's rectangle in the dialog's client coordinates, as OnPaint needs it; a missing
// control gives an all-zero rectangle.
RECT ChildRect(HWND dialog, int id) {
  RECT r = {};
  if (HWND child = ::GetDlgItem(dialog, id)) {
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

void PaintBitmap(HDC dc, const LBitmap& bitmap, int x, int y, int w, int h) {
  const std::vector<BYTE> dib = bitmap.ToDib();
  // The pixels are taken to start right after the header, so the DIB must carry no colour table
  // between them.
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  ::SetStretchBltMode(dc, HALFTONE);
  ::StretchDIBits(dc, x, y, w, h, 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), dib.data() + info->bmiHeader.biSize, info,
                  DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

BEGIN_MESSAGE_MAP(ConfigureCoverPageDialog, CDialog)
  ON_BN_CLICKED(kPrevious, OnPrevious)
  ON_BN_CLICKED(kNext, OnNext)
  ON_BN_CLICKED(kChangeLogo, OnChangeLogo)
  ON_BN_CLICKED(kDeleteLogo, OnDeleteLogo)
  ON_BN_CLICKED(kPreview, OnPreview)
  ON_REGISTERED_MESSAGE(kPreviewLinkMessage, OnPreviewLink)
  ON_REGISTERED_MESSAGE(kPreviousLinkMessage, OnPreviousLink)
  ON_REGISTERED_MESSAGE(kNextLinkMessage, OnNextLink)
  ON_REGISTERED_MESSAGE(kChangeLogoLinkMessage, OnChangeLogoLink)
  ON_REGISTERED_MESSAGE(kDeleteLogoLinkMessage, OnDeleteLogoLink)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void ConfigureCoverPageDialog::SetLogoSettings(const SLogoSettings& settings) {
  logo = settings;
  // Kept apart from the working settings, which change with each new logo, so that OnCancel can
  // put this path back.
  entryLogo = settings.Logo;
}

void ConfigureCoverPageDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kHeading, heading);
  DDX_Control(dx, kNoLogoLabel, noLogoLabel);
  DDX_Control(dx, kLogoLabel, logoLabel);
  for (int i = 0; i < 5; ++i) {
    DDX_Control(dx, kLinkIds[i], links[i]);
    DDX_Control(dx, kButtonIds[i], buttons[i]);
  }
}

namespace {

// Puts a template's bytes back the way it was rewritten: beside it, then in one rename.
void RestoreTemplate(int index, const std::string& bytes) {
  const std::string stock = HostFilePath(GetStockTemplatePath(index));
  const std::string temporary = HostFilePath(GetCoverPagesFolder() + "~tmpFile");
  {
    // The inner scope closes the stream before the rename below, since Windows will not normally
    // move a file that is still open. The failure path closes it by hand before deleting for the
    // same reason.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) {
      out.close();
      ::DeleteFileA(temporary.c_str());
      return;
    }
  }
  // The template is replaced only by a completely written file; when writing or renaming fails it
  // keeps its present content and the temporary file is removed.
  if (!::MoveFileExA(temporary.c_str(), stock.c_str(), MOVEFILE_REPLACE_EXISTING)) ::DeleteFileA(temporary.c_str());
}

}  // namespace

BOOL ConfigureCoverPageDialog::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the links, buttons and labels; they must be
  // attached before the loop below sets them up.
  CDialog::OnInitDialog();
  const UINT messages[5] = {kPreviousLinkMessage, kNextLinkMessage, kChangeLogoLinkMessage, kDeleteLogoLinkMessage,
                            kPreviewLinkMessage};
  for (int i = 0; i < 5; ++i) {
    links[i].SetAction(WKLINK_CALLBACK, nullptr, nullptr, nullptr, SW_SHOWNORMAL, messages[i], m_hWnd);
    links[i].SetUnvisitedColor(0x65885C, FALSE);
    links[i].SetVisitedColor(0x65885C, FALSE);
    links[i].SetBkColor(RGB(255, 255, 255), FALSE);
    links[i].SetShowToolTip(FALSE);
    CVendrixHoverButton& button = buttons[i];
    button.NormalBitmap = button.FocusBitmap = button.DisabledBitmap = kButtonBitmaps[i];
    // The hovered bitmap is the resource number after the normal one, for example 961 beside 960
    // for the previous button.
    button.HoverBitmap = button.PressedBitmap = kButtonBitmaps[i] + 1;
    button.TransparentColor = RGB(0, 255, 0);
    button.BackgroundColor = RGB(255, 255, 255);
    button.TrackHover = TRUE;
    button.Invalidate();
  }
  for (CWKStatic* label : {&heading, &noLogoLabel, &logoLabel}) label->SetBkColor(RGB(255, 255, 255), FALSE);
  band.LoadBitmap(kWizardBandBitmap);
  if (templateIndex < 0 || templateIndex >= kStockTemplateCount) templateIndex = 2;
  // Without the test flag the stored template and logo settings replace whatever was preset. With
  // it the presets stay, and an original image is first composed for the shown template.
  if (!testFlag) {
    templateIndex = GetCoverTemplateIndex();
    if (templateIndex < 0 || templateIndex >= kStockTemplateCount) templateIndex = 2;
    logo = LoadLogoSettings();
  } else if (!logo.OriginalLogo.IsEmpty() && ComposeCustomLogo(logo, templateIndex)) {
    logo.Logo = CustomLogoPath();
  }
  // Must follow the choice of template and logo above: it writes that logo into that template and
  // draws the first preview.
  ApplyLogoToTemplate();
  headingText.LoadString(testFlag ? 32807 : 32808);
  heading.SetWindowText(headingText);
  return TRUE;
}

bool ConfigureCoverPageDialog::ApplyLogoToTemplate() {
  const CString stock = GetStockTemplatePath(templateIndex);
  if (!IsCoverTemplateReadable(stock)) {
    // Nothing is written into a file that could not be read, and no blank page stands for it.
    CheckCoverFiles(templateIndex, CString());
    // With no page image OnPaint leaves the page area white instead of showing the previous
    // template.
    page.reset();
    if (m_hWnd) Invalidate(TRUE);
    return false;
  }
  // Only the first rewrite of a template saves its bytes. Saving again on a later visit would
  // store this dialog's own change, and Cancel would then restore that.
  if (!templatesAtEntry.count(templateIndex)) {
    std::ifstream in(HostFilePath(stock), std::ios::binary);
    templatesAtEntry[templateIndex].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const bool written = ReplaceTemplateLogo(templateIndex, logo.Logo);
  if (!written) {
    CString format, text;
    format.LoadString(kTemplateNotWritten);
    text.Format(format, LPCSTR(GetStockTemplateTitle(templateIndex)));
    ShowMessageBoxText(57355, text, MB_ICONEXCLAMATION, 0);
  }
  // The preview is drawn even after a failed write, so the user sees the template as it stands on
  // disk; success needs both steps.
  const bool shown = UpdatePreview();
  return written && shown;
}

bool ConfigureCoverPageDialog::UpdatePreview() {
  const CString stock = GetStockTemplatePath(templateIndex);
  const CString folder = GetCoverPagesFolder();
  // Rendering works on these temporary copies, so drawing the preview does not alter the stock
  // template or the logo it names.
  const std::string pagePath = HostFilePath(folder + "cvrpg.pg");
  const std::string logoPath = HostFilePath(folder + "cvrlogo.tif");

  std::string named, logoPage;
  if (vx::shared::ReadLogoPath(HostFilePath(stock), &named) == vx::shared::kLogoPathSet && !named.empty() &&
      ::CopyFileA(named.c_str(), logoPath.c_str(), FALSE) && SaveLogoPage(stock, logoPath.c_str()))
    logoPage = logoPath;
  // When the template names no logo, or the logo could not be copied or prepared, logoPage is
  // still empty and the page copy is written with an empty logo path.
  vx::shared::WriteLogoRecord(HostFilePath(stock), pagePath, logoPage);

  // A sample record with the user's own sender data; the recipient's fields show their names.
  LPVOID record = AllocFaxRecord();
  InitSendRecordWithSender(record);
  const vx::shared::FaxSendRecord sample = PackedCopy(record);
  FreeSendRecordStrings(record);
  FreeFaxRecord(record);
  bool drawn = false;
  {
    TXCoverPageFile file;
    file.SetSendRecord(&sample);
    if (file.Open(pagePath.c_str()) && file.Render()) {
      auto rendered = std::make_unique<LBitmap>();
      file.CopyPageTo(rendered.get());
      drawn = rendered->IsAllocated();
      // The old image is replaced only by one that was really rendered, so a failed drawing keeps
      // the previous page on show.
      if (drawn) page = std::move(rendered);
    }
    // The page file is closed before it is deleted below.
    file.Close();
  }
  ::DeleteFileA(pagePath.c_str());
  ::DeleteFileA(logoPath.c_str());
  // Without a window there are no labels or thumbnail to update, but the page image and the result
  // are still valid.
  if (!m_hWnd) return drawn;

  HWND area = ::GetDlgItem(m_hWnd, kPageArea);
  if (!area || ::GetWindowLongPtrA(area, GWLP_USERDATA) != kClosing) {
    const bool hasLogo = !logo.Logo.IsEmpty();
    logoBitmap.reset();
    if (hasLogo) {
      auto loaded = std::make_unique<LBitmap>();
      if (loaded->Load(HostFilePath(logo.Logo).c_str(), 0, IMG_ORDER_BGR) == IMG_SUCCESS) logoBitmap = std::move(loaded);
      const LogoBoxPixels box = LogoBoxToPixels(vx::shared::ReadLogoBox(HostFilePath(stock)));
      const RECT thumb = ChildRect(m_hWnd, kThumbnailArea);
      // The thumbnail keeps the proportions of the template's logo box: a box of 200 by 100 in a
      // control 150 pixels wide gives 150 / 200 * 100 = 75 pixels. A box that is not usable gives
      // height 0.
      thumbnailHeight = box.usable() ? int(std::trunc(double(thumb.right - thumb.left) / box.width * box.height)) : 0;
    }
    if (CWnd* label = GetDlgItem(kNoLogoLabel)) label->ShowWindow(hasLogo ? SW_HIDE : SW_SHOW);
    if (CWnd* label = GetDlgItem(kLogoLabel)) label->ShowWindow(hasLogo ? SW_SHOW : SW_HIDE);
  }
  Invalidate(TRUE);
  return drawn;
}

void ConfigureCoverPageDialog::DeleteMadeLogo(const CString& path) {
  const auto made = std::find(madeLogos.begin(), madeLogos.end(), path);
  if (path.IsEmpty() || made == madeLogos.end()) return;
  // Erasing shifts the list, so the path passed in must not refer to one of its elements. OnOK and
  // OnCancel loop over a copy of the list for this reason.
  madeLogos.erase(made);
  DeleteIfInDataFolder(path);
}

void ConfigureCoverPageDialog::TakeComposedLogo(const SLogoSettings& composed) {
  const CString previous = logo.Logo;
  logo = composed;
  // A composer that had nothing to compose leaves the logo as it was.
  if (logo.Logo.IsEmpty()) logo.Logo = previous;
  // With the path unchanged there is nothing new to record, and deleting the previous file would
  // delete the current logo.
  if (logo.Logo == previous) return;
  madeLogos.push_back(logo.Logo);
  // Has an effect only when the previous logo was made here too; the logo the dialog started from
  // stays on disk.
  DeleteMadeLogo(previous);
}

void ConfigureCoverPageDialog::MoveToCustomLogo() {
  if (!testFlag || logo.OriginalLogo.IsEmpty()) return;
  // The target name is fixed and MoveFileA does not overwrite, so an earlier custom file has to go
  // first.
  const std::string custom = HostFilePath(CustomLogoPath());
  ::DeleteFileA(custom.c_str());
  if (::MoveFileA(HostFilePath(logo.Logo).c_str(), custom.c_str())) {
    // The old path no longer names a file, and the custom file is not entered in its place, so
    // OnOK and OnCancel leave it alone.
    std::erase(madeLogos, logo.Logo);
    logo.Logo = CustomLogoPath();
  }
}

// The composers are given the logo without its file: they would delete the file they replace,
// and whether that may go is this dialog's to decide.
void ConfigureCoverPageDialog::Step(int delta) {
  // Adding the count keeps the remainder from going negative: with four templates, stepping back
  // from 0 gives (0 - 1 + 4) % 4 = 3, and stepping on from 3 gives 8 % 4 = 0.
  templateIndex = (templateIndex + delta + kStockTemplateCount) % kStockTemplateCount;
  CConfigureLogoDialog composer(this);
  SLogoSettings given = logo;
  given.Logo.Empty();
  composer.SetLogoSettings(given);
  composer.SetTemplateIndex(templateIndex);
  composer.ComposeForTemplate();
  // The logo is composed anew for the template now shown. If none could be saved, the current logo
  // stays and is what gets written below.
  if (composer.SaveComposedLogo()) TakeComposedLogo(composer.GetLogoSettings());
  MoveToCustomLogo();
  ApplyLogoToTemplate();
}

void ConfigureCoverPageDialog::OnChangeLogo() {
  CConfigureLogoDialog dialog(this);
  SLogoSettings given = logo;
  given.Logo.Empty();
  dialog.SetLogoSettings(given);
  dialog.SetTemplateIndex(templateIndex);
  // Leaving the logo dialog without OK changes neither the settings nor the template.
  if (dialog.DoModal() != IDOK) return;
  TakeComposedLogo(dialog.GetLogoSettings());
  MoveToCustomLogo();
  ApplyLogoToTemplate();
}

void ConfigureCoverPageDialog::OnDeleteLogo() {
  // Comes before the reset, while the settings still hold the path. A logo not made here keeps its
  // file and is only dropped from the settings.
  DeleteMadeLogo(logo.Logo);
  logo.Reset();
  if (CWnd* thumb = GetDlgItem(kThumbnailArea)) thumb->ShowWindow(SW_SHOW);
  ApplyLogoToTemplate();
  if (CWnd* label = GetDlgItem(kDeletedFocus)) label->SetFocus();
}

// A link's message runs its operation when the link is meant for this dialog. The result is the
// link's answer: 1 handled; 0 tells the link it was refused, and the link shows the user an error.
LRESULT ConfigureCoverPageDialog::RunLinkOperation(WPARAM wParam, LPARAM lParam, void (ConfigureCoverPageDialog::*operation)()) {
  if (!IsLinkMessageForWindow(m_hWnd, wParam, lParam)) return 0;
  (this->*operation)();
  return 1;
}

LRESULT ConfigureCoverPageDialog::OnPreviousLink(WPARAM wParam, LPARAM lParam) {
  return RunLinkOperation(wParam, lParam, &ConfigureCoverPageDialog::OnPrevious);
}
LRESULT ConfigureCoverPageDialog::OnNextLink(WPARAM wParam, LPARAM lParam) {
  return RunLinkOperation(wParam, lParam, &ConfigureCoverPageDialog::OnNext);
}
LRESULT ConfigureCoverPageDialog::OnChangeLogoLink(WPARAM wParam, LPARAM lParam) {
  return RunLinkOperation(wParam, lParam, &ConfigureCoverPageDialog::OnChangeLogo);
}
LRESULT ConfigureCoverPageDialog::OnDeleteLogoLink(WPARAM wParam, LPARAM lParam) {
  return RunLinkOperation(wParam, lParam, &ConfigureCoverPageDialog::OnDeleteLogo);
}

void ConfigureCoverPageDialog::OnPreview() {
  if (!CheckCoverFiles(templateIndex, CString())) return;
  LBitmap composed;
  // A logo that cannot be loaded is passed as null, and the preview still opens.
  const bool hasLogo = !logo.Logo.IsEmpty() && composed.Load(HostFilePath(logo.Logo).c_str(), 0, IMG_ORDER_BGR) == IMG_SUCCESS;
  preview.Show(this, templateIndex, logo, hasLogo ? &composed : nullptr);
}

LRESULT ConfigureCoverPageDialog::OnPreviewLink(WPARAM wParam, LPARAM lParam) {
  return RunLinkOperation(wParam, lParam, &ConfigureCoverPageDialog::OnPreview);
}

// OnEraseBkgnd erases nothing, so the whole client area is filled here first; the band, page and
// thumbnail are then drawn over the white.
void ConfigureCoverPageDialog::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(&client);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  BITMAP info = {};
  if (band.m_hObject && ::GetObjectA(band, sizeof info, &info)) {
    HDC memory = ::CreateCompatibleDC(dc);
    // The old bitmap is selected back before the memory DC is deleted, so that band is free to be
    // selected again at the next paint.
    HGDIOBJ old = ::SelectObject(memory, band);
    ::StretchBlt(dc, 0, 0, info.bmWidth, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  }
  if (page) {
    const RECT area = ChildRect(m_hWnd, kPageArea);
    PaintBitmap(dc, *page, area.left, area.top, area.right - area.left, area.bottom - area.top);
    ::FrameRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
  }
  if (logoBitmap) {
    const RECT thumb = ChildRect(m_hWnd, kThumbnailArea);
    // FrameRect draws a border one pixel thick, so starting two pixels out leaves a white line of
    // one pixel between frame and logo.
    RECT frame = {thumb.left - 2, thumb.top - 2, thumb.right + 2, thumb.top + thumbnailHeight + 2};
    ::FrameRect(dc, &frame, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    PaintBitmap(dc, *logoBitmap, thumb.left, thumb.top, thumb.right - thumb.left, thumbnailHeight);
  }
  ::EndPaint(m_hWnd, &ps);
}

bool ConfigureCoverPageDialog::ApplyLogoToAllTemplates() {
  const int shown = templateIndex;
  bool all = true;
  for (int index = 0; index < kStockTemplateCount && all; ++index) {
    // ApplyLogoToTemplate works on the member index, so it is moved through the templates and put
    // back afterwards, also when the loop stops early. Each pass redraws the preview, so the page
    // image is left at the last template handled.
    templateIndex = index;
    all = ApplyLogoToTemplate();
  }
  templateIndex = shown;
  return all;
}

void ConfigureCoverPageDialog::OnOK() {
  busy = 0;
  // The logos made on the way to the final one go.
  for (const CString& made : std::vector<CString>(madeLogos))
    if (made != logo.Logo) DeleteMadeLogo(made);
  // With the test flag nothing is stored and the templates not visited stay as they are; the
  // caller reads the result through GetLogoSettings and GetTemplateIndex.
  if (!testFlag) {
    SetCoverTemplateIndex(templateIndex);
    SaveLogoSettings(logo);
    ApplyLogoToAllTemplates();
  }
  EndDialog(IDOK);
}

void ConfigureCoverPageDialog::OnCancel() {
  AfxGetApp()->BeginWaitCursor();
  busy = 0;
  if (HWND area = ::GetDlgItem(m_hWnd, kPageArea)) ::SetWindowLongPtrA(area, GWLP_USERDATA, kClosing);
  // The templates get their bytes back before the made logos are deleted, so none is left naming a
  // logo that has just gone.
  for (const auto& [index, bytes] : templatesAtEntry) RestoreTemplate(index, bytes);
  templatesAtEntry.clear();
  for (const CString& made : std::vector<CString>(madeLogos)) DeleteMadeLogo(made);
  logo.Logo = entryLogo;
  AfxGetApp()->EndWaitCursor();
  EndDialog(IDCANCEL);
}
