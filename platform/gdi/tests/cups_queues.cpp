/*
 * Lays out a CUPS server root in a fresh temporary folder, starts a private cupsd on it and turns
 * the process environment towards that daemon. Folders, PPDs and printers.conf must be on disk
 * before Start. When mkdtemp or Start fails, the constructor leaves its text in error_ and the
 * environment untouched, so callers check error() before printing. The destructor drops the
 * daemon, then the folder.
 */
#include "platform/gdi/tests/cups_queues.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vx::gdi::testing {

namespace fs = std::filesystem;

CupsQueues::CupsQueues(const std::vector<Queue>& queues) {
  char pattern[] = "/tmp/vxcupsd.XXXXXX";
  if (!mkdtemp(pattern)) {
    error_ = "mkdtemp failed";
    return;
  }
  dir_ = pattern;
  cupsd_ = std::make_unique<spooler::testing::PrivateCupsd>(dir_, "");
  for (const char* sub : {"/out", "/ppd", "/home"}) {
    fs::create_directories(dir_ + sub);
    chmod((dir_ + sub).c_str(), 0777);  // the scheduler and its filters write as lp
  }
  const char* ppd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
  std::ofstream printers(dir_ + "/printers.conf");
  for (const Queue& q : queues) {
    fs::copy_file(ppd, dir_ + "/ppd/" + q.name + ".ppd", fs::copy_options::overwrite_existing);
    printers << (q.is_default ? "<DefaultPrinter " : "<Printer ") << q.name << ">\nInfo " << q.info
             << "\nMakeModel Generic PDF Printer\nDeviceURI file://" << Output(q.name)
             << "\nState Idle\nAccepting Yes\n" << (q.is_default ? "</DefaultPrinter>\n" : "</Printer>\n");
  }
  // Closing flushes the queue list, so cupsd finds it complete when it starts.
  printers.close();
  if (!cupsd_->Start("FileDevice Yes\n", false)) {
    error_ = "cupsd did not start: " + ErrorLog();
    return;
  }
  setenv("CUPS_SERVER", cupsd_->Socket().c_str(), 1);
  setenv("CUPS_SERVERROOT", dir_.c_str(), 1);
  setenv("HOME", (dir_ + "/home").c_str(), 1);
  // Either variable would override the queue marked default in printers.conf.
  unsetenv("LPDEST");
  unsetenv("PRINTER");
}

CupsQueues::~CupsQueues() {
  cupsd_.reset();
  unsetenv("CUPS_SERVER");
  unsetenv("CUPS_SERVERROOT");
  std::error_code ec;
  if (!dir_.empty() && !std::getenv("VX_KEEP_ROOT")) fs::remove_all(dir_, ec);
}

std::string CupsQueues::ErrorLog() const { return cupsd_ ? spooler::testing::Slurp(cupsd_->ErrorLog()) : ""; }

}  // namespace vx::gdi::testing
