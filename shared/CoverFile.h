// The cover-page file (".pg", and the same format under "qvc"): a flat sequence of little-endian
// records, each a 4-byte header (i16 type, i16 length of the whole record) and its body, on a
// Letter page measured in twips (12240 x 15840, origin top left). The client writes and edits
// these files and the server draws them; both read and write them only through this code.
//
// Reading is strict about what would make a reader lose step or read past a record: a record
// too short for its body, a length past the end of the file, a path or text longer than its
// bound all fail with a message naming the offset. A record of an unknown type is skipped by its
// length. A header cut short by the end of the file, or a header of type 0, ends the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vx::shared {

inline constexpr int kCoverPageTwipsWidth = 12240;
inline constexpr int kCoverPageTwipsHeight = 15840;
// Bounds with the NUL: a logo path and a text.
inline constexpr size_t kCoverLogoPathMax = 100;
inline constexpr size_t kCoverTextMax = 1400;
// No template comes near this; a larger file is not a cover page.
inline constexpr size_t kCoverFileMaxSize = 4 << 20;

enum CoverRecordType : int16_t { kCoverEnd = 0, kCoverLogo = 1, kCoverFont = 2, kCoverRect = 3, kCoverLine = 4, kCoverText = 5 };

// The page-sized logo image (a 1728 x 2156 one-bit Group 3 TIFF); the box says where the logo
// was composed onto that page.
struct CoverLogo {
  int16_t left = 0, top = 1078, right = 0, bottom = 0;
  std::string path;
  friend bool operator==(const CoverLogo&, const CoverLogo&) = default;
};
// Current font of the text records that follow it.
struct CoverFont {
  std::string face;  // at most 19 bytes
  int16_t height = 0;  // twips
  int16_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  friend bool operator==(const CoverFont&, const CoverFont&) = default;
};
struct CoverRect {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  uint32_t pen_colour = 0;  // 0x00BBGGRR
  int16_t fill = 0;         // 1: fill with fill_colour; anything else: no fill
  uint32_t fill_colour = 0;
  int16_t pen_width = 0;    // twips
  int16_t pen_style = 0;    // 0 solid ... 5 none
  friend bool operator==(const CoverRect&, const CoverRect&) = default;
};
struct CoverLine {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int16_t pen_width = 0, pen_style = 0;
  uint32_t colour = 0;
  friend bool operator==(const CoverLine&, const CoverLine&) = default;
};
// A text box; a text starting with '%' is a field filled from the send record when drawn.
struct CoverText {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  uint32_t colour = 0;
  int16_t format = 0;  // text-drawing format bits
  std::string text;
  friend bool operator==(const CoverText&, const CoverText&) = default;
};

using CoverRecord = std::variant<CoverLogo, CoverFont, CoverRect, CoverLine, CoverText>;

struct CoverPage {
  std::vector<CoverRecord> records;
  friend bool operator==(const CoverPage&, const CoverPage&) = default;
};

// The longest record there is: a text record with a text of 1400 bytes.
inline constexpr size_t kCoverRecordMax = 1418;

// Parses a whole file's bytes. On failure `error` (if given) says what and where, and `page`
// holds the records before the bad one. `offsets` (if given) receives the file offset of each
// record in `page`, and one more: where the records ended (at a type-0 header, a short header,
// the end of the file or the bad record).
bool ParseCoverPage(std::span<const uint8_t> bytes, CoverPage* page, std::string* error = nullptr,
                    std::vector<size_t>* offsets = nullptr);
bool ReadCoverPageFile(const std::string& path, CoverPage* page, std::string* error = nullptr);

// The records with exactly the lengths every reader expects. Fails (with a message) for a path
// or text past its bound or a face name of 20 bytes or more, or a text or path holding a NUL.
bool SerializeCoverPage(const CoverPage& page, std::vector<uint8_t>* bytes, std::string* error = nullptr);
bool WriteCoverPageFile(const std::string& path, const CoverPage& page, std::string* error = nullptr);

// The height a font record is drawn at on a system of that primary language: the translated
// stock templates need some large fonts smaller (Arabic, French, Russian).
int CoverFontHeightFor(int height, uint16_t primary_language);

// --- Operations on whole files that the client's cover-page dialogs and the send wizard use ---

// Results of WriteLogoRecord.
inline constexpr int kLogoWritten = 0;
inline constexpr int kLogoNoDestination = -2;  // the destination cannot be created; nothing written
inline constexpr int kLogoNoSource = -3;       // the source cannot be opened; the destination stays empty
inline constexpr int kLogoPathTooLong = -4;    // no reader would take the record; nothing written

// Writes the source's records to the destination (created or truncated) with the first record a
// logo record naming `logo_path`: a first logo record keeps its box and gets the new path (also an
// empty one); otherwise a new record (box 0, 1078, 0, 0) goes in front, unless the path is empty,
// which gives an unchanged copy. Everything after the first record is copied byte for byte; a
// source shorter than a logo record's head (an empty file is a valid cover page) is copied as it
// is. Source and destination must be different files.
int WriteLogoRecord(const std::string& source, const std::string& destination, const std::string& logo_path);

// Results of ReadLogoPath.
inline constexpr int kLogoPathSet = 2;
inline constexpr int kLogoNone = 1;        // no logo record, or one with an empty path
inline constexpr int kLogoNoFile = -1;     // the file cannot be opened
inline constexpr int kLogoRecordShort = -2;  // the first record is a logo record of 12 bytes or fewer
// A path that fills its kCoverLogoPathMax bytes without its NUL is no path (kLogoNone), as for
// the file reader and the writer.
int ReadLogoPath(const std::string& path, std::string* logo_path);

// The box of the first record when it is a logo record, in twips; all zero otherwise (a file that
// cannot be opened, or no logo record), which no caller can take for a box.
struct CoverBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const CoverBox&, const CoverBox&) = default;
};
CoverBox ReadLogoBox(const std::string& path);

// The file's length plus, when it names a logo image, that image's length (0 for a file that
// cannot be opened).
uint32_t GetCoverPageSize(const std::string& path);

// The cover page of a job as the server sent it, kept in the "Sent" folder of the data folder
// the server shares with the client: a viewer shows the page the far machine got (its date and
// time among its fields), not one drawn anew. The file is the job's; a later attempt replaces it.
inline constexpr char kSentCoverFolderName[] = "Sent";
std::string SentCoverPagePath(const std::string& data_folder, int32_t job_id);

}  // namespace vx::shared
