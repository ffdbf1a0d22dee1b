// Recording stand-ins for the windows the main window opens: every call is noted in order with
// its arguments, and each answers what the test scripted. The report frame is a real small frame
// that tells its owner when it is destroyed and then deletes itself.
#pragma once

#include <string>
#include <vector>

#include "client/core/FaxWindowSeams.h"

class RecordingFaxWindows {
 public:
  RecordingFaxWindows();
  ~RecordingFaxWindows();

  std::vector<std::string> calls;
  bool wizardAnswer = true;
  bool retryAnswer = true;
  bool recordActionAnswer = true;
  PhoneBookResult phoneBook;
  // The report frame fails to be created.
  bool reportCreateFails = false;
  // Report frames made so far and those alive now.
  int reportFramesMade = 0;
  static int reportFramesAlive;
  // Runs inside a wizard call (a print job arriving while the wizard is open, for instance).
  std::function<void()> duringWizard;
  // The sample documents the last test wizard was handed (owned by the caller).
  AttachDocList* wizardDocuments = nullptr;
};
