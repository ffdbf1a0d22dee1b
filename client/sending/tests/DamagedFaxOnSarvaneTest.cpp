// Faxes of the real server's log whose files or rows were damaged after the fact, read back through
// the real client library as the lists and the viewer read them: a sent job's fax file cut short,
// and a received row whose recipient name holds bytes no text of the log may hold. libtiff says
// independently how many pages a cut file still holds.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/core/FaxRecordServices.h"
#include "client/core/tests/FrameSurface.h"
#include "client/records/FaxListColumns.h"
#include "client/sending/ViewFaxFrame.h"
#include "client/sending/tests/CoverTestSupport.h"
#include "client/sending/tests/FaxPagesSupport.h"
#include "client/sending/tests/ShownViewer.h"
#include "client/sending/tests/WizardOnSarvane.h"
#include "server/ServerApp.h"

VX_TWO_COPIES_OF_THE_RECORD_CODE

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;

// The pages of a TIFF that libtiff reads and decodes whole.
int PagesLibtiffDecodes(const std::string& path) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return 0;
  int pages = 0;
  do {
    std::vector<uint8_t> strip(size_t(TIFFStripSize(tif)));
    bool whole = !strip.empty();
    for (tstrip_t s = 0; whole && s < TIFFNumberOfStrips(tif); ++s)
      whole = TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size())) >= 0;
    if (!whole) break;
    ++pages;
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

// Writes `bytes` into the character column `column` of the log row of job `id`, padded with
// blanks, as a program that writes the table by hand would: past the server and its checks.
bool PokeLogColumn(const std::string& table, long id, const char* column, const std::string& bytes) {
  std::fstream dbf(table, std::ios::in | std::ios::out | std::ios::binary);
  uint8_t header[32];
  if (!dbf.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  const uint32_t rows = header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24;
  const uint16_t first = uint16_t(header[8] | header[9] << 8), length = uint16_t(header[10] | header[11] << 8);
  // The field list: 32 bytes a field until 0x0D; a row starts with its deletion mark.
  size_t at = 1, idAt = 0, idWidth = 0, columnAt = 0, columnWidth = 0;
  for (std::streamoff field = 32;; field += 32) {
    char descriptor[32];
    dbf.seekg(field);
    if (!dbf.read(descriptor, sizeof descriptor) || descriptor[0] == '\x0d') break;
    const std::string name(descriptor, strnlen(descriptor, 11));
    const size_t width = uint8_t(descriptor[16]);
    if (name == "ID") idAt = at, idWidth = width;
    if (name == column) columnAt = at, columnWidth = width;
    at += width;
  }
  if (!idWidth || !columnWidth || bytes.size() > columnWidth) return false;
  for (uint32_t row = 0; row < rows; ++row) {
    const std::streamoff start = std::streamoff(first) + std::streamoff(row) * length;
    std::string idText(idWidth, ' ');
    dbf.seekg(start + std::streamoff(idAt));
    dbf.read(idText.data(), std::streamsize(idWidth));
    if (std::atol(idText.c_str()) != id) continue;
    std::string value = bytes;
    value.resize(columnWidth, ' ');
    dbf.seekp(start + std::streamoff(columnAt));
    dbf.write(value.data(), std::streamsize(value.size()));
    return bool(dbf.flush());
  }
  return false;
}

class DamagedFaxOnSarvane : public WizardOnSarvane {
 protected:
  void SetUp() override {
    WizardOnSarvane::SetUp();
    viewer_ = std::make_unique<ShownViewer>();
    ASSERT_TRUE(viewer_->Show()) << "the frame was not created";
    frame_ = viewer_->frame;
  }
  void TearDown() override {
    viewer_.reset();
    WizardOnSarvane::TearDown();
  }

  // The job as the lists read it: the library's walk of the log.
  static void Walk(long id, ServerRecord& record) {
    EXPECT_TRUE(CallFaxLogFind(record.out(), id) & 0xFFFF) << "job " << id << " is not in the log";
  }
  // A job queued with these texts, then moved to `log` as the server moves a job, its page count
  // the server's own.
  LONG Logged(const std::map<FaxText, std::string>& texts, int log) {
    const LONG id = Queue(texts);
    ServerRecord record;
    Walk(id, record);
    if (!record) return 0;
    RecordSet(record.get(), fsr::kLog, uint16_t(log));
    EXPECT_TRUE(CallFaxUpdate(record.get()));
    return id;
  }
  void View(LPCVOID record) {
    boxes_.clear();
    frame_->LoadFax(record);
    SettleFrame(frame_);
  }
  std::string StatusText() { return frame_->StatusBar().GetPaneText(0).GetString(); }
  std::string Damaged(int read, int counted) {
    CString text;
    text.Format(Resource(kDamagedFaxText).c_str(), read, counted);
    return text.GetString();
  }

  std::unique_ptr<ShownViewer> viewer_;
  ViewFaxFrame* frame_ = nullptr;
};

// A sent job's fax file cut to half: the viewer says how many of the pages the list counts it
// could read, as it does for a received fax, rather than showing fewer pages without a word.
TEST_F(DamagedFaxOnSarvane, ASentFaxWhoseFileWasCutSaysHowManyPagesCouldBeRead) {
  const std::string file = WriteFaxTiff("sent.txf", 2);
  const std::string cover = WriteTemplate("cover.pg", {});
  const LONG id = Logged({{FaxText::kFileList, file}, {FaxText::kCoverFile, cover}, {FaxText::kDestName, "Ann"}},
                         kLogCompleted);
  ASSERT_GT(id, 0);
  {
    ServerRecord whole;
    Walk(id, whole);
    ASSERT_TRUE(whole);
    ASSERT_EQ(RecordGet(whole.get(), fsr::kTotalPages), 3) << "the cover and two pages";
    View(whole.get());
    EXPECT_EQ(frame_->GetPageCount(), 3);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(StatusText(), "Page 1 of 3");
  }

  fs::resize_file(file, fs::file_size(file) / 2);
  const int readable = 1 + PagesLibtiffDecodes(file);  // the cover is drawn from its template
  ASSERT_LT(readable, 3);
  ServerRecord cut;
  Walk(id, cut);
  ASSERT_TRUE(cut);
  View(cut.get());
  EXPECT_EQ(frame_->GetPageCount(), readable);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, Damaged(readable, 3));
  CString page;
  page.Format(Resource(kPageOfPagesText).c_str(), 1, readable);
  EXPECT_EQ(StatusText(), std::string(page.GetString()) + " - " + Damaged(readable, 3));
  SaveFrameArtefact(frame_->m_hWnd, "viewer-sent-file-cut.png");
}

// Bytes no text of the log holds (a stray NUL, bytes that are no UTF-8), written into a received
// row's name by another program: the row keeps its fax file, so the list shows the file's size and
// the viewer every page without calling the file damaged; the name shows what could be read, and
// the record can be stored again (marked viewed).
TEST_F(DamagedFaxOnSarvane, AReceivedRowWithADamagedNameKeepsItsFileAndShowsTheNameMended) {
  const std::string file = WriteFaxTiff("received.tif", 2);
  const LONG id = Logged({{FaxText::kFileList, file}, {FaxText::kDestName, "Ann Example"}}, kLogReceived);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(PokeLogColumn(data_ + "/" + server::kFaxLogName, id, "DESTNAME",
                            std::string("\xff\xfe\xc3(bad\x00", 9)));

  ServerRecord row;
  Walk(id, row);
  ASSERT_TRUE(row);
  ASSERT_EQ(RecordGet(row.get(), fsr::kTotalPages), 2);
  EXPECT_EQ(std::string(RecordText(row.get(), FaxText::kFileList).GetString()), file) << "the row lost its file";
  EXPECT_EQ(std::string(RecordText(row.get(), FaxText::kDestName).GetString()), "\uFFFD\uFFFD\uFFFD(bad");
  CString size;
  size.Format(Resource(32959).c_str(), int((fs::file_size(file) + 1023) / 1024));
  EXPECT_EQ(FaxColumnText(row.get(), kColumnSize, FaxListPreferences{}), size) << "the size of the row's file";

  View(row.get());
  EXPECT_EQ(frame_->GetPageCount(), PagesLibtiffDecodes(file));
  EXPECT_EQ(frame_->GetPageCount(), 2);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
  EXPECT_EQ(StatusText(), "Page 1 of 2");
  // Viewing marks the fax viewed: the mended row is stored again.
  ServerRecord viewed;
  Walk(id, viewed);
  ASSERT_TRUE(viewed);
  UserDefinedData data;
  data.Parse(RecordText(viewed.get(), FaxText::kOptionText), kLastUserDataField);
  EXPECT_TRUE(data.IsViewed()) << "the server refused the record back";
  EXPECT_EQ(Row(id)["DESTNAME"], "\uFFFD\uFFFD\uFFFD(bad") << "as python3-dbfread reads it";
}

}  // namespace
}  // namespace vx::client::testing
