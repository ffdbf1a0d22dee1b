// The small modal progress dialog that turns one document of a fax job into its fax file on a
// worker thread: images by the program itself, documents only their own program can render by
// printing them to the fax printer, plain text by the fax server library. Failures are collected
// per source file and shown in one message when the worker ends.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "client/core/EventListeners.h"
#include "client/core/VendrixDialogTest.h"
#include "client/sending/AttachDocList.h"
#include "platform/mfc/dialog.h"

inline constexpr UINT kGenerateFaxFilesTemplate = 197;
inline constexpr int kGenerateStatusText = 1280;
// The test case that shows the cancelling state with no worker.
inline constexpr int kGenerateCancellingCase = 297;

// Why a source file failed.
enum GenerateResult : LONG {
  kGeneratePrintFailed = 0,
  kGenerateImageFailed = 1,
  kGenerateSourceMissing = 2,
};

// How long the worker waits for the port monitor: the file name when the job starts, then the
// job-done notice. Both are measured on the kernel's clock, so a test can drive them. The job
// starts only once the document's own program has started and laid the document out (an office
// program's first start on a busy machine takes well over a minute): a slow program is not a
// failed one, and the person can cancel the wait.
struct PrintWaits {
  DWORD fileNameMs = 3 * 60000;
  DWORD jobDoneMs = 10 * 60000;
};
void SetPrintWaitsForTesting(const PrintWaits* waits);

class GenerateFaxFiles : public CDialog, public PrintingEventsIF, public VendrixDialogTest {
 public:
  explicit GenerateFaxFiles(CWnd* parent = nullptr);
  ~GenerateFaxFiles() override;

  void SetDocument(const AttachDoc& doc) { document = doc; }
  AttachDoc GetDocument() const { return document; }
  // Renders the document's fax file again with the current graphics settings.
  bool RerenderDocument();
  void DeleteGeneratedFiles();

  void Subscribe() override;
  void Unsubscribe() override;
  // `jobDone` is the port monitor's record: u16 pages, char path[128], u16 flags.
  void OnPrintJobDone(LPVOID jobDone) override;
  void OnPrintFileName(const CString* name) override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  const std::map<CString, LONG>& GetResults() const { return results; }
  const std::vector<CString>& GetGeneratedFiles() const { return generatedFiles; }

 protected:
  void Convert();
  void ConvertByPrinting(std::vector<CString>& produced);
  void ConvertText(std::vector<CString>& produced);
  // Renders a printed document's fax file from its fitted page files.
  void RenderPrintedWorkFile();
  bool IsCancelled() const { return cancelled.load(); }
  void RunWorker();

  std::atomic<BYTE> cancelled{0};
  AttachDoc document;
  WORD jobPageCount = 0;
  WORD jobFlags = 0;
  CString jobFileName;
  std::vector<CString> generatedFiles;
  std::map<CString, LONG> results;
  // Why a document failed on the print road, where that is known (shown beside its name).
  std::map<CString, CString> causes;
  // The job-done notice could not be taken (a path without its NUL): the job fails.
  bool jobRecordBad = false;
  std::thread worker;
};

// The two named manual-reset events of the print road, open while a generator exists.
extern HANDLE g_printEvent;
extern HANDLE g_fileNameEvent;
