// The CLIPBOARD selection. Offering takes the selection for a hidden window of ours and answers
// other clients' requests from the driver's thread with the text kept here; reading asks the
// owner to convert to UTF-8 text and waits (a second at most) for the driver's thread to see the
// answer. Xlib is thread-safe here (the driver calls XInitThreads).
#include "platform/user/x11/x11_clipboard.h"

#include <X11/Xatom.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/user/x11/x11_display.h"

namespace vx::user {
namespace {

struct XClipboard {
  Display* dpy = nullptr;
  ::Window window = 0;
  Atom clipboard = 0, utf8 = 0, targets = 0, text = 0, property = 0;
  std::mutex mu;  // guards what follows
  std::condition_variable answered;
  std::string offered;       // our text while we own the selection
  uint64_t request = 0;      // the read in flight
  uint64_t answer_to = 0;    // the read the last answer belongs to
  std::optional<std::string> answer;
};
XClipboard& XC() {
  static XClipboard* c = new XClipboard;
  return *c;
}

// Hands our text to a client that asked for it, in the form it asked for.
void Answer(const XSelectionRequestEvent& req) {
  XClipboard& c = XC();
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = req.display;
  reply.requestor = req.requestor;
  reply.selection = req.selection;
  reply.target = req.target;
  reply.time = req.time;
  reply.property = req.property ? req.property : req.target;  // old clients leave it to us
  std::string text;
  {
    std::lock_guard<std::mutex> lock(c.mu);
    text = c.offered;
  }
  if (req.target == c.targets) {
    Atom offered[] = {c.targets, c.utf8, c.text, XA_STRING};
    XChangeProperty(c.dpy, req.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(offered), 4);
  } else if (req.target == c.utf8 || req.target == c.text || req.target == XA_STRING) {
    XChangeProperty(c.dpy, req.requestor, reply.property, req.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  } else {
    reply.property = None;  // a form we do not have
  }
  XSendEvent(c.dpy, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
  XFlush(c.dpy);
}

// The owner's answer to our read: the text in our property, or nothing.
void TakeAnswer(const XSelectionEvent& ev) {
  XClipboard& c = XC();
  std::optional<std::string> text;
  if (ev.property != None) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c.dpy, c.window, c.property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        format == 8 && data)
      text = std::string(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
  }
  std::lock_guard<std::mutex> lock(c.mu);
  c.answer_to = c.request;
  c.answer = std::move(text);
  c.answered.notify_all();
}

}  // namespace

void X11ClipboardInit(Display* dpy) {
  XClipboard& c = XC();
  c.dpy = dpy;
  c.window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
  c.clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  c.utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  c.targets = XInternAtom(dpy, "TARGETS", False);
  c.text = XInternAtom(dpy, "TEXT", False);
  c.property = XInternAtom(dpy, "VX_CLIPBOARD", False);
}

bool X11ClipboardEvent(XEvent& ev) {
  XClipboard& c = XC();
  if (!c.window || ev.xany.window != c.window) return false;
  if (ev.type == SelectionRequest) {
    Answer(ev.xselectionrequest);
  } else if (ev.type == SelectionNotify) {
    TakeAnswer(ev.xselection);
  } else if (ev.type == SelectionClear) {
    std::lock_guard<std::mutex> lock(c.mu);
    c.offered.clear();  // another client's text is the clipboard now
  }
  return true;
}

bool X11OfferClipboardText(const std::string& utf8) {
  XClipboard& c = XC();
  if (!X11DisplayActive() || !c.window) return false;
  {
    std::lock_guard<std::mutex> lock(c.mu);
    c.offered = utf8;
  }
  XSetSelectionOwner(c.dpy, c.clipboard, c.window, CurrentTime);
  XFlush(c.dpy);
  return XGetSelectionOwner(c.dpy, c.clipboard) == c.window;
}

std::optional<std::string> X11ReadForeignClipboardText() {
  XClipboard& c = XC();
  if (!X11DisplayActive() || !c.window) return std::nullopt;
  ::Window owner = XGetSelectionOwner(c.dpy, c.clipboard);
  if (owner == None || owner == c.window) return std::nullopt;
  std::unique_lock<std::mutex> lock(c.mu);
  uint64_t mine = ++c.request;
  XConvertSelection(c.dpy, c.clipboard, c.utf8, c.property, c.window, CurrentTime);
  XFlush(c.dpy);
  if (!c.answered.wait_for(lock, std::chrono::seconds(1), [&] { return c.answer_to == mine; }))
    return std::nullopt;  // an owner that does not answer leaves our own text in place
  return c.answer;
}

}  // namespace vx::user
