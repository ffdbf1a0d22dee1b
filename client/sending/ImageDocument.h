// Turning an image document of a job into its fax file and colour page files.
#pragma once

#include <functional>
#include <vector>

#include "client/sending/AttachDocList.h"

// A colour print job or an existing colour document: the per-page image files named after
// `jobFileName` (its name less the extension, plus three hexadecimal digits) become colour pages
// under one fresh colour base, and the document gets a fresh work file name to be rendered later.
void PrepareColourJob(AttachDoc& doc, const CString& jobFileName, UINT jobPageCount, std::vector<CString>& generated,
                      const std::function<bool()>& cancelled = {});

// Converts an image document: a ready black-and-white document keeps its fax file, a ready colour
// one is prepared as a colour job, any other gets a fax file made from its source. Every file
// written is added to `generated`. False when the source's pages could not be read.
bool ConvertImageDocument(AttachDoc& doc, std::vector<CString>& generated, const std::function<bool()>& cancelled = {});
