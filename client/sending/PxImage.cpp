/*
 * Keeps one library image handle in step with the two values read from it: attaching another image
 * closes the one held, and a release clears all three.
 */
#include "client/sending/PxImage.h"

INT PxImage::Release() {
  INT result = 0;
  if (handle) result = PxCloseImage(handle);
  handle = 0;
  info = nullptr;
  bits = 0;
  return result;
}

void PxImage::Attach(DWORD image) {
  // Attaching the handle already held must not close it, because it is read again below.
  if (image != handle) Release();
  if (!image) return;
  handle = image;
  info = PxGetImageInfo(image);
  bits = PxGetPixelReference(image);
}

bool PxImage::Open(LPCSTR file) {
  Release();
  Attach(PxOpenImage(file, 0));
  return handle != 0;
}

LONG PxImage::GetWidth() const { return handle && info ? info->bmiHeader.biWidth : -1; }
LONG PxImage::GetHeight() const { return handle && info ? info->bmiHeader.biHeight : -1; }
