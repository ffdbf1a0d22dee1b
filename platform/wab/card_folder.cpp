#include "platform/wab/card_folder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/wab/card_text.h"
#include "platform/wab/mapi.h"
#include "platform/registry/registry.h"
#include "platform/kernel/system_root.h"

namespace vx::wab {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool LooksLikeUuid(const std::string& text) {
  return text.size() == 36 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-'; });
}

// The identity a UID or MEMBER reference names: a uuid in either case, with or without its URN
// prefix, names the same card; other identities are compared as they stand.
std::string StripUrn(const std::string& text) {
  static const std::string urn = "urn:uuid:";
  if (text.size() >= urn.size() && Lower(text.substr(0, urn.size())) == urn) return Lower(text.substr(urn.size()));
  return LooksLikeUuid(text) ? Lower(text) : text;
}

// Contacts programs mark a fax number in many ways ("TYPE=FAX", "TYPE=fax,work", "TYPE=\"fax,voice\"",
// a bare 2.1 "FAX"): every TEL line with the type fax is one.
bool IsFax(const VcardLine& line) { return line.name == "TEL" && line.HasType("fax"); }

VcardLine* FindMapped(Vcard* card, CardField field) {
  VcardLine* fax = nullptr;
  for (VcardLine& line : card->lines) {
    if (field == CardField::DisplayName && line.name == "FN") return &line;
    if (field == CardField::Company && line.name == "ORG") return &line;
    if (field == CardField::HomeFax && IsFax(line)) {
      // The home fax is the number asked for; another fax number stands in for it.
      if (line.HasType("home")) return &line;
      if (!fax) fax = &line;
    }
  }
  return fax;
}

HRESULT FromErrno(int error) {
  if (error == EACCES || error == EPERM || error == EROFS) return MAPI_E_NO_ACCESS;
  if (error == ENOENT || error == ENOTDIR) return MAPI_E_NOT_FOUND;
  return MAPI_E_DISK_ERROR;
}

bool HasWriteBit(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

}  // namespace

bool StoredCard::IsList() const {
  const VcardLine* kind = card.Find("KIND");
  return kind && Lower(UnescapeText(kind->value)) == "group";
}

std::string GetField(const Vcard& card, CardField field) {
  const VcardLine* line = FindMapped(const_cast<Vcard*>(&card), field);
  if (!line) return std::string();
  if (field == CardField::Company) return UnescapeText(SplitComponents(line->value, ';')[0]);
  std::string text = UnescapeText(line->value);
  if (field == CardField::HomeFax && Lower(text.substr(0, 4)) == "tel:") text = text.substr(4);
  return text;
}

void SetField(Vcard* card, CardField field, const std::string& text) {
  VcardLine* line = FindMapped(card, field);
  if (text.empty() && field != CardField::DisplayName) {
    if (line) card->lines.erase(card->lines.begin() + (line - card->lines.data()));
    return;
  }
  if (!line) {
    VcardLine added;
    if (field == CardField::DisplayName) added.name = "FN";
    if (field == CardField::Company) added.name = "ORG";
    if (field == CardField::HomeFax) {
      added.name = "TEL";
      added.params.push_back({"TYPE", {"home", "fax"}});
    }
    card->lines.push_back(std::move(added));
    line = &card->lines.back();
  }
  if (field == CardField::Company) {
    // The company is ORG's first component; the units after it stay.
    std::vector<std::string> parts = SplitComponents(line->value, ';');
    parts[0] = EscapeText(text);
    std::string value;
    for (size_t i = 0; i < parts.size(); ++i) value += (i ? ";" : "") + parts[i];
    line->value = value;
  } else if (field == CardField::HomeFax) {
    // A "tel:" URI stays one when the card wrote it so.
    bool uri = Lower(line->value.substr(0, 4)) == "tel:";
    line->value = (uri ? "tel:" : "") + EscapeText(text);
  } else {
    line->value = EscapeText(text);
  }
  line->raw.clear();
}

std::vector<std::string> Members(const Vcard& card) {
  std::vector<std::string> out;
  for (const VcardLine& line : card.lines)
    if (line.name == "MEMBER") out.push_back(UnescapeText(line.value));
  return out;
}

bool SameUid(const std::string& reference, const std::string& uid) {
  return reference == uid || StripUrn(reference) == StripUrn(uid);
}

std::string MemberReference(const std::string& uid) {
  if (Lower(uid.substr(0, 9)) == "urn:uuid:") return uid;
  // A bare uuid (as some tools write UID) is named in the URN form MEMBER expects.
  return LooksLikeUuid(uid) ? "urn:uuid:" + uid : uid;
}

std::string NewUid() {
  std::random_device device;
  std::mt19937_64 random(((uint64_t)device() << 32) ^ device());
  uint64_t hi = random(), lo = random();
  hi = (hi & ~0xF000ull) | 0x4000ull;              // version 4
  lo = (lo & ~(3ull << 62)) | (2ull << 62);        // variant 1
  char text[64];
  std::snprintf(text, sizeof text, "urn:uuid:%08x-%04x-%04x-%04x-%012llx", (unsigned)(hi >> 32),
                (unsigned)((hi >> 16) & 0xFFFF), (unsigned)(hi & 0xFFFF), (unsigned)(lo >> 48),
                (unsigned long long)(lo & 0xFFFFFFFFFFFFull));
  return text;
}

bool CardFolder::Exists() const {
  std::error_code ec;
  return std::filesystem::is_directory(dir_, ec);
}

namespace {

// Cards as last parsed, by path, with the file's identity when it was read: a listing opens every
// entry, and each open looks the folder through again, so a file is parsed again only when it
// changed (another inode, size or modification time).
struct ParsedFile {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  std::shared_ptr<const Vcard> card;  // null: the file holds no card
  std::string why;                    // and why not
};
std::mutex g_parsed_lock;
std::map<std::string, ParsedFile> g_parsed;

bool SameFile(const ParsedFile& f, const struct stat& st) {
  return f.dev == st.st_dev && f.ino == st.st_ino && f.size == st.st_size && f.mtime.tv_sec == st.st_mtim.tv_sec &&
         f.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// The card of a file, parsed or as parsed before; null when the file holds none (`why` says
// why, when given).
std::shared_ptr<const Vcard> ReadCard(const std::string& path, std::string* why = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (why) *why = std::strerror(errno);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(g_parsed_lock);
    auto it = g_parsed.find(path);
    if (it != g_parsed.end() && SameFile(it->second, st)) {
      if (why) *why = it->second.why;
      return it->second.card;
    }
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream data;
  if (in) data << in.rdbuf();
  auto card = std::make_shared<Vcard>();
  std::string error;
  std::shared_ptr<const Vcard> result;
  if (!in) error = std::strerror(errno);
  else if (data.str().empty()) error = "the file is empty";
  else if (ParseVcard(DecodeCardText(data.str()), card.get(), &error)) result = card;
  if (why) *why = error;
  // Only a file that stayed the same while it was read is remembered.
  struct stat after;
  if (stat(path.c_str(), &after) == 0 && after.st_ino == st.st_ino && after.st_size == st.st_size &&
      after.st_mtim.tv_sec == st.st_mtim.tv_sec && after.st_mtim.tv_nsec == st.st_mtim.tv_nsec) {
    ParsedFile parsed;
    parsed.dev = st.st_dev;
    parsed.ino = st.st_ino;
    parsed.size = st.st_size;
    parsed.mtime = st.st_mtim;
    parsed.card = result;
    parsed.why = error;
    std::lock_guard<std::mutex> lock(g_parsed_lock);
    g_parsed[path] = parsed;
  }
  return result;
}

std::string UidOf(const Vcard& card, const std::string& file) {
  std::string uid = card.Text("UID");
  return uid.empty() ? "file:" + file : uid;
}

}  // namespace

std::vector<std::string> CardFolder::CardFiles() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".vcf" && name[0] != '.' && entry.is_regular_file(ec))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<StoredCard> CardFolder::Load() const {
  std::vector<StoredCard> cards;
  std::set<std::string> seen;  // identities as SameUid compares them
  for (const std::string& name : CardFiles()) {
    std::shared_ptr<const Vcard> card = ReadCard(dir_ + "/" + name);
    if (!card) continue;
    std::string uid = UidOf(*card, name);
    if (seen.insert(StripUrn(uid)).second) cards.push_back({name, uid, *card});
  }
  return cards;
}

std::vector<UnreadableCard> CardFolder::Unreadable() const {
  std::vector<UnreadableCard> files;
  for (const std::string& name : CardFiles()) {
    std::string why;
    if (!ReadCard(dir_ + "/" + name, &why)) files.push_back({name, why});
  }
  return files;
}

bool CardFolder::Find(const std::string& uid, StoredCard* out) const {
  // Files in the order Load reads them: the first card with the identity is the entry.
  for (const std::string& name : CardFiles()) {
    std::shared_ptr<const Vcard> card = ReadCard(dir_ + "/" + name);
    if (!card) continue;
    std::string found = UidOf(*card, name);
    if (SameUid(found, uid)) {
      *out = {name, found, *card};
      return true;
    }
  }
  return false;
}

bool CardFolder::FolderReadOnly() const { return Exists() && (!HasWriteBit(dir_) || access(dir_.c_str(), W_OK) != 0); }

bool CardFolder::CardReadOnly(const std::string& file) const {
  std::string path = dir_ + "/" + file;
  return access(path.c_str(), F_OK) == 0 && (!HasWriteBit(path) || access(path.c_str(), W_OK) != 0);
}

HRESULT CardFolder::Write(const std::string& file, const Vcard& card) const {
  if (!Exists()) return MAPI_E_NOT_FOUND;
  if (FolderReadOnly() || CardReadOnly(file)) return MAPI_E_NO_ACCESS;
  std::string path = dir_ + "/" + file;
  std::string temp = dir_ + "/." + file + ".tmp" + std::to_string(getpid());
  std::string text = WriteVcard(card);
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return FromErrno(errno);
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  int error = ok ? 0 : errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    std::remove(temp.c_str());
    return FromErrno(error);
  }
  return S_OK;
}

HRESULT CardFolder::Remove(const std::string& file) const {
  if (FolderReadOnly()) return MAPI_E_NO_ACCESS;
  if (std::remove((dir_ + "/" + file).c_str()) != 0) return FromErrno(errno);
  return S_OK;
}

std::string CardFolder::NewFileName(const std::string& uid) const {
  std::string base;
  for (char c : uid.substr(Lower(uid.substr(0, 9)) == "urn:uuid:" ? 9 : 0))
    base += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  if (base.empty()) base = "entry";
  std::string name = base + ".vcf";
  for (int n = 2; access((dir_ + "/" + name).c_str(), F_OK) == 0; ++n) name = base + "-" + std::to_string(n) + ".vcf";
  return name;
}

namespace {

std::string RegistryFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kBookKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
  char buffer[1024] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  LONG rc = RegQueryValueExA(key, kBookFolderValue, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::string();
  return std::string(buffer);
}

}  // namespace

std::string DefaultBookFolder() {
  std::string folder = RegistryFolder();
  if (!folder.empty()) return folder;
  return vx::kernel::RootDir(vx::kernel::RootArea::User) + "/contacts";
}

}  // namespace vx::wab
