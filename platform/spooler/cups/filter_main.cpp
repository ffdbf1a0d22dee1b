// peltrane-filter: the fax queue's last filter, in place of a fax printer driver: CUPS raster, the
// PDF CUPS's PDF filter prepared, or a plain text, on standard input (or in the file argument);
// the monitor's raster stream on standard output. A PDF is rasterised here, by Ghostscript run as
// a child; a text is handed on to peltrane-text, beside this program, which draws it as the wizard
// draws an attached text file.
//
//   peltrane-filter job user title copies options [file]
//
// A fax job waits on this filter's start: it links nothing but the C and C++ libraries, and loads
// CUPS's library only once Ghostscript has been started.
//
// What it says to cupsd (INFO:, ERROR:) becomes the queue's status line, which the print dialogs
// show: the last such line of a job stays there. The filter says only its own failures, in the
// words of the user who printed; the rest is for the log (DEBUG:), since a line of the filter's
// can come after the backend's last one, which says how the job ended.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/this_program.h"
#include "platform/spooler/cups/filter_io.h"
#include "platform/spooler/cups/libcups_leak_rule.h"
#include "platform/spooler/cups/pdf_rasteriser.h"
#include "platform/spooler/cups/raster_to_stream.h"

extern char** environ;

namespace {

using namespace vx::spooler;

// The rasteriser before us writes its raster a row at a time (a couple of hundred bytes at fax
// density) and is the slowest stage of the job. Woken for every row, this filter took the
// rasteriser's processor from it thousands of times a job, more so on a busy machine where the
// two share one. So the filter leaves it alone: the pipe holds a page or two, every read takes
// all that is there, and the filter runs as a batch task, which waits for its turn instead of
// preempting the task that woke it.
constexpr int kPipeBytes = 1 << 20;

void StayBehindTheRasteriser(int in) {
  fcntl(in, F_SETPIPE_SZ, kPipeBytes);  // not a pipe, or over the user's pipe allowance: as it is
  sched_param none{};
  sched_setscheduler(0, SCHED_BATCH, &none);
}

// CUPS raster from `input` to the stream on standard output; says how it went in the job's log.
FilterOutcome Convert(FilterInput& input) {
  auto read_in = [&input](uint8_t* buffer, size_t size) { return input.Read(buffer, size); };
  auto write_out = [](const uint8_t* data, size_t size) { return WriteAll(1, data, size); };
  return RasterToStream(read_in, write_out);
}

bool WriteText(int fd, const std::string& text) {
  return WriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A cancelled job's filter is sent SIGTERM: Ghostscript goes with it, and so does the copy of
// the document it was reading.
volatile pid_t renderer = 0;
char spooled_path[4096];

void OnTerminate(int signal_number) {
  if (renderer > 0) kill(renderer, SIGTERM);
  if (spooled_path[0]) unlink(spooled_path);
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Ghostscript reads a PDF from a file it can seek in: standard input goes to one first.
int MakeSpoolFile() {
  const char* folder = std::getenv("TMPDIR");
  std::snprintf(spooled_path, sizeof spooled_path, "%s/peltrane-XXXXXX", folder && *folder ? folder : "/tmp");
  const int fd = mkostemp(spooled_path, O_CLOEXEC);
  if (fd < 0) spooled_path[0] = 0;
  return fd;
}

bool Spool(FilterInput& input, int fd) {
  const ReadBuffer chunk = NewReadBuffer();
  long got;
  bool ok = true;
  while (ok && (got = input.Read(chunk.get(), kReadBytes)) > 0) ok = WriteAll(fd, chunk.get(), size_t(got));
  return close(fd) == 0 && ok && got == 0;
}

// The texts of `texts` as the null-ended list that exec takes; valid while `texts` is.
std::vector<char*> NullEndedList(const std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (const std::string& text : texts) list.push_back(const_cast<char*>(text.c_str()));
  list.push_back(nullptr);
  return list;
}

// Starts `command` in `environment` with its standard output into `raster` and its standard
// input from the pipe whose writing end `commands` gets. The child's pid, or -1.
pid_t StartRenderer(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                    int raster[2], int* commands) {
  int in[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  const std::vector<char*> argv = NullEndedList(command), envp = NullEndedList(environment);
  // Spawned, not forked: a fork would leave this filter's every page to be copied on its next
  // write, a fault each, while Ghostscript starts.
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, raster[1], 1);
  posix_spawn_file_actions_adddup2(&files, in[0], 0);
  posix_spawnattr_init(&attributes);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);  // ignored here, as Ghostscript must not find it
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  if (posix_spawnp(&child, argv[0], &files, &attributes, argv.data(), envp.data()) != 0) child = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  close(in[0]);
  *commands = in[1];
  if (child < 0) close(in[1]);
  return child;
}

constexpr char kNoGhostscript[] = "Ghostscript, which draws the pages, could not be started";

// Ghostscript rendering the job's PDF to CUPS raster, which this filter makes into the stream.
class PdfRendering {
 public:
  // Starts Ghostscript for the document: the file `file`, or (null) the copy of standard input
  // that Render makes, and then, while it starts up, sets its page up as the queue's PPD and the
  // job's `options` ask. A start that failed is said by Render.
  void Start(const char* file, const char* options) {
    struct sigaction terminate {};
    terminate.sa_handler = OnTerminate;
    sigaction(SIGTERM, &terminate, nullptr);
    // A Ghostscript that ended early is a failed write to it, not the end of this filter.
    signal(SIGPIPE, SIG_IGN);
    if (!file && (spool_ = MakeSpoolFile()) < 0) {
      error_ = std::string("no working copy of the document could be made (") + std::strerror(errno) + ")";
      return;
    }
    pdf_ = file ? file : spooled_path;
    int raster[2];
    if (pipe2(raster, O_CLOEXEC) != 0) {
      error_ = std::strerror(errno);
      return;
    }
    child_ = StartRenderer(GhostscriptRasterCommand(pdf_), GhostscriptEnvironment(::environ), raster, &commands_);
    renderer = child_;
    close(raster[1]);
    raster_ = raster[0];
    if (child_ < 0) {
      error_ = kNoGhostscript;
      return;
    }
    const char* ppd = std::getenv("PPD");
    std::string setup;
    if (GhostscriptPageSetup(ppd ? ppd : "", options, setup, error_)) handed_ = WriteText(commands_, setup);
  }

  // Hands Ghostscript the document (from `input` when that is standard input) and makes its
  // raster into the stream on standard output: the filter's exit status.
  int Render(FilterInput& input) {
    if (!error_.empty()) return Stop(error_);
    bool handed = handed_;
    if (spool_ >= 0) handed = Spool(input, std::exchange(spool_, -1)) && handed;
    if (!handed || !WriteText(commands_, RunPdf(pdf_))) {
      const bool started = WaitForGhostscript(true);
      return Stop(started ? "the document could not be handed to Ghostscript, which draws its pages" : kNoGhostscript);
    }
    close(std::exchange(commands_, -1));
    // Only now: Ghostscript keeps the ordinary scheduling a child would inherit from this filter.
    StayBehindTheRasteriser(raster_);
    FilterInput pages(raster_);
    FilterOutcome out = Convert(pages);
    if (!WaitForGhostscript(!out.ok)) return Stop(kNoGhostscript);
    Stop("");
    // Ghostscript ends well on a document it could not read at all, having made no page of it. A
    // raster this filter refused stopped Ghostscript: the refusal is the cause.
    if (pages.handed_out() == 0 || (out.ok && !rendered_)) return FailJob("Ghostscript could not draw the document's pages");
    return FinishJob(out);
  }

  // The job was no PDF after all: Ghostscript, its copy of the document and the signal handling
  // it needed go, and the filter is as it was before Start.
  void Abandon() {
    Stop("");
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
  }

 private:
  // Closes what is open to Ghostscript (stopping it first when `stop`) and waits for it to end.
  // False when it was never started, or could not be run.
  bool WaitForGhostscript(bool stop) {
    if (child_ > 0 && stop) kill(child_, SIGTERM);
    for (int* fd : {&commands_, &raster_, &spool_})
      if (*fd >= 0) close(std::exchange(*fd, -1));
    if (child_ <= 0) return false;
    int status = 0;
    waitpid(std::exchange(child_, -1), &status, 0);
    renderer = 0;
    rendered_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
  }

  // Stops Ghostscript if it still runs and removes the document's copy; with `why`, the job fails
  // for that reason.
  int Stop(const std::string& why) {
    WaitForGhostscript(true);
    if (spooled_path[0]) unlink(spooled_path);
    spooled_path[0] = 0;
    return why.empty() ? 0 : FailJob(why);
  }

  std::string pdf_;
  pid_t child_ = -1;
  int raster_ = -1, commands_ = -1, spool_ = -1;
  bool handed_ = false;  // the page set-up went to Ghostscript
  bool rendered_ = false;
  std::string error_;
};

// Whether the job will come as a PDF, by the type CUPS names: every type but text and raster
// reaches this filter through CUPS's PDF filter. Without a type named (not run by CUPS), it is not
// guessed.
bool MayBePdf() {
  const char* type = std::getenv("CONTENT_TYPE");
  return type && *type && std::strncmp(type, "text/", 5) != 0 && !std::strstr(type, "raster") &&
         std::strcmp(type, "image/urf") != 0;
}

// A job is text when CUPS says so and it is neither a PDF nor CUPS raster: CUPS names the job's
// original type to every filter of a chain, so a text it made into a PDF first says text too.
bool IsTextJob(FilterInput& input) {
  const char* type = std::getenv("CONTENT_TYPE");
  return type && std::strncmp(type, "text/", 5) == 0 && !input.StartsWithPdf() && !input.StartsWithRaster();
}

// A text job goes on to peltrane-text in this process's place, its whole text (first bytes
// included) on standard input.
int HandOnText(FilterInput& input, char** argv) {
  std::string text, error;
  if (!ReadText(input, text, error)) return FailJob(error);
  const int held = memfd_create("peltrane-text", 0);
  if (held < 0 || !WriteText(held, text) || lseek(held, 0, SEEK_SET) != 0 || dup2(held, 0) != 0)
    return FailJob(std::string("the text could not be handed to its drawing (") + std::strerror(errno) + ")");
  close(held);
  const std::string program = vx::kernel::ThisProgramFolder() + "/peltrane-text";
  char* const arguments[] = {const_cast<char*>(program.c_str()), argv[1], argv[2], argv[3], argv[4], argv[5], nullptr};
  execv(program.c_str(), arguments);
  return FailJob("the program that draws a text, " + program + ", could not be started (" + std::strerror(errno) +
                 ")");
}

}  // namespace

int main(int argc, char** argv) {
  const int in = OpenJobInput(argc, argv);
  if (in < 0) return 1;
  // CUPS's PDF filter hands its PDF over only as it ends, and Ghostscript takes about as long to
  // start up: a job that comes as a PDF starts Ghostscript before its first byte has come.
  PdfRendering pdf;
  const bool early = argc == 6 && MayBePdf();
  if (early) pdf.Start(nullptr, argv[5]);
  FilterInput input(in);
  if (input.StartsWithPdf()) {
    if (!early) pdf.Start(argc == 7 ? argv[6] : nullptr, argv[5]);
    return pdf.Render(input);
  }
  if (early) pdf.Abandon();
  if (IsTextJob(input)) return HandOnText(input, argv);
  StayBehindTheRasteriser(in);
  return FinishJob(Convert(input));
}
