// Renders a document's fax file again from its pages, so it follows the current graphics settings.
#pragma once

#include <functional>

#include "client/sending/AttachDocList.h"

// A ready or printed document with page files is rendered from those (1-bit or colour); any other
// from the pages of its own fax file. The new file replaces the old one whole, and only when every
// page was written: a cancelled or failed run leaves the old fax file as it was.
bool RerenderDocument(const AttachDoc& doc, const std::function<bool()>& cancelled = {});
