// The document list's conversion before sending: one fax-file generation dialog per document.
#include "client/core/FaxRecordServices.h"
#include "client/sending/AttachDocList.h"
#include "client/sending/FaxPrinter.h"
#include "client/sending/GenerateFaxFiles.h"
#include "client/sending/GeneratingFaxFiles.h"

bool AttachDocList::ConvertDocuments(GeneratingFaxFilesIF* mainWindow, LONG jobId) {
  // A default printer left switched by a conversion that died is put back before anything else.
  RestoreRememberedDefaultPrinter();
  if (mainWindow) mainWindow->SetGeneratingFaxFiles(true);
  bool ok = true;
  for (AttachDoc& doc : documents) {
    if (!doc.needsConversion) continue;
    GenerateFaxFiles dialog;
    if (!doc.workPath.IsEmpty() && doc.kind != kDocConverted) {
      std::vector<CString> old{doc.workPath};
      old.insert(old.end(), doc.pageFiles.begin(), doc.pageFiles.end());
      DeleteUnusedJobFiles(old, jobId);
      doc.pageFiles.clear();
    }
    dialog.SetDocument(doc);
    if (dialog.DoModal() != IDOK) {
      doc.needsConversion = 1;
      ok = false;
      break;
    }
    doc = dialog.GetDocument();
    doc.needsConversion = 0;
  }
  if (mainWindow) mainWindow->SetGeneratingFaxFiles(false);
  return ok;
}

void AttachDocList::RerenderDocuments() {
  GenerateFaxFiles dialog;
  for (const AttachDoc& doc : documents) {
    dialog.SetDocument(doc);
    dialog.RerenderDocument();
  }
}
