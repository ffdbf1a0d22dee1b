// The server's document. The server is a single-document program only in form: its one view is
// the log window and everything it shows comes from the log sink, so the document holds no data
// and new-document and the file commands do what the framework does by default.
#pragma once

#include "platform/mfc/docview.h"

namespace vx::server {

class CTolvexDoc : public CDocument {
  DECLARE_DYNCREATE(CTolvexDoc)

 public:
  CTolvexDoc() = default;
};

}  // namespace vx::server
