// Reads one line of text a byte at a time, as CArchive and CStdioFile both do for CString.
#pragma once

#include "platform/mfc/cstring.h"

namespace vx::mfc {

// `read_byte(c)` gives the next byte and true, or false at the end. The line is returned without
// its "\n" or "\r\n"; false when nothing at all was left to read.
template <class ReadByte>
BOOL ReadTextLine(CString& line, ReadByte read_byte) {
  line.Empty();
  char ch;
  bool any = false;
  while (read_byte(ch)) {
    any = true;
    if (ch == '\n') break;
    line += ch;
  }
  if (!line.IsEmpty() && line[line.GetLength() - 1] == '\r') line.Truncate(line.GetLength() - 1);
  return any;
}

}  // namespace vx::mfc
