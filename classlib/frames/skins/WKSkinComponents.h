// The component drawers a skin is made of, one per kind of skinned control. Each base is abstract
// (only its destructor here); the drawing operations of each kind come with the control that uses
// it. The XP components keep a pointer to their skin for its palette and drawing helpers.
#pragma once

#include "classlib/frames/skins/WKMenuSkinXP.h"
#include "classlib/frames/skins/WKSkinXPComponent.h"
#include "classlib/frames/skins/WKStatusbarSkin.h"
#include "classlib/frames/skins/WKTabSkin.h"
#include "classlib/frames/skins/WKToolbarSkin.h"

class CWKSkinXP;

class CWKDockbarSkin {
 public:
  virtual ~CWKDockbarSkin() = default;
};
class CWKShortcutBarSkin {
 public:
  virtual ~CWKShortcutBarSkin() = default;
};
class CWKMiniFrameSkin {
 public:
  virtual ~CWKMiniFrameSkin() = default;
};
class CWKFrameSkin {
 public:
  virtual ~CWKFrameSkin() = default;
};

// The Classic look of each kind.
class CWKDockbarSkinClassic : public CWKDockbarSkin {};
class CWKShortcutBarSkinClassic : public CWKShortcutBarSkin {};
class CWKMiniFrameSkinClassic : public CWKMiniFrameSkin {};
class CWKFrameSkinClassic : public CWKFrameSkin {};

class CWKDockbarSkinXP : public CWKSkinXPComponent<CWKDockbarSkin> { using CWKSkinXPComponent::CWKSkinXPComponent; };
class CWKShortcutBarSkinXP : public CWKSkinXPComponent<CWKShortcutBarSkin> { using CWKSkinXPComponent::CWKSkinXPComponent; };
class CWKMiniFrameSkinXP : public CWKSkinXPComponent<CWKMiniFrameSkin> { using CWKSkinXPComponent::CWKSkinXPComponent; };
class CWKFrameSkinXP : public CWKSkinXPComponent<CWKFrameSkin> { using CWKSkinXPComponent::CWKSkinXPComponent; };
