// The fax printer driver's raster stream, parsed as it arrives: ASCII tokens and raster rows,
// cut anywhere by the spooler's writes. Each finished page goes to the port's page sink as a
// bottom-up 200-dpi bitmap.
//
//   job  := "STDOC" page ( page | "STDOC" page )* "ENDJB"
//   page := [ "CCLR" ] ( "LTP" | "A4P" | "LGP" ) ( "PORT" | "LAND" )
//           ( "BLOCK" length:u16le row-bytes | "NOOCD" )* "ENDPG"
//
// Anything the page cannot hold (a row longer than the page's row, more rows than its height)
// and any unknown token end the job: the feed fails, the error says why, and every later feed
// fails until Reset.
#pragma once

#include <string>
#include <vector>

#include "platform/imaging/dib.h"
#include "platform/kernel/types.h"

namespace peltrane {

class PageImageSink;

class RasterStreamParser {
 public:
  enum State : INT {
    kWaitDocument = 0,
    kColour = 1,
    kPageSize = 2,
    kOrientation = 3,
    kPageBody = 4,
    kBetweenPages = 5,
  };

  explicit RasterStreamParser(PageImageSink* sink);

  // Takes `size` bytes. TRUE when they were all used; FALSE when the stream is malformed or a
  // page could not be written, with `consumed` the bytes used before the stop (last error
  // ERROR_INVALID_DATA for a malformed stream).
  BOOL Feed(const BYTE* data, DWORD size, DWORD* consumed);
  // The document ends here: FALSE, with an error, when the job stopped inside a token, a row or
  // a page, or before its "ENDJB".
  BOOL EndOfInput();
  void Reset();

  State state() const { return state_; }
  const BITMAPINFOHEADER& header() const { return header_; }
  // Why the job ended ("" while it is sound).
  const std::string& error() const { return error_; }

 private:
  bool Gather(const BYTE*& data, DWORD& left, size_t length);
  bool TokenIs(const char* token) const;
  void Consume(size_t count);
  bool Fail(std::string why);
  bool StartBlock();
  void CopyBlockBytes(const BYTE*& data, DWORD& left);
  void AllocatePage(bool landscape);
  bool FinishPage();

  PageImageSink* sink_;
  State state_ = kWaitDocument;
  BITMAPINFOHEADER header_{};
  BYTE token_[7] = {};
  size_t token_count_ = 0;
  std::vector<BYTE> page_;
  size_t stride_ = 0;
  LONG rows_done_ = 0;  // complete rows in the page so far
  size_t row_fill_ = 0;  // bytes of the current block already copied
  bool in_block_ = false;
  size_t block_left_ = 0;
  size_t block_length_ = 0;
  std::string error_;
};

}  // namespace peltrane
