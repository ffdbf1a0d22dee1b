// The fax send record: the one record that describes a fax job in the client, the client library,
// the server, the engine and the log database.
//
// It is a packed little-endian byte block: a 212-byte fixed part, then a string area of 13
// NUL-terminated texts. Each of the 13 four-byte "pointer" fields holds its text's offset from the
// start of the block, so the block can be copied byte for byte between processes; code reads the
// texts through accessors and never takes a pointer out of a block. A block that comes from
// outside (another process, the database, a file) is validated before anything in it is used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "shared/ByteOrder.h"
#include "shared/FaxStatus.h"

namespace vx::shared {

inline constexpr size_t kFaxRecordFixedSize = 212;   // the fixed part
inline constexpr size_t kFaxRecordAllocSize = 214;   // what a new record is allocated with
inline constexpr size_t kFaxRecordTextCount = 13;
inline constexpr size_t kFaxRecordEmptyPackedSize = kFaxRecordFixedSize + kFaxRecordTextCount;  // 225
inline constexpr size_t kFaxRecordMaxSize = 0xFFFF;  // the size field is 16 bits
inline constexpr uint16_t kFaxRecordVersion = 1;
inline constexpr char kFaxRecordMagic[4] = {'T', 'L', 'V', 'X'};

// The 13 texts, numbered in string-area order (the order in which a packed record holds them).
enum class FaxText : int {
  kFileList = 0,  // page files of the job, separated by "+"
  kDestName,
  kDestFax,
  kSubject,
  kFromLine,
  kBannerText,
  kCoverFile,
  kCoverText,
  kFromComp,
  kToCompany,
  kFromFax,
  kFromPhon,
  kOptionText,
};

// Offset of the pointer field of a text within the fixed part.
size_t FaxTextPointerOffset(FaxText text);

// Numeric fields of the fixed part: offset and type.
template <class T>
struct RecordField {
  uint16_t offset;
};
// Fixed-width character fields: not necessarily terminated when every byte is used.
struct CharField {
  uint16_t offset;
  uint16_t width;
};
// Six 16-bit numbers: year (four digits), month, day, hour, minute, second.
struct TimeField {
  uint16_t offset;
};
struct FaxTime {
  int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  friend bool operator==(const FaxTime&, const FaxTime&) = default;
};

namespace fsr {
inline constexpr RecordField<uint16_t> kVersion{4};
inline constexpr CharField kLocalID{56, 20};
inline constexpr RecordField<uint16_t> kReserved76{76};
inline constexpr RecordField<uint16_t> kReserved78{78};
inline constexpr RecordField<int16_t> kRetries{80};
inline constexpr RecordField<int16_t> kRetryDelay{82};  // seconds
inline constexpr TimeField kSendTime{84};                // not sent before this local time
inline constexpr RecordField<int16_t> kSendRes{96};      // non-zero fine
inline constexpr RecordField<int16_t> kReqPort{102};     // 0 any port
inline constexpr CharField kAppName{104, 30};
inline constexpr CharField kRemoteID{134, 20};
inline constexpr RecordField<uint16_t> kReserved154{154};
inline constexpr RecordField<int32_t> kSpeed{156};  // bps
inline constexpr RecordField<int16_t> kFaxRes{160};
inline constexpr RecordField<int16_t> kTotalPages{162};
inline constexpr RecordField<int16_t> kCurrentPage{164};
inline constexpr RecordField<int16_t> kPagesInFile{166};
inline constexpr RecordField<int16_t> kPageInFile{168};
inline constexpr RecordField<int16_t> kPagesSent{170};
inline constexpr RecordField<int16_t> kProgress{172};  // per cent of the current page
inline constexpr RecordField<int32_t> kID{174};
inline constexpr RecordField<int16_t> kHangCode{178};
inline constexpr RecordField<int16_t> kPort{180};
inline constexpr RecordField<int16_t> kRetryCount{182};
inline constexpr TimeField kSentTime{184};
inline constexpr RecordField<int32_t> kDuration{196};  // seconds
inline constexpr RecordField<int16_t> kFaxClass{200};
inline constexpr RecordField<uint16_t> kLog{202};
inline constexpr RecordField<int16_t> kFs{204};
inline constexpr RecordField<int16_t> kFe{206};
inline constexpr RecordField<uint16_t> kPriority{208};
inline constexpr RecordField<int16_t> kQueue{210};
}  // namespace fsr

// Why a block is not a usable record.
enum class RecordError {
  kOk = 0,
  kNullBlock,        // no block given
  kTooShort,         // shorter than the fixed part plus 13 empty texts (or 214 for a new record)
  kTooLarge,         // the texts do not fit the 16-bit size field
  kUnterminated,     // a text runs to the end of the block without its NUL
  kBadOffset,        // a text offset lies outside the block's string area
  kSizeMismatch,     // the size field disagrees with the texts the block holds
  kEmbeddedNul,      // a text to store holds a NUL
};
const char* RecordErrorText(RecordError error);

// --- The three calls of the client library, on a block in memory ---------------------------
// Each takes the block's real length, which bounds every read and write.

// Makes a zero-filled block of at least 214 bytes a new record: magic, version 1, the size 214
// (the fixed part and a 2-byte string area) and every text pointed at one shared empty string at
// offset 212. Bytes past the first 214 are left alone.
RecordError FaxInitSendStruct(uint8_t* block, size_t block_size);

// A packed copy of a record whose pointers are valid for this block (each points inside the
// string area and its text ends within the block, or holds kOutOfBlockText for a text kept
// outside the block, see RecordTexts.h). The copy holds the texts in string-area order,
// its pointers re-based to itself and its size computed from the texts. The block is unchanged.
RecordError FaxCopy(const uint8_t* block, size_t block_size, std::vector<uint8_t>* copy);

// Re-points the 13 pointers at the successive texts of the string area, starting at offset 212.
// For packed blocks only (a record copied from another process): the 13 texts must end within the
// block and the size field must equal 212 plus the texts. On an error the block is unchanged.
RecordError FaxResetInternalPointers(uint8_t* block, size_t block_size);

// Checks a packed block as FaxResetInternalPointers does, without changing it; on success stores
// the packed size (212 plus the 13 texts with their NULs).
RecordError ValidatePackedRecord(const uint8_t* block, size_t block_size, size_t* packed_size = nullptr);

// --- The record as a value ---------------------------------------------------------------------

// A packed record: always a valid block whose pointers point at its own texts in string-area
// order, with a correct size field.
class FaxSendRecord {
 public:
  using Texts = std::array<std::string, kFaxRecordTextCount>;

  // A new record: magic, version 1, every number 0 and every text empty (225 bytes).
  FaxSendRecord();

  // A packed block from outside (another process's record, an event): validated, then re-based.
  static RecordError FromPacked(const uint8_t* block, size_t block_size, FaxSendRecord* out);
  // A block whose pointers are valid for itself (a freshly initialised record, one changed in
  // place): validated, then packed as FaxCopy does.
  static RecordError FromBlock(const uint8_t* block, size_t block_size, FaxSendRecord* out);

  // The record's bytes, `Size()` of them; what goes to another process or an event.
  const uint8_t* Data() const { return bytes_.data(); }
  size_t Size() const { return bytes_.size(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  // "TLVX" and version 1: the only records the engine dials.
  bool HasValidSignature() const;

  template <class T>
  T Get(RecordField<T> field) const;
  template <class T>
  void Set(RecordField<T> field, std::type_identity_t<T> value);

  // A character field's text: up to its NUL or its full width.
  std::string GetChars(CharField field) const;
  // Stores a text, cut to the field's width at a UTF-8 character boundary; the rest is zeroed.
  void SetChars(CharField field, std::string_view text);

  FaxTime GetTime(TimeField field) const;
  void SetTime(TimeField field, const FaxTime& time);

  std::string_view Text(FaxText text) const;
  Texts AllTexts() const;
  // Replace one text or all of them and re-pack. kTooLarge or kEmbeddedNul leave the record as it
  // was.
  RecordError SetText(FaxText text, std::string_view value);
  RecordError SetTexts(const Texts& texts);

  // Packing from separate texts (the database reader): the 212-byte fixed part of `fixed` (its
  // pointers and size are ignored) with these texts.
  static RecordError Pack(const uint8_t* fixed, size_t fixed_size, const Texts& texts, FaxSendRecord* out);
  // The same from texts that live elsewhere (a row's columns, its memo), copied once, into the
  // record.
  using TextViews = std::array<std::string_view, kFaxRecordTextCount>;
  static RecordError Pack(const uint8_t* fixed, size_t fixed_size, const TextViews& texts, FaxSendRecord* out);

  friend bool operator==(const FaxSendRecord& a, const FaxSendRecord& b) { return a.bytes_ == b.bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

template <class T>
T FaxSendRecord::Get(RecordField<T> field) const {
  return LoadLE<T>(bytes_.data() + field.offset);
}
template <class T>
void FaxSendRecord::Set(RecordField<T> field, std::type_identity_t<T> value) {
  StoreLE(bytes_.data() + field.offset, value);
}

// Builds a packed block from a fixed part and 13 texts; the shared core of packing and copying.
RecordError PackRecord(const uint8_t* fixed, const std::array<std::string_view, kFaxRecordTextCount>& texts,
                       std::vector<uint8_t>* out);

}  // namespace vx::shared
