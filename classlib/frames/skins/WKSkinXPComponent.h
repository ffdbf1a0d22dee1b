// The flat look's components keep their skin for its palette and drawing helpers.
#pragma once

class CWKSkinXP;

template <class Base>
class CWKSkinXPComponent : public Base {
 public:
  explicit CWKSkinXPComponent(CWKSkinXP* skin) : m_pSkin(skin) {}
  CWKSkinXP* GetSkin() const { return m_pSkin; }

 protected:
  CWKSkinXP* m_pSkin;
};
