// Recording stand-ins for the client's seams: each call is noted in one ordered list, so a test
// sees what the start-up reached and in which order. Installed for the life of the object.
#pragma once

#include <string>
#include <vector>

class RecordingSeams {
 public:
  RecordingSeams();
  ~RecordingSeams();

  // "dialog N", "main window", "cover page <file name>", "printer repair", in call order.
  std::vector<std::string> calls;
  // What the developer dialog seam answers.
  int dialogAnswer = 1;
  // The state the start-up had built when the developer dialog seam ran.
  bool registryKeySetAtDialog = false;
  bool dataFoldersReadyAtDialog = false;
  bool serverLinkedAtDialog = false;
};
