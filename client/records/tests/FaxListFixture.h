// What the fax list tests stand on: the client's application and resources (ClientFixture), fax
// job records built field by field, and a list control on a headless parent window.
#pragma once

#include <string>

#include "client/core/tests/ClientFixture.h"
#include "client/records/FaxListCtrl.h"
#include "shared/FaxSendRecord.h"
#include "tools/xtest/window_artefact.h"

namespace vx::client::testing {

struct FaxJob {
  int32_t id = 1;
  int log = 4;
  shared::FaxTime date{2026, 3, 10, 12, 0, 0};  // the sent time, and the scheduled time
  std::string name = "Ada";
  std::string number = "555 0100";
  int fe = 0;
  bool deleted = false;
  bool viewed = true;
  std::string documents;  // field 7 of the user data: "+"-joined paths
  std::string kinds;      // field 19: each kind followed by "+"
  int cover = -1;
  std::string coverFile;
  int pages = 1;
  std::string station;  // the remote station ID of a received fax
};

shared::FaxSendRecord MakeFaxJob(const FaxJob& job);

// A report list on a headless parent, 600 by 240 pixels.
class FaxListFixture : public ClientFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  void MakeList(bool sent, DWORD columns);
  void Insert(const FaxJob& job);
  std::string Captions();
  std::string RowTexts(int row);
  std::string JobOrder();
  void Paint();
  RECT Cell(int row, int column);

  CWnd parent_;
  CFaxListCtrl list_;
};

// Pixels of a colour inside a rectangle of a window's client area, as painted.
int CountPixels(CWnd& window, const RECT& area, COLORREF colour);
using vx::xtest::SaveArtefact;

}  // namespace vx::client::testing
