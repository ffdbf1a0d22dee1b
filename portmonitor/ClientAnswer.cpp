#include "portmonitor/ClientAnswer.h"

#include <algorithm>

#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"
#include "portmonitor/MonitorMessages.h"

namespace peltrane {

AnswerReader::Status AnswerReader::Refuse(std::string why) {
  status_ = kRefused;
  error_ = std::move(why);
  path_.clear();
  return status_;
}

AnswerReader::Status AnswerReader::Take(const uint8_t* data, size_t size) {
  if (status_ == kRefused || size == 0 || !data) return status_;
  if (status_ == kComplete) return Refuse("the client sent more than one path");
  const uint8_t* nul = std::find(data, data + size, uint8_t(0));
  path_.append(reinterpret_cast<const char*>(data), size_t(nul - data));
  if (path_.size() + 1 > kTargetFieldSize)
    return Refuse("the client's path is longer than " + std::to_string(kTargetFieldSize - 1) + " bytes");
  if (nul == data + size) return status_;
  if (nul + 1 != data + size) return Refuse("the client sent bytes after its path");
  if (path_.empty()) return Refuse("the client answered with an empty path");
  status_ = kComplete;
  return status_;
}

std::string ClientDataFolder() { return vx::kernel::RootDir(vx::kernel::RootArea::User) + "/" + kClientName; }

std::string CheckTargetPath(const std::string& path, const std::string& data_folder) {
  if (path.size() >= kJobDonePathSize)
    return "the path has " + std::to_string(path.size()) + " bytes; the job-done notice holds " +
           std::to_string(kJobDonePathSize - 1);
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20) return "the path holds a control character";
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  std::string folder = data_folder;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || p.compare(0, folder.size() + 1, folder + "/") != 0)
    return "the path is not in the fax client's data folder " + folder;
  // Every component below the folder must be a plain name, so the path cannot climb out of it.
  const std::string rest = p.substr(folder.size() + 1);
  size_t start = 0;
  for (;;) {
    size_t end = rest.find('/', start);
    const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return "the path has an empty, \".\" or \"..\" component";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::string parent = p.substr(0, p.rfind('/'));
  const DWORD parent_attributes = GetFileAttributesA(parent.c_str());
  if (parent_attributes == INVALID_FILE_ATTRIBUTES || !(parent_attributes & FILE_ATTRIBUTE_DIRECTORY))
    return "the path's folder does not exist";
  if (GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES) return "a file exists at the path already";
  return "";
}

}  // namespace peltrane
