// Error correction on the line: our engine and spandsp's fax terminal through modemsim in real
// time, pages as FCD frames in our own HDLC at the high-speed rate. What arrives is decoded by
// libtiff and compared pixel for pixel; modemsim's result says whether the call used ECM.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <iostream>
#include <string>
#include <vector>

#include "engine/FaxEngine.h"
#include "engine/tests/e2e/CallSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

using namespace testing;

struct EcmSendCase {
  const char* name;
  int port;
  int pages;
  std::vector<std::string> far_end;  // more modemsim options
  const char* must_log;              // a line our log must have ("" none)
  int bps = 14400;                   // the speed the call ends at
  int banner_rows = 0;               // a header line above each page
  bool ecm = true;                   // the sending port allows error correction
  int noise_rows = 0;                // a page of fine noise instead: its coding fills blocks
};

void PrintTo(const EcmSendCase& c, std::ostream* os) { *os << c.name; }

class EcmSendTest : public ::testing::TestWithParam<EcmSendCase> {
 protected:
  void SetUp() override { SetScriptResourceLookup(BuiltScript); }
  void TearDown() override { SetScriptResourceLookup(nullptr); }
};

TEST_P(EcmSendTest, SpandspReceivesOurPagesWhole) {
  const EcmSendCase& c = GetParam();
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/send.tif", received = dir + "/received.tif", result = dir + "/result.json";
  std::vector<imaging::BilevelPage> pages;
  for (int i = 0; i < c.pages; ++i) pages.push_back(MakeFaxPage(150 + 40 * i, 20 + i));
  if (c.noise_rows > 0) {
    // Runs of one to four pixels code to about 80 KB: more than one block of 256 frames.
    imaging::BilevelPage& p = pages.back();
    p.height = c.noise_rows;
    p.rows.assign(p.stride() * size_t(p.height), 0);
    uint32_t x = 99;
    for (auto& b : p.rows) {
      x = x * 1103515245u + 12345u;
      b = uint8_t(x >> 16);
    }
  }
  WriteFaxTiff(source, pages, false);

  std::vector<std::string> args = {"--receive", received, "--result", result, "--ecm"};
  args.insert(args.end(), c.far_end.begin(), c.far_end.end());
  ModemSim sim(vx::test::ProgramPath("modemsim"), c.port, args);
  ASSERT_TRUE(sim.WaitReady());
  const int rows = c.banner_rows;
  const bool ecm = c.ecm;
  SendResult sent = RunSend(c.port, source, 4, nullptr, nullptr, [rows, ecm](FaxModemSeams& seams, auto&) {
    if (rows > 0) seams.banner = [rows](const shared::FaxSendRecord&) { return Banner(rows); };
    seams.ecm = ecm;
  });
  if (rows > 0) PutBannerAbove(pages, rows);
  EXPECT_EQ(sent.run, 0) << sent.log;
  EXPECT_EQ(sent.pages_sent, c.pages);
  EXPECT_EQ(sent.speed, c.bps);
  EXPECT_EQ(sent.log.find("DCS supports ECM") != std::string::npos, c.ecm);
  if (*c.must_log) {
    EXPECT_NE(sent.log.find(c.must_log), std::string::npos) << sent.log;
  }
  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadTextFile(result);
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"pages\":" + std::to_string(c.pages)), std::string::npos) << json;
  EXPECT_NE(json.find(c.ecm ? "\"ecm\":1" : "\"ecm\":0"), std::string::npos) << json;
  auto got = ReadWithLibtiff(received);
  ASSERT_EQ(got.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_EQ(got[i].height, pages[i].height) << "page " << i;
    EXPECT_TRUE(got[i].rows == pages[i].rows) << "page " << i << " differs";
  }
  if (getenv("ECM_LOG")) std::cerr << sent.log;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EcmSendTest,
    ::testing::Values(
        EcmSendCase{"one_page", 11, 1, {}, ""},
        // A port that turns error correction off sends without it, though the far end offers it.
        EcmSendCase{"turned_off_by_the_port", 23, 1, {}, "", 14400, 0, false},
        EcmSendCase{"three_pages_header_line", 12, 3, {}, "", 14400, 24},
        // A page of two blocks: PPS-NULL after the first, the block number in every PPS.
        EcmSendCase{"two_blocks", 24, 1, {}, "Sending FCD Frame Block 1 Frame 0", 14400, 0, true, 180},
        // The far end is not ready twice: each time the session asks again with RR.
        EcmSendCase{"not_ready_ridden_out", 13, 1, {"--rnr", "2"}, "Sending RR Frame"},
        // Bytes of the first burst damaged on the way: the frames the PPR names go again.
        EcmSendCase{"damaged_frames_repaired", 14, 1, {"--damage-ecm", "4"}, "Received a PPR Frame"},
        // Four bursts in a row damaged: after the fourth PPR the session steps down (CTC), the
        // far end agrees (CTR) and the block goes whole at the slower speed.
        EcmSendCase{"fourth_ppr_steps_down", 16, 1, {"--damage-ecm", "2", "--damage-bursts", "4"},
                    "Received a CTR Frame", 12000}),
    [](const ::testing::TestParamInfo<EcmSendCase>& i) { return std::string(i.param.name); });

TEST(EcmReceiveTest, PagesFromSpandspWithEcmArriveAsSent) {
  SetScriptResourceLookup(BuiltScript);
  const int port = 15;
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/source.tif", result = dir + "/result.json", inbox = dir + "/inbox/";
  mkdir(inbox.c_str(), 0755);
  std::vector<imaging::BilevelPage> pages = {MakeFaxPage(180, 31), MakeFaxPage(160, 32)};
  WriteFaxTiff(source, pages, false);
  ModemSim sim(vx::test::ProgramPath("modemsim"), port, {"--send", source, "--result", result, "--ecm"});
  ASSERT_TRUE(sim.WaitReady());
  ReceiveResult call = RunReceive(port, 4, inbox);
  SetScriptResourceLookup(nullptr);
  EXPECT_EQ(call.run, 0) << call.log;
  EXPECT_EQ(call.pages, 2);
  EXPECT_NE(call.log.find("Remote sending ECM"), std::string::npos);
  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadTextFile(result);
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"ecm\":1"), std::string::npos) << json;
  auto got = ReadWithLibtiff(call.files);
  ASSERT_EQ(got.size(), pages.size()) << call.files;
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_EQ(got[i].height, pages[i].height) << "page " << i;
    EXPECT_TRUE(got[i].rows == pages[i].rows) << "page " << i << " differs";
  }
  if (getenv("ECM_LOG")) std::cerr << call.log;
}

// A colour picture written by libjpeg itself (JFIF, so it begins FF D8 FF E0).
void WriteColourJpeg(const std::string& path, int width, int height, int seed) {
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      p[0] = uint8_t(x * 255 / width);
      p[1] = uint8_t((y * 7 + seed * 40) & 0xFF);
      p[2] = uint8_t(((x / 16 + y / 16) % 2) ? 200 : 30);
    }
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[size_t(c.next_scanline) * size_t(width) * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
}

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// A call from our engine on COM<send_port> to our engine on COM<receive_port> through
// modempair (with `options` of its own): the receiver answers on a thread of its own.
struct PairCall {
  SendResult sent;
  ReceiveResult got;
  int pair_exit = -1;
};

PairCall CallThroughPair(int send_port, int receive_port, const std::string& file, const std::vector<std::string>& options,
                         AdjustSend adjust = nullptr) {
  PairCall call;
  std::vector<std::string> args = {"--ports", std::to_string(send_port) + "," + std::to_string(receive_port)};
  args.insert(args.end(), options.begin(), options.end());
  ModemSim pair(vx::test::ProgramPath("modempair"), send_port, args, false);
  EXPECT_TRUE(pair.WaitReady());
  const std::string inbox = vx::test::Root() + "/inbox/";
  mkdir(inbox.c_str(), 0755);
  std::thread receiver([&] { call.got = RunReceive(receive_port, 4, inbox); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the receiver waits for the ring
  call.sent = RunSend(send_port, file, 4, nullptr, nullptr, std::move(adjust));
  receiver.join();
  call.pair_exit = pair.Wait(20);
  return call;
}

// Our engine to our engine over two joined modems: a colour fax with a header line goes as
// JPEG frames (the header line composed through the session's seam) and is saved as the same
// JPEG files, the APP0 marker sent as APP1.
TEST(ColourCallTest, ColourPagesArriveAsTheSameJpegFiles) {
  SetScriptResourceLookup(BuiltScript);
  const std::string dir = vx::test::Root();
  const std::string temp = dir + "/temp/", bw = dir + "/bw.tif";
  mkdir(temp.c_str(), 0755);
  WriteFaxTiff(bw, {MakeFaxPage(120, 40), MakeFaxPage(120, 41)}, false);
  const std::vector<std::string> colour = {dir + "/col000", dir + "/col001"};
  WriteColourJpeg(colour[0], 320, 240, 1);
  WriteColourJpeg(colour[1], 200, 300, 2);
  std::vector<std::vector<uint8_t>> expected;
  for (auto& c : colour) {
    expected.push_back(Bytes(c));
    ASSERT_EQ(expected.back()[3], 0xE0);
    expected.back()[3] = 0xE1;
  }

  std::mutex mutex;
  std::vector<std::string> composed;
  PairCall call = CallThroughPair(17, 18, bw, {}, [&](FaxModemSeams& seams, shared::FaxSendRecord& record) {
    seams.temp_dir = temp;
    // The fake composer keeps the picture as it is, so what arrives can be compared bytewise.
    seams.compose_color_page = [&](const shared::FaxSendRecord& r, const std::string& image, bool,
                                   const std::string& out) {
      std::lock_guard<std::mutex> lock(mutex);
      composed.push_back(image + "|" + std::string(r.Text(shared::FaxText::kBannerText)));
      std::ifstream in(image, std::ios::binary);
      std::ofstream o(out, std::ios::binary | std::ios::trunc);
      o << in.rdbuf();
      return bool(o);
    };
    record.SetText(shared::FaxText::kBannerText, "FROM THE TEST");
    record.SetText(shared::FaxText::kOptionText, "1,0,0,0," + dir + "/col001,1");
  });
  SetScriptResourceLookup(nullptr);
  const SendResult& sent = call.sent;
  const ReceiveResult& got = call.got;
  EXPECT_EQ(sent.run, 0) << sent.log;
  EXPECT_EQ(sent.pages_sent, 2);
  EXPECT_NE(sent.log.find("DCS supports ECM, Color"), std::string::npos) << sent.log;
  EXPECT_EQ(composed, (std::vector<std::string>{colour[0] + "|FROM THE TEST", colour[1] + "|FROM THE TEST"}));
  EXPECT_TRUE(FilesIn(temp).empty()) << "the session's temporary colour files stay behind";
  EXPECT_EQ(got.run, 0) << got.log;
  EXPECT_EQ(got.pages, 2) << "received colour pages are counted";
  EXPECT_NE(got.log.find("Remote sending color"), std::string::npos);
  // The list ends in the last page's file; the first has the same name one number lower.
  ASSERT_GE(got.files.size(), 4u);
  EXPECT_EQ(got.files.find('+'), std::string::npos) << got.files;
  EXPECT_EQ(got.files.substr(got.files.size() - 4), ".001") << got.files;
  const std::string first = got.files.substr(0, got.files.size() - 4) + ".000";
  EXPECT_EQ(Bytes(first), expected[0]);
  EXPECT_EQ(Bytes(got.files), expected[1]);
  EXPECT_EQ(call.pair_exit, 0);
}

// Mean difference per colour sample between a JPEG file and the picture it was made from.
double JpegDifference(const std::string& path, const std::string& original, int* width, int* height) {
  auto decode = [](const std::string& file, std::vector<uint8_t>* rgb, int* w, int* h) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    FILE* f = fopen(file.c_str(), "rb");
    if (!f) return false;
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    *w = int(d.output_width);
    *h = int(d.output_height);
    rgb->assign(size_t(*w) * size_t(*h) * 3, 0);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = &(*rgb)[size_t(d.output_scanline) * size_t(*w) * 3];
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    fclose(f);
    return true;
  };
  std::vector<uint8_t> a, b;
  int ow = 0, oh = 0;
  if (!decode(path, &a, width, height) || !decode(original, &b, &ow, &oh) || ow != *width || oh != *height)
    return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

// Without a header line the page goes as the imaging library makes it (16-bit colour, colour-fax
// JPEG); a fax with more pages than its options name colour pages for fails at the page without
// one, after the pages before it arrived.
TEST(ColourCallTest, PageWithoutAColourFileFailsAfterThePagesBefore) {
  SetScriptResourceLookup(BuiltScript);
  const std::string dir = vx::test::Root();
  const std::string bw = dir + "/bw.tif";
  WriteFaxTiff(bw, {MakeFaxPage(120, 42), MakeFaxPage(120, 43)}, false);
  WriteColourJpeg(dir + "/pic000", 240, 160, 3);

  PairCall call = CallThroughPair(19, 20, bw, {}, [&](FaxModemSeams&, shared::FaxSendRecord& record) {
    record.SetText(shared::FaxText::kOptionText, "1,0,0,0," + dir + "/pic000,1");
  });
  SetScriptResourceLookup(nullptr);
  const SendResult& sent = call.sent;
  const ReceiveResult& got = call.got;
  EXPECT_EQ(sent.run, 18) << sent.log;
  EXPECT_EQ(sent.pages_sent, 1);
  EXPECT_NE(sent.log.find("Colour page 2 is not in the option list (1 pages)"), std::string::npos) << sent.log;
  EXPECT_NE(sent.log.find("Sending DCN Frame"), std::string::npos) << "the sender takes leave";
  EXPECT_EQ(got.run, 0) << got.log;
  EXPECT_EQ(got.pages, 1) << got.log;
  ASSERT_GE(got.files.size(), 4u);
  EXPECT_EQ(got.files.substr(got.files.size() - 4), ".000") << got.files;
  std::vector<uint8_t> page = Bytes(got.files);
  ASSERT_GE(page.size(), 4u);
  EXPECT_EQ(page[3], 0xE1);
  int w = 0, h = 0;
  EXPECT_LT(JpegDifference(got.files, dir + "/pic000", &w, &h), 12.0);
  EXPECT_EQ(w, 240);
  EXPECT_EQ(h, 160);
}

// Our engine to our engine, the sender's first four bursts damaged on the way: our receiver asks
// for the damaged frames with PPR, at the fourth PPR the sender steps down with CTC, our
// receiver agrees with CTR and trains long, and the page arrives whole.
TEST(EcmPairTest, OurReceiverRepairsBlocksAndFollowsAStepDown) {
  SetScriptResourceLookup(BuiltScript);
  const std::string source = vx::test::Root() + "/send.tif";
  std::vector<imaging::BilevelPage> pages = {MakeFaxPage(300, 50)};
  WriteFaxTiff(source, pages, false);
  PairCall call = CallThroughPair(21, 22, source, {"--damage-ecm", "2", "--damage-bursts", "4"});
  SetScriptResourceLookup(nullptr);
  const SendResult& sent = call.sent;
  const ReceiveResult& got = call.got;
  EXPECT_EQ(sent.run, 0) << sent.log;
  EXPECT_EQ(sent.pages_sent, 1);
  EXPECT_EQ(sent.speed, 12000);
  EXPECT_NE(sent.log.find("Sending CTC Frame"), std::string::npos);
  EXPECT_EQ(got.run, 0) << got.log;
  EXPECT_EQ(got.pages, 1);
  EXPECT_NE(got.log.find("Sending PPR Frame"), std::string::npos);
  EXPECT_NE(got.log.find("Sending CTR Frame"), std::string::npos);
  auto arrived = ReadWithLibtiff(got.files);
  ASSERT_EQ(arrived.size(), 1u) << got.files;
  ASSERT_EQ(arrived[0].height, pages[0].height);
  EXPECT_TRUE(arrived[0].rows == pages[0].rows);
  EXPECT_EQ(call.pair_exit, 0);
  if (getenv("ECM_LOG")) std::cerr << sent.log << got.log;
}

// Our engine to our engine, our receiver's MCF to the page's PPS-EOP lost on the line: the sender
// sends the PPS again after T4, our receiver knows it for a repeat and answers MCF again, and the
// page is kept once on each side.
TEST(EcmPairTest, ARepeatedPpsIsAnsweredAgainAndThePageKeptOnce) {
  SetScriptResourceLookup(BuiltScript);
  const std::string source = vx::test::Root() + "/send.tif";
  std::vector<imaging::BilevelPage> pages = {MakeFaxPage(100, 51)};
  WriteFaxTiff(source, pages, false);
  PairCall call = CallThroughPair(23, 24, source, {"--drop-commands", "mcf:1"});
  SetScriptResourceLookup(nullptr);
  EXPECT_EQ(call.sent.run, 0) << call.sent.log;
  EXPECT_EQ(call.sent.pages_sent, 1);
  EXPECT_NE(call.sent.log.find("Enter Timeout Handler"), std::string::npos) << "no MCF was lost\n" << call.sent.log;
  EXPECT_EQ(call.got.run, 0) << call.got.log;
  EXPECT_EQ(call.got.pages, 1) << call.got.log;
  EXPECT_NE(call.got.log.find("PPS repeated"), std::string::npos) << call.got.log;
  auto arrived = ReadWithLibtiff(call.got.files);
  ASSERT_EQ(arrived.size(), 1u) << call.got.files;
  EXPECT_TRUE(arrived[0].rows == pages[0].rows);
  EXPECT_EQ(call.pair_exit, 0);
}

}  // namespace
}  // namespace vx::engine
