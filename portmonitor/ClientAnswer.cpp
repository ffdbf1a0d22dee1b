/*
 * Gathers a path from bytes that may arrive in pieces, then decides whether that path may be a
 * document's target. AnswerReader goes from pending to complete or refused, and a refusal is
 * final. CheckTargetPath looks at the text first and the disk afterwards, returning the reason of
 * the first test that fails. It compares the '/' form from TargetWritePath, while the reader hands
 * out the client's own spelling.
 */
#include "portmonitor/ClientAnswer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/kernel/kernel.h"
#include "platform/shell/shellapi.h"
#include "portmonitor/MonitorMessages.h"

namespace peltrane {

AnswerReader::Status AnswerReader::Refuse(std::string why) {
  status_ = kRefused;
  error_ = std::move(why);
  // The partial path is dropped, so path() yields nothing after a refusal.
  path_.clear();
  return status_;
}

AnswerReader::Status AnswerReader::Take(const uint8_t* data, size_t size) {
  if (status_ == kRefused || size == 0 || !data) return status_;
  if (status_ == kComplete) return Refuse("the client sent more than one path");
  const uint8_t* nul = std::find(data, data + size, uint8_t(0));
  path_.append(reinterpret_cast<const char*>(data), size_t(nul - data));
  // The extra 1 is the NUL, so 263 bytes is the longest path. Testing on every piece stops an
  // answer without a NUL from growing without end.
  if (path_.size() + 1 > kTargetFieldSize)
    return Refuse("the client's path is longer than " + std::to_string(kTargetFieldSize - 1) + " bytes");
  if (nul == data + size) return status_;
  if (nul + 1 != data + size) return Refuse("the client sent bytes after its path");
  if (path_.empty()) return Refuse("the client answered with an empty path");
  status_ = kComplete;
  return status_;
}

std::string ClientDataFolder() {
  char app_data[MAX_PATH] = {};
  // The empty result makes CheckTargetPath refuse any path, since it demands a folder starting
  // with '/'.
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, app_data))) return "";
  return std::string(app_data) + "/" + kClientDataRootName;
}

std::string CheckTargetPath(const std::string& path, const std::string& data_folder) {
  namespace fs = std::filesystem;
  if (path.size() >= kJobDonePathSize)
    return "the path has " + std::to_string(path.size()) + " bytes; the job-done notice holds " +
           std::to_string(kJobDonePathSize - 1);
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20) return "the path holds a control character";
  const std::string p = TargetWritePath(path);
  std::string folder = TargetWritePath(data_folder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The added '/' makes the match end at a whole component: the folder /home/a/fax does not admit
  // /home/a/fax2/x.
  if (folder.empty() || folder[0] != '/' || p.compare(0, folder.size() + 1, folder + "/") != 0)
    return "the path is not in the fax client's data folder " + folder;
  // The data folder itself may be reached through the user's own links.
  std::error_code folder_error;
  if (!fs::is_directory(fs::status(folder, folder_error))) return "the fax client's data folder does not exist";
  // Every component below the folder must be a plain name, so the path cannot climb out of it;
  // and every folder on the way a real one, so a link cannot carry it elsewhere.
  const std::string rest = p.substr(folder.size() + 1);
  std::string walked = folder;
  size_t start = 0;
  for (;;) {
    size_t end = rest.find('/', start);
    const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return "the path has an empty, \".\" or \"..\" component";
    // The last part is the file's own name, so it passes the name test but is not required to be a
    // folder.
    if (end == std::string::npos) break;
    walked += "/" + part;
    std::error_code ec;
    if (fs::symlink_status(walked, ec).type() != fs::file_type::directory)
      return "the path's folder " + walked + " is not a folder of its own";
    start = end + 1;
  }
  std::error_code ec;
  // symlink_status does not follow links, so a link at the path shows up as a link and is refused,
  // even one that points to an empty file.
  const fs::file_status target = fs::symlink_status(p, ec);
  if (target.type() == fs::file_type::not_found) return "";
  if (target.type() != fs::file_type::regular) return "something other than a file is at the path";
  // The client reserves its name with an empty file; anything in it is someone's data.
  if (fs::file_size(p, ec) != 0 || ec) return "a file with data in it exists at the path already";
  return "";
}

std::string TargetWritePath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

}  // namespace peltrane
