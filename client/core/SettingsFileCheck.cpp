/*
 * Checks the settings file behind HKEY_CURRENT_USER and turns the outcome into one text for the
 * user. CheckSettingsFile picks the text and CheckAndReportSettingsFile shows it only when it is
 * not empty.
 */
#include "client/core/SettingsFileCheck.h"

#include "client/core/VendrixMessageBox.h"
#include "platform/registry/hive_check.h"
#include "platform/registry/registry.h"

namespace {

constexpr UINT kCaptionVendrixFax = 57355;
constexpr UINT kSettingsSetAside = 33100;
constexpr UINT kSettingsNotSetAside = 33101;
constexpr UINT kSettingsLinesSkipped = 33102;
constexpr UINT kMoreLinesSkipped = 33103;
constexpr UINT kSystemError = 33104;
// A box shows this many of the skipped lines; the rest are counted.
constexpr size_t kLinesShown = 5;

}  // namespace

CString CheckSettingsFile() {
  vx::registry::HiveCheck check;
  const LONG result = vx::registry::CheckHiveFile(HKEY_CURRENT_USER, &check);
  CString text;
  // A kept copy is asked about first, whatever the result code says; skipped lines are reported
  // only when the check succeeded and nothing was set aside.
  if (!check.kept_copy.empty()) {
    text.Format(LoadResourceString(kSettingsSetAside), check.path.c_str(), check.damage.c_str(),
                check.kept_copy.c_str());
  } else if (result != ERROR_SUCCESS) {
    // A file that could not be read at all has no damage to name, only the error.
    CString cause = check.damage.c_str();
    // Without a description of the damage, the error number stands in as the cause.
    if (cause.IsEmpty()) cause.Format(LoadResourceString(kSystemError), int(result));
    text.Format(LoadResourceString(kSettingsNotSetAside), check.path.c_str(), cause.GetString());
  } else if (!check.skipped_lines.empty()) {
    CString lines;
    for (size_t i = 0; i < check.skipped_lines.size() && i < kLinesShown; ++i)
      lines += CString("\n") + check.skipped_lines[i].c_str();
    if (check.skipped_lines.size() > kLinesShown) {
      CString more;
      // With seven skipped lines, five are listed and this text counts the other 2.
      more.Format(LoadResourceString(kMoreLinesSkipped), int(check.skipped_lines.size() - kLinesShown));
      lines += "\n" + more;
    }
    text.Format(LoadResourceString(kSettingsLinesSkipped), check.path.c_str(), lines.GetString());
  }
  return text;
}

void CheckAndReportSettingsFile() {
  const CString text = CheckSettingsFile();
  if (!text.IsEmpty()) ShowMessageBoxText(kCaptionVendrixFax, text, MB_ICONEXCLAMATION, 0);
}
