// The stock templates adjusted in place for the system language, so translated labels fit: line
// end points and text boxes move by fixed amounts, the texts themselves never change. A mark
// record after the last record (a type every reader passes over) makes a second run change
// nothing.
#include <array>
#include <cstring>

#include "client/sending/CoverPageFile.h"
#include "platform/kernel/kernel.h"
#include "shared/ByteOrder.h"

namespace {

using namespace vx::shared;

// Primary language ids, without the region bits: they match only after the system id is masked
// with 0x3FF, so 0x040C (French, France) becomes 0x0C.
constexpr LANGID kArabic = 0x01, kFrench = 0x0C, kFinnish = 0x0B, kRussian = 0x19;
// The mark: header (type 0x4C56, length 12) and "VXLOC", NUL, the language it was made for.
constexpr int16_t kMarkType = 0x4C56;
constexpr size_t kMarkSize = 12;
constexpr char kMarkText[6] = {'V', 'X', 'L', 'O', 'C', 0};

// Lays the mark out like any other record: type at byte 0, total length with the header at 2, text
// at 4 to 9, language at 10. All 12 bytes must be filled, since the length is what lets a reader
// step over it.
std::array<uint8_t, kMarkSize> Mark(LANGID language) {
  std::array<uint8_t, kMarkSize> mark{};
  StoreI16(mark.data(), kMarkType);
  StoreU16(mark.data() + 2, uint16_t(kMarkSize));
  std::memcpy(mark.data() + 4, kMarkText, sizeof kMarkText);
  StoreU16(mark.data() + 10, language);
  return mark;
}

// Looks at just the 12 bytes before `end`, the end of the last record. The language in the mark is
// not compared, so a template adjusted for one language stays as it is when the system language
// changes later.
bool Marked(const std::vector<uint8_t>& bytes, size_t end) {
  if (end < kMarkSize || end > bytes.size()) return false;
  const uint8_t* m = bytes.data() + end - kMarkSize;
  return LoadI16(m) == kMarkType && LoadU16(m + 2) == kMarkSize && std::memcmp(m + 4, kMarkText, sizeof kMarkText) == 0;
}

bool Has(const std::string& path, const char* name) { return path.find(name) != std::string::npos; }

// Which label of the resource library the text is, ignoring case (0 when none).
UINT LabelOf(const std::string& text) {
  // A text starting with '%' is a field, never a label.
  if (text.empty() || text[0] == '%') return 0;
  for (UINT id : {57432u, 57346u, 57347u, 57433u, 57435u, 57436u, 57437u, 57534u, 32811u}) {
    CString label;
    if (label.LoadString(id) && !label.IsEmpty() && label.CompareNoCase(text.c_str()) == 0) return id;
  }
  return 0;
}

// Adds the amounts to the edges, in twips. Equal top and bottom amounts shift the box; unequal
// ones resize it, so (0, 500, 500, 550) moves it down 500, widens it by 500 and makes it 50
// taller.
void Move(CoverText& t, int left, int top, int right, int bottom) {
  t.left = int16_t(t.left + left);
  t.top = int16_t(t.top + top);
  t.right = int16_t(t.right + right);
  t.bottom = int16_t(t.bottom + bottom);
}

// Picks the first rule that fits the label or field letter, so the order of the tests decides.
// Label 57432 alone depends on the language: Finnish widens its box by 400, Arabic and Russian by
// 700, and other languages without a case leave it unmoved.
bool StandardRule(UINT label, char field, LANGID language, CoverText& t) {
  // The test of `field` comes first because strchr finds the terminating NUL when asked for 0:
  // without it every plain label would match the first field rule it reached.
  auto isField = [&](const char* letters) { return field && std::strchr(letters, field); };
  if (label == 57432) {
    switch (language) {
      case kFinnish: Move(t, -100, 0, 300, 0); break;
      case kArabic:
      case kRussian: Move(t, -200, 0, 500, 0); break;
      case kFrench: Move(t, -100, 0, 500, 0); break;
      default: break;
    }
  } else if (label == 57433) Move(t, 0, 0, 500, 100);
  else if (isField("o")) Move(t, 0, 100, 0, -100);
  else if (label == 57534) Move(t, 0, 0, 500, 50);
  else if (label == 57435) Move(t, 0, 0, 0, 50);
  else if (isField("sr")) Move(t, 0, 0, 0, 650);
  else if (label == 57346) Move(t, 0, 500, 500, 550);
  else if (isField("my")) Move(t, 0, 500, 0, 1700);
  else if (label == 57347) Move(t, 0, 1200, 0, 1200);
  else if (isField("xf")) Move(t, 0, 1250, 0, 1250);
  else if (label == 57436) Move(t, 0, 1050, 0, 1050);
  else if (isField("h")) Move(t, 0, 1110, 0, 1110);
  else if (label == 57437) Move(t, 0, 900, 0, 900);
  else if (isField("a")) Move(t, 0, 900, 0, 1100);
  else return false;
  return true;
}

// Depends on the order of the texts in the file, as `counter` runs through the whole template. The
// first 57346 label moves by 50 and the second by 350, each box growing by 50; later ones are
// counted but stay.
bool SimpleRule(UINT label, CoverText& t, int& counter) {
  if (label == 57346) {
    ++counter;
    if (counter == 1) Move(t, 0, 50, 0, 100);
    else if (counter == 2) Move(t, 0, 350, 0, 400);
    return counter <= 2;
  }
  if (label == 57347) {
    // The shift is 250 once exactly two 57346 labels have gone before, else 400.
    const int shift = counter == 2 ? 250 : 400;
    Move(t, 0, shift, 0, shift);
    return true;
  }
  return false;
}

}  // namespace

// Recognizes a line by its exact coordinates in the stock template, so a line that was moved
// elsewhere is left alone. True means the caller has to store the new end points.
bool TXCoverPageFile::LocalizeLineRecord(const std::string& lowerPath, CoverLine& l) {
  const bool horizontal = l.y1 == l.y2, vertical = l.x1 == l.x2;
  if (Has(lowerPath, "urgent.pg")) {
    if (horizontal && l.y1 == 6000) {
      l.y1 = l.y2 = 6900;
      return true;
    }
  } else if (Has(lowerPath, "cnfdentl.pg")) {
    // These three verticals grow downwards by 860; the next rule instead keeps the lower end at
    // 12150 and lowers the upper one by 915.
    if (vertical && l.y2 == 7920 && (l.x1 == 1800 || l.x1 == 5940 || l.x1 == 10440)) {
      l.y2 = 8780;
      return true;
    }
    if (vertical && l.y2 == 12150) {
      l.y1 = int16_t(l.y1 + 915);
      return true;
    }
    if (!vertical && l.x2 == 10440 && horizontal && (l.y1 == 7950 || l.y1 == 8190)) {
      // The two rules move by different amounts: 7950 goes to 9100, and 8190 to 8790.
      const int grow = l.y1 == 7950 ? 1150 : 600;
      l.y1 = int16_t(l.y1 + grow);
      l.y2 = int16_t(l.y2 + grow);
      return true;
    }
  } else if (Has(lowerPath, "simple.pg")) {
    if (horizontal && l.x1 == 1800 && l.x2 == 10620 && l.y1 == 5940) {
      l.y1 = l.y2 = 6290;
      return true;
    }
  }
  return false;
}

bool TXCoverPageFile::LocalizeTextRecord(const std::string& lowerPath, LANGID language, CoverText& t,
                                         int& labelCounter) {
  const UINT label = LabelOf(t.text);
  // The letter after '%' names the field; a lone "%" gives 0 and so counts as neither field nor
  // label.
  const char field = t.text.size() >= 2 && t.text[0] == '%' ? t.text[1] : 0;
  if (!label && !field) return false;
  language &= 0x3FF;
  if (Has(lowerPath, "standard.pg")) return StandardRule(label, field, language, t);
  // The urgent and confidential templates are laid out with room for the translated labels.
  if (Has(lowerPath, "urgent.pg") || Has(lowerPath, "cnfdentl.pg")) return false;
  if (Has(lowerPath, "simple.pg")) return SimpleRule(label, t, labelCounter);
  return false;
}

// Reads the whole file, patches coordinates in the byte buffer, adds the mark and writes
// everything back. Needs OpenForUpdate first, which sets the lower-case path the template is
// recognized by. Returns 1 also when there was nothing to do, and 0 when the file is not open for
// update, the raster cannot be made or the write fails.
int TXCoverPageFile::LocalizeTemplate() {
  if (!file_.is_open() || lowerPath_.empty()) return 0;
  if (!CreatePageRaster()) return 0;
  SetPageMapping(memoryDC_);
  const LANGID language = GetSystemDefaultLangID() & 0x3FF;
  file_.seekg(0);
  std::vector<uint8_t> bytes;
  ReadAll(&bytes);
  CoverPage records;
  std::vector<size_t> offsets;
  error_.clear();
  // On damage the records before it are adjusted; a file with no record read stays as it is.
  if (!ParseCoverPage(bytes, &records, &error_, &offsets) && records.records.empty()) return 1;
  // The last offset is the end of the last record read, which is where the mark is looked for and
  // inserted.
  const size_t end = offsets.back();
  if (Marked(bytes, end)) return 1;
  int labelCounter = 0;
  const bool lines = !Has(lowerPath_, "standard.pg");
  for (size_t i = 0; i < records.records.size(); ++i) {
    // The coordinates follow the four-byte header of type and length. Lines and texts both start
    // with four 16-bit values, so the same eight bytes are overwritten, no record changes size and
    // the offsets stay valid.
    uint8_t* head = bytes.data() + offsets[i] + 4;
    if (auto* l = std::get_if<CoverLine>(&records.records[i]); l && lines && LocalizeLineRecord(lowerPath_, *l)) {
      for (int k = 0; k < 4; ++k) StoreI16(head + 2 * k, std::array<int16_t, 4>{l->x1, l->y1, l->x2, l->y2}[k]);
    } else if (auto* t = std::get_if<CoverText>(&records.records[i]);
               t && LocalizeTextRecord(lowerPath_, language, *t, labelCounter)) {
      for (int k = 0; k < 4; ++k) StoreI16(head + 2 * k, std::array<int16_t, 4>{t->left, t->top, t->right, t->bottom}[k]);
    }
  }
  // Inserted after the loop, since it shifts the bytes behind `end` and may move the buffer that
  // `head` points into. It is added even when no record matched, so the next run stops early.
  const auto mark = Mark(language);
  bytes.insert(bytes.begin() + std::ptrdiff_t(end), mark.begin(), mark.end());
  // Reading to the end can leave the stream in a failed state, in which the seek and write would
  // do nothing.
  file_.clear();
  file_.seekp(0);
  file_.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Flushed before the state is tested, so that an error in writing out the buffer reaches the
  // return value.
  file_.flush();
  return file_.good() ? 1 : 0;
}
