// Windows of the developer dialog whose entries are not installed in faxdesk yet (the test forms
// of FaxWindowSeams: testSendWizard, editRecipientDialog, modifyFaxInformationDialog,
// testFaxHistoryDialog; the report frame): where a test opens one, faxdesk tells the user it is
// not available. Flip each to true when its entry is installed in client/ClientParts.cpp; the
// tests then expect the real window.
#pragma once

namespace vx::client::testing {

inline constexpr bool kSendWizardLanded = true;
inline constexpr bool kEditRecipientLanded = true;
inline constexpr bool kModifyFaxInformationLanded = true;
inline constexpr bool kFaxHistoryLanded = true;
inline constexpr bool kReportFrameLanded = true;

// What faxdesk says instead (caption and text).
inline constexpr unsigned kNotAvailableCaption = 57355;
inline constexpr unsigned kNotAvailableText = 22601;

}  // namespace vx::client::testing
