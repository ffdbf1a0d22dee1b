// Security attributes for the keys, files and mutexes the monitor shares. On this system they
// leave everything readable by others and writable by its owner only (see the registry layer's
// security calls); on a system that is not NT-family they carry no descriptor and apply nothing.
#pragma once

#include "platform/registry/registry.h"
#include "platform/registry/security.h"

class Security {
 public:
  Security();
  virtual ~Security() = default;
  Security(const Security&) = delete;
  Security& operator=(const Security&) = delete;

  virtual SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
  // Applies the descriptor's DACL to a named kernel object or an open file.
  virtual void applyToKernelObject(HANDLE handle);
  // Applies the descriptor's DACL to an open registry key. False (and nothing done) on a system
  // that is not NT-family or without a descriptor.
  virtual bool doApply(HKEY key);

 protected:
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  bool isNT_;
};

// A descriptor whose DACL allows everything to Everyone.
class SecurityEveryone : public Security {
 public:
  explicit SecurityEveryone(bool containerInherit = false);
  ~SecurityEveryone() override;

 private:
  void setSecurityIdEveryone();

  SECURITY_DESCRIPTOR descriptor_{};
  PSID everyone_ = nullptr;
  PACL acl_ = nullptr;
};
