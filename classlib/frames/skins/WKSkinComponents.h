// The component drawers a skin is made of, one per kind of skinned control. Each base is abstract
// (only its destructor here); the drawing operations of each kind come with the control that uses
// it. The XP components keep a pointer to their skin for its palette and drawing helpers.
#pragma once

#include "classlib/frames/skins/WKDockbarSkin.h"
#include "classlib/frames/skins/WKMenuSkinXP.h"
#include "classlib/frames/skins/WKMiniFrameSkin.h"
#include "classlib/frames/skins/WKShortcutBarSkin.h"
#include "classlib/frames/skins/WKSkinXPComponent.h"
#include "classlib/frames/skins/WKStatusbarSkin.h"
#include "classlib/frames/skins/WKTabSkin.h"
#include "classlib/frames/skins/WKToolbarSkin.h"

class CWKSkinXP;

