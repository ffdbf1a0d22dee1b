// The installed suite on a user's desktop, as a new user meets it: the build installed with
// cmake --install into a scratch prefix, printing set up with the installed set-up command on a
// cupsd of the test's own (whose environment holds nothing of ours), and users the test creates
// (CUPS runs the backend as root and starts the fax client as the user who printed; a user of the
// test's own keeps its files in a scratch home, where root's own home would be touched).
//
// A user's graphical session is an Xvfb, a session bus of the user's (dbus-daemon) and a runtime
// folder, with the programs of the session started as the user with its environment. This machine
// has no systemd-logind that knows the session, so the session is found as the backend finds it
// then: by the record the user's own programs leave at each start on a display
// (~/.config/vendrix/desktop-session, platform/kernel/desktop_session.h), written here by the
// device monitor kestrune, which the installed autostart entry starts in every session.
//
// Every case works through the X server (xdotool: pointer and keys) and CUPS (lp, lpstat) only,
// and keeps pictures of the screen in test-artefacts/installed-desktop/.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dist/tests/installed_suite.h"
#include "platform/imaging/tests/tiff_oracle.h"
#include "platform/spooler/tests/private_cupsd.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/xvfb.h"

namespace {

namespace fs = std::filesystem;
using vx::spooler::testing::Slurp;
using vx::spooler::testing::WaitFor;
using namespace vx::dist::testing;

// One letter page: a bar and a disc.
constexpr char kOnePage[] = R"(%!PS
<< /PageSize [612 792] >> setpagedevice
0 setgray 72 600 300 60 rectfill 300 300 80 0 360 arc fill showpage
)";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// "NAME=value" entries as words of a shell command.
std::string Words(const std::vector<std::string>& env) {
  std::string words;
  for (const std::string& entry : env) words += Quoted(entry) + " ";
  return words;
}

class InstalledDesktop : public InstalledSuite {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/dbus-daemon", "/usr/bin/import", "/usr/bin/ps2pdf"})
      if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing";
    InstalledSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    shots_ = vx::test::BuildPath("test-artefacts/installed-desktop");
    fs::create_directories(shots_);
  }

  void TearDown() override {
    // The users' clients, servers and buses end before their display does.
    InstalledSuite::TearDown();
    xvfb_.reset();
  }

  // The queue, on a cupsd whose backends are the installed ones, set up by the installed command.
  void SetUpPrinting() {
    StartCups(prefix_ + "/lib/cups/backend");
    if (HasFatalFailure()) return;
    std::string out;
    ASSERT_EQ(Shell(Setup(), &out), 0) << out;
  }

  // The user has been through the client's first start before: its settings say so, written by
  // the client's own settings store in a process of the user's (this program again, as the user).
  void FirstStartDone(const User& user) {
    ASSERT_EQ(RunChildAs(user, LoginEnvironment(user), "first_start_done", scratch_), 0)
        << Slurp(scratch_ + "/first_start_done.log");
  }

  // The fax server of the user's with one class 1 line, whose far machine (spandsp's fax terminal
  // behind modemsim) receives into `far`: what a user of a fax modem has running.
  void StartFaxServer(const User& user, const std::vector<std::string>& env, const std::string& far) {
    const std::string modemsim = scratch_ + "/modemsim";
    fs::copy_file(vx::test::ProgramPath("modemsim"), modemsim);
    chmod(modemsim.c_str(), 0755);
    // The user's machine-wide folder is in the user's data folder: the installation's may only be
    // written by root. The modem's line appears in its serial-port map.
    const std::string machine = user.home + "/.local/share/vendrix";
    fs::create_directories(machine);
    Shell("chown -R " + user.name + ":" + user.name + " " + Quoted(user.home + "/.local"));
    far_machine_ = SpawnAs(user, env,
                           {modemsim, "--root", machine, "--port", "1", "--receive", far, "--ident", "FAR FAX",
                            "--calls", "1", "--timeout", "0"},
                           "modemsim");
    const std::string line = machine + "/machine/serial/COM1";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(fs::symlink_status(line)); }, 30000)) << Log("modemsim");
    const std::string data = user.Config() + "/Application Data/Halvyn";
    fs::create_directories(data);
    std::ofstream(data + "/sarvane.INI") << "[FaxGeneral]\nAutoReceive=OFF\n[Port1]\nSend=1\nClass1=1\n";
    Shell("chown -R " + user.name + ":" + user.name + " " + Quoted(user.home + "/.config"));
    SpawnAs(user, env, {prefix_ + "/bin/sarvane", "/H"}, "sarvane");
    std::string out;
    ASSERT_TRUE(WaitFor([&] {
      return Shell("runuser -u " + user.name + " -- env -i " + Words(env) + " " + prefix_ + "/bin/tolvexctl devices",
                   &out) == 0;
    }, 60000)) << out << Log("sarvane");
  }

  // The user's session with all a working day has running: the fax server with its line, and the
  // device monitor the autostart entry starts, which records the session on the display.
  void StartWorkingDay(const User& user) {
    const std::vector<std::string> session = StartSession(user);
    const std::string far = fs::path(FarMachineFile()).parent_path();
    fs::create_directories(far);
    chown(far.c_str(), user.uid, user.gid);
    StartFaxServer(user, session, FarMachineFile());
    if (HasFatalFailure()) return;
    SpawnAs(user, session, {prefix_ + "/bin/kestrune"}, "kestrune");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(user.Config() + "/desktop-session"); }, 60000)) << Log("kestrune");
  }
  // What the far machine received.
  std::string FarMachineFile() const { return scratch_ + "/far/received.tif"; }

  // The user's graphical session: an X server, the user's session bus and runtime folder. The
  // environment the session's programs get ("NAME=value").
  std::vector<std::string> StartSession(const User& user) {
    xvfb_ = std::make_unique<vx::xtest::Xvfb>();
    std::string why;
    EXPECT_TRUE(xvfb_->Start(&why)) << why;
    const std::string runtime = scratch_ + "/run-" + user.name;
    fs::create_directories(runtime);
    chown(runtime.c_str(), user.uid, user.gid);
    chmod(runtime.c_str(), 0700);
    std::vector<std::string> env = LoginEnvironment(user);
    env.push_back("DISPLAY=" + xvfb_->display());
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
    env.push_back("CUPS_SERVER=" + cupsd_->Socket());
    SpawnAs(user, env, {"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=unix:path=" + runtime + "/bus"},
            "dbus");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(runtime + "/bus"); }, 10000)) << "no session bus";
    return env;
  }

  // Starts `argv` as `user` with `env`; its output in the scratch log `log`.log.
  pid_t SpawnAs(const User& user, const std::vector<std::string>& env, const std::vector<std::string>& argv,
                const std::string& log) {
    return vx::dist::testing::SpawnAs(user, env, argv, scratch_ + "/" + log + ".log");
  }
  // A PDF of `ps` in the scratch folder, readable by the users.
  std::string Pdf(const std::string& name, const std::string& ps) {
    const std::string pdf = scratch_ + "/" + name + ".pdf";
    std::ofstream(scratch_ + "/" + name + ".ps") << ps;
    std::string out;
    EXPECT_EQ(Shell("ps2pdf " + scratch_ + "/" + name + ".ps " + pdf, &out), 0) << out;
    chmod(pdf.c_str(), 0644);
    return pdf;
  }

  // `lp -d VendrixFax` as the user, from a shell of the user's with no session.
  void Print(const User& user, const std::string& file) {
    std::string out;
    ASSERT_EQ(Shell("runuser -u " + user.name + " -- env -i " + Cups() + "/usr/bin/lp -d VendrixFax " + file, &out), 0)
        << out;
  }

  // The shown X window whose title matches `title` (an extended regular expression), once it is
  // there; 0 after `ms`.
  unsigned long ShownWindow(const std::string& title, int ms = 120000) {
    unsigned long found = 0;
    WaitFor([&] {
      int status = 0;
      const std::string out = vx::test::RunCommand(
          "DISPLAY=" + xvfb_->display() + " xdotool search --onlyvisible --name " + Quoted(title) + " 2>/dev/null", status);
      // The first id listed; a window that goes while xdotool looks may leave it saying so instead.
      found = std::strtoul(out.c_str(), nullptr, 10);
      return found != 0;
    }, ms);
    return found;
  }

  // Keys and text through the X server, to the window under the pointer (no window manager).
  void X(const std::string& xdotool_args) {
    std::string out;
    EXPECT_TRUE(TryX(xdotool_args, &out)) << xdotool_args << ": " << out;
  }
  // The same where the window may have gone meanwhile; whether it went through.
  bool TryX(const std::string& xdotool_args, std::string* out = nullptr) {
    return Shell("DISPLAY=" + xvfb_->display() + " xdotool " + xdotool_args, out) == 0;
  }
  // The pointer into window `window`, `dy` pixels below its top, so that keys go to it.
  void PointInto(unsigned long window, int dy) {
    X("mousemove --window " + std::to_string(window) + " 40 " + std::to_string(dy));
  }

  // The screen as a person sees it, kept as `name`.png.
  std::string KeepScreen(const std::string& name) {
    const std::string path = shots_ + "/" + name + ".png";
    std::string out;
    EXPECT_EQ(Shell("DISPLAY=" + xvfb_->display() + " import -window root " + path, &out), 0) << out;
    return path;
  }

  // A digest of the screen's pixels: it changes when anything shown does.
  std::string ScreenSignature() const {
    std::string out;
    Shell("DISPLAY=" + xvfb_->display() + " import -window root -format '%#' info:", &out);
    return out;
  }

  // What lpstat says of the queue's jobs that are not completed, with their messages.
  std::string UnfinishedJobs() const {
    std::string out;
    Shell(Cups() + "lpstat -W not-completed -l -o VendrixFax", &out);
    return out;
  }

  std::string CupsLog() const { return Slurp(ErrorLog()); }
  std::string Log(const std::string& name) const { return Slurp(scratch_ + "/" + name + ".log"); }

  std::string shots_;
  pid_t far_machine_ = -1;  // modemsim: it ends after its one call
  std::unique_ptr<vx::xtest::Xvfb> xvfb_;
};

// The entries a desktop reads: faxdesk in the application menu with its icon, the device
// monitor started in every session; both valid, both naming the installed programs.
TEST_F(InstalledDesktop, TheMenuEntryAndTheAutostartEntryAreValidAndNameTheInstalledPrograms) {
  const std::string menu = prefix_ + "/share/applications/vendrix-faxdesk.desktop";
  const std::string autostart = prefix_ + "/etc/xdg/autostart/vendrix-kestrune.desktop";
  std::string out;
  ASSERT_EQ(Shell("desktop-file-validate " + menu + " " + autostart, &out), 0) << out;
  EXPECT_EQ(out, "") << "warnings or hints";
  const std::string entry = Slurp(menu), monitor = Slurp(autostart);
  EXPECT_NE(entry.find("\nExec=" + prefix_ + "/bin/faxdesk\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nCategories=Office;\n"), std::string::npos) << entry;
  EXPECT_NE(monitor.find("\nExec=" + prefix_ + "/bin/kestrune\n"), std::string::npos) << monitor;
  for (const char* icon : {"vendrix-faxdesk", "vendrix-kestrune"}) {
    const std::string png = prefix_ + "/share/icons/hicolor/32x32/apps/" + icon + ".png";
    EXPECT_EQ(Shell("identify -format '%w %h %m' " + png, &out), 0) << out;
    EXPECT_EQ(out, "32 32 PNG") << png;
  }
  EXPECT_NE(entry.find("\nIcon=vendrix-faxdesk\n"), std::string::npos) << entry;
  EXPECT_NE(monitor.find("\nIcon=vendrix-kestrune\n"), std::string::npos) << monitor;
}

// A desktop program: started from a terminal or a menu with DISPLAY set and nothing of ours, the
// installed faxdesk opens its window on that display (here its first start's question), and
// records the session it started in.
TEST_F(InstalledDesktop, FaxdeskStartedWithOnlyDisplaySetOpensItsWindowOnThatDisplay) {
  const User user = AddUser("menu");
  xvfb_ = std::make_unique<vx::xtest::Xvfb>();
  std::string why;
  ASSERT_TRUE(xvfb_->Start(&why)) << why;
  std::vector<std::string> env = LoginEnvironment(user);
  env.push_back("DISPLAY=" + xvfb_->display());
  SpawnAs(user, env, {prefix_ + "/bin/faxdesk"}, "faxdesk");
  const unsigned long window = ShownWindow("^Sender Information$");
  KeepScreen("faxdesk-started-with-display");
  ASSERT_NE(window, 0u) << "no window of faxdesk on " << xvfb_->display() << "\n" << Log("faxdesk");
  const std::string record = Slurp(user.Config() + "/desktop-session");
  EXPECT_NE(record.find("\nDISPLAY=" + xvfb_->display() + "\n"), std::string::npos) << record;
}

// faxdesk closed, a PDF printed with lp as a user whose session runs (its device monitor started
// by the autostart entry): the backend starts faxdesk on that session's display with the wizard
// holding the pages, the user sends it with the keys, and the far machine receives the page.
TEST_F(InstalledDesktop, APrintWithFaxdeskClosedOpensTheWizardOnTheUsersDisplayAndIsSent) {
  SetUpPrinting();
  const User user = AddUser("send");
  FirstStartDone(user);
  ASSERT_FALSE(HasFatalFailure());
  StartWorkingDay(user);
  ASSERT_FALSE(HasFatalFailure());

  Print(user, Pdf("letter", kOnePage));
  const unsigned long wizard = ShownWindow("^Send a Fax$");
  KeepScreen("print-with-faxdesk-closed-wizard");
  ASSERT_NE(wizard, 0u) << "no wizard on the display\n" << CupsLog() << Log("faxdesk");
  EXPECT_TRUE(WaitFor([&] { return JobEnd(1) == "completed"; }, 60000)) << JobEnd(1) << "\n" << CupsLog();

  // The recipient typed as a person types it: a click into the name field (where the wizard's
  // layout puts it, below its caption), the name, then the fax number two fields on.
  X("mousemove --window " + std::to_string(wizard) + " 300 77 click 1");
  X("type --delay 30 'Dee Park'");
  X("key Tab Tab");
  X("type --delay 30 5550104");
  KeepScreen("print-with-faxdesk-closed-recipient");
  // On through the steps with the keys: Enter to the cover page step, Alt+N for no cover page and
  // Enter to the documents (the printed one listed), Enter to the options, Enter to finish. A step
  // may take a while to come (the document is made ready first): each key waits for the last.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"key Return", "cover-page"}, {"key alt+n Return", "documents"}, {"key Return", "options"}};
  for (const auto& [keys, shown] : steps) {
    const std::string before = ScreenSignature();
    X(keys);
    ASSERT_TRUE(WaitFor([&] { return ScreenSignature() != before; }, 240000)) << keys << " did nothing";
    // The pages are made ready behind a progress box; a key pressed on it would cancel them.
    ASSERT_TRUE(WaitFor([&] { return ShownWindow("^Preparing Fax$", 500) == 0; }, 240000)) << "still preparing";
    std::string last = ScreenSignature();
    WaitFor([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const std::string now = ScreenSignature();
      return std::exchange(last, now) == now;
    }, 30000);
    KeepScreen("print-with-faxdesk-closed-" + shown);
  }
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return ShownWindow("^Send a Fax$", 1000) == 0; }, 240000)) << "the wizard did not finish";
  KeepScreen("print-with-faxdesk-closed-sent");
  // The far machine hangs up after its call, with the fax in its file.
  ASSERT_EQ(vx::test::WaitChild(far_machine_, 300000), 0) << Log("modemsim") << Log("sarvane");
  KeepScreen("print-with-faxdesk-closed-received");
  const std::vector<vx::imaging::testing::Page> pages = vx::imaging::testing::LibtiffReadPages(FarMachineFile());
  ASSERT_EQ(pages.size(), 1u) << "the printed page, and no cover page";
  // The bar and the disc cover about a twelfth of the page: the page came whole, not blank.
  size_t ink = 0;
  for (uint8_t bits : pages[0].rows) ink += size_t(std::popcount(bits));
  EXPECT_GT(ink, pages[0].rows.size() * 8 / 25);
}

// A user who never started faxdesk prints: the first start's questions come on the display, and
// after them the wizard with the printed pages.
TEST_F(InstalledDesktop, ANewUsersFirstPrintRunsTheFirstStartOnTheDisplayThenTheWizard) {
  SetUpPrinting();
  const User user = AddUser("new");
  StartWorkingDay(user);
  ASSERT_FALSE(HasFatalFailure());

  Print(user, Pdf("letter", kOnePage));
  const unsigned long sender = ShownWindow("^Sender Information$");
  KeepScreen("first-print-sender-question");
  ASSERT_NE(sender, 0u) << "no first start on the display\n" << CupsLog();
  PointInto(sender, 40);
  X("type --delay 30 'Ann Tester'");
  X("key alt+f");
  X("type --delay 30 5551234");
  X("key Return");
  // The modem question looks for the modems first; a single modem found it takes by itself, else
  // OK takes what it found.
  if (const unsigned long modem = ShownWindow("^Fax Modem$", 30000)) {
    KeepScreen("first-print-modem-question");
    std::this_thread::sleep_for(std::chrono::seconds(5));
    if (ShownWindow("^Fax Modem$", 500) == modem &&
        TryX("mousemove --window " + std::to_string(modem) + " 40 20"))
      TryX("key Return");
  }
  const unsigned long wizard = ShownWindow("^Send a Fax$");
  KeepScreen("first-print-wizard");
  ASSERT_NE(wizard, 0u) << "no wizard after the first start\n" << CupsLog() << Log("faxdesk");
  EXPECT_TRUE(WaitFor([&] { return JobEnd(1) == "completed"; }, 60000)) << JobEnd(1) << "\n" << CupsLog();
  // The pages the wizard holds are the user's, whole.
  std::vector<std::string> pages;
  for (const auto& entry : fs::directory_iterator(user.PrinterFolder())) pages.push_back(entry.path().string());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(vx::imaging::testing::LibtiffReadPages(pages[0]).size(), 1u) << pages[0];
}

// A user with no graphical session prints: no client is started where nobody would see it, the
// job is held (not completed) with the reason lpstat shows, and the next start of faxdesk on the
// user's display tells of it; the user asks to fax it now, and the wizard opens with its pages.
TEST_F(InstalledDesktop, WithNoSessionTheJobIsHeldWithItsReasonAndTheNextStartOffersIt) {
  SetUpPrinting();
  const User user = AddUser("away");
  FirstStartDone(user);
  ASSERT_FALSE(HasFatalFailure());
  Print(user, Pdf("price-list", kOnePage));
  std::string jobs;
  ASSERT_TRUE(WaitFor([&] { return (jobs = UnfinishedJobs()).find("could not be opened") != std::string::npos; },
                      120000))
      << jobs << CupsLog();
  EXPECT_NE(jobs.find("the fax program could not be opened on your desktop: no desktop session of yours was found"),
            std::string::npos)
      << jobs;
  EXPECT_EQ(JobEnd(1), "") << "the job ended\n" << CupsLog();
  EXPECT_FALSE(fs::exists(user.PrinterFolder()) && !fs::is_empty(user.PrinterFolder()));

  // The user logs in and starts faxdesk.
  const std::vector<std::string> session = StartSession(user);
  SpawnAs(user, session, {prefix_ + "/bin/faxdesk"}, "faxdesk");
  const unsigned long question = ShownWindow("^Vendrix Fax$");
  KeepScreen("held-print-next-start-question");
  ASSERT_NE(question, 0u) << Log("faxdesk");
  PointInto(question, 30);
  X("key Return");
  const unsigned long wizard = ShownWindow("^Send a Fax$");
  KeepScreen("held-print-wizard");
  ASSERT_NE(wizard, 0u) << "the held document did not come\n" << UnfinishedJobs() << CupsLog() << Log("faxdesk");
  EXPECT_TRUE(WaitFor([&] { return JobEnd(1) == "completed"; }, 60000)) << JobEnd(1) << "\n" << CupsLog();
  std::vector<std::string> pages;
  for (const auto& entry : fs::directory_iterator(user.PrinterFolder())) pages.push_back(entry.path().string());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(vx::imaging::testing::LibtiffReadPages(pages[0]).size(), 1u) << pages[0];
}

}  // namespace
