// coverrender: draws a cover page file with the fields of a send record given as JSON, the way
// the server draws it for a fax, and writes the fax page (TIFF) and a picture of it (PNG).
//
//   coverrender COVER.pg RECORD.json OUT.tif [OUT.png]
//
// RECORD.json is one flat object; text keys are the record's texts (DestName, DestFax, Subject,
// FromLine, BannerText, CoverFile, CoverText, FromComp, ToCompany, FromFax, FromPhon, OptionText)
// and LocalID; number keys are TotalPages and CurrentPage. Unknown keys are refused.
#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "server/CoverPageRenderer.h"

namespace {

using Value = std::variant<std::string, long>;

// Just enough JSON for one flat object of strings and integers.
class FlatJson {
 public:
  explicit FlatJson(std::string text) : s_(std::move(text)) {}

  bool Parse(std::map<std::string, Value>* out, std::string* error) {
    Skip();
    if (!Eat('{')) return Fail(error, "expected '{'");
    Skip();
    if (Eat('}')) return true;
    for (;;) {
      std::string key;
      Skip();
      if (!String(&key)) return Fail(error, "expected a key");
      Skip();
      if (!Eat(':')) return Fail(error, "expected ':'");
      Skip();
      if (Peek() == '"') {
        std::string value;
        if (!String(&value)) return Fail(error, "bad string");
        (*out)[key] = value;
      } else {
        size_t end = 0;
        long number = 0;
        try {
          number = std::stol(s_.substr(at_), &end);
        } catch (...) {
          return Fail(error, "expected a string or an integer for \"" + key + "\"");
        }
        at_ += end;
        (*out)[key] = number;
      }
      Skip();
      if (Eat('}')) return true;
      if (!Eat(',')) return Fail(error, "expected ',' or '}'");
    }
  }

 private:
  char Peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  void Skip() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  bool Fail(std::string* error, const std::string& what) {
    *error = what + " at offset " + std::to_string(at_);
    return false;
  }
  void PutUtf8(std::string* out, unsigned cp) {
    if (cp < 0x80) {
      *out += char(cp);
    } else if (cp < 0x800) {
      *out += char(0xC0 | (cp >> 6)), *out += char(0x80 | (cp & 0x3F));
    } else {
      *out += char(0xE0 | (cp >> 12)), *out += char(0x80 | ((cp >> 6) & 0x3F)), *out += char(0x80 | (cp & 0x3F));
    }
  }
  bool String(std::string* out) {
    if (!Eat('"')) return false;
    while (at_ < s_.size()) {
      char c = s_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      char e = s_[at_++];
      switch (e) {
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case 'r': *out += '\r'; break;
        case 'u':
          if (at_ + 4 > s_.size()) return false;
          PutUtf8(out, unsigned(std::stoul(s_.substr(at_, 4), nullptr, 16)));
          at_ += 4;
          break;
        default: *out += e;
      }
    }
    return false;
  }

  std::string s_;
  size_t at_ = 0;
};

bool BuildRecord(const std::map<std::string, Value>& fields, vx::shared::FaxSendRecord* record, std::string* error) {
  using vx::shared::FaxText;
  static const std::map<std::string, FaxText> texts = {
      {"DestName", FaxText::kDestName},   {"DestFax", FaxText::kDestFax},     {"Subject", FaxText::kSubject},
      {"FromLine", FaxText::kFromLine},   {"BannerText", FaxText::kBannerText}, {"CoverFile", FaxText::kCoverFile},
      {"CoverText", FaxText::kCoverText}, {"FromComp", FaxText::kFromComp},   {"ToCompany", FaxText::kToCompany},
      {"FromFax", FaxText::kFromFax},     {"FromPhon", FaxText::kFromPhon},   {"OptionText", FaxText::kOptionText}};
  for (const auto& [key, value] : fields) {
    const std::string* text = std::get_if<std::string>(&value);
    const long* number = std::get_if<long>(&value);
    if (auto it = texts.find(key); it != texts.end() && text) {
      record->SetText(it->second, *text);
    } else if (key == "LocalID" && text) {
      record->SetChars(vx::shared::fsr::kLocalID, *text);
    } else if (key == "TotalPages" && number) {
      record->Set(vx::shared::fsr::kTotalPages, int16_t(*number));
    } else if (key == "CurrentPage" && number) {
      record->Set(vx::shared::fsr::kCurrentPage, int16_t(*number));
    } else {
      *error = "unknown key or wrong type: \"" + key + "\"";
      return false;
    }
  }
  return true;
}

// The page TIFF as a picture: libtiff reads the rows back, a one-bit bitmap takes them.
bool WritePng(const std::string& tiff, const std::string& png) {
  TIFF* tif = TIFFOpen(tiff.c_str(), "r");
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  size_t stride = ((w + 15) / 16) * 2;  // bitmap rows are word-aligned
  std::vector<uint8_t> bits(stride * h);
  bool ok = true;
  for (uint32_t y = 0; y < h && ok; ++y) ok = TIFFReadScanline(tif, bits.data() + y * stride, y, 0) >= 0;
  TIFFClose(tif);
  if (!ok) return false;
  for (uint8_t& b : bits) b = uint8_t(~b);  // fax rows: 1 is ink; bitmap rows: 1 is white
  HBITMAP bitmap = CreateBitmap(int(w), int(h), 1, 1, bits.data());
  ok = bitmap && vx::gdi::SaveBitmapPng(bitmap, png.c_str());
  if (bitmap) DeleteObject(bitmap);
  return ok;
}

struct StderrLog : vx::engine::LogSink {
  void Write(int, const std::string& line) override {
    std::string text = line;
    if (!text.empty() && text.back() == '\r') text.back() = '\n';
    std::fputs(text.c_str(), stderr);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: coverrender COVER.pg RECORD.json OUT.tif [OUT.png]\n");
    return 2;
  }
  std::ifstream json_file(argv[2]);
  if (!json_file) {
    std::fprintf(stderr, "coverrender: cannot read %s\n", argv[2]);
    return 1;
  }
  std::stringstream json;
  json << json_file.rdbuf();
  std::map<std::string, Value> fields;
  std::string error;
  vx::shared::FaxSendRecord record;
  if (!FlatJson(json.str()).Parse(&fields, &error) || !BuildRecord(fields, &record, &error)) {
    std::fprintf(stderr, "coverrender: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  ImportFilter import;
  import.Load("px32fax.dil");  // only graphics need it; their absence is reported when met
  StderrLog log;
  if (!vx::server::DrawCoverPageFile(argv[1], argv[3], record, &import, &log)) {
    std::fprintf(stderr, "coverrender: %s was not drawn\n", argv[1]);
    return 1;
  }
  if (argc == 5 && !WritePng(argv[3], argv[4])) {
    std::fprintf(stderr, "coverrender: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
