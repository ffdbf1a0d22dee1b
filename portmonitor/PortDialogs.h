// The port dialogs of the 8-bit build, from "PELTRES": 102 asks a new port's name, 103 the program
// that receives a port's faxes. Each is modal and owned by the spooler's window; the record fills
// the controls when the dialog opens and takes them back on OK, which closes the dialog only when
// they are valid (a refusal says why in a message box and leaves the dialog open).
//
// Texts are 8-bit (UTF-8) and hold at most 260 bytes, as the records of this build do.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace peltrane {

enum : int {
  kAddPortDialog = 102,
  kPortApplicationDialog = 103,
  kIdcApplicationPath = 1000,  // 103
  kIdcBrowse = 1001,           // 103
  kIdcPortName = 1002,         // 102
  kIdcShownPortName = 1003,    // 103
};

// The longest text of a dialog record, in bytes without the terminator.
constexpr int kMaxDialogText = 260;

class PortDialogRecord {
 public:
  explicit PortDialogRecord(HWND owner) : owner_(owner) {}
  virtual ~PortDialogRecord() = default;

  // IDOK, IDCANCEL, or -1 when "PELTRES" or the template cannot be loaded (callers take that as
  // a cancel).
  INT_PTR Show();

  // Fills the controls (`save` false) or checks and takes them back (`save` true): FALSE, after
  // telling the user, when a value is refused.
  virtual bool Exchange(HWND dialog, bool save) = 0;
  // A command other than OK and Cancel.
  virtual void Command(HWND, int) {}

 protected:
  virtual int TemplateId() const = 0;
  // The user is told why a value is refused: string `text_id`, caption string 3, error icon.
  static void Refuse(HWND dialog, UINT text_id, int control);

 private:
  HWND owner_;
};

class AddPortRecord : public PortDialogRecord {
 public:
  using PortDialogRecord::PortDialogRecord;
  bool Exchange(HWND dialog, bool save) override;
  std::string port_name;

 protected:
  int TemplateId() const override { return kAddPortDialog; }
};

class PortApplicationRecord : public PortDialogRecord {
 public:
  using PortDialogRecord::PortDialogRecord;
  bool Exchange(HWND dialog, bool save) override;
  // Browse: an open-file dialog for an existing program, starting from the path typed so far.
  void Command(HWND dialog, int id) override;
  std::string application;
  std::string port_name;

 protected:
  int TemplateId() const override { return kPortApplicationDialog; }
};

}  // namespace peltrane
