// The demonstration's steps as scripts/demo runs them, so that a change which breaks the main job
// shows in the test run: each step's result is checked by an independent reader (libtiff's
// tiffinfo, python3-dbfread, Pillow).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/testmain/vx_test.h"

namespace {

struct Result {
  int status;
  std::string out;
};

// Runs a command in the user area of the test's system root, as the demo does.
Result Sh(const std::string& command) {
  std::string full = "cd '" + vx::test::Root() + "/user' && " + command + " 2>&1";
  Result r{-1, {}};
  FILE* p = popen(full.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

const std::string kDemo = vx::test::ProgramPath("faxdemo");

TEST(FaxDemo, PageQueueSendAndPictureAgreeWithIndependentReaders) {
  Result page = Sh(kDemo + " page letter.tif");
  ASSERT_EQ(page.status, 0) << page.out;
  Result tiff = Sh("tiffinfo letter.tif");
  ASSERT_EQ(tiff.status, 0) << tiff.out;
  EXPECT_NE(tiff.out.find("Image Width: 1728 Image Length: 2200"), std::string::npos) << tiff.out;
  EXPECT_NE(tiff.out.find("CCITT Group 3"), std::string::npos) << tiff.out;
  EXPECT_NE(tiff.out.find("204, 196"), std::string::npos) << tiff.out;

  // Nothing is due before a job is queued.
  Result idle = Sh(kDemo + " send faxlog32.dbf 4 session.log");
  EXPECT_EQ(idle.status, 1) << idle.out;
  EXPECT_NE(idle.out.find("no job is due"), std::string::npos) << idle.out;

  Result queue = Sh(kDemo + " queue faxlog32.dbf \"$PWD/letter.tif\" 555-1234 'Ann Example' Demonstration");
  ASSERT_EQ(queue.status, 0) << queue.out;
  Result send = Sh(kDemo + " send faxlog32.dbf 4 session.log");
  ASSERT_EQ(send.status, 0) << send.out;
  EXPECT_NE(send.out.find("MCF: page received well"), std::string::npos) << send.out;
  EXPECT_NE(send.out.find("1 of 1 page(s) sent"), std::string::npos) << send.out;
  EXPECT_EQ(send.out.find("scripted modem stopped"), std::string::npos) << send.out;
  // What went to the modem decodes to the letter, dot for dot.
  Result same = Sh("/usr/bin/python3 " + vx::test::SourcePath("tools/demo/compare_pages.py") +
                   " letter.tif sent-page1.tif");
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_NE(same.out.find("identical: 1728x2200 dots"), std::string::npos) << same.out;

  Result list = Sh("/usr/bin/python3 " + vx::test::SourcePath("tools/demo/list_log.py") + " faxlog32.dbf");
  ASSERT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find("   1  Completed  Ann Example   555-1234    Demonstration     +1 212 555 1234    1/1"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("letter.tif"), std::string::npos) << list.out;

  // Sent jobs are not sent again.
  Result again = Sh(kDemo + " send faxlog32.dbf 4 session.log");
  EXPECT_EQ(again.status, 1) << again.out;

  Result png = Sh(kDemo + " png letter.tif letter.png");
  ASSERT_EQ(png.status, 0) << png.out;
  Result pil = Sh("/usr/bin/python3 -c 'from PIL import Image; im = Image.open(\"letter.png\"); "
               "print(im.size, im.mode, sum(1 for p in im.getdata() if p == 0) > 1000)'");
  EXPECT_EQ(pil.out, "(1728, 2200) 1 True\n");
}

TEST(FaxDemo, EveryPageOfAFaxBecomesAPicture) {
  ASSERT_EQ(Sh(kDemo + " page letter.tif").status, 0);
  Result two = Sh("tiffcp letter.tif letter.tif two.tif");
  ASSERT_EQ(two.status, 0) << two.out;
  Result pages = Sh(kDemo + " pages two.tif out/fax");
  EXPECT_NE(pages.status, 0) << "a missing folder must fail: " << pages.out;
  pages = Sh("mkdir out && " + kDemo + " pages two.tif out/fax");
  ASSERT_EQ(pages.status, 0) << pages.out;
  Result pil = Sh("/usr/bin/python3 -c 'import glob; from PIL import Image; "
                  "print([(f, Image.open(f).size) for f in sorted(glob.glob(\"out/*\"))])'");
  EXPECT_EQ(pil.out, "[('out/fax-page1.png', (1728, 2200)), ('out/fax-page2.png', (1728, 2200))]\n");
  EXPECT_NE(Sh(kDemo + " pages missing.tif out/none").status, 0);
}

}  // namespace
