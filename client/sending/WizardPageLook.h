// The look the send wizard's pages share: a bold heading sized to its text, links in the
// wizard's green on white that post their registered message to the page, labels without a
// background of their own (the sheet's white shows through).
#pragma once

#include "classlib/controls/WKStatic.h"
#include "classlib/controls/WKStaticHyperLink.h"

inline constexpr COLORREF kWizardLinkColour = RGB(92, 136, 101);

// The page's dialog font at weight 700 and height 20, transparent, sized to its text.
void MakeWizardHeading(CWnd& page, CWKStatic& heading);
void MakeWizardLink(CWKStaticHyperLink& link, UINT message, HWND target);
void MakeTransparentLabel(CWKStatic& label);
