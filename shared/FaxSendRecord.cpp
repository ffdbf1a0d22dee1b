/*
 * Builds, checks and edits fax send records as flat byte blocks whose text pointers are offsets
 * from the block's start. PackRecord is the one place where a packed block is laid out; copying,
 * packing from separate texts and changing a text all gather 13 views and end there. Blocks that
 * arrive already packed take the other path: their string area is walked and compared with the
 * size field, then the pointers are rewritten from that walk. FaxSendRecord keeps its bytes packed
 * between calls, so its accessors can read at fixed offsets.
 */
#include "shared/FaxSendRecord.h"

#include <cstring>

#include "platform/kernel/text.h"
#include "shared/RecordTexts.h"

namespace vx::shared {
namespace {

constexpr size_t kSizeFieldOffset = 6;

// Pointer field of each text, in string-area order.
constexpr uint16_t kPointerOffsets[kFaxRecordTextCount] = {
    98,  // szFileList
    8,   // DestName
    12,  // DestFax
    16,  // Subject
    20,  // FromLine
    24,  // BannerText
    28,  // CoverFile
    32,  // CoverText
    36,  // FromComp
    40,  // ToCompany
    44,  // FromFax
    48,  // FromPhon
    52,  // OptionText
};

// Walks the 13 texts of a packed string area; returns the offset just past the last NUL.
RecordError WalkStringArea(const uint8_t* block, size_t block_size, size_t* end,
                           uint32_t* starts = nullptr) {
  // Text i starts one byte past the NUL of text i-1. Thirteen empty texts therefore start at 212
  // to 224 and the walk ends at 225.
  size_t pos = kFaxRecordFixedSize;
  for (size_t i = 0; i < kFaxRecordTextCount; ++i) {
    // After a NUL in the block's last byte, pos equals block_size; this stops the walk before it
    // searches past the end for the next text.
    if (pos >= block_size) return RecordError::kUnterminated;
    const void* nul = std::memchr(block + pos, 0, block_size - pos);
    if (!nul) return RecordError::kUnterminated;
    if (starts) starts[i] = uint32_t(pos);
    pos = size_t(static_cast<const uint8_t*>(nul) - block) + 1;
  }
  *end = pos;
  return RecordError::kOk;
}

void WritePointers(uint8_t* block, const uint32_t* starts) {
  for (size_t i = 0; i < kFaxRecordTextCount; ++i) StoreU32(block + kPointerOffsets[i], starts[i]);
}

}  // namespace

// The enum value is the index, so FaxText, the offset table and the order of texts in the string
// area must change together.
size_t FaxTextPointerOffset(FaxText text) { return kPointerOffsets[static_cast<int>(text)]; }

// Returns string literals, which the caller must not free. A value outside the enum reaches the
// last return.
const char* RecordErrorText(RecordError error) {
  switch (error) {
    case RecordError::kOk: return "ok";
    case RecordError::kNullBlock: return "no record block";
    case RecordError::kTooShort: return "record block too short";
    case RecordError::kTooLarge: return "record texts exceed 65535 bytes";
    case RecordError::kUnterminated: return "record text not terminated within the block";
    case RecordError::kBadOffset: return "record text offset outside the string area";
    case RecordError::kSizeMismatch: return "record size field disagrees with its texts";
    case RecordError::kEmbeddedNul: return "record text holds a NUL";
  }
  return "unknown record error";
}

// On an error `out` is left untouched, because the block is built in a local vector and moved out
// at the end. `fixed` must supply 212 readable bytes; that is not checked here.
RecordError PackRecord(const uint8_t* fixed, const std::array<std::string_view, kFaxRecordTextCount>& texts,
                       std::vector<uint8_t>* out) {
  size_t total = kFaxRecordFixedSize;
  for (const auto& t : texts) {
    // A NUL inside a text would end it early and shift every later text by one when the area is
    // walked.
    if (t.find('\0') != std::string_view::npos) return RecordError::kEmbeddedNul;
    total += t.size() + 1;
    // Checked after each text, so the total still fits 16 bits when it is stored. The 13 texts can
    // hold at most 65535 - 225 = 65310 bytes between them.
    if (total > kFaxRecordMaxSize) return RecordError::kTooLarge;
  }
  // The zero fill supplies each text's NUL; the loop below copies only the characters.
  std::vector<uint8_t> bytes(total, 0);
  std::memcpy(bytes.data(), fixed, kFaxRecordFixedSize);
  uint32_t starts[kFaxRecordTextCount];
  size_t pos = kFaxRecordFixedSize;
  for (size_t i = 0; i < kFaxRecordTextCount; ++i) {
    starts[i] = uint32_t(pos);
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!texts[i].empty()) std::memcpy(bytes.data() + pos, texts[i].data(), texts[i].size());
    pos += texts[i].size() + 1;
  }
  // Pointers and size come after the fixed part is copied, since that copy brings in the old
  // values of both. With "555" as the only text, in DestFax, that text starts at 214, Subject at
  // 218, and the size is 228.
  WritePointers(bytes.data(), starts);
  StoreU16(bytes.data() + kSizeFieldOffset, uint16_t(total));
  *out = std::move(bytes);
  return RecordError::kOk;
}

RecordError FaxInitSendStruct(uint8_t* block, size_t block_size) {
  if (!block) return RecordError::kNullBlock;
  if (block_size < kFaxRecordAllocSize) return RecordError::kTooShort;
  std::memset(block, 0, kFaxRecordAllocSize);
  std::memcpy(block, kFaxRecordMagic, 4);
  StoreU16(block + 4, kFaxRecordVersion);
  // A packed record takes at least 225 bytes, so a size field of 214 makes ValidatePackedRecord
  // refuse this block. FaxCopy accepts it, because it follows the pointers instead.
  StoreU16(block + kSizeFieldOffset, uint16_t(kFaxRecordAllocSize));
  // Every text is the one empty string at the start of the string area; such a record must be
  // packed (copied) before it is ever re-based.
  for (uint16_t off : kPointerOffsets) StoreU32(block + off, uint32_t(kFaxRecordFixedSize));
  return RecordError::kOk;
}

// Source texts may share storage or lie in any order; each gets its own place in the copy. The
// source's size field is not consulted, and PackRecord writes a new one.
RecordError FaxCopy(const uint8_t* block, size_t block_size, std::vector<uint8_t>* copy) {
  if (!block) return RecordError::kNullBlock;
  if (block_size <= kFaxRecordFixedSize) return RecordError::kTooShort;
  std::array<std::string_view, kFaxRecordTextCount> texts;
  std::array<std::string, kFaxRecordTextCount> outside;  // holds the out-of-block texts read
  for (size_t i = 0; i < kFaxRecordTextCount; ++i) {
    uint32_t off = LoadU32(block + kPointerOffsets[i]);
    if (off == kOutOfBlockText) {
      std::optional<std::string> text = OutOfBlockText(block, FaxText(i));
      if (!text) return RecordError::kBadOffset;
      // The string is moved into `outside` before the view is taken, so the view stays valid until
      // PackRecord has copied it.
      outside[i] = std::move(*text);
      texts[i] = outside[i];
      continue;
    }
    // An offset below 212 would read the fixed part as text, and one at or past block_size would
    // make the search length below wrap around.
    if (off < kFaxRecordFixedSize || off >= block_size) return RecordError::kBadOffset;
    const void* nul = std::memchr(block + off, 0, block_size - off);
    if (!nul) return RecordError::kUnterminated;
    texts[i] = std::string_view(reinterpret_cast<const char*>(block + off),
                                size_t(static_cast<const uint8_t*>(nul) - (block + off)));
  }
  return PackRecord(block, texts, copy);
}

// Neither the magic, the version nor the pointer fields are checked here. A caller that goes on to
// use the pointers has to rewrite them first.
RecordError ValidatePackedRecord(const uint8_t* block, size_t block_size, size_t* packed_size) {
  if (!block) return RecordError::kNullBlock;
  if (block_size < kFaxRecordEmptyPackedSize) return RecordError::kTooShort;
  size_t end = 0;
  if (RecordError e = WalkStringArea(block, block_size, &end); e != RecordError::kOk) return e;
  if (end > kFaxRecordMaxSize) return RecordError::kTooLarge;
  // Bytes after the thirteenth NUL are allowed, but the size field must not count them.
  if (LoadU16(block + kSizeFieldOffset) != end) return RecordError::kSizeMismatch;
  if (packed_size) *packed_size = end;
  return RecordError::kOk;
}

RecordError FaxResetInternalPointers(uint8_t* block, size_t block_size) {
  if (RecordError e = ValidatePackedRecord(block, block_size); e != RecordError::kOk) return e;
  size_t end = 0;
  uint32_t starts[kFaxRecordTextCount];
  // The same walk has just succeeded in the validation, so its result needs no check. Validating
  // first is what keeps a refused block unchanged.
  WalkStringArea(block, block_size, &end, starts);
  WritePointers(block, starts);
  return RecordError::kOk;
}

// --- FaxSendRecord ---------------------------------------------------------------------------

FaxSendRecord::FaxSendRecord() {
  uint8_t fixed[kFaxRecordFixedSize] = {};
  std::memcpy(fixed, kFaxRecordMagic, 4);
  StoreU16(fixed + 4, kFaxRecordVersion);
  // Cannot fail: 13 empty texts pack to 212 + 13 = 225 bytes.
  PackRecord(fixed, {}, &bytes_);
}

RecordError FaxSendRecord::FromPacked(const uint8_t* block, size_t block_size, FaxSendRecord* out) {
  size_t end = 0;
  if (RecordError e = ValidatePackedRecord(block, block_size, &end); e != RecordError::kOk) return e;
  out->bytes_.assign(block, block + end);  // slack after the texts is not part of the record
  // The sender's pointer fields were copied unchecked, and Text reads through them, so they are
  // rewritten before the record is used. The trimmed copy passes the validation again because its
  // size equals its size field.
  FaxResetInternalPointers(out->bytes_.data(), out->bytes_.size());
  return RecordError::kOk;
}

// Packs into a local vector, so `out` keeps its old record when the block is refused.
RecordError FaxSendRecord::FromBlock(const uint8_t* block, size_t block_size, FaxSendRecord* out) {
  std::vector<uint8_t> copy;
  if (RecordError e = FaxCopy(block, block_size, &copy); e != RecordError::kOk) return e;
  out->bytes_ = std::move(copy);
  return RecordError::kOk;
}

RecordError FaxSendRecord::Pack(const uint8_t* fixed, size_t fixed_size, const Texts& texts,
                                FaxSendRecord* out) {
  TextViews views;
  // The views borrow from `texts`, which outlives the call they are passed to.
  for (size_t i = 0; i < kFaxRecordTextCount; ++i) views[i] = texts[i];
  return Pack(fixed, fixed_size, views, out);
}

RecordError FaxSendRecord::Pack(const uint8_t* fixed, size_t fixed_size, const TextViews& views,
                                FaxSendRecord* out) {
  if (!fixed) return RecordError::kNullBlock;
  if (fixed_size < kFaxRecordFixedSize) return RecordError::kTooShort;
  std::vector<uint8_t> bytes;
  if (RecordError e = PackRecord(fixed, views, &bytes); e != RecordError::kOk) return e;
  // `out` is replaced only here, after the last read of `fixed`, so `fixed` may point into the
  // record being replaced, as it does in SetTexts.
  out->bytes_ = std::move(bytes);
  return RecordError::kOk;
}

bool FaxSendRecord::HasValidSignature() const {
  return std::memcmp(bytes_.data(), kFaxRecordMagic, 4) == 0 && Get(fsr::kVersion) == kFaxRecordVersion;
}

std::string FaxSendRecord::GetChars(CharField field) const {
  const uint8_t* p = bytes_.data() + field.offset;
  return std::string(reinterpret_cast<const char*>(p), BoundedLength(p, field.width));
}

// A text that fills the field leaves no NUL, which is why GetChars bounds its read by the width.
// `text` must not view this same field, because the field is cleared before the copy.
void FaxSendRecord::SetChars(CharField field, std::string_view text) {
  size_t n = vx::kernel::Utf8PrefixLength(text, field.width);
  uint8_t* p = bytes_.data() + field.offset;
  std::memset(p, 0, field.width);
  if (n) std::memcpy(p, text.data(), n);
}

FaxTime FaxSendRecord::GetTime(TimeField field) const {
  const uint8_t* p = bytes_.data() + field.offset;
  return FaxTime{LoadI16(p), LoadI16(p + 2), LoadI16(p + 4), LoadI16(p + 6), LoadI16(p + 8), LoadI16(p + 10)};
}

// The six numbers are stored as given, with no check that they form a real date or time.
void FaxSendRecord::SetTime(TimeField field, const FaxTime& t) {
  uint8_t* p = bytes_.data() + field.offset;
  const int16_t parts[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
  for (int i = 0; i < 6; ++i) StoreI16(p + 2 * i, parts[i]);
}

// The view points into the record's own bytes, so it must not be used after SetText, SetTexts or
// an assignment replaces them.
std::string_view FaxSendRecord::Text(FaxText text) const {
  // The class keeps its block packed, so every offset is inside and every text terminated; the
  // bounded search only guards that invariant.
  uint32_t off = LoadU32(bytes_.data() + kPointerOffsets[static_cast<int>(text)]);
  if (off < kFaxRecordFixedSize || off >= bytes_.size()) return {};
  const char* p = reinterpret_cast<const char*>(bytes_.data() + off);
  const void* nul = std::memchr(p, 0, bytes_.size() - off);
  return nul ? std::string_view(p, size_t(static_cast<const char*>(nul) - p)) : std::string_view();
}

FaxSendRecord::Texts FaxSendRecord::AllTexts() const {
  Texts texts;
  for (size_t i = 0; i < kFaxRecordTextCount; ++i) texts[i] = std::string(Text(FaxText(i)));
  return texts;
}

RecordError FaxSendRecord::SetText(FaxText text, std::string_view value) {
  std::array<std::string_view, kFaxRecordTextCount> views;
  // These views point into bytes_, which stays in place until the new block is complete. For the
  // same reason `value` may itself be a view of one of this record's texts.
  for (size_t i = 0; i < kFaxRecordTextCount; ++i) views[i] = Text(FaxText(i));
  views[static_cast<int>(text)] = value;
  std::vector<uint8_t> bytes;
  if (RecordError e = PackRecord(bytes_.data(), views, &bytes); e != RecordError::kOk) return e;
  bytes_ = std::move(bytes);
  return RecordError::kOk;
}

RecordError FaxSendRecord::SetTexts(const Texts& texts) { return Pack(bytes_.data(), bytes_.size(), texts, this); }

}  // namespace vx::shared
