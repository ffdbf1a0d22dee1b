/*
 * Turns the fax log of a date range into table rows and running totals, then paginates and draws
 * them. Generate must run first: it resets the state, fetches and sorts the records, and stores
 * finished cell texts, so nothing later needs the records, which it frees. Drawing depends on the
 * device: the rows that fit follow from the font selected in the device context, and DrawPage
 * counts the pages again before it draws one. A screen count is stored and limits the rows of
 * later printed pages, while a printer count changes no state.
 */
#include "client/records/ReportGenerator.h"

#include <algorithm>

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/UserDefinedData.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/FaxListColumns.h"
#include "client/records/FaxRecordDates.h"
#include "faxservices/DateTexts.h"
#include "platform/kernel/resources.h"
#include "platform/mfc/winapp.h"

namespace {

// Waiting jobs are matched on SendDate, all others on SentDate. BuildFilter puts this clause
// behind an .or. that no outer brackets enclose; with .AND. binding tighter than .OR., as is usual
// in xBase expressions, the SentDate range then covers the three other states and this clause
// stands as an alternative with its own range.
constexpr char kActivityPendingFilter[] = "(Log=%d .AND. SendDate >= CTOD(\"%s\") .AND. SendDate <= CTOD(\"%s\"))";
constexpr char kActivityStatesFilter[] = "(Log=%d .or. Log=%d .or. Log=%d) .or. %s";
constexpr char kRangeFilter[] = "SentDate >= CTOD(\"%s\") .AND. SentDate <= CTOD(\"%s\") .AND. %s";
constexpr char kReceivedFilter[] = "Log = %d";

// In the order of the cells in ReportRow, as are kHeadings below; a column moved in one place must
// move in all, and also in DrawPage, which right-aligns columns 3 and 4.
constexpr LPCSTR kWidthResources[kReportColumns] = {
    "IDR_REPORTCOLSTATUSWIDTH", "IDR_REPORTCOLDATETIMEWIDTH", "IDR_REPORTCOLRECIPIENTWIDTH",
    "IDR_REPORTCOLPAGESWIDTH", "IDR_REPORTCOLTXDURATIONWIDTH"};

// Strings of the report.
constexpr UINT kHeaderSender = 32816;
constexpr UINT kHeaderRight = 32781;
constexpr UINT kHeaderTitle = 32817;
// The page of the pages: the same text as the window's status line.
constexpr UINT kFooterPage = 32847;
constexpr UINT kTimePattern = 32819;
constexpr UINT kSizePattern = 32959;
constexpr UINT kActivityTitle = 32834;
constexpr UINT kReceivedTitle = 32835;
constexpr UINT kHeadings[kReportColumns] = {32820, 32821, 32822, 32824, 57441};
constexpr UINT kReceivedPartyHeading = 32823;
constexpr UINT kPartyPattern = 32844;

// Lines set aside on each page, six with the headings. The header draws two of its three lines and
// the footer one of its two, so a blank line separates each from the body. RowsPerPage and
// DrawPage both rely on these numbers.
constexpr int kHeaderLines = 3;
constexpr int kFooterLines = 2;
constexpr int kHeadingLines = 1;

CString Formatted(UINT pattern, long a) {
  CString text;
  text.Format(LoadResourceString(pattern), int(a));
  return text;
}

// Rounds up to whole units of 1024 bytes: 0 gives 0, 1 and 1024 give 1, 1025 gives 2.
CString SizeText(long bytes) { return Formatted(kSizePattern, (bytes + 1023) / 1024); }

CString DateText(const COleDateTime& date) { return date.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT); }

CString Trimmed(CString text) {
  text.TrimLeft();
  text.TrimRight();
  return text;
}

long FaxSizeOf(LPCVOID record) {
  UserDefinedDataBase data;
  data.Parse(RecordText(record, FaxText::kOptionText), 3);
  return data.GetFaxSize();
}

CString OtherParty(LPCVOID record) {
  // A received fax is known by the remote ID alone; the name and number fields are read just for
  // the other logs.
  if (RecordGet(record, fsr::kLog) == kLogReceived) return Trimmed(RecordChars(record, fsr::kRemoteID));
  const CString name = Trimmed(RecordText(record, FaxText::kDestName));
  const CString number = Trimmed(RecordText(record, FaxText::kDestFax));
  // A job without a number shows its name alone, not an empty pair of brackets.
  if (!FaxListPreferences::Read().includeFaxNumber || number.IsEmpty()) return name;
  return Trimmed(FillPattern(LoadResourceString(kPartyPattern), {name, number}));
}

// A sample record of the test mode: dated 1 January 1999 at 01:01:01, without files.
LPVOID SampleRecord(LONG id, int log, int status, int result, const CString& userData) {
  LPVOID record = AllocFaxRecord();
  if (!record) return nullptr;
  RecordSet(record, fsr::kID, id);
  RecordSet(record, fsr::kLog, uint16_t(log));
  RecordSet(record, fsr::kFs, int16_t(status));
  RecordSet(record, fsr::kFe, int16_t(result));
  // Both time fields get six 16-bit values in a row, year first, so part i lies 2 * i bytes after
  // the field's start.
  for (uint16_t offset : {fsr::kSendTime.offset, fsr::kSentTime.offset}) {
    const int16_t parts[6] = {1999, 1, 1, 1, 1, 1};
    for (int i = 0; i < 6; ++i) RecordSet(record, vx::shared::RecordField<int16_t>{uint16_t(offset + 2 * i)}, parts[i]);
  }
  if (!userData.IsEmpty()) SetRecordText(record, FaxText::kOptionText, userData);
  return record;
}

// A default user-data text with one field changed.
CString UserDataWith(int field, const CString& value) {
  UserDefinedData data;
  CString text = data.Format();
  // Moves start past as many commas as field says, counting fields from 0. For "a,b,c" and field
  // 1, start becomes 2 and end 3, so just "b" is replaced. With too few commas Find gives -1, the
  // loop stops and the text comes back unchanged.
  int start = 0;
  for (int i = 0; i < field && start >= 0; ++i) {
    start = text.Find(',', start);
    if (start >= 0) ++start;
  }
  if (start < 0) return text;
  int end = text.Find(',', start);
  if (end < 0) end = text.GetLength();
  return text.Left(start) + value + text.Mid(end);
}

// A received fax counts as done only with a result of 0, so the second received sample, with
// result 14, goes to the other counter.
bool IsDone(LPCVOID record) {
  const int log = RecordGet(record, fsr::kLog);
  return log == kLogCompleted || (log == kLogReceived && RecordGet(record, fsr::kFe) == 0);
}

}  // namespace

ReportGenerator::ReportGenerator(ReportPageDisplay* frame) : frame(frame) {}

ReportGenerator::~ReportGenerator() = default;

void ReportGenerator::SetDateRange(const COleDateTime& from, const COleDateTime& to) {
  fromDate = from;
  toDate = to;
}

// Both dates go in as text without a time of day, so the range takes in whole days at both ends.
CString ReportGenerator::BuildFilter() const {
  const CString from = vx::server::FormatNumericDate(fromDate);
  const CString to = vx::server::FormatNumericDate(toDate);
  CString inner;
  if (reportType == kActivityReport) {
    CString pending;
    pending.Format(kActivityPendingFilter, kLogPending, LPCSTR(from), LPCSTR(to));
    inner.Format(kActivityStatesFilter, kLogSending, kLogCompleted, kLogFailed, LPCSTR(pending));
  } else {
    inner.Format(kReceivedFilter, kLogReceived);
  }
  CString filter;
  filter.Format(kRangeFilter, LPCSTR(from), LPCSTR(to), LPCSTR(inner));
  return filter;
}

std::vector<LPVOID> ReportGenerator::QueryRecords(bool* noMatch) const {
  std::vector<LPVOID> records;
  // Only the low 16 bits carry the result code. Any code other than "started" yields an empty
  // list, but just the no-match code sets the flag, so after another failure Generate still
  // returns true and the report consists of its summary page.
  const LONG result = CallFaxLogQuery(BuildFilter()) & 0xFFFF;
  *noMatch = result == kLogWalkNoMatch;
  if (result != kLogWalkStarted) return records;
  // The pointer goes back to null before each step, so a call that sets nothing ends the walk
  // instead of adding the previous record twice. The caller must free the records returned.
  for (LPVOID record = nullptr; CallFaxLogNext(&record) == 103 && record; record = nullptr) records.push_back(record);
  return records;
}

std::vector<LPVOID> ReportGenerator::SampleRecords() const {
  std::vector<LPVOID> records;
  const CString plain = UserDefinedData().Format();
  if (reportType == kReceivedReport) {
    records = {SampleRecord(7, kLogReceived, 0, 0, plain), SampleRecord(8, kLogReceived, 0, 14, plain)};
  } else if (reportType == kActivityReport) {
    records = {SampleRecord(1, kLogPending, 0, 0, UserDataWith(7, "0")),
               SampleRecord(2, kLogPending, 0, 0, UserDataWith(7, "1")),
               SampleRecord(3, kLogSending, 4, 0, ""),
               SampleRecord(4, kLogSending, 14, 0, ""),
               SampleRecord(5, kLogFailed, 0, 14, ""),
               SampleRecord(6, kLogFailed, 0, 14, UserDataWith(1, "1"))};
  }
  // SampleRecord returns null when allocation fails; such entries must go before the sort and
  // AddRecord read them.
  records.erase(std::remove(records.begin(), records.end(), nullptr), records.end());
  return records;
}

bool ReportGenerator::Generate(bool testMode) {
  // The reset comes before the query, so a range without matches leaves an empty report, not the
  // previous one. A page count of 0 also differs from any real count, which is at least 1, so the
  // next screen count tells the frame even if the new report is as long as the old.
  rows.clear();
  currentPage = 1;
  pageCount = 0;
  summary.fill(0);

  bool noMatch = false;
  std::vector<LPVOID> records = testMode ? SampleRecords() : QueryRecords(&noMatch);
  if (noMatch) return false;
  // Records with equal date keys keep the order in which the log delivered them.
  std::stable_sort(records.begin(), records.end(),
                   [](LPVOID a, LPVOID b) { return FaxRecordDateKey(a) < FaxRecordDateKey(b); });
  for (LPVOID record : records) {
    AddRecord(record);
    // Each record goes back to the side that allocated it: samples come from AllocFaxRecord, the
    // others from the server link.
    if (testMode) {
      FreeFaxRecord(record);
    } else {
      FreeFaxServerRecord(record);
    }
  }
  return true;
}

void ReportGenerator::AddRecord(LPCVOID record) {
  ReportRow row;
  row[0] = GetFaxStatusText(record);
  row[1] = FormatFaxRecordDateTime(record);
  row[2] = OtherParty(record);
  row[3].Format("%d", int(RecordGet(record, fsr::kTotalPages)));
  row[4] = FormatFaxDuration(record);
  rows.push_back(row);

  const int log = RecordGet(record, fsr::kLog);
  if (IsDone(record)) {
    ++summary[kDone];
    summary[kSeconds] += RecordGet(record, fsr::kDuration);
    summary[kPages] += RecordGet(record, fsr::kTotalPages);
  } else {
    ++summary[kOther];
  }
  // Bytes follow the log, not the outcome: a received fax with an error adds its size here
  // although its pages and seconds were left out above.
  if (log == kLogCompleted || log == kLogReceived) summary[kBytes] += FaxSizeOf(record);
  // A failed job counts one try more than its retries: with 2 retries it adds 3, while a completed
  // job with 2 retries adds 2.
  summary[kTries] += RecordGet(record, fsr::kRetryCount) + (log == kLogFailed ? 1 : 0);
}

void ReportGenerator::NextPage() {
  // Until the first screen count pageCount is 0, so the page stays at 1.
  if (currentPage < pageCount) ++currentPage;
}

void ReportGenerator::PrevPage() {
  if (currentPage > 1) --currentPage;
}

void ReportGenerator::LoadColumnWidths() {
  HINSTANCE module = AfxGetResourceHandle();
  for (int i = 0; i < kReportColumns; ++i) {
    // A missing or too short resource leaves that column's percentage as it was, which is 0 at the
    // start.
    HRSRC found = ::FindResourceA(module, kWidthResources[i], "REPORTCOLWIDTHS");
    if (!found || ::SizeofResource(module, found) < 4) continue;
    HGLOBAL loaded = ::LoadResource(module, found);
    const auto* bytes = static_cast<const uint8_t*>(::LockResource(loaded));
    if (!bytes) continue;
    // The value is stored low byte first: 25, 0, 0, 0 reads as 25. The top byte is made unsigned
    // before the shift so that it cannot overflow a signed int.
    columnPercent[size_t(i)] = int(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24);
  }
}

int ReportGenerator::RowsPerPage(int pageHeight, int dpiY, int lineHeight, double topInches, double bottomInches) {
  if (lineHeight < 1) return 1;
  // A screen page of 1008 pixels at 96 dpi with 16-pixel lines and margins of 0.5 and 0.75 inch
  // leaves 1008 - 96 - 72 - 48 = 792, which is 49 whole rows.
  const int body = pageHeight - (kHeaderLines + kHeadingLines + kFooterLines) * lineHeight - int(dpiY * bottomInches) -
                   int(dpiY * topInches);
  return std::max(1, body / lineHeight);
}

// Measures the font now selected in the device context, so callers must select theirs first. The
// result is at least 1 because it is used as a divisor.
int ReportGenerator::LineHeight(CDC* dc) const {
  TEXTMETRICA tm = {};
  dc->GetTextMetrics(&tm);
  return std::max(1, int(tm.tmHeight + tm.tmExternalLeading));
}

int ReportGenerator::PageRows(CDC* dc, bool printing) const {
  const int dpiY = ::GetDeviceCaps(dc->m_hDC, LOGPIXELSY);
  const int height = printing ? ::GetDeviceCaps(dc->m_hDC, PHYSICALHEIGHT) : int(dpiY * pageHeightInches);
  const int perPage = RowsPerPage(height, dpiY, LineHeight(dc), topMargin, bottomMargin);
  // If the screen showed 49 rows and the paper holds 55, 49 are printed; if it holds 40, 40 are,
  // and the printout gets more pages. A screen value of 0 means that nothing has been counted
  // there yet, so no limit applies.
  return printing && screenRowsPerPage > 0 ? std::min(perPage, screenRowsPerPage) : perPage;
}

int ReportGenerator::CountPages(CDC* dc, bool printing) {
  const int perPage = PageRows(dc, printing);
  // At 49 rows per page, 0 rows make 1 page, 49 rows make 2 and 50 rows make 3, the summary page
  // included.
  const int count = PagesFor(int(rows.size()), perPage);
  if (!printing) {
    screenRowsPerPage = perPage;
    // The comparison needs the old count, so it comes before the assignment. The frame is told
    // last, when count and current page agree again.
    const bool changed = count != pageCount;
    pageCount = count;
    currentPage = std::clamp(currentPage, 1, pageCount);
    if (changed && frame) frame->UpdatePageDisplay();
  }
  return count;
}

CString ReportGenerator::HeaderTitle() const {
  return FillPattern(LoadResourceString(kHeaderTitle),
                     {LoadResourceString(reportType == kReceivedReport ? kReceivedTitle : kActivityTitle),
                      DateText(fromDate), DateText(toDate)});
}

CString ReportGenerator::FormatSummaryTime(long seconds) {
  CString text;
  // Minutes are not carried into hours: 3725 seconds give 62 and 5.
  text.Format(LoadResourceString(kTimePattern), int(seconds / 60), int(seconds % 60));
  return text;
}

std::vector<CString> ReportGenerator::SummaryLines() const {
  const CString time = FormatSummaryTime(summary[kSeconds]);
  if (reportType == kReceivedReport)
    return {Formatted(32830, summary[kDone]), time, Formatted(32831, summary[kPages]),
            FillPattern(LoadResourceString(32832), {SizeText(summary[kBytes])})};
  return {Formatted(32826, summary[kDone]),
          time,
          Formatted(32827, summary[kPages]),
          FillPattern(LoadResourceString(32828), {SizeText(summary[kBytes])}),
          Formatted(32829, summary[kOther]),
          Formatted(32833, summary[kTries])};
}

void ReportGenerator::DrawPage(CDC* dc, int page, bool printing) {
  if (page == -1) page = currentPage;
  // Languages whose glyphs the view's face lacks draw in a face of their own.
  CFont languageFont;
  char face[LF_FACESIZE] = {};
  ::GetTextFaceA(dc->m_hDC, LF_FACESIZE, face);
  const int language = PRIMARYLANGID(::GetSystemDefaultLangID());
  if (language == 0x11) {
    languageFont.CreatePointFont(printing ? 700 : 100, face);
  } else if (!printing && (language == 0x01 || language == 0x0D || language == 0x08 || language == 0x19)) {
    languageFont.CreatePointFont(100, face);
  }
  // The font must be in place before the pages are counted, since line height and rows per page
  // are measured from it. For other languages languageFont stays empty and the caller's font is
  // used.
  HGDIOBJ oldFont = languageFont.m_hObject ? dc->SelectObject(languageFont.m_hObject) : nullptr;

  // A screen draw refreshes the stored count and may therefore call the frame back in the middle
  // of painting; a print draw leaves it alone.
  const int pages = printing ? CountPages(dc, true) : (CountPages(dc, false), pageCount);
  LoadColumnWidths();
  const int line = LineHeight(dc);
  const int dpiX = ::GetDeviceCaps(dc->m_hDC, LOGPIXELSX);
  const int dpiY = ::GetDeviceCaps(dc->m_hDC, LOGPIXELSY);
  const int width = printing ? ::GetDeviceCaps(dc->m_hDC, PHYSICALWIDTH) : int(dpiX * pageWidthInches);
  const int height = printing ? ::GetDeviceCaps(dc->m_hDC, PHYSICALHEIGHT) : int(dpiY * pageHeightInches);
  // A printer draws from the corner of its printable area, not of the paper: the margins are
  // measured from the paper's edges, so they shift by that corner's offset.
  const int offsetX = printing ? ::GetDeviceCaps(dc->m_hDC, PHYSICALOFFSETX) : 0;
  const int offsetY = printing ? ::GetDeviceCaps(dc->m_hDC, PHYSICALOFFSETY) : 0;
  // With 600 dpi and an unprintable strip of 100 dots, the 0.5 inch margin gives 300 - 100 = 200,
  // which lands 300 dots from the paper's edge.
  const int left = int(dpiX * leftMargin) - offsetX;
  const int right = width - int(dpiX * rightMargin) - offsetX;
  const int top = int(dpiY * topMargin) - offsetY;
  const int bottom = height - int(dpiY * bottomMargin) - offsetY;
  const int middle = (left + right) / 2;
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  // DT_NOPREFIX keeps an ampersand in a name from becoming an underline, and DT_END_ELLIPSIS
  // shortens text that is too wide for its cell.
  const UINT cell = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

  auto draw = [&](const CString& text, int x0, int y0, int x1, UINT format) {
    CRect box(x0, y0, x1, y0 + line);
    dc->DrawText(text, text.GetLength(), &box, format);
  };

  // Header: the sender and the report's name, then the title with the range.
  CWinApp* app = AfxGetApp();
  const CString name = app ? app->GetProfileString("UserInformation", "Name", "") : CString();
  const CString number = app ? app->GetProfileString("UserInformation", "FaxNumber", "") : CString();
  // A user who gave neither name nor number gets no sender line rather than a bare label.
  if (!name.IsEmpty() || !number.IsEmpty())
    draw(FillPattern(LoadResourceString(kHeaderSender), {name, number}), left, top, middle, cell);
  draw(LoadResourceString(kHeaderRight), middle, top, right, cell | DT_RIGHT);
  draw(HeaderTitle(), left, top + line, right, cell | DT_CENTER);

  // Footer: today, and the page of the pages.
  const int footerTop = bottom - line;
  draw(DateText(COleDateTime::GetCurrentTime()), left, footerTop, middle, cell);
  CString pageText;
  pageText.Format(LoadResourceString(kFooterPage), page, pages);
  draw(pageText, middle, footerTop, right, cell | DT_RIGHT);

  int y = top + kHeaderLines * line;
  // The last page holds the summary alone, so rows are drawn just on the pages before it.
  if (page < pages) {
    int edges[kReportColumns + 1];
    edges[0] = left;
    // Each edge builds on the one before, so the columns join without gaps. A text width of 672
    // pixels and 25 percent make a column of 168.
    for (int c = 0; c < kReportColumns; ++c) edges[c + 1] = edges[c] + ::MulDiv(right - left, columnPercent[size_t(c)], 100);
    auto drawRow = [&](const ReportRow& cells) {
      for (int c = 0; c < kReportColumns; ++c)
        draw(cells[size_t(c)], edges[c] + 2, y, edges[c + 1] - 2, cell | (c == 3 || c == 4 ? DT_RIGHT : 0));
      y += line;
    };
    ReportRow headings;
    for (int c = 0; c < kReportColumns; ++c) headings[size_t(c)] = LoadResourceString(kHeadings[c]);
    if (reportType == kReceivedReport) headings[2] = LoadResourceString(kReceivedPartyHeading);
    drawRow(headings);
    // This must be the same limit that CountPages used, or rows would be skipped or repeated. With
    // 49 rows per page, page 2 starts at index 49.
    const int limit = PageRows(dc, printing);
    const size_t first = size_t(page - 1) * size_t(limit);
    for (size_t i = first; i < rows.size() && i < first + size_t(limit); ++i) drawRow(rows[i]);
  } else {
    for (const CString& text : SummaryLines()) {
      draw(text, left, y, right, cell);
      y += line;
    }
  }

  dc->SetBkMode(oldMode);
  // The language font must leave the device context before it is destroyed at the end of this
  // method, as GDI does not delete a selected font.
  if (oldFont) dc->SelectObject(oldFont);
}
