/*
 * Turns a job's error number into words for the user and shows them through notify-send, run as a
 * child process. There are two wordings because one number can mean different things:
 * ERROR_INVALID_DATA is a document not taken in one, and pages that could not be made in the
 * other. Both public notifiers build their text and end in Notify, which returns nothing, whether
 * or not a notice appeared.
 */
#include "platform/spooler/cups/desktop_notice.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/spooler/tokens.h"

extern char** environ;

#ifndef ERROR_NOT_CONNECTED
#define ERROR_NOT_CONNECTED 2250L  // the monitor reached no fax program
#endif

namespace vx::spooler {

namespace {

std::string Quoted(const std::string& title) {
  return "\"" + (title.empty() ? std::string("The document") : title) + "\"";
}

void Notify(const std::string& icon, const std::string& summary, const std::string& body) {
  std::vector<std::string> args = {"notify-send", "--app-name=Vendrix Fax", "--icon=" + icon, summary, body};
  // argv points into the strings of args, so args must stay unchanged until the spawn has
  // returned.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // The child would inherit this process's output streams; /dev/null keeps its messages out of
  // them.
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "notify-send", &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return;
  // A session bus that never answers must not hold the job up.
  for (int tenth = 0; tenth < 50; ++tenth) {
    // Fifty polls 100 ms apart give about five seconds; the call also collects a child that has
    // ended.
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  // The killed child still has to be waited for, or it would stay behind as a zombie.
  waitpid(pid, nullptr, 0);
}

}  // namespace

std::string ClientUnreachedReason(DWORD error) {
  switch (error) {
    case ERROR_NO_SUCH_LOGON_SESSION:
      return "no desktop session of yours was found";
    case ERROR_FILE_NOT_FOUND: return "the fax program could not be started";
    case ERROR_NOT_READY:
    case ERROR_NOT_CONNECTED: return "the fax program closed before it took the document";
    case ERROR_TIMEOUT: return "the fax program did not answer";
    case ERROR_INVALID_DATA: return "the fax program did not take the document";
    default: return "";
  }
}

std::string FaxJobFailureReason(DWORD error) {
  switch (error) {
    case ERROR_INVALID_DATA: return "its pages could not be made (the printed data was damaged, cut short or cancelled)";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NOT_READY:
    case ERROR_NOT_CONNECTED:
    case ERROR_TIMEOUT: return "the fax client could not be started";
    // A number without words of its own is shown as it is: 5 gives "the fax printer reported error
    // 5".
    default: return "the fax printer reported error " + std::to_string(error);
  }
}

void NotifyFaxJobFailed(const std::string& title, DWORD error) {
  Notify("printer-error", "Fax not sent", Quoted(title) + " could not be made into a fax: " + FaxJobFailureReason(error) + ".");
}

void NotifyFaxJobHeld(const std::string& title, const std::string& reason) {
  Notify("printer-error", "Fax waiting in the print queue",
         Quoted(title) + " is held in the print queue: " + reason + ". The fax program offers it again at its next start.");
}

}  // namespace vx::spooler
