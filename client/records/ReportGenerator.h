// The two fax reports over a date range: the activity report of sent faxes and the report of
// received faxes. The generator walks the server's fax log, keeps one row of five cells per fax and
// running totals, splits the rows into pages for a device and draws any page on a screen or
// printer device context. The summary always stands alone on the last page.
#pragma once

#include <array>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/oledatetime.h"

inline constexpr int kActivityReport = 0;
inline constexpr int kReceivedReport = 1;
inline constexpr int kReportColumns = 5;

// One fax: status, date and time, other party, pages, transmission time. The cells are kept apart
// so that no text inside one (a "|" in a name) can spill into the next.
using ReportRow = std::array<CString, kReportColumns>;

enum ReportCounter { kDone, kSeconds, kPages, kBytes, kOther, kTries, kCounterCount };

// Told when the page count on the screen changes.
class ReportPageDisplay {
 public:
  virtual void UpdatePageDisplay() = 0;

 protected:
  ~ReportPageDisplay() = default;
};

class ReportGenerator {
 public:
  explicit ReportGenerator(ReportPageDisplay* frame = nullptr);
  virtual ~ReportGenerator();

  void SetDateRange(const COleDateTime& from, const COleDateTime& to);
  void SetReportType(int type) { reportType = type; }
  int GetReportType() const { return reportType; }

  // Fills rows and summary; false only when the server says that no record matches. In test
  // mode the rows come from sample records and nothing is queried.
  bool Generate(bool testMode);
  // The pages this device needs. On the screen the count is kept and the frame told of a change.
  int CountPages(CDC* dc, bool printing);
  // Draws a page (-1: the current one).
  void DrawPage(CDC* dc, int page, bool printing = false);
  void NextPage();
  void PrevPage();
  void LoadColumnWidths();

  // The log filter of the current type and range.
  CString BuildFilter() const;
  // Rows that fit between header, column headings and footer on a page of this height (never
  // below one, so that every report can be paginated).
  static int RowsPerPage(int pageHeight, int dpiY, int lineHeight, double topInches, double bottomInches);
  // Pages of a report of this many rows: the rows' pages, then the summary's own.
  static int PagesFor(int rowCount, int rowsPerPage) { return (rowCount + rowsPerPage - 1) / rowsPerPage + 1; }
  // "%d min %d s"-style text of a number of seconds, as the summary shows it.
  static CString FormatSummaryTime(long seconds);

  const std::vector<ReportRow>& GetRows() const { return rows; }
  long GetCounter(ReportCounter which) const { return summary[which]; }
  int GetPageCount() const { return pageCount; }
  int GetCurrentPage() const { return currentPage; }
  int GetColumnPercent(int column) const { return columnPercent[size_t(column)]; }
  const COleDateTime& GetFromDate() const { return fromDate; }
  const COleDateTime& GetToDate() const { return toDate; }

 private:
  // Adds one record's row and its share of the summary.
  void AddRecord(LPCVOID record);
  std::vector<LPVOID> QueryRecords(bool* noMatch) const;
  std::vector<LPVOID> SampleRecords() const;
  int LineHeight(CDC* dc) const;
  int PageRows(CDC* dc, bool printing) const;
  // The summary texts of the last page, one per line.
  std::vector<CString> SummaryLines() const;
  CString HeaderTitle() const;

  int reportType = kActivityReport;
  COleDateTime fromDate;
  COleDateTime toDate;
  std::vector<ReportRow> rows;
  int pageCount = 0;
  int currentPage = 1;
  std::array<long, kCounterCount> summary{};
  double pageHeightInches = 10.5;
  double pageWidthInches = 8.25;
  double topMargin = 0.5;
  double bottomMargin = 0.75;
  double leftMargin = 0.5;
  double rightMargin = 0.75;
  std::array<int, kReportColumns> columnPercent{};
  ReportPageDisplay* frame;
  // Rows per page of the last count on the screen: printed pages hold no more rows than the pages
  // the user saw, so the printout has the pages of the preview whenever the paper is as tall.
  int screenRowsPerPage = 0;
};
