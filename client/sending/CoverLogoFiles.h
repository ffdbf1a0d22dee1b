// The files the cover page step and its dialogs share in the cover-pages folder: the logo composed
// for the shown template ("custom.tif"), and the stock templates rewritten with a new logo record.
#pragma once

#include "client/sending/LogoSettings.h"
#include "platform/mfc/cstring.h"

CString CustomLogoPath();
// Composes the logo for the stock template of that index and saves it as a one-bit TIFF to
// "custom.tif"; false (and the file as it was) when nothing could be composed or saved.
bool ComposeCustomLogo(const SLogoSettings& settings, int templateIndex);
// A whole 1728 x 2156 logo page, as a job keeps it: composing it again would shrink it into the box.
bool IsWholeLogoPage(const CString& path);
// Gives the stock template of that index a logo record naming `logo` (none stays none for an empty
// one). The new version is written beside it and read back before it replaces the template in one
// rename, so a failure leaves the template's bytes as they were; false then. A template that
// cannot be read is never rewritten: what the new version would copy from it is unknown.
bool ReplaceTemplateLogo(int templateIndex, const CString& logo);

// A template a cover can be drawn from: the file is there and each of its records reads.
bool IsCoverTemplateReadable(const CString& path);
// A logo image that loads as a picture.
bool IsLogoReadable(const CString& path);
// Whether a cover can be made of the stock template of that index and the logo (none when
// empty); otherwise tells the user which of them cannot be read and returns false.
bool CheckCoverFiles(int templateIndex, const CString& logo);
