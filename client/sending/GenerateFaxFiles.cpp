#include "client/sending/GenerateFaxFiles.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "client/core/DataFolders.h"
#include "client/core/EventHandler.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/PrintJobFailure.h"
#include "client/core/ServerLink.h"
#include "client/core/ShellFolders.h"
#include "client/core/VendrixMessageBox.h"
#include "client/sending/ColourPages.h"
#include "client/sending/FaxPrinter.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/ImageDocument.h"
#include "client/sending/RerenderDocument.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

HANDLE g_printEvent = nullptr;
HANDLE g_fileNameEvent = nullptr;

namespace {

constexpr UINT kTextInUse = 307;
constexpr UINT kTextNoDefaultSwitch = 32921;
constexpr UINT kCaptionNoDefaultSwitch = 32922;
constexpr UINT kCaptionConversion = 32924;
constexpr UINT kTextTextConversionFailed = 32940;
constexpr UINT kTextPrintFailed = 32955;
constexpr UINT kTextCancelling = 32956;
constexpr UINT kTextImageFailed = 32957;
constexpr UINT kTextSourceMissing = 32961;
constexpr UINT kCaptionError = 57356;
constexpr UINT kHelpNoDefaultSwitch = 32884;
constexpr UINT kHelpConversionFailed = 32883;
// The worker asks the dialog's thread to run a call (a message box) and waits for it.
constexpr UINT WM_RUN_ON_DIALOG = WM_APP + 197;

PrintWaits g_waits;

// Waits for `event` up to `limitMs` of the kernel's clock, in short real slices so a test clock
// that jumps ends the wait. True when it was signalled.
bool WaitOnClock(HANDLE event, DWORD limitMs) {
  const uint64_t start = vx::kernel::NowMonotonicMs();
  for (;;) {
    if (WaitForSingleObject(event, 50) == WAIT_OBJECT_0) return true;
    if (vx::kernel::NowMonotonicMs() - start >= limitMs) return false;
  }
}

bool IsSignalled(HANDLE event) { return WaitForSingleObject(event, 1) == WAIT_OBJECT_0; }

CString ExtensionOf(const CString& path) {
  const int dot = path.ReverseFind('.');
  const int slash = path.ReverseFind('/');
  return dot > slash ? path.Mid(dot + 1) : CString();
}

// PostScript and PDF are plain text to a byte check (a PDF may hold nothing else), but only a
// printer renders them: drawn as text they would be sent as their own source.
bool IsPageDescription(const CString& path) {
  char head[5] = {};
  FILE* f = fopen(HostFilePath(path).c_str(), "rb");
  if (!f) return false;
  const size_t got = fread(head, 1, sizeof head, f);
  fclose(f);
  return (got >= 2 && head[0] == '%' && head[1] == '!') || (got == 5 && std::memcmp(head, "%PDF-", 5) == 0);
}

// The print thread's argument. It is shared: the worker may stop waiting (time-out, cancel)
// while the shell's print call still runs.
struct PrintThreadArgs {
  HWND dialog = nullptr;
  CString path;
  std::atomic<BYTE> ok{1};
};

void PrintThread(std::shared_ptr<PrintThreadArgs> args, HANDLE fileNameEvent, HANDLE printEvent) {
  if (CurrentFaxPrinterAccess().print(args->dialog, args->path) >= 32) return;
  args->ok = 0;
  SetEvent(fileNameEvent);
  SetEvent(printEvent);
}

}  // namespace

void SetPrintWaitsForTesting(const PrintWaits* waits) { g_waits = waits ? *waits : PrintWaits{}; }

GenerateFaxFiles::GenerateFaxFiles(CWnd* parent)
    : CDialog(kGenerateFaxFilesTemplate, parent), VendrixDialogTest(kGenerateFaxFilesTemplate) {
  Subscribe();
  g_printEvent = CreateEventA(nullptr, TRUE, FALSE, "PrintEvent");
  g_fileNameEvent = CreateEventA(nullptr, TRUE, FALSE, "FileNameEvent");
}

GenerateFaxFiles::~GenerateFaxFiles() {
  // The worker may still be on its way out after sending IDOK; it reads this object until then.
  cancelled = 1;
  if (g_printEvent) SetEvent(g_printEvent);
  if (g_fileNameEvent) SetEvent(g_fileNameEvent);
  if (worker.joinable()) worker.join();
  Unsubscribe();
  if (g_printEvent) CloseHandle(g_printEvent);
  if (g_fileNameEvent) CloseHandle(g_fileNameEvent);
  g_printEvent = nullptr;
  g_fileNameEvent = nullptr;
}

void GenerateFaxFiles::Subscribe() { SubscribeToEvents(this); }
void GenerateFaxFiles::Unsubscribe() { UnsubscribeFromEvents(this); }

void GenerateFaxFiles::OnPrintJobDone(LPVOID jobDone) {
  if (!jobDone) return;
  const auto* bytes = static_cast<const BYTE*>(jobDone);
  WORD pages = 0, flags = 0;
  std::memcpy(&pages, bytes, 2);
  const char* path = reinterpret_cast<const char*>(bytes + 2);
  std::memcpy(&flags, bytes + 2 + 128, 2);
  // A path without its NUL inside the record names no file we could trust.
  const void* end = std::memchr(path, '\0', 128);
  jobRecordBad = end == nullptr;
  jobPageCount = pages;
  jobFlags = flags;
  jobFileName = end ? CString(path) : CString();
  SetEvent(g_printEvent);
}

void GenerateFaxFiles::OnPrintFileName(const CString* name) {
  if (!name) return;
  // The monitor's job-done record could never carry a longer name back: the job fails now.
  if (static_cast<size_t>(name->GetLength()) >= 128) {
    jobRecordBad = true;
    SetEvent(g_printEvent);
  }
  jobFileName = *name;
  SetEvent(g_fileNameEvent);
}

BOOL GenerateFaxFiles::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* ok = GetDlgItem(IDOK)) ok->ShowWindow(SW_HIDE);
  CString format;
  GetDlgItemText(kGenerateStatusText, format);
  CString status;
  status.Format(format, ShownPath(document.path).GetString());
  SetDlgItemText(kGenerateStatusText, status);
  if (!IsTestMode()) {
    worker = std::thread([this] { RunWorker(); });
  } else if (GetTestCase() == kGenerateCancellingCase) {
    SetDlgItemText(kGenerateStatusText, LoadResourceString(kTextCancelling));
  }
  return TRUE;
}

void GenerateFaxFiles::RunWorker() {
  Convert();
  if (!IsTestMode()) PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

LRESULT GenerateFaxFiles::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RUN_ON_DIALOG) {
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    return 0;
  }
  if (message == WM_SETCURSOR) {
    SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
    return 1;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

namespace {
// Message boxes belong to the dialog's thread: the worker has it show them and waits.
void OnDialogThread(HWND dialog, std::function<void()> call) {
  SendMessageA(dialog, WM_RUN_ON_DIALOG, 0, reinterpret_cast<LPARAM>(&call));
}
}  // namespace

void GenerateFaxFiles::Convert() {
  if (document.path.IsEmpty()) return;
  if (document.kind != kDocConverted) {
    // The data folders' paths may hold the system's backslashes, which the C library takes as
    // part of a name.
    FILE* source = fopen(HostFilePath(document.path).c_str(), "r");
    if (!source) {
      results[document.path] = kGenerateSourceMissing;
      return;
    }
    fclose(source);
  }
  const DWORD openError = GetFileOpenError(document.path);
  if (openError == ERROR_SHARING_VIOLATION || openError == ERROR_LOCK_VIOLATION) {
    OnDialogThread(m_hWnd, [] {
      MessageBoxA(nullptr, LoadResourceString(kTextInUse), LoadResourceString(kCaptionConversion), MB_OK);
    });
    PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  int type;
  if (document.kind == kDocEarlierFax) {
    type = 2;
  } else if (ExtensionOf(document.path).CompareNoCase("txf") == 0) {
    type = 0;  // a fax file already: the text path takes it as its own work file
  } else {
    type = ClassifyDocumentFile(document.path);
    if (type == 0 && IsPageDescription(document.path)) type = 1;
  }
  std::vector<CString> produced;
  const auto stop = [this] { return IsCancelled(); };
  if (type == 2) {
    if (!ConvertImageDocument(document, generatedFiles, stop)) results[document.path] = kGenerateImageFailed;
    return;  // the image path runs the colour-page pass itself
  }
  if (type == 1)
    ConvertByPrinting(produced);
  else
    ConvertText(produced);
  if (!produced.empty() && !IsCancelled()) RunColourPagePass(document, produced, CString(), generatedFiles, stop);
  if (type == 1 && document.kind == kDocPrinted && !IsCancelled()) RenderPrintedWorkFile();
}

void GenerateFaxFiles::RenderPrintedWorkFile() {
  // The port's file holds the pages at the printer's density and size (a colour job's work file
  // is not written at all yet); the fitted page files are at fax geometry, so the fax file is
  // made from them now rather than left for the send to find.
  if (document.pageFiles.empty()) return;
  const bool fresh = std::find(generatedFiles.begin(), generatedFiles.end(), document.workPath) == generatedFiles.end();
  if (fresh) generatedFiles.push_back(document.workPath);
  if (!::RerenderDocument(document, [this] { return IsCancelled(); }) && !IsCancelled())
    results[document.path] = kGeneratePrintFailed;
}

void GenerateFaxFiles::ConvertByPrinting(std::vector<CString>& produced) {
  FaxPrinterDefault faxDefault;
  if (!faxDefault.Switch()) {
    OnDialogThread(m_hWnd, [] { ShowMessageBox(kCaptionNoDefaultSwitch, kTextNoDefaultSwitch, 0, kHelpNoDefaultSwitch); });
    // Without the switch nothing was printed: the document stays to be converted.
    results[document.path] = kGeneratePrintFailed;
    return;
  }
  ResetEvent(g_printEvent);
  ResetEvent(g_fileNameEvent);
  jobRecordBad = false;
  jobFlags = 0;
  jobFileName.Empty();
  auto args = std::make_shared<PrintThreadArgs>();
  args->dialog = m_hWnd;
  args->path = document.path;
  std::thread(PrintThread, args, g_fileNameEvent, g_printEvent).detach();

  bool jobDone = false;
  if (!WaitOnClock(g_fileNameEvent, g_waits.fileNameMs)) {
    OutputDebugStringA("WAIT_TIMEOUT getting file name.");
    args->ok = 0;
  } else if (args->ok && !IsCancelled()) {
    jobDone = WaitOnClock(g_printEvent, g_waits.jobDoneMs);
  }
  faxDefault.Restore();
  ResetEvent(g_printEvent);
  ResetEvent(g_fileNameEvent);

  if (!args->ok || !jobDone || IsCancelled() || jobRecordBad || jobFileName.IsEmpty() || IsFailedPrintJob(jobFlags)) {
    // The file the client named for the job holds no finished fax: it goes.
    if (!jobFileName.IsEmpty()) DeleteUnusedJobFiles({jobFileName}, 0);
    if (!IsCancelled()) {
      results[document.path] = kGeneratePrintFailed;
      // The fax printer says why its job failed; a job that never reported did not answer.
      if (IsFailedPrintJob(jobFlags))
        causes[document.path] = PrintFailureCause(jobPageCount);
      else if (args->ok && !jobDone)
        causes[document.path] = PrintFailureCause(ERROR_TIMEOUT);
    }
    return;
  }
  if (document.kind == kDocUserFile) document.kind = kDocPrinted;
  if (jobFlags == 4) {
    PrepareColourJob(document, jobFileName, jobPageCount, generatedFiles, [this] { return IsCancelled(); });
  } else if (jobFlags == 0) {
    document.workPath = jobFileName;
    generatedFiles.push_back(jobFileName);
    produced.push_back(jobFileName);
  } else {
    // A job of a kind this client cannot take holds no fax file for it.
    results[document.path] = kGeneratePrintFailed;
  }
}

void GenerateFaxFiles::ConvertText(std::vector<CString>& produced) {
  CString target;
  if (ExtensionOf(document.path).CompareNoCase("txf") == 0) {
    target = document.path;
  } else {
    target = MakeUniqueFileName(GetImagingWorkFolder(), "tif");
    // The library opens the files with the host's own calls, which take only slashes.
    const LONG result = CallFaxCreate(HostFilePath(document.path).c_str(), HostFilePath(target).c_str()) & 0xFFFF;
    if (result != 0) {
      CString text;
      text.Format(LoadResourceString(kTextTextConversionFailed), ShownPath(document.path).GetString());
      OnDialogThread(m_hWnd, [text] { ShowMessageBoxText(kCaptionError, text, MB_ICONERROR, 0); });
    }
  }
  document.workPath = target;
  generatedFiles.push_back(target);
  produced.push_back(target);
}

void GenerateFaxFiles::OnOK() {
  if (!results.empty() && !IsCancelled()) {
    CString printList, imageList, missingList;
    for (const auto& [path, code] : results) {
      CString& list = code == kGeneratePrintFailed ? printList : code == kGenerateImageFailed ? imageList : missingList;
      auto cause = causes.find(path);
      list += ShownPath(path) + (cause == causes.end() ? CString() : ": " + cause->second) + "\n";
    }
    CString text;
    UINT help = kHelpConversionFailed;
    if (!printList.IsEmpty()) text.Format(LoadResourceString(kTextPrintFailed), printList.GetString());
    if (!imageList.IsEmpty()) text.Format(LoadResourceString(kTextImageFailed), imageList.GetString());
    if (!missingList.IsEmpty()) {
      text.Format(LoadResourceString(kTextSourceMissing), missingList.GetString());
      help = 0;
    }
    ShowMessageBoxText(kCaptionConversion, text, MB_ICONERROR, help);
    EndDialog(IDCANCEL);
    return;
  }
  if (IsCancelled()) {
    std::vector<CString> files = generatedFiles;
    files.insert(files.end(), document.pageFiles.begin(), document.pageFiles.end());
    DeleteUnusedJobFiles(files, 0);
    EndDialog(IDCANCEL);
    return;
  }
  EndDialog(IDOK);
}

void GenerateFaxFiles::OnCancel() {
  if (IsTestMode()) {
    EndDialog(IDCANCEL);
    return;
  }
  if (IsCancelled()) return;
  cancelled = 1;
  SetDlgItemText(kGenerateStatusText, LoadResourceString(kTextCancelling));
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
  if (!IsSignalled(g_printEvent)) {
    CurrentFaxPrinterAccess().purge();
    // The purged job never reports: the worker stops waiting now.
    SetEvent(g_fileNameEvent);
    SetEvent(g_printEvent);
  }
}

bool GenerateFaxFiles::RerenderDocument() { return ::RerenderDocument(document, [this] { return IsCancelled(); }); }

void GenerateFaxFiles::DeleteGeneratedFiles() { DeleteUnusedJobFiles(generatedFiles, 0); }
