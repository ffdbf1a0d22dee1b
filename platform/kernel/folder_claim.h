// A claim on a folder that programs write into while another may clear away what it finds there
// (the fax printer's pages, which a print job writes into the fax client's folder while a client
// that starts meanwhile sweeps the files no fax names). Writers hold a shared claim while their
// files may still be taken; a cleaner clears the folder only when nobody claims it. A claim ends
// with its object, or with its process however that ends.
#pragma once

#include <string>

namespace vx::kernel {

class FolderClaim {
 public:
  // Claims `folder` (no claim when it cannot be opened).
  explicit FolderClaim(const std::string& folder);
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Whether nobody claims `folder` now. A folder that does not exist is unclaimed.
bool FolderUnclaimed(const std::string& folder);

}  // namespace vx::kernel
