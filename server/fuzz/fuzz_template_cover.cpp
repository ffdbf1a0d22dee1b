// A template cover file from outside, drawn as a page is: whatever the reader accepts (fonts,
// rectangles, lines, texts with their '%' fields filled from a job's record, a logo that cannot be
// placed) must draw within the page's objects and give back every font and pen it selected.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/CoverPageRenderer.h"
#include "server/TemplateCoverPage.h"
#include "tools/fuzzsupport/fontconfig_leaks.h"
#include "tools/fuzzsupport/scratch_folder.h"

namespace {

const vx::shared::FaxSendRecord& Record() {
  static const vx::shared::FaxSendRecord record = [] {
    vx::shared::FaxSendRecord r;
    const std::string long_note(2000, 'n');  // a field is cut to what a text record may show
    const char* texts[] = {"page.tif", "Ann Example", "555-0100", "Example Ltd", "Sales",
                           "Bo Sender", "Sender Co", "555-0199", "555-0198", "Re: order",
                           "", "Voice 555-0197", ""};
    for (int i = 0; i < 13; ++i) r.SetText(vx::shared::FaxText(i), texts[i]);
    r.SetText(vx::shared::FaxText(10), long_note);
    return r;
  }();
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = vx::fuzz::WriteScratchFile("page.pg", data, size);
  vx::server::TemplateCoverPage page(Record(), nullptr, path + ".tif", nullptr);
  if (!page.Open(path)) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  // A small page: drawing outside it is clipped, and the records' reach is what is tested.
  HBITMAP bitmap = CreateBitmap(432, 539, 1, 1, nullptr);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
  HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
  vx::server::SetCoverPageMapping(dc);
  page.DrawRecords(dc);
  if (GetCurrentObject(dc, OBJ_FONT) != font || GetCurrentObject(dc, OBJ_PEN) != pen ||
      GetCurrentObject(dc, OBJ_BRUSH) != brush)
    abort();
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return 0;
}
