#include "tools/demo/stock_cover.h"

#include "shared/CoverFile.h"

namespace vx::demo {

using namespace shared;

bool WriteStockCover(const std::string& path, std::string* error) {
  // Twips on a 12240 x 15840 letter page, one-inch margins.
  constexpr int16_t kLeft = 1440, kRight = 10800, kLabelRight = 3600;
  constexpr int16_t kWordBreak = 0x10;
  CoverPage page;
  auto& r = page.records;
  r.push_back(CoverFont{"Arial", 760, 1, 0, 0});
  r.push_back(CoverText{kLeft, 1300, kRight, 2400, 0, 0, "FAX"});
  r.push_back(CoverLine{kLeft, 2500, kRight, 2500, 60, 0, 0});
  struct Row {
    const char* label;
    const char* field;
  };
  const Row rows[] = {{"To:", "%r"},      {"Fax:", "%f"},     {"Company:", "%y"}, {"From:", "%s"},
                      {"Subject:", "%a"}, {"Date:", "%d"}, {"Pages:", "%p"}};
  int16_t y = 3000;
  for (const Row& row : rows) {
    r.push_back(CoverFont{"Arial", 280, 1, 0, 0});
    r.push_back(CoverText{kLeft, y, kLabelRight, int16_t(y + 400), 0, 0, row.label});
    r.push_back(CoverFont{"Arial", 280, 0, 0, 0});
    r.push_back(CoverText{kLabelRight, y, kRight, int16_t(y + 400), 0, 0, row.field});
    y += 480;
  }
  y += 300;
  r.push_back(CoverRect{kLeft, y, kRight, int16_t(y + 4800), 0, 0, 0xFFFFFF, 30, 0});
  r.push_back(CoverFont{"Arial", 260, 0, 0, 0});
  r.push_back(CoverText{int16_t(kLeft + 240), int16_t(y + 240), int16_t(kRight - 240), int16_t(y + 4600), 0,
                        kWordBreak, "%o"});
  r.push_back(CoverFont{"Arial", 200, 0, 1, 0});
  r.push_back(CoverText{kLeft, 14400, kRight, 14800, 0, 0, "Sent with the Vendrix fax server"});
  return WriteCoverPageFile(path, page, error);
}

}  // namespace vx::demo
