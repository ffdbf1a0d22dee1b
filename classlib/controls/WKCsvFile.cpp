/*
 * Reads and writes delimited records on top of CStdioFile through one table of columns that stands
 * for the current line. SetColumnText and WriteColumn fill it and WriteLine joins it; ReadLine
 * refills it from ScanCsvRecord, which can ask for further lines, and ReadColumn copies fields
 * out. Reading and writing a line both begin with RestoreDeclaredWidth, which drops extra columns
 * left by an over-long line.
 */
#include "classlib/controls/WKCsvFile.h"

#include "classlib/controls/CsvScanner.h"

IMPLEMENT_DYNAMIC(CWKCsvFile, CStdioFile)

using vx::classlib::CsvNeedsQuoting;
using vx::classlib::CsvQuote;

CWKCsvFile::CWKCsvFile() = default;

CWKCsvFile::~CWKCsvFile() { m_columns.RemoveAll(); }

void CWKCsvFile::SetColumnCount(int n) {
  m_nError = errNone;
  m_columns.RemoveAll();
  if (n > 0) m_columns.SetSize(n);
  m_nColumnCount = n;
  m_nDeclaredCount = n;
}

BOOL CWKCsvFile::InRange(int nColumn) {
  if (nColumn >= 0 && nColumn < m_nColumnCount && nColumn < m_columns.GetSize()) return TRUE;
  m_nError = errColumnIndex;
  return FALSE;
}

void CWKCsvFile::RestoreDeclaredWidth() {
  // A negative declared count means automatic width, so nothing is cut. With 3 declared and 5
  // read, the table shrinks from 5 back to 3.
  if (m_nDeclaredCount < 0 || m_nColumnCount <= m_nDeclaredCount) return;
  m_columns.SetSize(m_nDeclaredCount);
  m_nColumnCount = m_nDeclaredCount;
}

void CWKCsvFile::EmptyColumns() {
  for (INT_PTR i = 0; i < m_columns.GetSize(); ++i) m_columns[i].m_strText.Empty();
}

BOOL CWKCsvFile::SetColumnText(int nColumn, LPCTSTR text, BOOL bForceQuote) {
  RestoreDeclaredWidth();
  m_nError = errNone;
  if (!InRange(nColumn)) return FALSE;
  CWKColumnData& column = m_columns[nColumn];
  std::string_view raw(text ? text : "");
  if (!bForceQuote && !CsvNeedsQuoting(raw, m_chDelimiter, m_chQuote)) {
    column.m_strText = CString(std::string(raw));
  } else {
    column.m_strText = CString(CsvQuote(raw, m_chQuote));
    column.m_nType = typeQuoted;
  }
  return TRUE;
}

BOOL CWKCsvFile::WriteColumn(int nColumn, LPCTSTR text) {
  RestoreDeclaredWidth();
  if (!InRange(nColumn)) return FALSE;
  return SetColumnText(nColumn, text, m_columns[nColumn].m_bAlwaysQuote);
}

void CWKCsvFile::WriteLine() {
  RestoreDeclaredWidth();
  CString line;
  const int n = int(std::min<INT_PTR>(m_nColumnCount, m_columns.GetSize()));
  for (int i = 0; i < n; ++i) {
    CWKColumnData& column = m_columns[i];
    // Text columns filled by other means than SetColumnText (a line read, a derived file) are
    // quoted here when they would not read back as they are.
    if (!column.m_strText.IsEmpty() && (column.m_nType == typeText || column.m_nType == typeTextAlt) &&
        CsvNeedsQuoting(column.m_strText.str(), m_chDelimiter, m_chQuote)) {
      const int type = column.m_nType;
      // The text is copied first because SetColumnText assigns to the same string it reads from.
      // It also sets typeQuoted, so the type is put back; otherwise the next line's text in this
      // column would not be checked here.
      SetColumnText(i, CString(column.m_strText), TRUE);
      column.m_nType = type;
    }
    line += column.m_strText;
    if (i + 1 < n) line += m_chDelimiter;
  }
  line += '\n';
  WriteString(line);
  EmptyColumns();
}

BOOL CWKCsvFile::ReadLine() {
  RestoreDeclaredWidth();
  m_bLineEmpty = TRUE;
  m_nError = errNone;
  EmptyColumns();
  CString first;
  if (!ReadString(first)) return FALSE;
  const bool automatic = m_nColumnCount == -1;
  vx::classlib::CsvRecord record = vx::classlib::ScanCsvRecord(
      first.str(),
      [this](std::string* line) {
        CString next;
        if (!ReadString(next)) return false;
        *line = next.str();
        return true;
      },
      m_chDelimiter, m_chQuote);
  for (size_t k = 0; k < record.fields.size(); ++k) {
    const int index = int(k);
    // The count grows with each extra field, so the test holds again for the next one. With 3
    // columns, index 3 sets the error and raises the count to 4.
    if (index == m_nColumnCount) m_nError = errTooManyFields;
    if (index >= m_columns.GetSize()) {
      m_columns.SetSize(index + 1);
      m_nColumnCount = index + 1;
    }
    m_columns[index].m_strText = CString(std::move(record.fields[k]));
    m_bLineEmpty = FALSE;
  }
  if (record.unclosed_quote) m_nError = errUnclosedQuote;
  if (automatic) {
    m_nColumnCount = int(record.fields.size());
    m_nDeclaredCount = m_nColumnCount;
    // In automatic mode the table starts empty, so the second field already looks like one too
    // many. An unclosed quote is still reported.
    if (m_nError == errTooManyFields) m_nError = errNone;
  }
  return m_nError == errNone;
}

BOOL CWKCsvFile::ReadColumn(int nColumn, CString& text) {
  if (!InRange(nColumn)) {
    text.Empty();
    return FALSE;
  }
  text = m_columns[nColumn].m_strText;
  return TRUE;
}
