// Fax page files for viewer and printing tests: pages that carry their own number as a black bar
// whose height tells which page it is, written as multi-page fax TIFFs or colour JPEGs, and
// records that list them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "client/core/UserDefinedData.h"
#include "client/core/tests/RecordFixture.h"
#include "client/sending/AttachDocList.h"
#include "platform/imaging/lbitmap.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {

inline constexpr int kMarkTop = 200;
inline constexpr int kMarkColumn = 40;

struct PageSpec {
  int width = 1728, height = 1100, xres = 204, yres = 196;
};

// A white page whose bar from kMarkTop is 10 * (mark + 1) rows high.
inline LBitmap MarkedPage(int mark, const PageSpec& spec = {}, COLORREF ink = 0) {
  LBitmap page;
  page.Create(spec.width, spec.height, 24);
  page.Fill(0xFFFFFF);
  for (int y = kMarkTop; y < kMarkTop + 10 * (mark + 1); ++y)
    for (int x = 0; x < 300; ++x) page.PutPixelColor(y, x, ink);
  page.SetXResolution(spec.xres);
  page.SetYResolution(spec.yres);
  return page;
}

// The mark of a page as the loader gives it (rows scaled by `yScale`); -1 for a page without one.
// Printed pages are read in column `column`; ink is anything clearly darker than white.
inline int ReadMark(const LBitmapBase& page, double yScale = 1, int column = kMarkColumn) {
  auto ink = [&](int y) {
    const COLORREF c = page.GetPixelColor(y, column);
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3 < 160;
  };
  int y = 0;
  while (y < page.GetHeight() && !ink(y)) ++y;
  int rows = 0;
  for (; y < page.GetHeight() && ink(y); ++y) ++rows;
  return rows ? int(std::lround(rows / (10 * yScale))) - 1 : -1;
}

// A fax TIFF of pages marked first .. first + count - 1.
inline std::string WriteFaxTiff(const std::string& name, int count, int first = 0, const PageSpec& spec = {}) {
  const std::string path = vx::test::Root() + "/" + name;
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(MarkedPage(first + i, spec).Save(path.c_str(), IMG_FILE_TIF_FAX, 1, 0, i ? IMG_SAVE_APPEND : 0),
              IMG_SUCCESS);
  return path;
}

inline std::string WriteColourJpeg(const std::string& name, int mark) {
  const std::string path = vx::test::Root() + "/" + name;
  EXPECT_EQ(MarkedPage(mark, {}, RGB(200, 30, 30)).Save(path.c_str(), IMG_FILE_JFIF_LAB, 24, 2), IMG_SUCCESS);
  return path;
}

// The user-data text of a job with these documents, colour flag as given.
inline std::string UserDataWith(const std::vector<std::vector<std::string>>& documentPages, bool colour) {
  UserDefinedData data;
  data.Parse(colour ? "1,0,0,0,,1,0" : "1,0,0,0,,0,0", kLastUserDataField);
  AttachDocList list;
  for (size_t d = 0; d < documentPages.size(); ++d) {
    AttachDoc doc(CString(("/docs/d" + std::to_string(d) + ".pdf").c_str()), kDocConverted);
    for (const std::string& page : documentPages[d]) doc.pageFiles.push_back(page.c_str());
    list.Append(doc);
  }
  EXPECT_TRUE(data.SetAttachDocList(list));
  return data.Format().GetString();
}

}  // namespace vx::client::testing
