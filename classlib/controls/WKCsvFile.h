// CWKCsvFile: a delimited text file read and written one line at a time. Each line holds a fixed
// set of columns separated by the delimiter (',' by default); a column may be wrapped in quotes
// ('"' by default) to hold delimiters, quotes (doubled) and line breaks. Opening, closing and the
// line reading and writing are those of CStdioFile.
//
// A line with more fields than the columns set is reported (error 6) every time it occurs. Its
// extra fields can be read until the next line is read or written; they never widen later lines.
#pragma once

#include "platform/mfc/collections.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/file.h"

class CWKCsvFile : public CStdioFile {
  DECLARE_DYNAMIC(CWKCsvFile)

 public:
  enum Error {
    errNone = 0,
    errColumnIndex = 1,    // a column index outside 0 ... count - 1
    errUnclosedQuote = 5,  // the file ended inside a quoted column
    errTooManyFields = 6,  // a line had more fields than the column count
  };
  enum ColumnType {
    typeText = 4,      // text types: WriteLine quotes them when they need it
    typeTextAlt = 5,
    typeQuoted = 6,    // the text was quoted by SetColumnText
  };

  struct CWKColumnData {
    CString m_strFirst;  // kept for derived files; the operations here do not use it
    CString m_strText;   // the column's text in the current line
    int m_nType = 0;
    int m_bAlwaysQuote = 0;
  };
  class CWKDataArray : public CArray<CWKColumnData, CWKColumnData&> {};

  CWKCsvFile();
  ~CWKCsvFile() override;

  // Empties the column table and makes n fresh columns (none for n <= 0). A count of -1 lets the
  // next ReadLine take the count from the number of fields it reads.
  void SetColumnCount(int n);
  int GetColumnCount() const { return m_nColumnCount; }
  int GetError() const { return m_nError; }
  BOOL IsLineEmpty() const { return m_bLineEmpty; }
  void SetDelimiter(char delimiter) { m_chDelimiter = delimiter; }
  void SetQuote(char quote) { m_chQuote = quote; }

  // Stores the column's text, wrapped in quotes (inner quotes doubled) when forced or when the
  // text would not read back as written; a quoted text marks the column typeQuoted.
  BOOL SetColumnText(int nColumn, LPCTSTR text, BOOL bForceQuote);
  // SetColumnText with the column's own always-quote flag.
  BOOL WriteColumn(int nColumn, LPCTSTR text);
  // Writes the current line ("\n" at its end) and empties every column.
  void WriteLine();
  // FALSE at the end of the file, or when the line ended with error 5 or 6.
  BOOL ReadLine();
  BOOL ReadColumn(int nColumn, CString& text);

 protected:
  BOOL InRange(int nColumn);
  // Drops the extra columns an over-long line brought, back to the count that was set.
  void RestoreDeclaredWidth();
  void EmptyColumns();

  int m_nColumnCount = 0;
  CWKDataArray m_columns;
  int m_nError = errNone;
  BOOL m_bLineEmpty = TRUE;
  char m_chDelimiter = ',';
  char m_chQuote = '"';
  int m_nDeclaredCount = 0;  // the count set (or taken by an automatic first read)
};
