// What a caller learns about an image file without loading its pages.
#pragma once

#include <string>

#include "platform/kernel/types.h"

#define IMG_FILEINFO_TOTALPAGES 0x0001

struct FILEINFO {
  INT TotalPageNumber = 0;  // filled with IMG_FILEINFO_TOTALPAGES
  INT BitsPerPixel = 0;     // of the first page
  INT Width = 0, Height = 0;
};

class LFile {
 public:
  void SetFileName(LPCSTR file) { file_ = file ? file : ""; }
  // 1 on success; the file's pages are counted only when flags asks for it.
  INT GetInfo(FILEINFO& info, UINT flags = 0) const;

 private:
  std::string file_;
};
