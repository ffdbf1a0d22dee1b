// One image of an image list as bytes and back: what an item's images travel as in a drag.
#include <cstring>

#include "classlib/frames/shortcutbar/WKShortcutBar.h"
#include "platform/user/icons.h"

// Carries one image of a list into a heap block and back, going through an icon in both directions
// so that the mask travels with the colours. The writer archives a fresh one-image list into
// memory. The reader loads such a list and adds its first image to the target, which it creates at
// that image's size if it has no list yet.
BYTE* CWKShortcutBar::CopyImageToBuffer(CImageList* pList, int nImage, UINT* pSize) {
  if (pSize) *pSize = 0;
  if (!pList || !pList->m_hImageList || nImage < 0 || nImage >= pList->GetImageCount()) return nullptr;
  IMAGEINFO info{};
  if (!pList->GetImageInfo(nImage, &info)) return nullptr;
  CImageList one;
  if (!one.Create(info.rcImage.right - info.rcImage.left, info.rcImage.bottom - info.rcImage.top, ILC_COLOR32 | ILC_MASK, 1, 0))
    return nullptr;
  HICON icon = pList->ExtractIcon(nImage);
  const int added = icon ? one.Add(icon) : -1;
  if (icon) ::DestroyIcon(icon);
  if (added < 0) return nullptr;
  CMemFile file(1024);
  {
    CArchive ar(&file, CArchive::store, 4096);
    if (!one.Write(&ar)) return nullptr;
    // Closing flushes the archive's buffer into the file; the length read below would otherwise
    // fall short.
    ar.Close();
  }
  const UINT size = UINT(file.GetLength());
  // Detach hands over a malloc block, so it is copied into one that delete[] may free.
  BYTE* raw = file.Detach();
  auto* block = new BYTE[size];
  memcpy(block, raw, size);
  free(raw);
  if (pSize) *pSize = size;
  return block;
}

int CWKShortcutBar::AddImageFromBuffer(CImageList* pList, const BYTE* pBuffer, UINT nSize) {
  if (!pList || !pBuffer || nSize == 0) return -1;
  CMemFile file(const_cast<BYTE*>(pBuffer), nSize);
  CImageList one;
  BOOL read = FALSE;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    read = one.Read(&ar);
  } catch (CException* e) {
    e->Delete();
    read = FALSE;
  }
  if (!read || one.GetImageCount() < 1) return -1;
  IMAGEINFO info{};
  one.GetImageInfo(0, &info);
  if (!pList->m_hImageList &&
      !pList->Create(info.rcImage.right - info.rcImage.left, info.rcImage.bottom - info.rcImage.top, ILC_COLOR32 | ILC_MASK, 1, 4))
    return -1;
  HICON icon = one.ExtractIcon(0);
  if (!icon) return -1;
  const int index = pList->Add(icon);
  ::DestroyIcon(icon);
  return index;
}
