// Store and forward: page contents cross a real T.30 call between spandsp fax terminals, and
// libtiff decodes what arrived, independently of the code that coded it.
#include <gtest/gtest.h>


#include "tools/c2sim/Class2Modem.h"
#include "tools/c2sim/tests/FaxImages.h"
#include "tools/c2sim/tests/Host.h"
#include "tools/c2sim/FaxTiff.h"
#include "tools/c2sim/PhaseC.h"
#include "tools/testmain/vx_test.h"

namespace c2sim {
namespace {

// Passes pages through Class2Modem and a far fax terminal, once in each direction, and compares
// decoded images rather than coded bytes. Sending starts from a TIFF whose coded pages the host
// stuffs and sends in class 2.0; the far side's received TIFF is then read back. Receiving starts
// from a TIFF given to the far machine; the host unstuffs each page, turns its bits round and
// writes its own TIFF for the comparison. Both tests also fail on any error the modem recorded.
TEST(C2simRelay, PagesTheHostSendsReachTheFarTerminalUnchanged) {
  const std::string dir = vx::test::Root() + "/tmp";
  const std::vector<Image> source = {MakePage(1, 120), MakePage(2, 90)};
  WriteImages(dir + "/source.tif", source);
  std::vector<std::string> coded = ReadFaxTiffPages(dir + "/source.tif");
  ASSERT_EQ(coded.size(), 2u);
  EXPECT_EQ(CountMhRows(coded[0]), 120);

  FarMachine far;
  far.relay_dir = dir;
  Class2Modem modem(vx::test::Root(), 3, far);
  modem.Start();
  Host h(3);
  h.At("ATE0");
  h.At("AT+FCLASS=2.0");
  h.At("AT+FLI=\"+1 555 0100\"");
  h.At("AT+FBO=0");
  h.At("ATD1");
  for (size_t p = 0; p < coded.size(); ++p) {
    h.At("AT+FDT", "CONNECT\r\n");
    // Of the two pages, the first ends with DLE ',' because another follows, and the second with
    // DLE '.' as the last.
    h.Send(DleStuff(coded[p]) + kDle + (p + 1 < coded.size() ? "," : "."));
    EXPECT_NE(h.ReadUntil("OK\r\n").find("+FPS:1"), std::string::npos);
  }
  RelayResult r = modem.Relayed();
  EXPECT_TRUE(r.Ok()) << r.completion;
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(r.remote_id, "+1 555 0100");
  ExpectSamePages(ReadImages(dir + "/far-received.tif"), source);
  for (const std::string& e : modem.Errors()) ADD_FAILURE() << e;
}

TEST(C2simRelay, PagesTheFarTerminalSendsReachTheHostInClass2BitOrder) {
  const std::string dir = vx::test::Root() + "/tmp";
  const std::vector<Image> source = {MakePage(3, 80), MakePage(4, 100)};
  WriteImages(dir + "/far.tif", source);
  FarMachine far;
  far.relay_dir = dir;
  far.far_tx_tiff = dir + "/far.tif";
  far.ring_ms = 300;
  Class2Modem modem(vx::test::Root(), 4, far);
  modem.Start();
  Host h(4);
  h.At("ATE0");
  h.At("AT+FCLASS=2");
  modem.Ring();
  h.ReadUntil("RING\r\n");
  EXPECT_NE(h.At("ATA").find("+FTSI:"), std::string::npos);
  std::vector<std::string> pages;
  for (;;) {
    // The reply opens with a bare CR LF, where At stops; the second read takes the line itself. A
    // line without CONNECT means no page is left and ends the loop.
    std::string r = h.At("AT+FDR", "\r\n");
    r += h.ReadUntil("\r\n");
    if (r.find("CONNECT") == std::string::npos) break;
    h.Send(std::string(1, kDc2));
    std::string raw = h.ReadUntil("OK\r\n"), data;
    for (size_t i = 0; i + 1 < raw.size(); ++i) {
      // The byte after a DLE is kept and the DLE dropped, so a doubled DLE yields one, while DLE
      // ETX ends the page. The loop bound keeps ++i inside the string.
      if (raw[i] == kDle && raw[++i] == kEtx) break;
      data += raw[i];
    }
    pages.push_back(ReverseBits(data));  // class 2 delivers the most significant bit first
    h.At("AT+FPTS=1");
  }
  ASSERT_EQ(pages.size(), 2u);
  WriteFaxTiff(dir + "/host.tif", pages, true);
  ExpectSamePages(ReadImages(dir + "/host.tif"), source);
  for (const std::string& e : modem.Errors()) ADD_FAILURE() << e;
}

}  // namespace
}  // namespace c2sim
