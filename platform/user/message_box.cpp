// Message boxes: on a display a person answers them in a dialog of our own; otherwise they go
// through the modal hook (they are the one modal window a headless server may meet, so with no
// display and no hook they log and take their default button).
#include <string>

#include "platform/user/dialog_state.h"
#include "platform/user/message_box_window.h"

namespace {

struct Buttons {
  int ids[3];
  const char* names[3];
  int count;
};

Buttons ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, {"OK", "Cancel"}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}, 3};
    case MB_YESNO: return {{IDYES, IDNO}, {"Yes", "No"}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, {"Retry", "Cancel"}, 2};
    case MB_CANCELTRYCONTINUE:
      return {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, {"Cancel", "Try Again", "Continue"}, 3};
    default: return {{IDOK}, {"OK"}, 1};
  }
}

int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  Buttons b = ButtonsOf(type);
  int def = int((type & MB_DEFMASK) >> 8);
  if (def >= b.count) def = 0;
  if (vx::user::ModalAnsweredOnScreen()) {
    if (type & MB_ICONMASK) MessageBeep(type & MB_ICONMASK);
    vx::user::MessageBoxLayout box;
    box.caption = caption.empty() ? std::string("Error") : caption;
    box.text = text;
    box.type = type;
    box.ids.assign(b.ids, b.ids + b.count);
    box.names.assign(b.names, b.names + b.count);
    box.default_index = def;
    return vx::user::RunMessageBoxWindow(owner, box);
  }
  vx::user::ModalRequest req;
  req.kind = vx::user::ModalRequest::Kind::MessageBox;
  req.owner = owner;
  req.flags = type;
  req.text = (caption.empty() ? std::string("Error") : caption) + "\n" + text + "\n";
  for (int i = 0; i < b.count; ++i) req.text += std::string(i ? " [" : "[") + b.names[i] + "]";
  req.default_answer = b.ids[def];
  if (type & MB_ICONMASK) MessageBeep(type & MB_ICONMASK);
  return vx::user::RunModal(req);
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return Show(owner, text ? text : "", caption ? caption : "", type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return Show(owner, text ? vx::user::ToUtf8(text) : "", caption ? vx::user::ToUtf8(caption) : "", type);
}
