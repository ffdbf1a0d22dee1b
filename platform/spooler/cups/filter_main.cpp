// peltrane-filter: the fax queue's last filter, in place of a fax printer driver: CUPS raster, the
// PDF CUPS's PDF filter prepared, or a plain text, on standard input (or in the file argument);
// the monitor's raster stream on standard output. A PDF is rasterised here, by Ghostscript run as
// a child; a text is drawn here as the wizard draws an attached text file, with the fonts the
// system has for its characters.
//
//   peltrane-filter job user title copies options [file]
//
// What it says to cupsd (INFO:, ERROR:) becomes the queue's status line, which the print dialogs
// show: the last such line of a job stays there. The filter says only its own failures, in the
// words of the user who printed; the rest is for the log (DEBUG:), since a line of the filter's
// can come after the backend's last one, which says how the job ended.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sarvlib/TextPages.h"
#include "platform/spooler/cups/pdf_rasteriser.h"
#include "platform/spooler/cups/raster_to_stream.h"

namespace {

// The rasteriser before us writes its raster a row at a time (a couple of hundred bytes at fax
// density) and is the slowest stage of the job. Woken for every row, this filter took the
// rasteriser's processor from it thousands of times a job, more so on a busy machine where the
// two share one. So the filter leaves it alone: the pipe holds a page or two, every read takes
// all that is there, and the filter runs as a batch task, which waits for its turn instead of
// preempting the task that woke it.
constexpr int kPipeBytes = 1 << 20;
constexpr size_t kReadBytes = 1 << 20;

void StayBehindTheRasteriser(int in) {
  fcntl(in, F_SETPIPE_SZ, kPipeBytes);  // not a pipe, or over the user's pipe allowance: as it is
  sched_param none{};
  sched_setscheduler(0, SCHED_BATCH, &none);
}

// The input in large reads, handed out in the pieces the raster reader asks for.
class Input {
 public:
  explicit Input(int fd) : fd_(fd), buffer_(kReadBytes) {}
  // Reads the input's first bytes ahead (Read still hands them out) to tell a PDF and CUPS raster
  // from a text.
  bool StartsWithPdf() { return vx::spooler::LooksLikePdf(Head(), HeadSize()); }
  bool StartsWithRaster() { return vx::spooler::LooksLikeCupsRaster(Head(), HeadSize()); }
  long Read(uint8_t* to, size_t size) {
    if (at_ == end_) {
      const long got = ReadSome(buffer_.data(), buffer_.size());
      if (got <= 0) return got;
      at_ = 0;
      end_ = size_t(got);
    }
    const size_t n = std::min(size, end_ - at_);
    std::memcpy(to, buffer_.data() + at_, n);
    at_ += n;
    handed_out_ += n;
    return long(n);
  }
  size_t handed_out() const { return handed_out_; }

 private:
  static constexpr size_t kHead = 5;
  const uint8_t* Head() {
    while (end_ - at_ < kHead) {
      const long got = ReadSome(buffer_.data() + end_, buffer_.size() - end_);
      if (got <= 0) break;
      end_ += size_t(got);
    }
    return buffer_.data() + at_;
  }
  size_t HeadSize() {
    Head();
    return end_ - at_;
  }
  long ReadSome(uint8_t* to, size_t size) {
    for (;;) {
      const ssize_t n = read(fd_, to, size);
      if (n >= 0 || errno != EINTR) return long(n);
    }
  }
  int fd_;
  std::vector<uint8_t> buffer_;
  size_t at_ = 0, end_ = 0, handed_out_ = 0;
};

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// CUPS raster from `input` to the stream on standard output; says how it went in the job's log.
vx::spooler::FilterOutcome Convert(Input& input) {
  auto read_in = [&input](uint8_t* buffer, size_t size) { return input.Read(buffer, size); };
  auto write_out = [](const uint8_t* data, size_t size) { return WriteAll(1, data, size); };
  return vx::spooler::RasterToStream(read_in, write_out);
}

// The job failed: why, on the queue's status line.
int Fail(const std::string& why) {
  std::fprintf(stderr, "ERROR: The fax pages could not be made: %s.\n", why.c_str());
  return 1;
}

int Finish(const vx::spooler::FilterOutcome& out) {
  // The backend stopped reading: it says why itself, and its reason is the one to show.
  if (out.unwritten) {
    std::fprintf(stderr, "DEBUG: %s\n", out.error.c_str());
    return 1;
  }
  if (!out.ok) return Fail(out.error);
  std::fprintf(stderr, "DEBUG: %d fax pages\n", out.pages);
  return 0;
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

bool Spool(Input& input, int fd) {
  std::vector<uint8_t> chunk(kReadBytes);
  long got;
  bool ok = true;
  while (ok && (got = input.Read(chunk.data(), chunk.size())) > 0) ok = WriteAll(fd, chunk.data(), size_t(got));
  return close(fd) == 0 && ok && got == 0;
}

// Starts `command` with its standard output into `raster` and, when `commands` is not null, its
// standard input from the pipe whose writing end `commands` gets. The child's pid, or -1.
pid_t StartRenderer(const std::vector<std::string>& command, int raster[2], int* commands) {
  int in[2] = {-1, -1};
  if (commands && pipe2(in, O_CLOEXEC) != 0) return -1;
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(raster[1], 1);
    if (commands) dup2(in[0], 0);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (commands) {
    close(in[0]);
    *commands = in[1];
    if (child < 0) close(in[1]);
  }
  return child;
}

constexpr char kNoGhostscript[] = "Ghostscript, which draws the pages, could not be started";

int RasterisePdf(Input& input, const char* file, const char* options) {
  struct sigaction terminate {};
  terminate.sa_handler = OnTerminate;
  sigaction(SIGTERM, &terminate, nullptr);
  // A Ghostscript that ended early is a failed write to it, not the end of this filter.
  signal(SIGPIPE, SIG_IGN);
  auto fail = [](const std::string& why) {
    if (spooled_path[0]) unlink(spooled_path);
    return Fail(why);
  };
  const int spool = file ? -1 : MakeSpoolFile();
  if (!file && spool < 0)
    return fail(std::string("no working copy of the document could be made (") + std::strerror(errno) + ")");
  const char* ppd = std::getenv("PPD");
  std::string error;
  const std::string pdf = file ? file : spooled_path;
  const std::vector<std::string> command =
      vx::spooler::GhostscriptRasterCommand(ppd ? ppd : "", options, pdf, !file, error);
  int raster[2];
  if (command.empty() || pipe2(raster, O_CLOEXEC) != 0) {
    if (spool >= 0) close(spool);
    return fail(command.empty() ? error : std::strerror(errno));
  }
  // Ghostscript starts up while the document is still coming in, and is told its name once it is
  // all there.
  int commands = -1;
  const pid_t child = StartRenderer(command, raster, file ? nullptr : &commands);
  renderer = child;
  close(raster[1]);
  if (child > 0 && !file) {
    const bool spooled = Spool(input, spool);
    const std::string run = vx::spooler::RunPdf(pdf);
    if (!spooled || !WriteAll(commands, reinterpret_cast<const uint8_t*>(run.data()), run.size())) {
      kill(child, SIGTERM);
      close(commands);
      close(raster[0]);
      int status = 0;
      waitpid(child, &status, 0);
      const bool started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
      return fail(started ? "the document could not be handed to Ghostscript, which draws its pages" : kNoGhostscript);
    }
    close(commands);
  } else if (spool >= 0) {
    close(spool);
  }
  // Only now: Ghostscript keeps the ordinary scheduling a child would inherit from this filter.
  StayBehindTheRasteriser(raster[0]);
  Input pages(raster[0]);
  vx::spooler::FilterOutcome out = child > 0 ? Convert(pages) : vx::spooler::FilterOutcome{};
  if (!out.ok && child > 0) kill(child, SIGTERM);
  close(raster[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  renderer = 0;
  if (child < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) return fail(kNoGhostscript);
  if (spooled_path[0]) unlink(spooled_path);
  // Ghostscript ends well on a document it could not read at all, having made no page of it. A
  // raster this filter refused stopped Ghostscript: the refusal is the cause.
  const bool rendered = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (pages.handed_out() == 0 || (out.ok && !rendered)) return Fail("Ghostscript could not draw the document's pages");
  return Finish(out);
}

// A text larger than this is no fax: about four thousand full pages.
constexpr size_t kMaxText = 16u << 20;

// A plain text drawn onto pages of the job's size, a page at a time into the stream.
int DrawText(Input& input, const char* options) {
  signal(SIGPIPE, SIG_IGN);  // a backend that stopped reading is a failed write, said as such
  std::string text;
  std::vector<uint8_t> chunk(kReadBytes);
  for (long got; (got = input.Read(chunk.data(), chunk.size())) != 0;) {
    if (got < 0) return Fail(std::string("the text could not be read (") + std::strerror(errno) + ")");
    if (text.size() + size_t(got) > kMaxText) return Fail("the text is too long for a fax");
    text.append(reinterpret_cast<const char*>(chunk.data()), size_t(got));
  }
  const char* ppd = std::getenv("PPD");
  double width_pt = 0, height_pt = 0;
  std::string error;
  if (!vx::spooler::JobPageSize(ppd ? ppd : "", options, width_pt, height_pt, error)) return Fail(error);
  const vx::spooler::StreamPageSize* size = vx::spooler::StreamPageSizeOf(width_pt, height_pt);
  if (!size) return Fail("the paper size asked for is not Letter, A4 or Legal");
  const auto write_out = [](const uint8_t* data, size_t bytes) { return WriteAll(1, data, bytes); };
  vx::spooler::MonoPageStream stream(write_out, *size);
  bool taken = true;
  const bool drawn = vx::sarvlib::DrawTextPages(
      text, {int(size->width), int(size->height), 200, 200},
      [&](vx::imaging::BilevelPage&& page) { return taken = stream.Page(page.rows.data(), page.stride()); });
  return Finish(stream.End(drawn || !taken ? "" : "the text could not be drawn"));
}

// A job is text when CUPS says so and it is neither a PDF nor CUPS raster: CUPS names the job's
// original type to every filter of a chain, so a text it made into a PDF first says text too.
bool IsTextJob(Input& input) {
  const char* type = std::getenv("CONTENT_TYPE");
  return type && std::strncmp(type, "text/", 5) == 0 && !input.StartsWithPdf() && !input.StartsWithRaster();
}

}  // namespace

// libcups keeps 16 bytes it never frees when it maps the job's "print-color-mode" onto the PPD's
// colour model: the leak checker of the sanitized builds is told it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcups.so\n"; }

int main(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
    return 1;
  }
  int in = 0;
  if (argc == 7 && (in = open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) {
    return Fail("the document could not be opened");
  }
  Input input(in);
  if (input.StartsWithPdf()) return RasterisePdf(input, argc == 7 ? argv[6] : nullptr, argv[5]);
  if (IsTextJob(input)) return DrawText(input, argv[5]);
  StayBehindTheRasteriser(in);
  return Finish(Convert(input));
}
