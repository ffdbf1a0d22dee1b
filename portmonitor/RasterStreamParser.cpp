/*
 * Turns a print job, fed in slices of any size, into page bitmaps and passes each finished one to
 * the sink. Feed runs a state machine: document, colour, page size and orientation tokens set up
 * the page, then each BLOCK token brings one row until ENDPG. Tokens cut by the end of a slice
 * wait in token_ for the next call, while row bytes go straight into the page. The first error
 * sticks and stops further parsing until Reset. EndOfInput, called after the last slice, tells
 * whether the job ended at a proper place.
 */
#include "portmonitor/RasterStreamParser.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "portmonitor/OsVersion.h"
#include "portmonitor/PageGeometry.h"
#include "portmonitor/PageImageSink.h"

namespace peltrane {
namespace {

struct PageSize {
  const char* token;
  LONG width;
  LONG height;
};
// Pixels at 200 dots per inch: 1700 by 2200 is 8.5 by 11 inches.
constexpr PageSize kPageSizes[] = {{"LTP", 1700, 2200}, {"A4P", 1654, 2338}, {"LGP", 1700, 2800}};

}  // namespace

RasterStreamParser::RasterStreamParser(PageImageSink* sink) : sink_(sink) { Reset(); }

void RasterStreamParser::Reset() {
  state_ = kWaitDocument;
  header_ = BITMAPINFOHEADER{};
  header_.biSize = sizeof(BITMAPINFOHEADER);
  header_.biPlanes = 1;
  header_.biBitCount = 1;
  header_.biXPelsPerMeter = kPixelsPerMetre200Dpi;
  header_.biYPelsPerMeter = kPixelsPerMetre200Dpi;
  token_count_ = 0;
  // Swapping with an empty vector gives the memory back, where clear() would keep it; a 24-bit A4P
  // page takes 4964 * 2352 bytes, nearly 12 million.
  std::vector<BYTE>().swap(page_);
  stride_ = 0;
  rows_done_ = 0;
  row_fill_ = 0;
  in_block_ = false;
  block_left_ = 0;
  block_length_ = 0;
  error_.clear();
}

// Tops token_ up to `length` bytes. False means the slice is used up (left is 0), so callers can
// simply break and the loop in Feed ends; the bytes gathered so far are kept.
bool RasterStreamParser::Gather(const BYTE*& data, DWORD& left, size_t length) {
  if (token_count_ < length) {
    size_t take = std::min<size_t>(length - token_count_, left);
    std::memcpy(token_ + token_count_, data, take);
    token_count_ += take;
    data += take;
    left -= static_cast<DWORD>(take);
  }
  return token_count_ >= length;
}

bool RasterStreamParser::TokenIs(const char* token) const {
  size_t n = std::strlen(token);
  return token_count_ >= n && std::memcmp(token_, token, n) == 0;
}

void RasterStreamParser::Consume(size_t count) {
  std::memmove(token_, token_ + count, token_count_ - count);
  token_count_ -= count;
}

bool RasterStreamParser::Fail(std::string why) {
  // Keeps the first reason. The result is false in every case, so callers can return it or assign
  // it to ok directly.
  if (error_.empty()) error_ = std::move(why);
  OutputDebugStringA(("raster stream: " + error_ + "\n").c_str());
  return false;
}

void RasterStreamParser::AllocatePage(bool landscape) {
  if (landscape && IsOs98OrMe(GetOsVersionCode())) std::swap(header_.biWidth, header_.biHeight);
  const LONG bits = header_.biBitCount;
  // Rounds up to a multiple of the bit depth: a 24-bit A4P page grows from 2338 to 2352 rows,
  // while a 1-bit page keeps its height.
  header_.biHeight = (header_.biHeight + bits - 1) / bits * bits;
  stride_ = RowStride(header_.biWidth, header_.biBitCount);
  header_.biSizeImage = static_cast<DWORD>(stride_ * header_.biHeight);
  // Unfilled parts of a page are paper: zero bits in a 1-bit page, white pixels in a colour one
  // (zero there would be a black band under the last row).
  page_.assign(header_.biSizeImage, header_.biBitCount == 24 ? 0xFF : 0x00);
  rows_done_ = 0;
  row_fill_ = 0;
}

bool RasterStreamParser::StartBlock() {
  // Low byte first: 0xD5 0x00 is 213, the bytes that 1700 one-bit pixels need, in a row whose
  // stride is 216.
  block_length_ = token_[5] | (static_cast<size_t>(token_[6]) << 8);
  Consume(7);
  // This check and the next keep CopyBlockBytes inside page_, as it tests no bounds itself.
  if (block_length_ > stride_)
    return Fail("row " + std::to_string(rows_done_) + " has " + std::to_string(block_length_) +
                " bytes, more than the page's row of " + std::to_string(stride_));
  if (rows_done_ >= header_.biHeight)
    return Fail("more rows than the page height of " + std::to_string(header_.biHeight));
  in_block_ = true;
  block_left_ = block_length_;
  row_fill_ = 0;
  return true;
}

void RasterStreamParser::CopyBlockBytes(const BYTE*& data, DWORD& left) {
  // A row may arrive over several calls. A block of length 0 takes nothing here and still
  // completes its row, which stays blank.
  size_t take = std::min<size_t>(block_left_, left);
  std::memcpy(page_.data() + stride_ * rows_done_ + row_fill_, data, take);
  row_fill_ += take;
  block_left_ -= take;
  data += take;
  left -= static_cast<DWORD>(take);
  if (block_left_ == 0) {
    in_block_ = false;
    ++rows_done_;
    row_fill_ = 0;
  }
}

bool RasterStreamParser::FinishPage() {
  // Rows that never came are no error: the page goes out at full height with paper in their place.
  const LONG height = header_.biHeight;
  // The stream sends the top row first; a bitmap keeps the bottom row first.
  for (LONG i = 0; i < height / 2; ++i)
    std::swap_ranges(page_.begin() + stride_ * i, page_.begin() + stride_ * (i + 1),
                     page_.begin() + stride_ * (height - 1 - i));
  // Except on 98 and Me, the first and third colour bytes trade places to give the bitmap's
  // blue-first order.
  if (header_.biBitCount == 24 && !IsOs98OrMe(GetOsVersionCode())) {
    for (LONG y = 0; y < height; ++y) {
      BYTE* row = page_.data() + stride_ * y;
      for (LONG x = 0; x < header_.biWidth; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    }
  }
  BOOL written = sink_ ? sink_->WritePage(header_, page_.data()) : FALSE;
  std::vector<BYTE>().swap(page_);
  if (!written) return Fail("the page image could not be written");
  return true;
}

BOOL RasterStreamParser::Feed(const BYTE* data, DWORD size, DWORD* consumed) {
  const BYTE* at = data;
  DWORD left = data ? size : 0;
  // After an error nothing more is taken: consumed is 0 and the call fails until Reset.
  bool ok = error_.empty();
  while (ok && left > 0) {
    switch (state_) {
      case kWaitDocument:
        if (!Gather(at, left, 5)) break;
        if (!TokenIs("STDOC")) {
          ok = Fail("the job does not begin with STDOC");
          break;
        }
        Consume(5);
        state_ = kColour;
        break;
      case kColour:
        if (!Gather(at, left, 4)) break;
        // Without CCLR the four bytes stay as the start of the page size. Of "LTPPORT", LTPP is
        // gathered here, LTP is consumed in the next state, and the second P waits for the
        // orientation.
        header_.biBitCount = TokenIs("CCLR") ? 24 : 1;
        if (header_.biBitCount == 24) Consume(4);
        state_ = kPageSize;
        break;
      case kPageSize: {
        if (!Gather(at, left, 3)) break;
        const PageSize* found = nullptr;
        for (const PageSize& s : kPageSizes)
          if (TokenIs(s.token)) found = &s;
        if (!found) {
          ok = Fail("unknown page size token");
          break;
        }
        header_.biWidth = found->width;
        header_.biHeight = found->height;
        Consume(3);
        state_ = kOrientation;
        break;
      }
      case kOrientation:
        if (!Gather(at, left, 4)) break;
        if (!TokenIs("LAND") && !TokenIs("PORT")) {
          ok = Fail("unknown orientation token");
          break;
        }
        // Comes before Consume, since the token is read once more here.
        AllocatePage(TokenIs("LAND"));
        Consume(4);
        state_ = kPageBody;
        break;
      case kPageBody:
        // The token buffer is empty inside a block: every state before the body consumes what
        // it gathered, and a BLOCK token is taken whole.
        if (in_block_) {
          CopyBlockBytes(at, left);
          break;
        }
        if (!Gather(at, left, 5)) break;
        if (TokenIs("BLOCK")) {
          // The two length bytes may lie in the next slice; BLOCK then stays in token_ and is
          // recognised again.
          if (!Gather(at, left, 7)) break;
          ok = StartBlock();
        } else if (TokenIs("ENDPG")) {
          Consume(5);
          ok = FinishPage();
          state_ = kBetweenPages;
        } else if (TokenIs("NOOCD")) {
          Consume(5);
        } else {
          ok = Fail("unknown token in the page body");
        }
        break;
      case kBetweenPages:
        if (!Gather(at, left, 5)) break;
        if (TokenIs("ENDJB")) {
          Consume(5);
          // Another job may follow in the same stream.
          state_ = kWaitDocument;
        } else if (TokenIs("STDOC")) {
          Consume(5);
          state_ = kColour;
        } else {
          // A new page: its own colour token decides its depth, never the page before.
          state_ = kColour;
        }
        break;
    }
  }
  // Bytes held in token_ count as consumed, so the caller must not send them again.
  if (consumed) *consumed = static_cast<DWORD>(at - data);
  if (!ok) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  return TRUE;
}

BOOL RasterStreamParser::EndOfInput() {
  if (!error_.empty()) return FALSE;
  const char* why = nullptr;
  // The one proper end is kWaitDocument with an empty token_, which also covers a job with no
  // bytes at all. A lone "STD" ends inside a token.
  if (state_ == kPageBody || state_ == kOrientation || state_ == kPageSize || state_ == kColour)
    why = "the job ended inside a page (no ENDPG)";
  else if (state_ == kBetweenPages)
    why = "the job ended without ENDJB";
  else if (token_count_ > 0)
    why = "the job ended inside a token";
  if (!why) return TRUE;
  Fail(why);
  SetLastError(ERROR_INVALID_DATA);
  return FALSE;
}

}  // namespace peltrane
