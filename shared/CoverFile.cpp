#include "shared/CoverFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "shared/ByteOrder.h"

namespace vx::shared {
namespace {

constexpr size_t kHeader = 4;
constexpr size_t kFontBody = 32, kRectBody = 22, kLineBody = 16;
constexpr size_t kLogoFixed = 8, kTextFixed = 14;  // before the path or the text
constexpr size_t kFaceSize = 20;

bool Fail(std::string* error, size_t offset, const std::string& what) {
  if (error) *error = "cover page record at offset " + std::to_string(offset) + ": " + what;
  return false;
}

// The NUL-terminated string at the start of `bytes` (all of them when there is no NUL).
std::string CString(const uint8_t* p, size_t size) {
  const void* nul = std::memchr(p, 0, size);
  return std::string(reinterpret_cast<const char*>(p), nul ? static_cast<const uint8_t*>(nul) - p : size);
}

// What a record's string field of `field` bytes takes with its NUL, held against the string's
// bound: the field's size, or more when the string fills the field unterminated (it lacks its NUL,
// and a string of the bound's size without one is as long as no writer writes).
size_t SizeWithNul(const std::string& text, size_t field) { return std::max(field, text.size() + 1); }

void PutHeader(std::vector<uint8_t>& out, int16_t type, size_t length) {
  size_t at = out.size();
  out.resize(at + kHeader);
  StoreI16(&out[at], type);
  StoreU16(&out[at + 2], uint16_t(length));
}
void PutI16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(uint16_t(v) >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutString(std::vector<uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

}  // namespace

bool ParseCoverPage(std::span<const uint8_t> bytes, CoverPage* page, std::string* error,
                    std::vector<size_t>* offsets) {
  page->records.clear();
  if (offsets) offsets->clear();
  size_t at = 0;
  // Whatever way the walk ends, the last offset says where.
  struct EndMark {
    std::vector<size_t>* offsets;
    const size_t& at;
    ~EndMark() {
      if (offsets) offsets->push_back(at);
    }
  } end_mark{offsets, at};
  if (bytes.size() > kCoverFileMaxSize)
    return Fail(error, 0, "the file is " + std::to_string(bytes.size()) + " bytes, more than a cover page can be");
  while (bytes.size() - at >= kHeader) {
    const uint8_t* h = bytes.data() + at;
    const int16_t type = LoadI16(h);
    const size_t length = LoadU16(h + 2);
    if (type == kCoverEnd) break;
    const size_t left = bytes.size() - at;
    auto need = [&](size_t body) -> bool {
      if (length < kHeader + body)
        return Fail(error, at, "type " + std::to_string(type) + " length " + std::to_string(length) +
                                   " is shorter than its " + std::to_string(kHeader + body) + " bytes");
      if (length > left)
        return Fail(error, at, "length " + std::to_string(length) + " runs past the end of the file (" +
                                   std::to_string(left) + " bytes left)");
      return true;
    };
    // Texts and logo paths have bounds of their own (with their own messages); no record of any
    // type is longer than the longest text record.
    auto bounded = [&]() -> bool {
      if (length > kCoverRecordMax)
        return Fail(error, at, "type " + std::to_string(type) + " length " + std::to_string(length) +
                                   " exceeds the " + std::to_string(kCoverRecordMax) + " bytes of the longest record");
      return true;
    };
    const size_t record_count = page->records.size();
    const uint8_t* b = h + kHeader;
    switch (type) {
      case kCoverLogo: {
        if (!need(kLogoFixed + 1)) return false;
        std::string path = CString(b + kLogoFixed, length - kHeader - kLogoFixed);
        if (const size_t size = SizeWithNul(path, length - kHeader - kLogoFixed); size > kCoverLogoPathMax)
          return Fail(error, at, "logo path of " + std::to_string(size) + " bytes exceeds " +
                                     std::to_string(kCoverLogoPathMax));
        page->records.push_back(CoverLogo{LoadI16(b), LoadI16(b + 2), LoadI16(b + 4), LoadI16(b + 6), std::move(path)});
        break;
      }
      case kCoverFont: {
        if (!need(kFontBody) || !bounded()) return false;
        page->records.push_back(CoverFont{CString(b, kFaceSize), LoadI16(b + 20), LoadI16(b + 22), b[24], b[26]});
        break;
      }
      case kCoverRect: {
        if (!need(kRectBody) || !bounded()) return false;
        page->records.push_back(CoverRect{LoadI16(b), LoadI16(b + 2), LoadI16(b + 4), LoadI16(b + 6),
                                          LoadU32(b + 8), LoadI16(b + 12), LoadU32(b + 14), LoadI16(b + 18),
                                          LoadI16(b + 20)});
        break;
      }
      case kCoverLine: {
        if (!need(kLineBody) || !bounded()) return false;
        page->records.push_back(CoverLine{LoadI16(b), LoadI16(b + 2), LoadI16(b + 4), LoadI16(b + 6),
                                          LoadI16(b + 8), LoadI16(b + 10), LoadU32(b + 12)});
        break;
      }
      case kCoverText: {
        if (!need(kTextFixed + 1)) return false;
        std::string text = CString(b + kTextFixed, length - kHeader - kTextFixed);
        if (const size_t size = SizeWithNul(text, length - kHeader - kTextFixed); size > kCoverTextMax)
          return Fail(error, at, "text of " + std::to_string(size) + " bytes exceeds " + std::to_string(kCoverTextMax));
        page->records.push_back(CoverText{LoadI16(b), LoadI16(b + 2), LoadI16(b + 4), LoadI16(b + 6),
                                          LoadU32(b + 8), LoadI16(b + 12), std::move(text)});
        break;
      }
      default:
        // Skipped whole by its length, so its body is never taken for headers.
        if (!need(0) || !bounded()) return false;
        break;
    }
    if (offsets && page->records.size() > record_count) offsets->push_back(at);
    // Fixed records are read at their fixed sizes whatever their length says, as every reader
    // of the format does; the others by their length.
    switch (type) {
      case kCoverFont: at += kHeader + kFontBody; break;
      case kCoverRect: at += kHeader + kRectBody; break;
      case kCoverLine: at += kHeader + kLineBody; break;
      default: at += length;
    }
  }
  return true;
}

bool ReadCoverPageFile(const std::string& path, CoverPage* page, std::string* error) {
  page->records.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open cover page file \"" + path + "\"";
    return false;
  }
  std::vector<uint8_t> bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (bytes.size() > kCoverFileMaxSize) break;
  }
  return ParseCoverPage(bytes, page, error);
}

bool SerializeCoverPage(const CoverPage& page, std::vector<uint8_t>* bytes, std::string* error) {
  std::vector<uint8_t>& out = *bytes;
  out.clear();
  for (size_t i = 0; i < page.records.size(); ++i) {
    auto fail = [&](const std::string& what) {
      if (error) *error = "cover page record " + std::to_string(i) + ": " + what;
      return false;
    };
    const CoverRecord& record = page.records[i];
    if (auto* logo = std::get_if<CoverLogo>(&record)) {
      if (logo->path.size() >= kCoverLogoPathMax || logo->path.find('\0') != std::string::npos)
        return fail("logo path too long or holding a NUL");
      PutHeader(out, kCoverLogo, kHeader + kLogoFixed + logo->path.size() + 1);
      for (int16_t v : {logo->left, logo->top, logo->right, logo->bottom}) PutI16(out, v);
      PutString(out, logo->path);
    } else if (auto* font = std::get_if<CoverFont>(&record)) {
      if (font->face.size() >= kFaceSize || font->face.find('\0') != std::string::npos)
        return fail("face name too long or holding a NUL");
      PutHeader(out, kCoverFont, kHeader + kFontBody);
      size_t body = out.size();
      out.resize(body + kFontBody, 0);
      std::memcpy(&out[body], font->face.data(), font->face.size());
      StoreI16(&out[body + 20], font->height);
      StoreI16(&out[body + 22], font->bold);
      out[body + 24] = font->italic;
      out[body + 26] = font->underline;
    } else if (auto* rect = std::get_if<CoverRect>(&record)) {
      PutHeader(out, kCoverRect, kHeader + kRectBody);
      for (int16_t v : {rect->left, rect->top, rect->right, rect->bottom}) PutI16(out, v);
      PutU32(out, rect->pen_colour);
      PutI16(out, rect->fill);
      PutU32(out, rect->fill_colour);
      PutI16(out, rect->pen_width);
      PutI16(out, rect->pen_style);
    } else if (auto* line = std::get_if<CoverLine>(&record)) {
      PutHeader(out, kCoverLine, kHeader + kLineBody);
      for (int16_t v : {line->x1, line->y1, line->x2, line->y2, line->pen_width, line->pen_style}) PutI16(out, v);
      PutU32(out, line->colour);
    } else if (auto* text = std::get_if<CoverText>(&record)) {
      if (text->text.size() >= kCoverTextMax || text->text.find('\0') != std::string::npos)
        return fail("text too long or holding a NUL");
      PutHeader(out, kCoverText, kHeader + kTextFixed + text->text.size() + 1);
      for (int16_t v : {text->left, text->top, text->right, text->bottom}) PutI16(out, v);
      PutU32(out, text->colour);
      PutI16(out, text->format);
      PutString(out, text->text);
    }
  }
  return true;
}

bool WriteCoverPageFile(const std::string& path, const CoverPage& page, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!SerializeCoverPage(page, &bytes, error)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    if (error) *error = "cannot write cover page file \"" + path + "\"";
    return false;
  }
  return true;
}

namespace {

constexpr size_t kLogoHead = kHeader + kLogoFixed;  // 12: header and box

// Up to `count` bytes from the start of the file; false when it cannot be opened.
bool ReadHead(const std::string& path, uint8_t* out, size_t count, size_t* got) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.read(reinterpret_cast<char*>(out), std::streamsize(count));
  *got = size_t(in.gcount());
  return true;
}

// The client names files with either separator (a logo path inside a cover file among them).
uint64_t FileLength(std::string path) {
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return 0;
  uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace

int CoverFontHeightFor(int height, uint16_t primary_language) {
  switch (primary_language & 0x3FF) {
    case 0x01: return height >= 1750 ? 1250 : height;  // Arabic
    case 0x0C: return height >= 1300 ? 700 : height;   // French
    case 0x19: return height >= 1750 ? 1250 : height == 600 ? 450 : height;  // Russian
    default: return height;
  }
}

int WriteLogoRecord(const std::string& source, const std::string& destination, const std::string& logo_path) {
  // A record no reader takes would make the job's cover page unreadable: refuse before writing.
  if (logo_path.size() >= kCoverLogoPathMax || logo_path.find('\0') != std::string::npos) return kLogoPathTooLong;
  std::ofstream out(destination, std::ios::binary | std::ios::trunc);
  if (!out) return kLogoNoDestination;
  std::ifstream in(source, std::ios::binary);
  if (!in) return kLogoNoSource;
  uint8_t head[kLogoHead] = {};
  in.read(reinterpret_cast<char*>(head), kLogoHead);
  const size_t got = size_t(in.gcount());
  const bool has_logo = got >= kHeader && LoadI16(head) == kCoverLogo;
  size_t copy_from = got;  // what of the source follows what is written now
  std::vector<uint8_t> record;
  if (has_logo || !logo_path.empty()) {
    PutHeader(record, kCoverLogo, kLogoHead + logo_path.size() + 1);
    const int16_t box[4] = {0, 1078, 0, 0};
    for (int i = 0; i < 4; ++i)
      PutI16(record, has_logo && got >= kHeader + 2 * size_t(i) + 2 ? LoadI16(head + kHeader + 2 * i) : box[i]);
    PutString(record, logo_path);
  }
  if (has_logo) {
    // The old record ends where its length says; one too short to hold its box still ends after
    // the box, so no byte of it is taken for a record.
    copy_from = std::max<size_t>(LoadU16(head + 2), kLogoHead);
  } else {
    record.insert(record.end(), head, head + got);  // the source's first bytes follow the new record
  }
  out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
  in.clear();
  in.seekg(std::streamoff(copy_from));
  if (in) {
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) out.write(chunk, in.gcount());
  }
  return kLogoWritten;
}

int ReadLogoPath(const std::string& path, std::string* logo_path) {
  logo_path->clear();
  uint8_t head[kHeader + kLogoFixed + kCoverLogoPathMax] = {};
  size_t got = 0;
  if (!ReadHead(path, head, sizeof head, &got)) return kLogoNoFile;
  if (got < kHeader || LoadI16(head) != kCoverLogo) return kLogoNone;
  const size_t length = LoadU16(head + 2);
  if (length <= kLogoHead) return kLogoRecordShort;
  // Only what the record holds and the file has: a path cut short by the end of the file stops there.
  const size_t end = std::min({length, got, sizeof head});
  *logo_path = end > kLogoHead ? CString(head + kLogoHead, end - kLogoHead) : std::string();
  // A path that fills its bound without its NUL names no file a writer could have meant: the
  // record names no logo, as the file reader and the writer see it too.
  if (logo_path->size() >= kCoverLogoPathMax) logo_path->clear();
  return logo_path->empty() ? kLogoNone : kLogoPathSet;
}

CoverBox ReadLogoBox(const std::string& path) {
  uint8_t head[kLogoHead] = {};
  size_t got = 0;
  if (!ReadHead(path, head, sizeof head, &got) || got < kLogoHead || LoadI16(head) != kCoverLogo) return {};
  const uint8_t* b = head + kHeader;
  return CoverBox{LoadI16(b), LoadI16(b + 2), LoadI16(b + 4), LoadI16(b + 6)};
}

uint32_t GetCoverPageSize(const std::string& path) {
  uint64_t size = FileLength(path);
  std::string logo;
  if (ReadLogoPath(path, &logo) == kLogoPathSet) size += FileLength(logo);
  return uint32_t(std::min<uint64_t>(size, UINT32_MAX));
}

std::string SentCoverPagePath(const std::string& data_folder, int32_t job_id) {
  if (data_folder.empty() || job_id <= 0) return {};
  std::string folder = data_folder;
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + kSentCoverFolderName + "/cover" + std::to_string(job_id) + ".tif";
}

}  // namespace vx::shared
