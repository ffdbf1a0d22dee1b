/*
 * Drives another process's windows from outside: a step sends a menu command or click, waits for
 * the window that follows, fills it in, takes a picture and presses the button that ends it. To
 * recognise a window it has just opened, a step records the set of shown windows before the click
 * and then waits for one outside that set. The helpers return bool and print their reason, which
 * the public steps turn into 0 or 1. Window handles are looked up afresh by each step, so nothing
 * is carried between steps except the ClientRun the caller passes in.
 */
#include "tools/demo/client_steps.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/dialogs.h"
#include "platform/user/user.h"
#include "tools/uidrive/UiDriveClient.h"

namespace vx::demo {
namespace {

using namespace vx::uidrive;
using Clock = std::chrono::steady_clock;

// The usual upper limit of a wait, one minute in milliseconds. Steps that depend on slower work
// set their own limit.
constexpr int kWaitMs = 60000;

// The client's menu commands and controls the steps use, by the ids its resources give them.
constexpr int kNewFaxCommand = 45214, kCoverPagesCommand = 45204, kHistoryCommand = 45205, kReportCommand = 45239;
constexpr int kSentList = 1058, kViewSentButton = 1239;
// The id 1109 stands here twice because an id is looked up inside one given window: on the cover
// page dialog it opens the logo dialog, on the logo dialog it browses for the file.
constexpr int kChangeLogoButton = 1109, kLogoPathEdit = 1091, kLogoBrowseButton = 1109;
constexpr int kLookUpLink = 1180, kRecipientName = 1014, kRecipientFax = 1016;
constexpr int kPickerPhoneBookList = 1083, kPickerAddButton = 1084;
constexpr int kSendCoverButton = 1027, kCoverTemplateBox = 1029, kCoverNoteEdit = 1031;
constexpr int kAddFileLink = 1188, kDocumentList = 1034;
constexpr int kSendNowButton = 1039;
constexpr int kUserName = 1005, kUserCompany = 1006, kUserFaxNumber = 1007;
constexpr int kMessageBoxText = 1006;
// These two are pressed on the wizard's sheet, whichever page is showing.
constexpr int kWizardNext = 0x3024, kWizardFinish = 0x3025;

// The constant false lets a helper print its reason and leave in one return statement; Failed does
// the same for the steps that return int.
bool Fail(const std::string& why) {
  std::fprintf(stderr, "faxdemo: %s\n", why.c_str());
  return false;
}

// Hidden windows are left out, so a window that existed hidden and is shown later still counts as
// new to NewWindow.
std::set<HWND> ShownWindows(DWORD pid) {
  std::set<HWND> shown;
  for (const TopWindow& w : ListWindows(pid))
    if (w.visible) shown.insert(w.hwnd);
  return shown;
}

// The first shown window of the process that was not among `before`.
TopWindow NewWindow(DWORD pid, const std::set<HWND>& before, int timeoutMs = kWaitMs) {
  // Callers take a null hwnd in the result as the sign that the time ran out.
  return WaitForWindow([&](const TopWindow& w) { return w.pid == pid && w.visible && !before.count(w.hwnd); },
                       timeoutMs);
}

// The title must match in full. This serves where the window was not opened by a click made here,
// so no earlier set of windows can be compared.
TopWindow Titled(DWORD pid, const std::string& title, int timeoutMs = kWaitMs) {
  return WaitForWindow([&](const TopWindow& w) { return w.pid == pid && w.visible && w.title == title; }, timeoutMs);
}

// A window that is merely hidden counts as gone too.
bool Gone(DWORD pid, HWND window, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The look comes before the deadline test, so a timeout of 0 still gives exactly one look;
    // CloseWith relies on that.
    if (!ShownWindows(pid).count(window)) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool Picture(const ClientRun& run, HWND window, const std::string& name) {
  // Lets the client finish its work and painting first. The result is not tested: a client that
  // stays busy is pictured as it stands.
  WaitIdle(run.pid, kWaitMs);
  const std::string path = run.out + "/" + name + ".png";
  if (!SavePng(window, path, run.fromX)) return Fail("no picture of the window for " + path);
  std::printf("picture %s\n", path.c_str());
  return true;
}

// A list view's row split at its tabs into its columns.
std::vector<std::string> Columns(const std::string& row) {
  // There is at least one column, even for an empty row, and empty columns are kept: "a", tab,
  // tab, "b" gives "a", "" and "b".
  std::vector<std::string> columns;
  for (size_t at = 0;;) {
    const size_t tab = row.find('\t', at);
    columns.push_back(row.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return columns;
    at = tab + 1;
  }
}

// The row of a list with a column that begins with `text`; -1 (the rows on stderr) when none has.
int RowOf(HWND top, int list, const std::string& text) {
  // The first matching row wins, and a prefix in any of its columns is enough: "Ann" also finds a
  // row with "Anna". Names passed in must therefore be distinct from their first letters on.
  const std::vector<std::string> rows = Rows(top, list);
  for (size_t i = 0; i < rows.size(); ++i)
    for (const std::string& column : Columns(rows[i]))
      if (column.compare(0, text.size(), text) == 0) return int(i);
  std::fprintf(stderr, "faxdemo: no row begins with \"%s\" in list %d:\n", text.c_str(), list);
  for (const std::string& row : rows) std::fprintf(stderr, "   %s\n", row.c_str());
  return -1;
}

// For controls that leave their window open. A button that ends its window goes through CloseWith,
// which also waits for the window to disappear.
bool ClickAndSettle(const ClientRun& run, HWND top, int id) {
  if (!Click(top, id)) return Fail("no control " + std::to_string(id) + " to click");
  return WaitIdle(run.pid, kWaitMs);
}

int Failed(const std::string& why) {
  Fail(why);
  return 1;
}

constexpr char kMainWindowClass[] = "CVendrixFaxDlg";

// The main window (message boxes of the client share its title).
TopWindow MainWindow(const ClientRun& run) {
  return WaitForWindow(
      [&](const TopWindow& w) { return w.pid == run.pid && w.visible && RuntimeClass(w.hwnd) == kMainWindowClass; },
      kWaitMs);
}

// The wizard's active page's class, for saying where the wizard stands.
std::string PageOf(HWND sheet) {
  // The sheet's class name can carry the page's after a slash: "Sheet/SendOptionsPropPage" gives
  // "SendOptionsPropPage". Without a slash the whole name is returned, which then matches no
  // expected page.
  const std::string name = RuntimeClass(sheet);
  const size_t slash = name.find('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A message box the client shows ("caption: text"), or "".
std::string MessageShown(DWORD pid) {
  // The ": " is added even when caption and text are empty, so callers can take an empty result to
  // mean that no box is shown.
  for (const TopWindow& w : ListWindows(pid))
    if (w.visible && RuntimeClass(w.hwnd) == "CVendrixMessageBox") return w.title + ": " + GetText(w.hwnd, kMessageBoxText);
  return "";
}

// Presses the button that ends the window and waits until it is gone; a message box that
// stops it is named in the failure. With `again`, a press the window did not take (it was still
// busy, its button disabled) is repeated while the window stays quiet.
bool CloseWith(const ClientRun& run, HWND window, int button, const std::string& what, bool again = false) {
  // The deadline is tested between rounds, so the first press is made in any case. It matters only
  // with `again`; otherwise there is a single round.
  const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  do {
    if (!Click(window, button)) {
      // A busy machine can take longer to close the window than the wait for it: the earlier
      // press did its work when the window is gone now.
      if (Gone(run.pid, window, 0)) return WaitIdle(run.pid, kWaitMs);
      return Fail(what + " has no button " + std::to_string(button));
    }
    // With `again` a press gets 5 seconds to work before the next, so about twelve fit into the
    // minute. Without it the one press gets the whole minute.
    if (Gone(run.pid, window, again ? 5000 : kWaitMs)) return WaitIdle(run.pid, kWaitMs);
    // Looked at before any further press, because a box that blocks the window would make repeated
    // presses pointless and its text is the real reason.
    if (const std::string box = MessageShown(run.pid); !box.empty())
      return Fail(what + " stayed open, showing \"" + box + "\"");
  } while (again && Clock::now() < end && WaitIdle(run.pid, kWaitMs));
  return Fail(what + " stayed open");
}

// Next, and the wait until the wizard shows the expected page: leaving the documents step makes
// the fax files first, and an office document goes through the whole print road meanwhile.
bool NextPage(const ClientRun& run, HWND sheet, const std::string& expected) {
  if (!Click(sheet, kWizardNext)) return Fail("the wizard has no Next button");
  // Five minutes rather than the usual one, to cover the making of the fax files.
  const auto end = Clock::now() + std::chrono::seconds(300);
  while (Clock::now() < end) {
    // The page is tested before the message box, so having arrived counts as success even if a box
    // is open as well.
    if (PageOf(sheet) == expected) return WaitIdle(run.pid, kWaitMs);
    // Ends the wait at once with the box's text, where the loop would otherwise run out its five
    // minutes and report only the page.
    if (const std::string box = MessageShown(run.pid); !box.empty())
      return Fail("the wizard stopped on " + PageOf(sheet) + " with the message \"" + box + "\"");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return Fail("the wizard shows " + PageOf(sheet) + ", not " + expected);
}

bool PickFromPhoneBook(const ClientRun& run, HWND sheet, const std::vector<std::string>& entries) {
  // Taken before the click; taken after it, the set could already hold the picker and NewWindow
  // would wait in vain.
  const std::set<HWND> before = ShownWindows(run.pid);
  if (!Click(sheet, kLookUpLink)) return Fail("the wizard has no phone book link");
  const TopWindow picker = NewWindow(run.pid, before);
  if (!picker.hwnd) return Fail("the phone book did not open");
  WaitIdle(run.pid, kWaitMs);
  for (const std::string& entry : entries) {
    // The row is looked up anew for each entry, just before it is selected, because Add works on
    // the current selection.
    const int row = RowOf(picker.hwnd, kPickerPhoneBookList, entry);
    if (row < 0) return Fail("the phone book has no entry " + entry);
    if (!Select(picker.hwnd, kPickerPhoneBookList, row) || !ClickAndSettle(run, picker.hwnd, kPickerAddButton))
      return Fail("could not add " + entry);
    std::printf("picked from the phone book: %s\n", entry.c_str());
  }
  if (!Picture(run, picker.hwnd, "phone-book-picker")) return false;
  // Pressed again if need be, since the picker may still be busy with the last entry added.
  return CloseWith(run, picker.hwnd, IDOK, "the phone book", true);
}

}  // namespace

int ShowMainWindow(const ClientRun& run) {
  // A first start asks for the sender's details, and may ask which modem to use, before the main
  // window shows. Each is answered with OK, again while it stays (a dialog still busy may not
  // take it yet).
  std::set<HWND> seen;
  // Two minutes, as one or more dialogs may have to be answered before the main window comes.
  const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs * 2);
  while (Clock::now() < end) {
    for (const TopWindow& w : ListWindows(run.pid)) {
      if (!w.visible) continue;
      const std::string cls = RuntimeClass(w.hwnd);
      // Tested before the press further down, so OK is never sent to the main window itself.
      if (cls == kMainWindowClass) {
        std::printf("main window \"%s\"\n", w.title.c_str());
        return Picture(run, w.hwnd, "main-window") ? 0 : 1;
      }
      WaitIdle(run.pid, kWaitMs);
      // The insert succeeds only the first time a handle is met. Filling in, picturing and
      // reporting therefore happen once a dialog, while the OK press below is repeated on each
      // pass.
      if (seen.insert(w.hwnd).second) {
        if (cls == "UserInformationDialog") {
          if (!SetText(w.hwnd, kUserName, "Vendrix Demo") || !SetText(w.hwnd, kUserCompany, "Vendrix Demo Ltd") ||
              !SetText(w.hwnd, kUserFaxNumber, "555 0100"))
            return Failed("could not fill in the sender's information");
          std::printf("first start: the sender's information filled in\n");
          if (!Picture(run, w.hwnd, "sender-information")) return 1;
        } else {
          std::printf("first start: \"%s\" (%s) answered with OK\n", w.title.c_str(), cls.c_str());
        }
      }
      // The result is ignored on purpose: a dialog that did not take the press is still listed
      // half a second later and is pressed again.
      Click(w.hwnd, IDOK);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return Failed("faxdesk's main window did not appear");
}

// Works through two nested dialogs: the main window's command opens the cover page dialog, whose
// button opens the logo dialog. They are closed in the reverse order.
int SetLogo(const ClientRun& run, const std::string& logo) {
  const TopWindow main = MainWindow(run);
  if (!main.hwnd) return Failed("no main window");
  std::set<HWND> before = ShownWindows(run.pid);
  Command(main.hwnd, kCoverPagesCommand);
  const TopWindow cover = NewWindow(run.pid, before);
  if (!cover.hwnd) return Failed("the cover page dialog did not open");
  WaitIdle(run.pid, kWaitMs);
  // The set is taken a second time so that it holds the cover page dialog; with the first set
  // NewWindow would return that dialog instead of the logo dialog.
  before = ShownWindows(run.pid);
  if (!Click(cover.hwnd, kChangeLogoButton)) return Failed("the cover page dialog has no logo button");
  const TopWindow dialog = NewWindow(run.pid, before);
  if (!dialog.hwnd) return Failed("the logo dialog did not open");
  WaitIdle(run.pid, kWaitMs);
  // Browse: the file dialog picks the logo; the dialog loads and previews it.
  if (!ChooseFile(run.pid, logo) || !ClickAndSettle(run, dialog.hwnd, kLogoBrowseButton) ||
      GetText(dialog.hwnd, kLogoPathEdit) != logo)
    return Failed("the logo dialog did not take " + logo);
  if (!Picture(run, dialog.hwnd, "logo-dialog")) return 1;
  if (!CloseWith(run, dialog.hwnd, IDOK, "the logo dialog", true)) return 1;
  // Pictured after the logo dialog has been accepted and is gone, so the picture shows the dialog
  // as that left it.
  if (!Picture(run, cover.hwnd, "cover-page-dialog")) return 1;
  if (!CloseWith(run, cover.hwnd, IDOK, "the cover page dialog", true)) return 1;
  std::printf("logo set: %s\n", logo.c_str());
  return 0;
}

// Walks the wizard's pages in their fixed order: recipients, cover page, documents, options.
// NextPage is given the class of the page that must follow, so a change in the wizard's order
// stops the step there instead of letting it fill in the wrong page.
int SendWithWizard(const ClientRun& run, const std::string& contact, const std::string& group,
                   const std::string& cover, const std::string& note, const std::string& document) {
  const TopWindow main = MainWindow(run);
  if (!main.hwnd) return Failed("no main window");
  const std::set<HWND> before = ShownWindows(run.pid);
  Command(main.hwnd, kNewFaxCommand);
  const TopWindow wizard = NewWindow(run.pid, before);
  if (!wizard.hwnd) return Failed("the send wizard did not open");
  WaitIdle(run.pid, kWaitMs);
  const HWND sheet = wizard.hwnd;
  std::printf("wizard \"%s\" on %s\n", wizard.title.c_str(), PageOf(sheet).c_str());

  if (!PickFromPhoneBook(run, sheet, {contact, group}) || !Picture(run, sheet, "wizard-1-recipients")) return 1;
  if (!NextPage(run, sheet, "SelectCoverPagePropPage")) return 1;

  // Looked up before anything is changed, so a missing template gets its own message. The cover
  // page button is then clicked before the template is selected and the note typed.
  const int stock = RowOf(sheet, kCoverTemplateBox, cover);
  if (stock < 0) return Failed("no cover page template " + cover);
  if (!ClickAndSettle(run, sheet, kSendCoverButton) || !Select(sheet, kCoverTemplateBox, stock) ||
      !SetText(sheet, kCoverNoteEdit, note))
    return Failed("could not fill the cover page step");
  if (!Picture(run, sheet, "wizard-2-cover-page")) return 1;
  if (!NextPage(run, sheet, "AttachDocumentsPropPage")) return 1;

  // ChooseFile comes before the click that leads to the file dialog, as in SetLogo, and if it
  // fails the link is not clicked.
  if (!ChooseFile(run.pid, document) || !ClickAndSettle(run, sheet, kAddFileLink))
    return Failed("could not add " + document);
  // A click that settled does not prove that a document was added; the list does.
  const std::vector<std::string> documents = Rows(sheet, kDocumentList);
  if (documents.empty()) return Failed("the document list stayed empty after adding " + document);
  for (const std::string& d : documents) std::printf("document: %s\n", d.c_str());
  if (!Picture(run, sheet, "wizard-3-documents")) return 1;
  if (!NextPage(run, sheet, "SendOptionsPropPage")) return 1;

  if (!ClickAndSettle(run, sheet, kSendNowButton) || !Picture(run, sheet, "wizard-4-options")) return 1;
  // Finish is pressed once, without `again`, and then has the full minute to close the wizard.
  if (!CloseWith(run, sheet, kWizardFinish, "the wizard")) return 1;
  std::printf("the wizard finished: one job a recipient is queued\n");
  return 0;
}

// Polls the list four times a second. `count` is compared with all the Sent rows in the list, so
// faxes that were there before the call count too.
int WatchSentFaxes(const ClientRun& run, int count, int timeoutSeconds, const std::string& picture) {
  const TopWindow main = MainWindow(run);
  if (!main.hwnd) return Failed("no main window");
  // The sent list's columns: status, date and time, recipient, ... A fax is known by the last two.
  const std::set<std::string> failed = {"Failed", "Cancelled", "No answer", "Line busy", "No dial tone"};
  const auto end = Clock::now() + std::chrono::seconds(timeoutSeconds);
  // The state last printed for each fax, keyed as "recipient (date and time)"; it keeps an
  // unchanged state from being printed on every pass.
  std::map<std::string, std::string> states;
  bool pictured = false;
  // Every row names its job (its date and recipient) and its size, whenever it is looked at.
  std::string unnamed;
  while (Clock::now() < end) {
    // Starts from zero on each pass because the whole list is read again; a running total would
    // count the same fax many times.
    int sent = 0;
    for (const std::string& row : Rows(main.hwnd, kSentList)) {
      std::vector<std::string> columns = Columns(row);
      // All the columns are searched here, before the resize below drops those after the third.
      for (const std::string& column : columns)
        if (column == "0 KB" && unnamed.empty()) unnamed = row;
      // Pads a short row with empty strings, so that columns 1 and 2 can be read and a missing one
      // is noticed as empty.
      columns.resize(3);
      if ((columns[1].empty() || columns[2].empty()) && unnamed.empty()) unnamed = row;
      const std::string& state = columns[0];
      const std::string fax = columns[2] + " (" + columns[1] + ")";
      // The lookup creates an empty entry for a fax not met before, so its first state is printed
      // as a change.
      if (states[fax] != state) {
        std::printf("%s: %s\n", fax.c_str(), state.c_str());
        // Makes progress visible at once even when stdout is a pipe or a file, which is otherwise
        // written in blocks.
        std::fflush(stdout);
        states[fax] = state;
      }
      if (state == "Sent") ++sent;
      // One failed fax ends the watch immediately, whatever the others are doing.
      if (failed.count(state)) {
        Picture(run, main.hwnd, picture + "-failed");
        return Failed("the fax to " + fax + " ended " + state);
      }
      // Set only when the picture succeeded, so a failed one is tried again at the next row that
      // is Sending.
      if (!pictured && state == "Sending") pictured = Picture(run, main.hwnd, picture + "-sending");
    }
    if (sent >= count) {
      // Such a row does not interrupt the watch. The first one met is remembered and fails the
      // step once enough faxes are Sent, even if the row has been filled in since.
      if (!unnamed.empty()) return Failed("a row of the sent list did not name its job or its size: " + unnamed);
      return Picture(run, main.hwnd, picture + "-completed") ? 0 : 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  Picture(run, main.hwnd, picture + "-timeout");
  return Failed("the faxes were not all sent in time");
}

int SendPrintedDocument(const ClientRun& run, const std::string& name, const std::string& number) {
  // Three minutes, because the wizard appears only after the printing has run its course.
  const TopWindow wizard = Titled(run.pid, "Send a Fax", 180000);
  if (!wizard.hwnd) return Failed("the printed document opened no wizard");
  const HWND sheet = wizard.hwnd;
  WaitIdle(run.pid, kWaitMs);
  if (!SetText(sheet, kRecipientName, name) || !SetText(sheet, kRecipientFax, number))
    return Failed("could not type the recipient");
  if (!Picture(run, sheet, "print-job-wizard-recipient")) return 1;
  // The cover page step is passed through with whatever the wizard has preset.
  if (!NextPage(run, sheet, "SelectCoverPagePropPage") || !NextPage(run, sheet, "AttachDocumentsPropPage")) return 1;
  for (const std::string& d : Rows(sheet, kDocumentList)) std::printf("printed document: %s\n", d.c_str());
  if (!Picture(run, sheet, "print-job-wizard-documents")) return 1;
  if (!NextPage(run, sheet, "SendOptionsPropPage") || !ClickAndSettle(run, sheet, kSendNowButton)) return 1;
  if (!CloseWith(run, sheet, kWizardFinish, "the wizard")) return 1;
  std::printf("the printed document is queued for %s\n", name.c_str());
  return 0;
}

int ShowRecords(const ClientRun& run, const std::string& recipient) {
  const TopWindow main = MainWindow(run);
  if (!main.hwnd) return Failed("no main window");
  struct Opening {
    std::string what;
    std::function<bool()> open;
  };
  // Each entry pairs a way of opening a window with the name used for its messages and its
  // picture. The lambdas capture by reference, which holds because they run within this call.
  const Opening openings[] = {
      {"viewer",
       [&] {
         const int row = RowOf(main.hwnd, kSentList, recipient);
         // The chain stops at the first failure, so a row of -1 is never selected and the view
         // button is not pressed without a selection.
         return row >= 0 && Select(main.hwnd, kSentList, row) && WaitIdle(run.pid, kWaitMs) &&
                Click(main.hwnd, kViewSentButton);
       }},
      {"history", [&] { return Command(main.hwnd, kHistoryCommand); }},
      {"report", [&] { return Command(main.hwnd, kReportCommand); }},
  };
  for (const Opening& o : openings) {
    // The previous window is already gone here, as the loop waits for that before going on, so the
    // set stays accurate for each opening.
    const std::set<HWND> before = ShownWindows(run.pid);
    if (!o.open()) return Failed("could not open the " + o.what);
    const TopWindow window = NewWindow(run.pid, before);
    if (!window.hwnd) return Failed("the " + o.what + " did not open");
    std::printf("%s: \"%s\" (%s)\n", o.what.c_str(), window.title.c_str(), RuntimeClass(window.hwnd).c_str());
    if (!Picture(run, window.hwnd, o.what)) return 1;
    // The message is posted, which says only that it was queued; Gone shows whether the window
    // really closed.
    if (!PostMessageA(window.hwnd, WM_CLOSE, 0, 0) || !Gone(run.pid, window.hwnd, kWaitMs))
      return Failed("the " + o.what + " did not close");
  }
  return 0;
}

int CloseClient(const ClientRun& run) {
  const TopWindow main = MainWindow(run);
  if (!main.hwnd) return Failed("no main window");
  if (!PostMessageA(main.hwnd, WM_CLOSE, 0, 0)) return Failed("could not close the main window");
  // Closing may say what happens to faxes still waiting; that is acknowledged as a user would.
  std::set<HWND> acknowledged;
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < end) {
    const std::vector<TopWindow> windows = ListWindows(run.pid);
    // Success means that the process has no window left, hidden ones included, not just that the
    // main window disappeared.
    if (windows.empty()) return 0;
    for (const TopWindow& w : windows)
      if (w.visible && !acknowledged.count(w.hwnd) && RuntimeClass(w.hwnd) == "CVendrixMessageBox") {
        std::printf("closing: %s\n", GetText(w.hwnd, kMessageBoxText).c_str());
        // Remembered by handle so that a box still on its way out is not answered a second time in
        // the next pass.
        acknowledged.insert(w.hwnd);
        Answer(w.hwnd, IDOK);
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return Failed("faxdesk did not end");
}

}  // namespace vx::demo
