// CWKCommandLine: a command-line text split into tokens once, at construction, for the client to
// look through (for example the command words with which the port monitor starts it).
//
// Tokens are separated by runs of blanks, '=', CR and LF. A token that starts with a single or a
// double quote is quoted: when the same quote closes it before the next separator the token is
// the text between its first and last quote; otherwise it runs, separators and all, to the next
// such quote (or to the end of the text when none comes), and its text is kept exactly as written.
// The token array ends with one extra element "|" that the count leaves out.
#pragma once

#include "platform/mfc/collections.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

class CWKCommandLine : public CObject {
  DECLARE_DYNAMIC(CWKCommandLine)

 public:
  explicit CWKCommandLine(LPCTSTR text);
  ~CWKCommandLine() override;

  // The number of tokens, without the closing "|".
  int GetCount() const { return m_nCount; }
  // Token `index`; index GetCount() is the "|" sentinel; out of range gives an empty text.
  CString GetToken(int index) const;
  // The index of the first token equal to `token` (case ignored), or -1.
  int FindToken(LPCTSTR token) const;

 private:
  void Tokenize(const CString& text);

  CStringArray m_tokens;
  int m_nCount = 0;
};
