// Where the system keeps what it stores or shares.
//
// VENDRIX_ROOT relocates everything: $VENDRIX_ROOT/machine, /user, /run and /tmp. Without it the
// user's XDG folders are used (data, config, runtime) and a machine-wide folder when one is
// installed and writable. With no runtime folder, run and tmp are the user's private folders in
// /tmp (or TMPDIR), else in the user's cache folder when those cannot be had safely. Each folder is
// created on first use.
#pragma once

#include <string>

namespace vx::kernel {

enum class RootArea {
  Machine,  // machine registry hive, serial-port map, machine-wide data
  User,     // user registry hive, the user's data folders, the server's data folder and profile
  Run,      // window directory, sockets, named kernel objects, the handle counter
  Tmp,      // temporary files
};

// The folder of one area, without a trailing '/'. Created (with parents) when missing.
std::string RootDir(RootArea area);

// A path below an area: RootPath(RootArea::Run, "kobj") is "<run>/kobj". The sub-folder is created
// when `create_dir` is set.
std::string RootPath(RootArea area, const std::string& relative, bool create_dir = false);

}  // namespace vx::kernel
