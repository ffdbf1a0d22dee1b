// The demonstration's steps with the fax client: a running faxdesk (started with VX_UIDRIVE=1)
// driven from outside through uidrive as a user would click it, with a PNG picture of every
// window the step shows, written into an output folder.
#pragma once

#include <string>

namespace vx::demo {

struct ClientRun {
  unsigned pid = 0;         // the faxdesk process
  std::string out;          // the folder of the pictures
  bool fromX = false;       // pictures from the X server rather than the window surfaces
};

// Each returns 0 when the step did what it shows, 1 (with the reason on stderr) when not.

// The main window appears: main-window.png.
int ShowMainWindow(const ClientRun& run);
// The logo image is set in the logo dialog opened from the cover page dialog: logo-dialog.png,
// cover-page-dialog.png.
int SetLogo(const ClientRun& run, const std::string& logo);
// The send wizard: `contact` and `group` from the phone book, the stock cover page `cover` with
// the note, and the document through the open-file dialog; a picture of each page.
int SendWithWizard(const ClientRun& run, const std::string& contact, const std::string& group,
                   const std::string& cover, const std::string& note, const std::string& document);
// Watches the main window's sent list until `count` faxes are Sent (or one failed), saying each
// fax's state as it changes; pictures of the main window while sending and at the end.
int WatchSentFaxes(const ClientRun& run, int count, int timeoutSeconds, const std::string& picture);
// The wizard a printed document opened: the recipient typed in, sent now.
int SendPrintedDocument(const ClientRun& run, const std::string& name, const std::string& number);
// The viewer on the sent fax to `recipient`, the fax history and the activity report, each
// pictured.
int ShowRecords(const ClientRun& run, const std::string& recipient);
// Closes the main window as a user would, and waits until faxdesk has ended.
int CloseClient(const ClientRun& run);

}  // namespace vx::demo
