// The test mode of the client's windows: the developer dialog switches it on, passes a case number
// and asks the window to show its sample content. A window takes part by having this as an extra
// base next to its window base; dialogs pass their template id as the first case number, other
// windows 0. Windows override the operations whose behaviour is their own.
#pragma once

#include "platform/kernel/types.h"

class VendrixDialogTest {
 public:
  explicit VendrixDialogTest(int testCase) : testCase(testCase) {}

  virtual bool IsTestMode() { return testMode; }
  virtual void SetTestMode(bool on) { testMode = on; }
  virtual void SetTestCase(int number) { testCase = number; }
  virtual void ShowTestContent() {}

  int GetTestCase() const { return testCase; }

 protected:
  // Never deleted through this base: it has no virtual destructor, like the window classes that
  // carry it.
  ~VendrixDialogTest() = default;

  BYTE testMode = 0;
  int testCase;
};
