// The look the send wizard's pages share: a bold heading sized to its text, links in the
// wizard's green on white that post their registered message to the page, labels without a
// background of their own (the sheet's white shows through).
#pragma once

#include <functional>
#include <span>

#include "classlib/controls/WKStatic.h"
#include "classlib/controls/WKStaticHyperLink.h"

inline constexpr COLORREF kWizardLinkColour = RGB(92, 136, 101);

// The page's dialog font at weight 700 and height 20, transparent, sized to its text.
void MakeWizardHeading(CWnd& page, CWKStatic& heading);
void MakeWizardLink(CWKStaticHyperLink& link, UINT message, HWND target);
void MakeTransparentLabel(CWKStatic& label);

// A message that may come from one of the page's links (`messages[i]` is the registered message
// of control `controls[i]`): false when it is none of them. Otherwise `result` is 1 after `run`
// had the link's control, or 0 when the link's record is not aimed at the page.
bool DispatchLinkMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, std::span<const UINT> messages,
                         std::span<const int> controls, const std::function<void(int control)>& run, LRESULT& result);
