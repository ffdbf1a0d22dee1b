// Cover pages from the client's template files (".pg", "qvc"): logo page, fonts, rectangles,
// lines and texts, with '%' fields filled from the job's send record.
#pragma once

#include <string>

#include "server/CoverPageRenderer.h"
#include "faxservices/DateTexts.h"
#include "shared/CoverFile.h"

namespace vx::server {

// The text a text record draws: '%' and a known code give the record's value (cut to 1,399
// bytes), anything else the text itself.
std::string CoverFieldText(const std::string& text, const shared::FaxSendRecord& record, const SYSTEMTIME& now,
                           LCID locale);
// Font heights that the translated stock templates need smaller, by the primary language.
int ClampCoverFontHeight(int height, LANGID language);

class TemplateCoverPage : public CoverPageRenderer {
 public:
  TemplateCoverPage(const shared::FaxSendRecord& record, engine::LogSink* log, std::string output_path,
                    ImportFilter* import);

  // Reads the whole file; false (logged) for an empty name, a missing or a damaged file.
  bool Open(const std::string& file_name) override;
  bool Draw() override;

  // Draws the records on a DC mapped with SetCoverPageMapping whose selected bitmap is the page;
  // false (logged) when a graphic cannot be placed.
  bool DrawRecords(HDC dc);

 private:
  bool DrawLogo(HDC dc, const std::string& path);

  shared::CoverPage page_;
  ImportFilter* import_;
};

}  // namespace vx::server
