/*
 * Builds a user's surroundings around one test and drives faxdesk in them from outside, as a
 * separate process. SetUp puts the scratch folder and HOME under the test's root; lines, printing,
 * contacts and documents are then added by the helpers a test calls, mostly by running
 * command-line tools or writing files. Once faxdesk_ holds a running program, the window helpers
 * poll it by process id until a state appears or time runs out. MainWindow() has to run before the
 * helpers that rely on main_, such as WaitModal and WaitSentRows. The log helpers read the
 * server's side, so a test can compare both ends.
 */
#include "client/e2e/ClientSuite.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <thread>

#include "client/core/DataFolders.h"
#include "client/core/UserInformationDialog.h"
#include "client/core/tests/FaxdeskDrive.h"
#include "platform/kernel/system_root.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::e2e {

namespace fs = std::filesystem;
using vx::uidrive::TopWindow;

namespace {

// Quotes a word for the shell.
std::string Quoted(const std::string& word) {
  // A single quote cannot stand inside single quotes, so it closes the word, adds an escaped quote
  // and opens the word again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Two letter pages in PostScript: a bar and a disc; then a frame and a bar.
constexpr char kLetterPages[] = R"(%!PS
<< /PageSize [612 792] >> setpagedevice
0 setgray 72 600 300 60 rectfill 300 400 80 0 360 arc fill showpage
0 setgray 3 setlinewidth 100 100 400 500 rectstroke 72 200 400 40 rectfill showpage
)";

constexpr char kLetterText[] =
    "Quarterly figures\n\n"
    "Dear Ms Reyes,\n\n"
    "please find the figures of the last quarter below. The totals were checked twice.\n\n"
    "North 1200    South 950    East 1410    West 870\n\n"
    "Kind regards,\nthe accounts office\n";

// A printer that takes PDF: what is printed to it arrives in its file as a PDF made by CUPS's own
// filters, which pdfinfo or pdftotext can read (a queue without a driver would pass the job on as
// it came, or not at all).
constexpr char kPostScriptPrinter[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PAPER.PPD"
*Manufacturer: "Test"
*Product: "(Paper)"
*ModelName: "Paper"
*ShortNickName: "Paper"
*NickName: "Paper printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "0 0 612 792"
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
)PPD";

// Appends the low `bytes` bytes of the value, lowest first, as BMP headers need them: 54 in 4
// bytes gives 36 00 00 00 in hex.
void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

}  // namespace

// Runs through the shell, so callers quote file names with Quoted(). The raw status is turned into
// an exit code before it is handed out, and it is dropped when `status` is null.
std::string ClientSuite::Run(const std::string& command, int* status) {
  int s = 0;
  std::string out = vx::test::RunCommand(command + " 2>&1", s);
  if (status) *status = vx::test::ExitCode(s);
  return out;
}

void ClientSuite::SetUp() {
  ServerOnModems::SetUp();
  scratch_ = vx::test::Root() + "/scratch";
  fs::create_directories(scratch_);
  // The user's own settings (lpoptions, LibreOffice's profile) live in the test's root, never in
  // the real home.
  const std::string home = vx::test::Root() + "/home";
  fs::create_directories(home);
  // Programs started from here on inherit this HOME, so it has to be set before the print tools,
  // LibreOffice or faxdesk run.
  setenv("HOME", home.c_str(), 1);
  vx::test::SeedOfficeProfile(home + "/.config/libreoffice/4");
  // The CUPS tools read this variable; an inherited value would send them to whatever server it
  // names.
  unsetenv("CUPS_SERVER");
}

void ClientSuite::TearDown() {
  // faxdesk first: it talks to the server and the spooler while it closes.
  faxdesk_.reset();
  ServerOnModems::TearDown();
  // The error_code form keeps remove_all from throwing, so one folder that cannot be removed does
  // not stop the removal of the others.
  std::error_code ignored;
  for (const std::string& folder : outsideRoot_) fs::remove_all(folder, ignored);
}

void ClientSuite::AddLines(int count) {
  for (int port = 1; port <= count; ++port) {
    SendPort(port);
    Modem(port, {});
  }
}

// Three steps: prepare the port and its modem, ask the server to detect it, then wait up to 60
// seconds for the port to turn up. An empty answer from the detection counts as a refusal. A
// negative PortFlags means that the port is not there yet, while flags of 0 already count as
// present.
bool ClientSuite::AttachLine(int port) {
  SendPort(port);
  Modem(port, {});
  if (server::testing::Tolvexctl({"detect", std::to_string(port)}).empty()) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (PortFlags(port) < 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Asked once more after the loop, so a port that turned up during the last sleep still counts.
  return PortFlags(port) >= 0;
}

// The order matters: cupsd has to run before queues are made, and the port is added before its
// program is set and the queue installed on it. An ASSERT leaves just this method, so a caller
// that must not go on after a failure has to check for it.
void ClientSuite::StartPrinting() {
  ASSERT_FALSE(printing_) << "the print road is started once";
  // FileDevice Yes lets cupsd accept file: destinations, which both the Office queue here and
  // AddFilePrinter() use.
  ASSERT_TRUE(cups_.Start(vx::test::ProgramPath("peltrane"), "FileDevice Yes\n")) << cups_.ErrorLog();
  printing_ = true;
  // The monitor's port and the program it hands printed faxes to, as the set-up command makes
  // them, in the test's root.
  int status = 0;
  const std::string portadmin = vx::test::ProgramPath("portadmin");
  std::string out = Run(portadmin + " add FAX1", &status);
  ASSERT_EQ(status, 0) << out;
  out = Run(portadmin + " set-app FAX1 " + Quoted(vx::test::ProgramPath("faxdesk")), &status);
  ASSERT_EQ(status, 0) << out;
  out = Run(vx::test::SourcePath("tools/faxqueue/install-queue") + " " + Quoted(vx::test::ProgramPath("peltrane-filter")) +
                " FAX1",
            &status);
  ASSERT_EQ(status, 0) << out;
  // The user's default is another printer, which printing a document to fax must leave as it is.
  // What reaches it lands in a file of the test's root, never on a device of the machine.
  out = Run("lpadmin -p Office -E -v " + Quoted("file://" + vx::test::Root() + "/office-printer.out") +
                " && lpoptions -d Office",
            &status);
  ASSERT_EQ(status, 0) << out;
  // Read back through lpstat instead of assumed, so a later comparison with DefaultBefore() sets
  // two answers of the same command side by side.
  defaultBefore_ = UserDefaultDestination();
  ASSERT_EQ(defaultBefore_, "Office");
}

// The returned path is where the output will land; nothing is there until a job has been printed.
// The process id in the folder's name keeps test programs that run side by side apart.
std::string ClientSuite::AddFilePrinter(const std::string& name) {
  // cupsd writes the file as its own user: a folder anyone may write.
  const std::string dir = "/tmp/vxprint-" + std::to_string(getpid()) + "-" + name;
  fs::create_directories(dir);
  // Noted before the remaining steps, so TearDown removes the folder even when lpadmin fails.
  outsideRoot_.push_back(dir);
  fs::permissions(dir, fs::perms::all | fs::perms::sticky_bit);
  const std::string file = dir + "/output", ppd = scratch_ + "/" + name + ".ppd";
  // The temporary stream is closed at the end of this statement, so lpadmin finds the complete PPD
  // on disk.
  std::ofstream(ppd) << kPostScriptPrinter;
  int status = 0;
  const std::string out =
      Run("lpadmin -p " + Quoted(name) + " -E -P " + Quoted(ppd) + " -v " + Quoted("file://" + file), &status);
  EXPECT_EQ(status, 0) << out;
  return file;
}

std::string ClientSuite::UserDefaultDestination() const {
  const std::string out = Run("lpstat -d");
  const std::string tag = "system default destination: ";
  const size_t at = out.find(tag);
  if (at == std::string::npos) return "";
  // Takes the rest of the line after the tag: "system default destination: Office" gives "Office".
  // Without a line end the length becomes huge and substr stops at the end of the text.
  return out.substr(at + tag.size(), out.find('\n', at) - at - tag.size());
}

std::string ClientSuite::ContactFolder() const {
  return vx::kernel::RootDir(vx::kernel::RootArea::User) + "/contacts";
}

std::string ClientSuite::AddContact(const Person& person) {
  // The counter runs on across the tests of one process, so a UID is not used twice there, but a
  // test should use the returned UID and not expect it to start at 1.
  static int counter = 0;
  const std::string uid = "e2e-contact-" + std::to_string(++counter);
  fs::create_directories(ContactFolder());
  // Binary mode leaves the CRLF line ends of the vCard format as written. The whole name goes into
  // the first part of N, followed by four empty parts, and an empty company leaves out the ORG
  // line.
  std::ofstream(ContactFolder() + "/" + uid + ".vcf", std::ios::binary)
      << "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" << uid << "\r\nFN:" << person.name << "\r\nN:" << person.name
      << ";;;;\r\n"
      << (person.company.empty() ? "" : "ORG:" + person.company + "\r\n") << "TEL;TYPE=home,fax:" << person.fax
      << "\r\nEND:VCARD\r\n";
  return uid;
}

// Members are the UIDs that AddContact() returned; e2e-contact-1 becomes
// MEMBER:urn:uuid:e2e-contact-1. Nothing checks that such a card exists.
std::string ClientSuite::AddGroup(const std::string& name, const std::vector<std::string>& memberUids) {
  static int counter = 0;
  const std::string uid = "e2e-group-" + std::to_string(++counter);
  fs::create_directories(ContactFolder());
  std::ofstream card(ContactFolder() + "/" + uid + ".vcf", std::ios::binary);
  card << "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nUID:" << uid << "\r\nFN:" << name << "\r\n";
  for (const std::string& member : memberUids) card << "MEMBER:urn:uuid:" << member << "\r\n";
  card << "END:VCARD\r\n";
  return uid;
}

std::string ClientSuite::Khard(const std::string& args) const {
  // The configuration is written anew at each call. With /bin/false as the editor, a command that
  // would open one ends at once and does not wait for input. `args` goes to the shell as it
  // stands, so a caller quotes words that need it.
  const std::string config = scratch_ + "/khard.conf";
  std::ofstream(config) << "[addressbooks]\n[[book]]\npath = " << ContactFolder()
                        << "\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n";
  return Run("khard -c " + Quoted(config) + " " + args);
}

std::string ClientSuite::LogoFile() {
  const int size = LogoSize();
  // BMP rows are padded to a multiple of four bytes. At 96 pixels a row takes 288 bytes and needs
  // no padding, and the file comes to 54 + 288 * 96 = 27702 bytes; another LogoSize() may need the
  // padding.
  const int stride = (size * 3 + 3) / 4 * 4;
  std::string bmp = "BM";
  PutLe(bmp, uint32_t(54 + stride * size), 4);
  PutLe(bmp, 0, 4);
  // Pixels start at byte 54: a 14-byte file header and the 40-byte information header whose size
  // comes next. The fields have to keep this order and width. The height is positive, which in a
  // BMP means that rows are stored from the bottom up.
  PutLe(bmp, 54, 4);
  PutLe(bmp, 40, 4);
  PutLe(bmp, uint32_t(size), 4);
  PutLe(bmp, uint32_t(size), 4);
  PutLe(bmp, 1, 2);
  PutLe(bmp, 24, 2);
  PutLe(bmp, 0, 4);
  PutLe(bmp, uint32_t(stride * size), 4);
  PutLe(bmp, 3780, 4);
  PutLe(bmp, 3780, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 0, 4);
  for (int y = 0; y < size; ++y) {
    std::string row;
    for (int x = 0; x < size; ++x) {
      // A white cross through a black square.
      const bool cross = std::abs(x - size / 2) < size / 10 || std::abs(y - size / 2) < size / 10;
      row.append(3, cross ? char(0xFF) : char(0));
    }
    row.resize(size_t(stride), 0);
    bmp += row;
  }
  const std::string path = scratch_ + "/logo.bmp";
  std::ofstream(path, std::ios::binary) << bmp;
  return path;
}

std::string ClientSuite::OdtDocument() {
  const std::string text = scratch_ + "/figures.txt";
  std::ofstream(text) << kLetterText;
  int status = 0;
  // A profile of its own: LibreOffice instances of tests side by side do not meet.
  vx::test::SeedOfficeProfile(scratch_ + "/lo-profile");
  const std::string out = Run("soffice -env:UserInstallation=file://" + scratch_ + "/lo-profile --headless --convert-to odt --outdir " +
                                  Quoted(scratch_) + " " + Quoted(text),
                              &status);
  const std::string odt = scratch_ + "/figures.odt";
  // Both are checked because the exit status alone does not show that a document was written.
  // LibreOffice names the result after its input, so figures.txt becomes figures.odt.
  EXPECT_TRUE(status == 0 && fs::exists(odt)) << out;
  return odt;
}

std::string ClientSuite::PdfDocument() {
  const std::string ps = scratch_ + "/letter.ps", pdf = scratch_ + "/letter.pdf";
  std::ofstream(ps) << kLetterPages;
  int status = 0;
  const std::string out = Run("ps2pdf " + Quoted(ps) + " " + Quoted(pdf), &status);
  EXPECT_EQ(status, 0) << out;
  return pdf;
}

// The first-run mark and the cover pages have to be in place before the process starts. On a
// second call the new run is built before the old one is destroyed, so reset faxdesk_ first if the
// two must not overlap; main_ also keeps the old handle until MainWindow() is called again.
vx::uidrive::testing::FaxdeskRun& ClientSuite::StartFaxdesk(bool onX) {
  // The user has run the client before: no first-run questions, and the stock cover pages in the
  // user's folder as the first run leaves them.
  EXPECT_TRUE(vx::client::testing::MarkFirstRunDone());
  vx::client::testing::InstallStockCoverPages();
  faxdesk_ = std::make_unique<vx::uidrive::testing::FaxdeskRun>(std::vector<std::string>{}, onX);
  return *faxdesk_;
}

// Leaves out MarkFirstRunDone(), which StartFaxdesk() calls, so that the question appears. The
// cover pages go to the machine-wide folder before the start, where faxdesk can find them.
TopWindow ClientSuite::StartFaxdeskFirstTime(const Person& sender, bool onX) {
  const fs::path installed = fs::path(vx::kernel::RootDir(vx::kernel::RootArea::Machine)) / kDataRootName / "coverpgs";
  fs::create_directories(installed);
  for (const auto& page : fs::directory_iterator(vx::test::BuildPath("coverpgs")))
    fs::copy_file(page.path(), installed / page.path().filename(), fs::copy_options::overwrite_existing);
  faxdesk_ = std::make_unique<vx::uidrive::testing::FaxdeskRun>(std::vector<std::string>{}, onX);
  // main_ is not known yet, so WaitModal cannot leave the main window out here. The class check
  // below shows whether the dialog that came is really the question.
  const HWND question = WaitModal(nullptr);
  if (!question) {
    ADD_FAILURE() << "faxdesk's first start asked nothing\n" << DescribeFaxdesk();
    return {};
  }
  EXPECT_EQ(vx::uidrive::RuntimeClass(question), "UserInformationDialog");
  EXPECT_TRUE(vx::uidrive::SetText(question, kUserName, sender.name));
  EXPECT_TRUE(vx::uidrive::SetText(question, kUserCompany, sender.company));
  EXPECT_TRUE(vx::uidrive::SetText(question, kUserFaxNumber, sender.fax));
  KeepPicture(question, "first-start-sender");
  EXPECT_TRUE(vx::uidrive::Click(question, IDOK));
  const TopWindow main = MainWindow();
  if (!main.hwnd) ADD_FAILURE() << "no main window after the first start's question\n" << DescribeFaxdesk("first-start-after-sender");
  return main;
}

TopWindow ClientSuite::FaxdeskWindow(const std::function<bool(const TopWindow&)>& match, int timeoutMs) {
  if (!faxdesk_) return {};
  return vx::client::testing::ShownWindow(*faxdesk_, match, timeoutMs);
}

TopWindow ClientSuite::MainWindow() {
  const TopWindow main = FaxdeskWindow([](const TopWindow& w) {
    // #32770 is the window class shared by standard Win32 dialogs, so the run-time class is needed
    // to tell the main window from other dialogs.
    return w.cls == "#32770" && vx::uidrive::RuntimeClass(w.hwnd) == "CVendrixFaxDlg";
  });
  if (main.hwnd) FaxdeskIdle();
  // Stored even when null. WaitModal and WaitNoModal compare with it, and until it is set they
  // take the main window for an ordinary modal dialog.
  main_ = main.hwnd;
  return main;
}

bool ClientSuite::FaxdeskIdle() const { return faxdesk_ && vx::uidrive::WaitIdle(faxdesk_->pid(), kWaitMs); }

// Pass as `under` the dialog that was just acted on, so that it is not taken for the new one while
// it is still closing. The check runs at least once, even with a timeout of 0. The wait for idle
// afterwards has its own limit of kWaitMs, so the call can last longer than `timeoutMs`.
HWND ClientSuite::WaitModal(HWND under, int timeoutMs) const {
  if (!faxdesk_) return nullptr;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    HWND modal = vx::uidrive::ModalDialog(faxdesk_->pid());
    if (modal && modal != under && modal != main_ && IsWindowVisible(modal)) {
      FaxdeskIdle();
      return modal;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return nullptr;
}

bool ClientSuite::WaitNoModal(int timeoutMs) const {
  if (!faxdesk_) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    const HWND modal = vx::uidrive::ModalDialog(faxdesk_->pid());
    // The dialog being gone is not enough: the result is that of the idle wait, so false can also
    // mean that faxdesk stayed busy.
    if (!modal || modal == main_) return FaxdeskIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

bool ClientSuite::WaitPage(HWND sheet, const std::string& pageClass, int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    const std::string name = vx::uidrive::RuntimeClass(sheet);
    // The sheet's name has to end in a slash and the page class. For
    // "Sheet/SelectCoverPagePropPage" the class is the last 23 of 29 characters and the slash is
    // at index 5. The slash keeps a longer class name with the same ending from matching, and the
    // size test keeps that index in range.
    if (name.size() > pageClass.size() && name.compare(name.size() - pageClass.size(), pageClass.size(), pageClass) == 0 &&
        name[name.size() - pageClass.size() - 1] == '/')
      return FaxdeskIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

std::string ClientSuite::DescribeFaxdesk(const std::string& name) const {
  if (!faxdesk_) return "faxdesk is not running";
  std::string out = "faxdesk's windows:\n";
  for (const TopWindow& w : vx::uidrive::ListWindows(faxdesk_->pid()))
    if (w.visible) out += "  \"" + w.title + "\" " + w.cls + " " + vx::uidrive::RuntimeClass(w.hwnd) + "\n";
  if (HWND modal = vx::uidrive::ModalDialog(faxdesk_->pid())) {
    char title[256] = {};
    GetWindowTextA(modal, title, sizeof title);
    out += "modal: \"" + std::string(title) + "\" " + vx::uidrive::RuntimeClass(modal) + "\n";
    for (int id : {1006, 0xFFFF})
      if (const std::string text = vx::uidrive::GetText(modal, id); !text.empty()) out += "  text: " + text + "\n";
    if (!name.empty()) KeepPicture(modal, name);
  }
  return out;
}

int ClientSuite::RowOf(HWND top, int list, const std::string& text) {
  const std::vector<std::string> rows = vx::uidrive::Rows(top, list);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].rfind(text, 0) == 0) return int(i);
  return -1;
}

std::map<std::string, ClientSuite::Job> ClientSuite::LogJobs() {
  bool ok = false;
  std::map<std::string, Job> jobs;
  // Keyed by ID, so a later row with the same ID replaces the earlier one.
  for (Job& row : LogRows(&ok)) jobs[row["ID"]] = row;
  EXPECT_TRUE(ok) << "python3-dbfread could not read the fax log";
  return jobs;
}

std::map<std::string, ClientSuite::Job> ClientSuite::WaitJobsEnded(size_t count, int seconds) {
  std::map<std::string, Job> jobs;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // `count` is a minimum: when the log holds more jobs, those have to have ended too. A row
  // without a LOG column reads as empty text and counts as still running.
  auto allEnded = [&] {
    if (jobs.size() < count) return false;
    for (auto& [id, job] : jobs)
      if (job["LOG"] != std::to_string(server::testing::kCompleted) && job["LOG"] != std::to_string(server::testing::kFailed))
        return false;
    return true;
  };
  do {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    jobs = LogJobs();
  } while (!allEnded() && std::chrono::steady_clock::now() < until);
  // After a timeout this is simply the last reading, so callers check the number and state of the
  // jobs themselves.
  return jobs;
}

std::string ClientSuite::JobFaxFile(const std::string& id) {
  std::string file = server::testing::JsonText(Find(std::strtol(id.c_str(), nullptr, 10)), "files");
  // The client's names may use backslashes, which the JSON text doubles.
  for (size_t at; (at = file.find("\\\\")) != std::string::npos;) file.replace(at, 2, "/");
  // Single backslashes come after the doubled ones; the other way round a doubled separator would
  // turn into two slashes. C:\\out\\a.tif in the JSON text ends as C:/out/a.tif.
  for (char& c : file)
    if (c == '\\') c = '/';
  return file;
}

// Cuts the job's cover record out of the server's answer, saves it as a file and lets coverrender
// draw it to a TIFF. `coverFile` must not be null; it is left untouched when the job has no cover
// record.
Page ClientSuite::RenderedCover(const std::string& id, std::string* coverFile) {
  const std::string found = Find(std::strtol(id.c_str(), nullptr, 10));
  const std::string tag = "\"cover_record\":";
  const size_t at = found.find(tag);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no cover record for job " << id << ": " << found;
    return {};
  }
  // Takes the text from behind the tag up to and including the first closing brace, so the record
  // has to be flat: a nested object or a brace inside a value would cut it short. With the
  // 15-character tag at 10 and the brace at 60, it takes 36 characters from 25 on.
  const std::string record = found.substr(at + tag.size(), found.find('}', at) - at - tag.size() + 1);
  *coverFile = server::testing::JsonText(record, "CoverFile");
  for (size_t slash; (slash = coverFile->find("\\\\")) != std::string::npos;) coverFile->replace(slash, 2, "/");
  const std::string json = scratch_ + "/cover-record-" + id + ".json", tiff = scratch_ + "/cover-" + id + ".tif";
  std::ofstream(json) << record;
  int status = 0;
  const std::string out = Run(vx::test::ProgramPath("coverrender") + " " + Quoted(*coverFile) + " " + Quoted(json) + " " + Quoted(tiff), &status);
  EXPECT_EQ(status, 0) << out << "\n" << record;
  std::vector<Page> pages = DecodePages(tiff);
  return pages.empty() ? Page() : pages[0];
}

std::vector<std::string> ClientSuite::WaitSentRows(size_t count) {
  constexpr int kSentList = 1058;
  std::vector<std::string> rows;
  auto sent = [&] {
    // The tab closes the first column, so a row counts when that column is exactly "Sent" and not
    // a longer word that begins with it.
    return size_t(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("Sent\t", 0) == 0; }));
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    rows = vx::uidrive::Rows(main_, kSentList);
  } while (sent() < count && std::chrono::steady_clock::now() < until);
  // Returns the rows of the whole list, including those not yet sent, and after the time limit
  // possibly fewer sent ones than `count`.
  return rows;
}

std::string ClientSuite::ClientDataFolder() const {
  return vx::kernel::RootDir(vx::kernel::RootArea::User) + "/Application Data/" + kDataRootName;
}

std::string ClientSuite::ArtefactPath(const std::string& file) {
  return vx::client::testing::ArtefactDir("client-e2e") + "/" + file;
}

std::string ClientSuite::KeepPicture(HWND window, const std::string& name) const {
  const std::string path = ArtefactPath(name + ".png");
  // A picture that cannot be saved marks the test as failed, but the path is returned all the
  // same.
  EXPECT_TRUE(vx::uidrive::SavePng(window, path)) << name;
  return path;
}

}  // namespace vx::client::e2e
