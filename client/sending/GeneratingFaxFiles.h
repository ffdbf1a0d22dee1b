// The main window's part in converting a job's documents: it is told while fax files are being
// generated (it keeps the user from sending or closing meanwhile).
#pragma once

class GeneratingFaxFilesIF {
 public:
  virtual void SetGeneratingFaxFiles(bool generating) = 0;

 protected:
  ~GeneratingFaxFilesIF() = default;
};
