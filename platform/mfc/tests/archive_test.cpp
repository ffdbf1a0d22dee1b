// Archives: the byte encoding of objects, classes, counts and texts, checked against bytes built by
// hand, and loading of damaged streams.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "platform/mfc/mfc.h"

namespace {

class CShape : public CObject {
  DECLARE_SERIAL(CShape)
 public:
  CString m_name;
  int m_size = 0;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_name << m_size;
    else
      ar >> m_name >> m_size;
  }
};
IMPLEMENT_SERIAL(CShape, CObject, 1)

// Holds shapes; the same shape may appear more than once (archives keep that identity).
class CGroup : public CObject {
  DECLARE_SERIAL(CGroup)
 public:
  CObArray m_items;
  ~CGroup() override {
    std::set<CObject*> unique(m_items.GetData(), m_items.GetData() + m_items.GetSize());
    for (CObject* o : unique) delete o;
  }
  void Serialize(CArchive& ar) override { m_items.Serialize(ar); }
};
IMPLEMENT_SERIAL(CGroup, CObject, 1)

// Reads older schemas itself.
class CVersioned : public CObject {
  DECLARE_SERIAL(CVersioned)
 public:
  UINT m_loadedSchema = 0;
  int m_extra = -1;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << 42;
      return;
    }
    m_loadedSchema = ar.GetObjectSchema();
    if (m_loadedSchema >= 3) ar >> m_extra;
  }
};
IMPLEMENT_SERIAL(CVersioned, CObject, VERSIONABLE_SCHEMA | 3)

// Made by name but not serial: it has no encoding, so no archive may make one.
class CMadeByName : public CObject {
  DECLARE_DYNCREATE(CMadeByName)
};
IMPLEMENT_DYNCREATE(CMadeByName, CObject)

std::vector<BYTE> Bytes(std::initializer_list<int> list) { return {list.begin(), list.end()}; }
void Append(std::vector<BYTE>& v, const std::vector<BYTE>& more) { v.insert(v.end(), more.begin(), more.end()); }
void AppendText(std::vector<BYTE>& v, const char* text) { v.insert(v.end(), text, text + std::strlen(text)); }

std::vector<BYTE> Store(const std::function<void(CArchive&)>& body) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    body(ar);
    ar.Close();
  }
  std::vector<BYTE> out(size_t(file.GetLength()));
  file.SeekToBegin();
  file.Read(out.data(), UINT(out.size()));
  return out;
}

// Loads `bytes`, returning the exception's cause, or -1 when nothing was thrown.
int LoadCause(std::vector<BYTE> bytes, const std::function<void(CArchive&)>& body) {
  CMemFile file(bytes.data(), UINT(bytes.size()));
  CArchive ar(&file, CArchive::load);
  int cause = -1;
  TRY { body(ar); }
  CATCH(CArchiveException, e) { cause = e->m_cause; }
  END_CATCH
  return cause;
}

// A group of shapes a, a again, b, as the framework writes it.
std::vector<BYTE> GroupFixture() {
  std::vector<BYTE> v;
  Append(v, Bytes({0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00}));  // new class, schema 1, name length 6
  AppendText(v, "CGroup");                                // index 1 = class, 2 = the group
  Append(v, Bytes({0x03, 0x00}));                         // count 3
  Append(v, Bytes({0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00}));
  AppendText(v, "CShape");                                // index 3 = class, 4 = shape a
  Append(v, Bytes({0x01, 'a', 0x07, 0x00, 0x00, 0x00}));  // "a", 7
  Append(v, Bytes({0x04, 0x00}));                         // shape a again: object index 4
  Append(v, Bytes({0x03, 0x80}));                         // class index 3, new object 5
  Append(v, Bytes({0x01, 'b', 0x09, 0x00, 0x00, 0x00}));  // "b", 9
  return v;
}

TEST(ArchiveObjects, HandBuiltFixtureLoadsWithSharedObjectsAndStoresTheSameBytes) {
  std::vector<BYTE> bytes = GroupFixture();
  CMemFile file(bytes.data(), UINT(bytes.size()));
  CArchive ar(&file, CArchive::load);
  CObject* loaded = nullptr;
  ar >> loaded;
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(loaded->IsKindOf(RUNTIME_CLASS(CGroup)));
  auto* group = static_cast<CGroup*>(loaded);
  ASSERT_EQ(group->m_items.GetSize(), 3);
  auto* a = DYNAMIC_DOWNCAST(CShape, group->m_items[0]);
  auto* b = DYNAMIC_DOWNCAST(CShape, group->m_items[2]);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(group->m_items[1], a);  // a back-reference is the same object
  EXPECT_EQ(a->m_name, "a");
  EXPECT_EQ(a->m_size, 7);
  EXPECT_EQ(b->m_name, "b");
  EXPECT_EQ(b->m_size, 9);
  EXPECT_TRUE(ar.IsBufferEmpty());

  EXPECT_EQ(Store([&](CArchive& out) { out << loaded; }), bytes);
  delete loaded;
}

TEST(ArchiveObjects, NullAndTypedReadsAndObjectIndexesBeyondTheShortTag) {
  // 0x7FFF objects and more use the long tag: WORD 0x7FFF then the DWORD index.
  CGroup group;
  for (int i = 0; i < 0x8000; ++i) group.m_items.Add(new CShape);
  CObject* last = group.m_items[0x7FFF];
  group.m_items.Add(last);
  group.m_items.Add(nullptr);
  std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar << &group; });
  // The repeated shape comes last but one: WORD 0x7FFF, DWORD index, then the null tag.
  ASSERT_GE(bytes.size(), 8u);
  size_t end = bytes.size();
  EXPECT_EQ(bytes[end - 8], 0xFF);
  EXPECT_EQ(bytes[end - 7], 0x7F);
  DWORD index;
  std::memcpy(&index, &bytes[end - 6], 4);
  EXPECT_EQ(index, 0x7FFFu + 4u);  // classes 1 and 3, group 2, shapes from 4
  EXPECT_EQ(bytes[end - 2], 0);
  EXPECT_EQ(bytes[end - 1], 0);

  CMemFile file(bytes.data(), UINT(bytes.size()));
  CArchive ar(&file, CArchive::load);
  CGroup* copy = nullptr;
  ar >> copy;  // the typed form checks the class
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->m_items.GetSize(), 0x8002);
  EXPECT_EQ(copy->m_items[0x8000], copy->m_items[0x7FFF]);
  EXPECT_EQ(copy->m_items[0x8001], nullptr);
  delete copy;
}

TEST(ArchiveObjects, SchemasAreCheckedUnlessTheClassIsVersionable) {
  std::vector<BYTE> shape2 = Bytes({0xFF, 0xFF, 0x02, 0x00, 0x06, 0x00});
  AppendText(shape2, "CShape");
  Append(shape2, Bytes({0x00, 0, 0, 0, 0}));
  EXPECT_EQ(LoadCause(shape2, [](CArchive& ar) { CObject* o; ar >> o; delete o; }),
            CArchiveException::badSchema);

  // A versionable class loads an older schema and learns it.
  std::vector<BYTE> old = Bytes({0xFF, 0xFF, 0x02, 0x00, 0x0A, 0x00});
  AppendText(old, "CVersioned");
  CMemFile file(old.data(), UINT(old.size()));
  CArchive ar(&file, CArchive::load);
  CObject* o = ar.ReadObject(RUNTIME_CLASS(CVersioned));
  auto* v = static_cast<CVersioned*>(o);
  EXPECT_EQ(v->m_loadedSchema, 2u);
  EXPECT_EQ(v->m_extra, -1);
  delete o;

  // Stored with the current schema (without the flag bit), it reads its newer field.
  std::vector<BYTE> now = Store([](CArchive& out) { CVersioned x; out << &x; });
  EXPECT_EQ(now[2], 0x03);
  EXPECT_EQ(now[3], 0x00);
  CMemFile f2(now.data(), UINT(now.size()));
  CArchive ar2(&f2, CArchive::load);
  CVersioned* v2 = nullptr;
  ar2 >> v2;
  EXPECT_EQ(v2->m_loadedSchema, 3u);
  EXPECT_EQ(v2->m_extra, 42);
  delete v2;
}

TEST(ArchiveObjects, DamagedStreamsEndWithTheRightCause) {
  std::vector<BYTE> unknown = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00});
  AppendText(unknown, "CNone");
  std::vector<BYTE> long_name = Bytes({0xFF, 0xFF, 0x01, 0x00, 0xFF, 0x00});
  std::vector<BYTE> not_serial = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0B, 0x00});
  AppendText(not_serial, "CMadeByName");
  std::vector<BYTE> group = GroupFixture();
  std::vector<BYTE> bad_object_ref = Bytes({0x09, 0x00});
  std::vector<BYTE> bad_class_ref = Bytes({0x01, 0x80});
  // A class reference to an index that names an object.
  std::vector<BYTE> class_ref_to_object(group.begin(), group.begin() + 14);
  Append(class_ref_to_object, Bytes({0x02, 0x80}));
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    const CRuntimeClass* requested;
    int cause;
  } cases[] = {
      {"empty stream", {}, nullptr, CArchiveException::endOfFile},
      {"unknown class name", unknown, nullptr, CArchiveException::badClass},
      {"class name longer than allowed", long_name, nullptr, CArchiveException::badClass},
      {"class that is not serial", not_serial, nullptr, CArchiveException::badClass},
      {"reference to an object never seen", bad_object_ref, nullptr, CArchiveException::badIndex},
      {"reference to a class never seen", bad_class_ref, nullptr, CArchiveException::badIndex},
      {"class reference naming an object", class_ref_to_object, nullptr, CArchiveException::badIndex},
      {"group where a shape is wanted", group, RUNTIME_CLASS(CShape), CArchiveException::badClass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadCause(c.bytes, [&](CArchive& ar) { delete ar.ReadObject(c.requested); }), c.cause);
  }
  // Every cut of a good stream runs out of data cleanly, and the half-loaded objects are freed
  // (the leak checker sees any that are not).
  for (size_t cut = 0; cut < group.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::vector<BYTE> part(group.begin(), group.begin() + cut);
    EXPECT_EQ(LoadCause(part, [&](CArchive& ar) { delete ar.ReadObject(nullptr); }),
              CArchiveException::endOfFile);
  }
}

TEST(ArchiveValues, TextLengthEscapesAndCountsMatchTheFramework) {
  struct Case {
    size_t length;
    std::vector<BYTE> prefix;
  } cases[] = {
      {0, Bytes({0x00})},
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
      {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {0x12345, Bytes({0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    CString text(std::string(c.length, 'x'));
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar << text; });
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin()));
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CString back;
    ar >> back;
    EXPECT_EQ(back, text);
  }

  // Wide texts: 0xFF, 0xFFFE, then the length in characters; a narrow reader converts to UTF-8.
  std::vector<BYTE> wide = Store([](CArchive& ar) { ar << CStringW(u"f\u00e9"); });
  EXPECT_EQ(wide, Bytes({0xFF, 0xFE, 0xFF, 0x02, 'f', 0x00, 0xE9, 0x00}));
  CMemFile wf(wide.data(), UINT(wide.size()));
  CArchive war(&wf, CArchive::load);
  CString narrow;
  war >> narrow;
  EXPECT_EQ(narrow, "f\xC3\xA9");

  struct CountCase {
    DWORD_PTR count;
    std::vector<BYTE> bytes;
  } counts[] = {
      {0xFFFE, Bytes({0xFE, 0xFF})},
      {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {0x10000, Bytes({0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
  };
  for (const CountCase& c : counts) {
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
    EXPECT_EQ(bytes, c.bytes);
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_EQ(ar.ReadCount(), c.count);
  }
}

TEST(ArchiveValues, NumbersRoundTripThroughAFileAcrossTheBuffer) {
  CString path = CString(getenv("VENDRIX_ROOT")) + "/tmp/numbers.bin";
  {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store, 16);  // a small buffer makes every value cross a refill
    for (int i = 0; i < 100; ++i) ar << BYTE(i) << WORD(i * 300) << DWORD(i * 70000) << double(i) / 3;
    ar << CString("end");
    ar.Close();
  }
  CFile file(path, CFile::modeRead);
  EXPECT_EQ(file.GetLength(), 100u * 15u + 4u);
  CArchive ar(&file, CArchive::load, 16);
  for (int i = 0; i < 100; ++i) {
    BYTE b;
    WORD w;
    DWORD d;
    double x;
    ar >> b >> w >> d >> x;
    ASSERT_EQ(b, BYTE(i));
    ASSERT_EQ(w, WORD(i * 300));
    ASSERT_EQ(d, DWORD(i * 70000));
    ASSERT_EQ(x, double(i) / 3);
  }
  CString end;
  ar >> end;
  EXPECT_EQ(end, "end");
  BYTE more;
  EXPECT_EQ(ar.Read(&more, 1), 0u);
}

TEST(ArchiveValues, DirectionIsEnforcedAndCloseGivesBackReadAhead) {
  CMemFile file;
  CArchive store(&file, CArchive::store);
  int cause = -1;
  TRY {
    BYTE b;
    store >> b;
  }
  CATCH(CArchiveException, e) { cause = e->m_cause; }
  END_CATCH
  EXPECT_EQ(cause, CArchiveException::writeOnly);
  store << DWORD(1) << DWORD(2);
  store.Close();

  file.SeekToBegin();
  CArchive load(&file, CArchive::load);
  DWORD first;
  load >> first;
  load.Close();
  EXPECT_EQ(file.GetPosition(), 4u);  // the rest stays for the next reader
}

}  // namespace
