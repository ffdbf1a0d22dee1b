// The 24-bit colour image of every page of a document, kept beside its fax file so the fax file
// can be rendered again with other graphics settings, and so a colour job can be sent in colour.
#pragma once

#include <functional>
#include <vector>

#include "client/sending/AttachDocList.h"

// A fresh base name in the colour folder: a unique name ending in "000" less those three digits.
CString MakeColourBaseName();

// Writes each page of `file` as a fitted colour page file and adds it to the document's page files
// and `generated`. The page's name is `givenName` when there is one, else a fresh base plus the
// page index. Sets the document's colour flag when a page holds colour (grey is not colour).
// False when a page cannot be read.
bool ConvertToColourPages(const CString& file, const CString& givenName, AttachDoc& doc,
                          std::vector<CString>& generated, const std::function<bool()>& cancelled = {});

// The colour-page pass over the listed files of a document; with a colour base (a colour job or an
// existing colour document) the n-th file's page becomes base plus n. The printer's per-page files
// of a printed document go once converted.
void RunColourPagePass(AttachDoc& doc, const std::vector<CString>& files, const CString& colourBase,
                       std::vector<CString>& generated, const std::function<bool()>& cancelled = {});

// True when some pixel's channels differ clearly: a grey page, even with many shades, is not colour.
class LBitmapBase;
bool HasColour(const LBitmapBase& page);
