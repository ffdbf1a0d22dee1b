/*
 * Keeps one small note per held print job in a folder of the user area. RecordHeldPrint writes the
 * fields as named values, HeldPrints reads the folder back into a sorted list, and ForgetHeldPrint
 * deletes a note through the path that HeldPrints stored in it. The field names written and read
 * must stay the same.
 */
#include "platform/kernel/held_prints.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/kernel/system_root.h"
#include "platform/kernel/user_notes.h"

namespace vx::kernel {
namespace {

constexpr char kFolder[] = "held-prints";

// A queue name as a file name: letters, digits, '-' and '_' kept, the rest '_'.
std::string FileNameOf(const HeldPrint& print) {
  // Queue "Fax 2" with job 17 gives "Fax_2-17". Replacing '/' and '.' also keeps the queue name
  // from leading out of the folder.
  std::string name = print.printer;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  return name + "-" + std::to_string(print.job);
}

// Control characters (a title may come with anything) become blanks, so the note keeps its lines.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

}  // namespace

bool RecordHeldPrint(const HeldPrint& print, std::string* why) {
  const std::string folder = RootPath(RootArea::User, kFolder, true);
  return WriteNote(folder + "/" + FileNameOf(print), "A document printed to fax that reached no fax program.",
                   {{"printer", OneLine(print.printer)},
                    {"job", std::to_string(print.job)},
                    {"title", OneLine(print.title)},
                    {"reason", OneLine(print.reason)}},
                   why);
}

std::vector<HeldPrint> HeldPrints() {
  std::vector<HeldPrint> prints;
  std::error_code ec;
  // With the error code, a folder that does not exist gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(RootPath(RootArea::User, kFolder), ec)) {
    const std::string path = entry.path().string();
    if (entry.path().filename().string().find(".new") != std::string::npos) continue;  // being written
    const NoteValues note = ReadNote(path, getuid());
    HeldPrint print;
    print.printer = NoteValue(note, "printer");
    const std::string job = NoteValue(note, "job");
    // Digits only, and at most nine of them, keep std::stoi from throwing: 999999999 still fits an
    // int. A note without a printer or a usable job number is passed over.
    if (print.printer.empty() || job.empty() || job.size() > 9 || job.find_first_not_of("0123456789") != std::string::npos)
      continue;
    print.job = std::stoi(job);
    print.title = NoteValue(note, "title");
    print.reason = NoteValue(note, "reason");
    print.note = path;
    prints.push_back(print);
  }
  // Directory order is unspecified, so the job number stands for age.
  std::sort(prints.begin(), prints.end(), [](const HeldPrint& a, const HeldPrint& b) { return a.job < b.job; });
  return prints;
}

void ForgetHeldPrint(const HeldPrint& print) {
  // A print that did not come from HeldPrints may have no path, and then nothing is removed.
  if (!print.note.empty()) unlink(print.note.c_str());
}

}  // namespace vx::kernel
