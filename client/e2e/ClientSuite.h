// The whole suite as a user meets it, for one test in its own system root: sarvane on class 1
// lines whose far ends are spandsp's fax terminal (modemsim), a cupsd of the test's own with the
// "VendrixFax" queue on the port monitor, a phone book of vCards, documents to send, and faxdesk
// started as its own process with the uidrive agent awake. Everything started ends with the test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/e2e/FaxPages.h"
#include "platform/spooler/tests/cups_server.h"
#include "server/tests/e2e/ServerOnModems.h"
#include "tools/uidrive/UiDriveClient.h"
#include "tools/uidrive/tests/FaxdeskRun.h"

namespace vx::client::e2e {

// A phone book entry: its display name, company and fax number (the card's home fax).
struct Person {
  std::string name, company, fax;
};

class ClientSuite : public server::testing::ServerOnModems {
 protected:
  static constexpr int kWaitMs = 60000;

  void SetUp() override;
  void TearDown() override;

  // Lines COM1..COM<count>: each a class 1 modem whose far machine receives into Received(port).
  // The server sends on all of them, so as many recipients go at once.
  void AddLines(int count);

  // A modem plugged into COM<port> while the server runs (its far machine receives into
  // Received(port)), found by the server's detection and set to send. False when the server does
  // not take it.
  bool AttachLine(int port);

  // The print road: a private cupsd with the "VendrixFax" queue on the monitor's port FAX1, whose
  // program is faxdesk, and the user's own default, another queue ("Office") chosen in the
  // user's lpoptions. The default is recorded in DefaultBefore().
  void StartPrinting();
  // A printer of the user's own that prints into a file, as a PDF (pdfinfo reads it); the file's
  // path. StartPrinting first.
  std::string AddFilePrinter(const std::string& name);
  // The user's default destination as `lpstat -d` says it ("" for none).
  std::string UserDefaultDestination() const;
  const std::string& DefaultBefore() const { return defaultBefore_; }
  // What cupsd logged so far (for failure messages).
  std::string CupsErrorLog() const { return spooler::testing::Slurp(cups_.ErrorLog()); }

  // The phone book: vCards in the user's contact folder, as another tool would write them. Each
  // returns the card's UID.
  std::string AddContact(const Person& person);
  std::string AddGroup(const std::string& name, const std::vector<std::string>& memberUids);
  std::string ContactFolder() const;
  // khard reading the folder (an independent reader); its output.
  std::string Khard(const std::string& args) const;

  // Documents to send, made once per test in the scratch folder.
  // A logo: a black square with a white cross in it, LogoSize() pixels a side, as a BMP.
  std::string LogoFile();
  static int LogoSize() { return 96; }
  // An office document of one page of text, made by LibreOffice.
  std::string OdtDocument();
  // A PDF of two letter pages (a bar and a disc; a frame and a bar).
  std::string PdfDocument();

  // faxdesk, started once the server runs (as a user starts it), its first-run questions done.
  vx::uidrive::testing::FaxdeskRun& StartFaxdesk(bool onX = false);
  // faxdesk's first start on this machine, as a user meets it: the stock cover pages where an
  // installation puts them (the all-users data folder), the sender's details typed into the first
  // start's question, and the cover pages made ready by faxdesk itself. Null when the question
  // does not come.
  vx::uidrive::TopWindow StartFaxdeskFirstTime(const Person& sender, bool onX = false);
  // faxdesk's main window, once shown and idle (null handle when it does not come).
  vx::uidrive::TopWindow MainWindow();
  // The window of faxdesk's that `match` accepts, once shown.
  vx::uidrive::TopWindow FaxdeskWindow(const std::function<bool(const vx::uidrive::TopWindow&)>& match,
                                      int timeoutMs = kWaitMs);
  bool FaxdeskIdle() const;
  // faxdesk's modal dialog once it is another than `under` and the main window (which faxdesk
  // runs as its own modal dialog); null after `timeoutMs`.
  HWND WaitModal(HWND under, int timeoutMs = kWaitMs) const;
  // Until faxdesk runs no modal dialog over its main window, or `timeoutMs` passed.
  bool WaitNoModal(int timeoutMs = kWaitMs) const;
  // Until the sheet shows the page of that class ("SelectCoverPagePropPage"), or `timeoutMs` passed.
  bool WaitPage(HWND sheet, const std::string& pageClass, int timeoutMs = kWaitMs) const;
  // faxdesk's shown windows, one a line (title, class, run-time class), and its modal dialog:
  // for failure messages. The modal dialog's picture is kept as "<name>.png" when `name` is given.
  std::string DescribeFaxdesk(const std::string& name = "") const;
  // The row of a list control whose text starts with `text` (-1: none).
  static int RowOf(HWND top, int list, const std::string& text);
  // Saves a picture of the window among the suite's artefacts; the path.
  std::string KeepPicture(HWND window, const std::string& name) const;
  // The path of a file among the suite's artefacts.
  static std::string ArtefactPath(const std::string& file);

  // The jobs of the server's log by ID, each by column, as python3-dbfread reads the table.
  using Job = std::map<std::string, std::string>;
  std::map<std::string, Job> LogJobs();
  // Until the log holds `count` jobs that all ended (completed or failed), at most `seconds`; the
  // jobs then.
  std::map<std::string, Job> WaitJobsEnded(size_t count, int seconds);
  // The fax file the client made for the job, as the server's record names it ("" for none).
  std::string JobFaxFile(const std::string& id);
  // The job's cover page as the server draws it (coverrender, from the job's record as the server
  // keeps it); the cover file in *coverFile. An empty page when it cannot be drawn.
  Page RenderedCover(const std::string& id, std::string* coverFile);
  // The rows of the main window's sent list once `count` of them are listed as sent (at most 30
  // seconds: the list follows the log through the server's events).
  std::vector<std::string> WaitSentRows(size_t count);
  // The user's client data folder (ends without a separator).
  std::string ClientDataFolder() const;

  // A scratch folder of the test's root for documents and outputs.
  const std::string& Scratch() const { return scratch_; }
  // Runs a shell command; its output, and its exit status in `status` (may be null).
  static std::string Run(const std::string& command, int* status = nullptr);

  std::unique_ptr<vx::uidrive::testing::FaxdeskRun> faxdesk_;

 private:
  std::string scratch_, defaultBefore_;
  HWND main_ = nullptr;
  std::vector<std::string> outsideRoot_;  // folders made outside the test's root, removed at its end
  spooler::testing::CupsServer cups_;
  bool printing_ = false;
};

}  // namespace vx::client::e2e
