// Some colour fax pages are JPEG files whose frame header gives the height as 0 and whose real
// number of lines follows the scan in a DNL segment; image readers refuse them. The repair writes
// that number into the frame header.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/imaging/lfile.h"
#include "platform/mfc/cstring.h"

// The repaired bytes of such a JPEG, walking segments by their lengths: only a frame of height 0
// followed by a DNL qualifies. Empty when there is nothing to repair.
std::vector<uint8_t> RepairedDnlJpeg(const std::vector<uint8_t>& jpeg);

// Repairs the file when it needs it: the repaired copy replaces the file only when it decodes.
// True when the file was repaired; any other file stays byte for byte as it was.
bool RepairJpegDnlHeight(const CString& file);

// The file's facts with its total page count, as the imaging library reads them; a file they
// cannot be read from is repaired first when it is such a JPEG. False when they cannot be read.
bool ReadFileInfoRepairingDnl(const CString& file, FILEINFO& info);
