// The render tool end to end: a sample cover page with its fields filled, drawn to a TIFF that
// libtiff reads and a PNG kept in the build's artefacts folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>

#include "server/tests/TiffTestSupport.h"
#include "shared/CoverFile.h"
#include "tools/testmain/vx_test.h"

namespace {

using namespace vx::shared;

// Runs the built coverrender program through the shell on files written into the test's root
// folder, and judges it by exit code, error text and output files. Path names those files, RunTool
// starts the program and catches its error output, and Stderr reads that output back. One test
// draws a full sample page and checks the TIFF and PNG; the other feeds in bad arguments and
// records.
std::string Path(const std::string& name) { return vx::test::Root() + "/" + name; }

// Each run overwrites stderr.txt, so Stderr must be called before the next run. A command that did
// not exit normally gives -1, which matches no expected code.
int RunTool(const std::string& args) {
  int status = std::system((vx::test::ProgramPath("coverrender") + " " + args + " 2>" + Path("stderr.txt")).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Stderr() {
  std::ifstream in(Path("stderr.txt"));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CoverRender, SamplePageToTiffAndPng) {
  CoverPage page;
  page.records = {
      CoverRect{720, 720, 11520, 15120, 0, 0, 0xFFFFFF, 30, 0},
      CoverFont{"Arial", 900, 1, 0, 0},
      CoverText{1440, 1080, 10800, 2400, 0, 1, "Fax"},
      CoverLine{1440, 2520, 10800, 2520, 20, 0, 0},
      CoverFont{"Arial", 240, 0, 0, 0},
  };
  const char* labels[] = {"To:", "Fax:", "Company:", "From:", "Fax:", "Phone:", "Company:", "Subject:",
                          "Date:", "Time:", "Pages:", "Station:", "Note:", "Options:", "Page:"};
  const char* fields[] = {"%r", "%f", "%y", "%s", "%x", "%h", "%m", "%u", "%d", "%t", "%p", "%i", "%o", "%e", "%c"};
  // Labels and fields pair up by index, so both arrays must keep 15 entries in step. Rows are 480
  // apart and 400 high; the last starts at 2880 + 14 * 480 = 9600 and ends at 10000, inside the
  // frame that reaches 15120.
  for (int i = 0; i < 15; ++i) {
    int16_t y = int16_t(2880 + i * 480);
    page.records.push_back(CoverText{1440, y, 3600, int16_t(y + 400), 0, 0, labels[i]});
    page.records.push_back(CoverText{3720, y, 10800, int16_t(y + 400), 0, 0, fields[i]});
  }
  ASSERT_TRUE(WriteCoverPageFile(Path("sample.pg"), page));
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the tool reads it.
  std::ofstream(Path("record.json")) << R"({"DestName": "Alice Example", "DestFax": "+1 555 0100",
    "ToCompany": "Example Inc.", "FromLine": "Bob Sender", "FromFax": "+1 555 0199", "FromPhon": "+1 555 0198",
    "FromComp": "Sender Ltd", "Subject": "Your quote", "LocalID": "+1 555 0199", "CoverText": "Please call back.",
    "OptionText": "none", "TotalPages": 3, "CurrentPage": 1})";

  ASSERT_EQ(RunTool(Path("sample.pg") + " " + Path("record.json") + " " + Path("sample.tif") + " " + Path("sample.png")), 0)
      << Stderr();
  vx::server::test::TiffPage tiff;
  ASSERT_TRUE(vx::server::test::ReadTiff(Path("sample.tif"), &tiff));
  EXPECT_EQ(tiff.width, 1728);
  EXPECT_EQ(tiff.height, 2156);
  EXPECT_EQ(tiff.pages, 1);
  size_t ink = 0;
  for (uint8_t b : tiff.rows) ink += size_t(__builtin_popcount(b));
  EXPECT_GT(ink, 20000u);  // frame, rule, title and thirty texts

  std::ifstream png(Path("sample.png"), std::ios::binary);
  // 24 bytes reach just past the picture size in a PNG header: width at offset 16 and height at
  // 20, high byte first. A width of 1728 reads as 0, 0, 6, 192, and 6 * 256 + 192 = 1728.
  std::vector<uint8_t> head(24);
  png.read(reinterpret_cast<char*>(head.data()), 24);
  ASSERT_EQ(png.gcount(), 24);
  EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
  EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 1728);
  EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 2156);

  std::filesystem::create_directories(vx::test::BuildPath("artefacts"));
  // Without overwrite_existing the copy would fail on every run after the first, as the build
  // folder outlives a run.
  std::filesystem::copy_file(Path("sample.png"), vx::test::BuildPath("artefacts/cover-sample.png"),
                             std::filesystem::copy_options::overwrite_existing);
}

TEST(CoverRender, BadInputsAreRefused) {
  std::ofstream(Path("empty.pg"), std::ios::binary).write("\0\0\0\0", 4);
  std::ofstream(Path("bad.json")) << R"({"DestName": 5})";
  // The closing brace is left out, so the parser meets the end of the text where it needs ',' or
  // '}'.
  std::ofstream(Path("broken.json")) << R"({"DestName": "x")";
  EXPECT_EQ(RunTool(""), 2);
  // The tool reads the record before it opens the cover page, so this run stops at DestName, a
  // text key given a number.
  EXPECT_EQ(RunTool(Path("empty.pg") + " " + Path("bad.json") + " " + Path("o.tif")), 1);
  EXPECT_NE(Stderr().find("unknown key or wrong type: \"DestName\""), std::string::npos) << Stderr();
  EXPECT_EQ(RunTool(Path("empty.pg") + " " + Path("broken.json") + " " + Path("o.tif")), 1);
  EXPECT_NE(Stderr().find("expected ',' or '}'"), std::string::npos) << Stderr();
  EXPECT_EQ(RunTool(Path("missing.pg") + " " + Path("bad.json") + " " + Path("o.tif")), 1);
}

}  // namespace
