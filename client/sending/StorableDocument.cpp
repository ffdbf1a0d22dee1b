/*
 * Decides whether a path can stand in a job's texts as it is, and otherwise copies the file into
 * the sending folder under a generated name.
 */
#include "client/sending/StorableDocument.h"

#include <algorithm>

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/UserDefinedData.h"
#include "platform/kernel/kernel.h"

namespace {

CString SafeExtension(const CString& path) {
  const int dot = path.ReverseFind('.');
  // A dot counts only after the last slash: "C:\a.b\fax" has no extension and gets "dat".
  const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
  CString extension = dot > slash ? path.Mid(dot + 1) : CString("dat");
  return IsStorableInUserData(extension) && !extension.IsEmpty() ? extension : CString("dat");
}

}  // namespace

CString MakeStorableDocumentPath(const CString& path) {
  if (IsStorableInUserData(path)) return path;
  const CString copy = MakeUniqueFileName(GetSendingFolder(), SafeExtension(path));
  if (copy.IsEmpty()) return copy;
  if (!CopyFileA(path, copy, FALSE)) {
    DeleteFileA(copy);
    return CString();
  }
  return copy;
}
