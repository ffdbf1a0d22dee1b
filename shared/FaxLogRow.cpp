#include "shared/FaxLogRow.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/text.h"

namespace vx::shared::faxlog {
namespace {

// The texts kept in character columns, with their columns.
struct TextColumn {
  FaxText text;
  FaxLogColumn column;
};
constexpr TextColumn kTextColumns[] = {
    {FaxText::kDestName, kColDestName},   {FaxText::kDestFax, kColDestFax},
    {FaxText::kSubject, kColSubject},     {FaxText::kFromLine, kColFromLine},
    {FaxText::kFromComp, kColFromComp},   {FaxText::kToCompany, kColToCompany},
    {FaxText::kFromFax, kColFromFax},     {FaxText::kFromPhon, kColFromPhon},
};
// The texts kept in the memo, in memo order.
constexpr FaxText kMemoTexts[] = {FaxText::kFileList, FaxText::kBannerText, FaxText::kCoverFile,
                                  FaxText::kCoverText, FaxText::kOptionText};

// Whole-number columns and the record fields they hold (F_STR_SIZE, fs and the texts aside).
struct NumberColumn {
  FaxLogColumn column;
  int (*get)(const FaxSendRecord&);
  void (*set)(FaxSendRecord&, LONG);
};
template <class T, const RecordField<T>& F>
NumberColumn Number(FaxLogColumn column) {
  return {column, [](const FaxSendRecord& r) { return int(r.Get(F)); },
          [](FaxSendRecord& r, LONG v) { r.Set(F, T(v)); }};
}
const NumberColumn kNumberColumns[] = {
    Number<int16_t, fsr::kRetries>(kColRetries),
    Number<int16_t, fsr::kRetryDelay>(kColRetryDelay),
    Number<int32_t, fsr::kSpeed>(kColSpeed),
    Number<int16_t, fsr::kTotalPages>(kColTotalPages),
    Number<int16_t, fsr::kPagesSent>(kColPagesSent),
    Number<int32_t, fsr::kID>(kColID),
    Number<int16_t, fsr::kHangCode>(kColHangCode),
    Number<int16_t, fsr::kPort>(kColPort),
    Number<int16_t, fsr::kReqPort>(kColReqPort),
    Number<int16_t, fsr::kRetryCount>(kColRetryCount),
    Number<int32_t, fsr::kDuration>(kColDuration),
    Number<int16_t, fsr::kFaxClass>(kColFaxClass),
    Number<uint16_t, fsr::kLog>(kColLog),
    Number<int16_t, fsr::kFe>(kColFe),
    Number<uint16_t, fsr::kPriority>(kColPriority),
    Number<int16_t, fsr::kQueue>(kColQueue),
};

std::string TimeText(const FaxTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

// A date column and a time column "HH:MM:SS" back into six numbers.
FaxTime ParseTime(const DbDate& date, std::string_view time) {
  auto number = [&](size_t at) {
    int v = 0;
    for (size_t i = at; i < at + 2 && i < time.size(); ++i)
      if (time[i] >= '0' && time[i] <= '9') v = v * 10 + (time[i] - '0');
    return int16_t(v);
  };
  return FaxTime{int16_t(date.Year()), int16_t(date.Month()), int16_t(date.Day()), number(0), number(3), number(6)};
}

// A whole number's digits (and sign) fit a numeric column: "*****" would read back as another
// number, or as none.
bool FitsColumn(long value, FaxLogColumn column, bool may_be_negative) {
  if (value < 0 && !may_be_negative) return false;
  return std::to_string(value).size() <= size_t(kFaxLogColumns[column].len);
}

// Columns whose numbers are counts, sizes, places or states: never negative.
bool IsUnsignedColumn(FaxLogColumn column) {
  switch (column) {
    case kColHangCode:
    case kColFaxClass:
    case kColFs:
    case kColFe:
      return false;
    default:
      return true;
  }
}

// A text is valid UTF-8, the table's encoding (a longer one is cut at its column's width, at a
// character boundary, when it is written).
bool IsValidText(std::string_view text) {
  bool valid = false;
  kernel::Utf8ToUtf16(text, &valid);
  return valid;
}

// A text of a row as a record can hold it. A record's texts end at their first NUL and the log
// holds UTF-8, so bytes written into a column by another program (a NUL, a stray byte) are mended
// here: the text is cut at its first NUL, and a byte that is no UTF-8 becomes U+FFFD. Left as it
// was, one such text cost the row every other text (its files among them), and a record read with
// it could not be stored again. Most texts are plain ASCII and come back as they are, unread.
std::string_view MendedText(std::string_view text, std::string* mended) {
  bool plain = true;
  for (char c : text) {
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) return text;
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  if (IsValidText(text)) return text;
  *mended = kernel::Utf16ToUtf8(kernel::Utf8ToUtf16(text));
  return *mended;
}

}  // namespace

bool FitsDateColumns(const FaxTime& t) {
  const bool unset = t.year == 0 && t.month == 0 && t.day == 0;
  if (!unset && DbDate::FromParts(t.year, t.month, t.day).DayNumber() == 0) return false;
  return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

bool ValuesFitColumns(const FaxSendRecord& r) {
  for (const auto& n : kNumberColumns)
    if (n.column != kColID && n.column != kColLog && !FitsColumn(n.get(r), n.column, !IsUnsignedColumn(n.column))) return false;
  if (!FitsColumn(r.Get(fsr::kVersion), kColStrRev, false) || !FitsColumn(long(r.Size()), kColStrSize, false) ||
      !FitsColumn(r.Get(fsr::kFs), kColFs, true))
    return false;
  if (!FitsDateColumns(r.GetTime(fsr::kSendTime)) || !FitsDateColumns(r.GetTime(fsr::kSentTime))) return false;
  // RemoteID is not checked: the far end sent it, and a session's outcome is never lost to it. It
  // is made valid as it is written.
  for (CharField field : {fsr::kLocalID, fsr::kAppName})
    if (!IsValidText(r.GetChars(field))) return false;
  for (const auto& t : kTextColumns)
    if (!IsValidText(r.Text(t.text))) return false;
  for (FaxText t : kMemoTexts)
    if (!IsValidText(r.Text(t))) return false;
  return true;
}

bool BindFaxLogFields(CODE4* cb, DATA4* table, FaxLogFields* fields) {
  bool all = true;
  for (int i = 0; i < kFaxLogColumnCount; ++i)
    if ((*fields)[size_t(i)].Bind(cb, table, kFaxLogColumns[i].name) != 0) all = false;
  return all;
}

bool WriteFaxLogRow(FaxLogFields& fields, const FaxSendRecord& r) {
  bool ok = true;
  auto check = [&](int code) { if (code < 0) ok = false; };
  check(fields[kColStrRev].AssignLong(r.Get(fsr::kVersion)));
  check(fields[kColStrSize].AssignLong(LONG(r.Size())));
  std::string local_id = r.GetChars(fsr::kLocalID);
  check(fields[kColLocalID].AssignText(local_id.empty() ? std::string(" ") : local_id));
  FaxTime send = r.GetTime(fsr::kSendTime);
  check(fields[kColSendDate].AssignDate(DbDate::FromParts(send.year, send.month, send.day)));
  check(fields[kColSendTime].AssignText(TimeText(send)));
  check(fields[kColSendRes].AssignText(r.Get(fsr::kSendRes) ? "H" : "L"));
  check(fields[kColAppName].AssignText(r.GetChars(fsr::kAppName)));
  check(fields[kColRemoteID].AssignText(kernel::Utf16ToUtf8(kernel::Utf8ToUtf16(r.GetChars(fsr::kRemoteID)))));
  check(fields[kColFaxRes].AssignText(r.Get(fsr::kFaxRes) ? "H" : "L"));
  FaxTime sent = r.GetTime(fsr::kSentTime);
  check(fields[kColSentDate].AssignDate(DbDate::FromParts(sent.year, sent.month, sent.day)));
  check(fields[kColSentTime].AssignText(TimeText(sent)));
  for (const auto& n : kNumberColumns) check(fields[n.column].AssignLong(n.get(r)));
  // The session status means something only while a session runs.
  check(fields[kColFs].AssignLong(r.Get(fsr::kLog) == kLogSending ? r.Get(fsr::kFs) : 0));
  for (const auto& t : kTextColumns) check(fields[t.column].AssignText(r.Text(t.text)));
  std::string memo;
  for (FaxText t : kMemoTexts) {
    memo += r.Text(t);
    memo += '\0';
  }
  check(fields[kColExtra].AssignBytes(memo));
  return ok;
}

FaxSendRecord ReadFaxLogRow(const FaxLogFields& fields) {
  uint8_t fixed[kFaxRecordFixedSize] = {};
  std::memcpy(fixed, kFaxRecordMagic, 4);
  // The texts are read where the engine holds them and copied once, into the record: a walk
  // reads every matching row this way.
  FaxSendRecord::TextViews texts;
  std::array<std::string, kFaxRecordTextCount> mended;  // holds the texts that had to be mended
  const std::string_view memo = fields[kColExtra].BytesView();
  size_t at = 0;
  for (FaxText t : kMemoTexts) {
    if (at > memo.size()) break;
    size_t end = memo.find('\0', at);
    if (end == std::string_view::npos) end = memo.size();
    texts[size_t(t)] = MendedText(memo.substr(at, end - at), &mended[size_t(t)]);
    at = end + 1;
  }
  for (const auto& t : kTextColumns)
    texts[size_t(t.text)] = MendedText(fields[t.column].TextView(), &mended[size_t(t.text)]);
  FaxSendRecord r;
  if (FaxSendRecord::Pack(fixed, sizeof fixed, texts, &r) != RecordError::kOk) {
    // Texts too long for one record (a damaged memo): the fixed part still comes back.
    FaxSendRecord::Pack(fixed, sizeof fixed, FaxSendRecord::TextViews{}, &r);
  }
  r.Set(fsr::kVersion, uint16_t(fields[kColStrRev].AsLong()));
  // These come back blank-padded to the width they are read with, as clients have always seen them.
  r.SetChars(fsr::kLocalID, fields[kColLocalID].RawView().substr(0, fsr::kLocalID.width));
  r.SetChars(fsr::kRemoteID, fields[kColRemoteID].RawView().substr(0, fsr::kRemoteID.width));
  r.SetChars(fsr::kAppName, fields[kColAppName].RawView());
  for (const auto& n : kNumberColumns) n.set(r, fields[n.column].AsLong());
  r.Set(fsr::kFs, int16_t(fields[kColFs].AsLong()));
  r.Set(fsr::kSendRes, int16_t(fields[kColSendRes].RawView() == "H"));
  r.Set(fsr::kFaxRes, int16_t(fields[kColFaxRes].RawView() == "H"));
  r.SetTime(fsr::kSendTime, ParseTime(fields[kColSendDate].AsDate(), fields[kColSendTime].RawView()));
  r.SetTime(fsr::kSentTime, ParseTime(fields[kColSentDate].AsDate(), fields[kColSentTime].RawView()));
  return r;
}

}  // namespace vx::shared::faxlog
