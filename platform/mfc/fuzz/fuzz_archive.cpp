// Loads arbitrary bytes as an archive of nested objects with texts, counts and back-references.
#include <cstddef>
#include <cstdint>
#include <set>

#include "platform/mfc/mfc.h"

namespace {

// Every node alive, so the harness frees what a damaged stream left behind exactly once
// (children may repeat or refer back to their parents, so nodes do not own them).
std::set<CObject*>& Live() {
  static std::set<CObject*> live;
  return live;
}

class CFuzzNode : public CObject {
  DECLARE_SERIAL(CFuzzNode)
 public:
  CFuzzNode() { Live().insert(this); }
  ~CFuzzNode() override { Live().erase(this); }
  CString m_text;
  CStringW m_wide;
  CStringArray m_names;
  CFuzzNode* m_parent = nullptr;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) return;
    DWORD flags;
    ar >> flags >> m_text;
    if (flags & 1) ar >> m_wide;
    if (flags & 2) m_names.Serialize(ar);
    if (flags & 4) ar >> m_parent;
    for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
    (void)ar.GetObjectSchema();
  }
};
IMPLEMENT_SERIAL(CFuzzNode, CObject, VERSIONABLE_SCHEMA | 2)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemFile file(const_cast<BYTE*>(data), UINT(size));
  CArchive ar(&file, CArchive::load, 64);
  try {
    for (int i = 0; i < 4; ++i) ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
  } catch (CException* e) {
    e->Delete();
  }
  while (!Live().empty()) delete *Live().begin();
  return 0;
}
