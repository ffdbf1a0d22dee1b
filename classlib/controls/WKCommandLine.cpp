#include "classlib/controls/WKCommandLine.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CWKCommandLine, CObject)

namespace {

// Separators and quotes are ASCII, so scanning UTF-8 bytes never splits a character: no byte of
// a multi-byte sequence equals one of them.
bool IsSeparator(char c) { return c == ' ' || c == '=' || c == '\r' || c == '\n'; }
bool IsQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

CWKCommandLine::CWKCommandLine(LPCTSTR text) { Tokenize(CString(text)); }

CWKCommandLine::~CWKCommandLine() = default;

void CWKCommandLine::Tokenize(const CString& text) {
  const std::string& s = text.str();
  const size_t n = s.size();
  size_t i = 0;
  for (;;) {
    while (i < n && IsSeparator(s[i])) ++i;
    if (i >= n) break;
    size_t end = i;
    while (end < n && !IsSeparator(s[end])) ++end;
    CString token;
    if (IsQuote(s[i])) {
      const char quote = s[i];
      size_t last = s.rfind(quote, end - 1);
      if (last != std::string::npos && last > i) {
        // Closed inside the token: what lies between its first and last quote.
        token = CString(s.substr(i + 1, last - i - 1));
      } else {
        // Closed further on: the text up to that quote, exactly as written (an unclosed quote
        // runs to the end of the text); tokenising goes on behind it.
        size_t close = s.find(quote, i + 1);
        if (close == std::string::npos) close = n;
        token = CString(s.substr(i + 1, close - i - 1));
        end = close < n ? close + 1 : n;
      }
    } else {
      token = CString(s.substr(i, end - i));
    }
    m_tokens.Add(token);
    ++m_nCount;
    i = end;
  }
  m_tokens.Add("|");
}

CString CWKCommandLine::GetToken(int index) const {
  if (index < 0 || index >= m_tokens.GetSize()) return CString();
  return m_tokens[index];
}

int CWKCommandLine::FindToken(LPCTSTR token) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_tokens[i].CompareNoCase(token ? token : "") == 0) return i;
  return -1;
}
