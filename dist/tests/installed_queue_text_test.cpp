// The fax queue as a user meets it on an installed machine: the print dialogs' description and
// location of the queue, its status line after a failed job and at the next, and a UTF-8 text
// with German and Japanese printed with lp, whose page reaches the fax client drawn as the wizard
// draws the same file attached to a fax (compared by the lines' ink and extent in inches, and
// with no empty boxes in place of the Japanese characters).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dist/tests/installed_suite.h"
#include "platform/imaging/png_io.h"
#include "platform/imaging/tests/tiff_oracle.h"
#include "platform/imaging/tiff_pages.h"
#include "platform/sarvlib/FaxCreate.h"
#include "platform/sarvlib/tests/InkBands.h"
#include "platform/spooler/tests/private_cupsd.h"
#include "tools/testmain/vx_test.h"

namespace {

namespace fs = std::filesystem;
using vx::dist::testing::Shell;
using vx::imaging::testing::LibtiffReadPages;
using vx::imaging::testing::LibtiffTags;
using vx::imaging::testing::Page;
using vx::sarvlib::testing::InkAt;
using vx::sarvlib::testing::InkBand;
using vx::sarvlib::testing::InkBands;
using vx::spooler::testing::Slurp;
using vx::spooler::testing::WaitFor;

class InstalledQueue : public vx::dist::testing::InstalledSuite {
 protected:
  // The queue set up as an administrator does, the fax client's stand-in receiving, and a user.
  void SetUpQueue() {
    StartCups(prefix_ + "/lib/cups/backend");
    ASSERT_FALSE(HasFatalFailure());
    std::string out;
    ASSERT_EQ(Shell(Setup() + " --application " + Faxpeer(), &out), 0) << out;
    RecordDesktopOf(AddUser());
    ASSERT_FALSE(HasFailure());
  }
  std::string Faxpeer() const { return prefix_ + "/bin/faxpeer"; }
  // A file of the scratch folder the user may read.
  std::string UserFile(const std::string& name, const std::string& content) {
    const std::string path = scratch_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), 0644);
    return path;
  }
  // `lpstat -l -p` on the queue, as any program reads it.
  std::string Listing() {
    std::string out;
    Shell(Cups() + "LC_ALL=C lpstat -l -p VendrixFax", &out);
    return out;
  }
  // The status line: what follows the queue's first line, before its long listing.
  std::string StatusLine() {
    std::istringstream in(Listing());
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    return second.find("Form mounted:") == std::string::npos ? second : "";
  }
  std::string Field(const std::string& name) {
    std::istringstream in(Listing());
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find(name + ": ");
      if (at != std::string::npos) return line.substr(at + name.size() + 2);
      if (line == "\t" + name + ":") return "";
    }
    return "(no " + name + " line)";
  }
  // Waits for job `job` to end and says how it ended.
  std::string EndOf(int job) {
    WaitFor([&] { return !JobEnd(job).empty(); }, 120000);
    return JobEnd(job);
  }
};

TEST_F(InstalledQueue, DialogsShowADescriptionAndLocationAndAFailedJobsStatusGoesWithTheNextJob) {
  SetUpQueue();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(Field("Description"), "Vendrix Fax");
  EXPECT_EQ(Field("Location"), "Fax port FAX1 on this computer");
  std::string out;
  ASSERT_EQ(Shell(Setup() + " --application " + Faxpeer(), &out), 0) << out;
  EXPECT_NE(out.find("nothing changed"), std::string::npos) << out;
  // What an administrator gave the queue stays when the set-up runs again.
  ASSERT_EQ(Shell(Cups() + "lpadmin -p VendrixFax -L 'Front office'", &out), 0) << out;
  ASSERT_EQ(Shell(Setup() + " --application " + Faxpeer(), &out), 0) << out;
  EXPECT_EQ(Field("Location"), "Front office");

  // The fax client cannot be started: the job is held, and the status line says why in plain words.
  const std::string letter = UserFile("letter.txt", "Dear Sir,\nthe figures follow.\n");
  ASSERT_EQ(Shell(PortAdmin() + " set-app FAX1 " + prefix_ + "/bin/no-such-client", &out), 0) << out;
  ASSERT_EQ(Shell(LpAsUser("-d VendrixFax " + letter), &out), 0) << out;
  std::string failed;
  EXPECT_TRUE(WaitFor(
      [&] {
        failed = StatusLine();
        return failed.find("could not be opened on your desktop: the fax program could not be started") !=
               std::string::npos;
      },
      120000))
      << failed << "\n"
      << Slurp(ErrorLog());
  EXPECT_EQ(failed.find("stream"), std::string::npos) << failed;
  EXPECT_NE(JobEnd(1), "completed") << Slurp(ErrorLog());
  ASSERT_EQ(Shell(Cups() + "cancel VendrixFax-1", &out), 0) << out;

  // With the client back, the next job's status is its own from its start to its end.
  ASSERT_EQ(Shell(PortAdmin() + " set-app FAX1 " + Faxpeer(), &out), 0) << out;
  ASSERT_EQ(Shell(LpAsUser("-d VendrixFax " + letter), &out), 0) << out;
  std::set<std::string> seen;
  ASSERT_TRUE(WaitFor(
      [&] {
        seen.insert(StatusLine());
        return !JobEnd(2).empty();
      },
      120000));
  EXPECT_EQ(JobEnd(2), "completed") << Slurp(ErrorLog());
  seen.insert(StatusLine());
  for (const std::string& status : seen) EXPECT_NE(status, failed) << "the failed job's status stayed";
}

// The band's glyphs as their own small bitmaps, split at blank columns. Characters a font lacks
// are drawn as one empty box each, all alike.
std::set<std::string> GlyphShapes(const Page& p, const InkBand& b, size_t* count) {
  std::set<std::string> shapes;
  *count = 0;
  auto blank = [&](int x) {
    for (int y = b.top; y <= b.bottom; ++y)
      if (InkAt(p, x, y)) return false;
    return true;
  };
  for (int x = b.left; x <= b.right;) {
    if (blank(x)) {
      ++x;
      continue;
    }
    std::string shape;
    for (; x <= b.right && !blank(x); ++x)
      for (int y = b.top; y <= b.bottom; ++y) shape += InkAt(p, x, y) ? '#' : '.';
    shapes.insert(shape);
    ++*count;
  }
  return shapes;
}

void Keep(const Page& page, const std::string& name) {
  const std::string dir = vx::test::BuildPath("test-artefacts/installed-desktop");
  fs::create_directories(dir);
  vx::imaging::BilevelPage png;
  png.width = page.width;
  png.height = page.height;
  png.rows = page.rows;
  std::string error;
  EXPECT_TRUE(vx::imaging::WritePngBilevel(dir + "/" + name + ".png", png, {}, &error)) << error;
}

TEST_F(InstalledQueue, AGermanAndJapaneseTextPrintedWithLpIsDrawnAsTheWizardDrawsIt) {
  SetUpQueue();
  ASSERT_FALSE(HasFailure());
  const std::string text =
      "Grüße aus München: Straßenbahn um 10:15\n"
      "日本語のファクス送信テストです\n"
      "Ende.\n";
  const std::string file = UserFile("grüße.txt", text);
  std::string out;
  ASSERT_EQ(Shell(LpAsUser("-d VendrixFax '" + file + "'"), &out), 0) << out;
  ASSERT_EQ(EndOf(1), "completed") << Slurp(ErrorLog());

  std::vector<std::string> faxes;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(PrinterFolder(), ec)) faxes.push_back(entry.path().string());
  ASSERT_EQ(faxes.size(), 1u) << PrinterFolder();
  const std::vector<Page> printed = LibtiffReadPages(faxes[0]);
  ASSERT_EQ(printed.size(), 1u);
  Keep(printed[0], "text_printed_with_lp");

  // The same file attached in the wizard: the fax file _FaxCreate makes of it.
  const std::string wizard_file = vx::test::Root() + "/tmp/wizard.tif";
  fs::create_directories(vx::test::Root() + "/tmp");
  ASSERT_EQ(vx::sarvlib::CreateFaxFile(file, wizard_file), 0);
  const std::vector<Page> wizard = LibtiffReadPages(wizard_file);
  ASSERT_EQ(wizard.size(), 1u);
  Keep(wizard[0], "text_attached_in_the_wizard");

  // Both pages hold the three lines, alike in inches: as wide, as tall, as much ink.
  const auto ours = LibtiffTags(faxes[0], 0), theirs = LibtiffTags(wizard_file, 0);
  ASSERT_GT(ours.xres * ours.yres * theirs.xres * theirs.yres, 0.0f);
  const std::vector<InkBand> a = InkBands(printed[0]), b = InkBands(wizard[0]);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const double width_a = (a[i].right - a[i].left + 1) / ours.xres,
                 width_b = (b[i].right - b[i].left + 1) / theirs.xres;
    const double height_a = (a[i].bottom - a[i].top + 1) / ours.yres,
                 height_b = (b[i].bottom - b[i].top + 1) / theirs.yres;
    const double ink_a = a[i].ink / (ours.xres * ours.yres), ink_b = b[i].ink / (theirs.xres * theirs.yres);
    EXPECT_NEAR(width_a / width_b, 1.0, 0.06) << width_a << " in against " << width_b;
    EXPECT_NEAR(height_a / height_b, 1.0, 0.15) << height_a << " in against " << height_b;
    EXPECT_NEAR(ink_a / ink_b, 1.0, 0.15) << ink_a << " square inches against " << ink_b;
  }
  // The Japanese line is its characters, not a row of boxes.
  size_t glyphs = 0;
  const std::set<std::string> shapes = GlyphShapes(printed[0], a[1], &glyphs);
  EXPECT_GE(glyphs, 14u);
  EXPECT_GE(shapes.size(), 12u) << "of " << glyphs << " glyphs";
}

}  // namespace
