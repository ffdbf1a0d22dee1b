/*
 * Picks one of three routes for an image document by its kind and colour flag, and each route ends
 * in a colour page pass that adds to the caller's list of generated files. Only a document that is
 * not yet converted has its fax file made here, and only that route can fail.
 */
#include "client/sending/ImageDocument.h"

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/sending/ColourPages.h"
#include "client/sending/FaxPageGeometry.h"
#include "platform/kernel/kernel.h"

void PrepareColourJob(AttachDoc& doc, const CString& jobFileName, UINT jobPageCount, std::vector<CString>& generated,
                      const std::function<bool()>& cancelled) {
  // Cuts three characters and keeps the dot: "job.tif" leaves "job." as the base for the page
  // names.
  const CString base = jobFileName.Left(jobFileName.GetLength() - 3);
  std::vector<CString> files;
  for (UINT i = 0; i < jobPageCount; ++i) {
    if (cancelled && cancelled()) break;
    files.push_back(ColourPageFileName(base, i));
  }
  doc.workPath = MakeUniqueFileName(GetImagingWorkFolder(), "tif");
  // The pass lists the pages afresh.
  doc.pageFiles.clear();
  // The count came in by value, so ConvertImageDocument can pass this same field although it is
  // zeroed here.
  doc.colourPageCount = 0;
  RunColourPagePass(doc, files, MakeColourBaseName(), generated, cancelled);
}

bool ConvertImageDocument(AttachDoc& doc, std::vector<CString>& generated, const std::function<bool()>& cancelled) {
  if (doc.kind == kDocConverted && doc.isColour) {
    PrepareColourJob(doc, doc.path, doc.colourPageCount, generated, cancelled);
    return true;
  }
  if (doc.kind == kDocConverted) {
    generated.push_back(doc.workPath);
    RunColourPagePass(doc, {doc.workPath}, CString(), generated, cancelled);
    return true;
  }
  const CString target = MakeUniqueFileName(GetImagingWorkFolder(), "tif");
  if (target.IsEmpty()) return false;
  // A failed or cancelled conversion may leave part of a file, which is deleted because it never
  // reaches `generated`.
  if (!ConvertImageToFaxFile(doc.path, target, cancelled)) {
    DeleteFileA(target);
    return false;
  }
  doc.workPath = target;
  generated.push_back(target);
  // The colour pages come from the source itself: pages taken from the 1-bit fax file could
  // never show whether the document is colour.
  RunColourPagePass(doc, {doc.path}, CString(), generated, cancelled);
  return true;
}
