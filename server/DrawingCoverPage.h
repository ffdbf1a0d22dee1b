// Cover pages from drawing documents ("cpe"): the framework archive of a drawing document whose
// objects (rectangles, rounded rectangles, ellipses, lines, texts, polygons, fax property fields
// and embedded OLE objects) are read one by one and drawn on the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ole/embedded.h"
#include "server/CoverPageRenderer.h"

class CArchive;

namespace vx::server {

// Drawing positions have their origin near the page centre with y growing upward.
RECT ConvertDrawingRect(int left, int top, int right, int bottom);
POINT ConvertDrawingPoint(int x, int y);
// The text of a fax property field: the record's value for its code, empty for other codes.
std::string DrawingPropertyText(int code, const shared::FaxSendRecord& record, const SYSTEMTIME& now);

class DrawingCoverPage : public CoverPageRenderer {
 public:
  using CoverPageRenderer::CoverPageRenderer;

  // Reads the document; false (logged) for an empty name, a missing file or one without its
  // 32-byte header.
  bool Open(const std::string& file_name) override;
  bool OpenBytes(std::vector<uint8_t> bytes);
  bool Draw() override;

  // Draws the objects on a DC whose bitmap is the page (the drawing's mapping is set here);
  // false (logged) for a damaged document or an embedded object that cannot be drawn.
  bool DrawObjects(HDC dc);

 private:
  bool DrawEmbeddedObject(CArchive& ar, HDC dc, const RECT& box);

  // OLE for the embedded objects while the renderer lives, undone only by the one that began it.
  struct OleSession {
    OleSession() : began(OleInitialize(nullptr) == S_OK) {}
    ~OleSession() {
      if (began) OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;
    bool began;
  };
  OleSession ole_;
  std::vector<uint8_t> bytes_;
};

}  // namespace vx::server
