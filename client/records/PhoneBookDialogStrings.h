// Texts, menus and messages of the phone book's dialogs in the resource library.
#pragma once

#include "platform/kernel/types.h"

inline constexpr UINT kBlankNameCaption = 57420;
inline constexpr UINT kBlankNameText = 57421;  // a name (or number) of blanks only
inline constexpr UINT kEditContactTitle = 57349;
inline constexpr UINT kNewContactTitle = 57350;
inline constexpr UINT kEditGroupTitle = 57351;
inline constexpr UINT kNewGroupTitle = 57352;
inline constexpr UINT kRemoveCaption = 57379;
inline constexpr UINT kRemoveQuestion = 57380;
inline constexpr UINT kBadNumberCaption = 57383;
inline constexpr UINT kBadNumberText = 57386;
inline constexpr UINT kNameColumn = 57345;
inline constexpr UINT kCompanyColumn = 57346;
inline constexpr UINT kFaxColumn = 57347;
inline constexpr UINT kTestRowText = 57410;
// The help request (F1) a dialog receives; the window layer does not name it.
inline constexpr UINT kHelpRequestMessage = 0x0053;
// A member the store refused while the group's members were written.
inline constexpr UINT kMemberWriteCaption = 57381;
inline constexpr UINT kMemberWriteFailed = 57451;
