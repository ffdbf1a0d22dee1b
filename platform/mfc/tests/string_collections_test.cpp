// Texts, collections, run-time classes and exception handling of the class framework.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/mfc/mfc.h"

namespace {

// Compares strings, collections, run-time classes and exception handling with results worked out
// by hand. The tests keep no state between them, but within one test later expectations often
// continue from an object that earlier calls changed. The map test computes its expected walk
// order from the hash rule, the array test sends strings through an archive on a memory file, and
// the exception test follows one exception through two nested handlers.
TEST(CStringMembers, CutsAndSearchesClampLikeTheFramework) {
  CString s("Hello, World");
  struct Case {
    CString got;
    const char* want;
  } cases[] = {
      {s.Mid(7), "World"},      {s.Mid(7, 100), "World"}, {s.Mid(-3, 2), "He"},
      {s.Mid(50), ""},          {s.Left(5), "Hello"},     {s.Left(-1), ""},
      {s.Right(5), "World"},    {s.Right(99), "Hello, World"},
      {s.SpanExcluding(","), "Hello"},
      {CString("  pad \t").Trim(), "pad"},
      {CString("xxaxx").TrimLeft('x'), "axx"},
      {CString("MiXed 9").MakeUpper(), "MIXED 9"},
      {CString("MiXed 9").MakeLower(), "mixed 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);

  EXPECT_EQ(s.Find('o'), 4);
  EXPECT_EQ(s.Find('o', 5), 8);
  EXPECT_EQ(s.Find("World"), 7);
  EXPECT_EQ(s.Find("World", 8), -1);
  EXPECT_EQ(s.Find('H', 99), -1);
  EXPECT_EQ(s.ReverseFind('o'), 8);
  EXPECT_EQ(s.FindOneOf(",!"), 5);

  CString r("a.b.c");
  EXPECT_EQ(r.Replace(".", "::"), 2);
  EXPECT_EQ(r, "a::b::c");
  EXPECT_EQ(r.Remove(':'), 4);
  EXPECT_EQ(r, "abc");
  r.Insert(1, "-");
  r.Delete(0);
  EXPECT_EQ(r, "-bc");

  int pos = 0;
  CString list(",one,,two");
  std::vector<CString> tokens;
  // Tokenize skips empty fields, so the leading and doubled commas yield nothing. pos becomes -1
  // on the call after the last token, not with it, so testing pos before the push still keeps
  // "two".
  for (CString t = list.Tokenize(",", pos); pos != -1; t = list.Tokenize(",", pos)) tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<CString>{"one", "two"}));
}

TEST(CStringMembers, FormatComparisonsBuffersAndWidths) {
  CString f;
  f.Format("%s=%05d %x %.2f", "n", 42, 255, 1.5);
  EXPECT_EQ(f, "n=00042 ff 1.50");
  f.AppendFormat("/%c", 'z');
  EXPECT_EQ(f, "n=00042 ff 1.50/z");
  CString big;
  big.Format("%s", std::string(5000, 'q').c_str());
  EXPECT_EQ(big.GetLength(), 5000);

  EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
  EXPECT_LT(CString("abc").Compare("abd"), 0);
  EXPECT_GT(CString("b").Compare("abc"), 0);
  EXPECT_TRUE(CString("x") == "x");
  EXPECT_TRUE("y" != CString("x"));

  CString buffer;
  // Writing through the pointer leaves the string's length out of date. ReleaseBuffer() measures
  // up to the terminator, giving 3; ReleaseBuffer(2) further down sets the length itself and cuts
  // "aXc" to "aX".
  char* p = buffer.GetBuffer(10);
  std::strcpy(p, "abc");
  buffer.ReleaseBuffer();
  EXPECT_EQ(buffer.GetLength(), 3);
  p = buffer.GetBuffer(0);
  p[1] = 'X';
  buffer.ReleaseBuffer(2);
  EXPECT_EQ(buffer, "aX");

  CStringW wide("f\xC3\xA9");
  EXPECT_EQ(wide.GetLength(), 2);
  EXPECT_EQ(wide[1], u'\u00e9');
  EXPECT_EQ(CString(wide), "f\xC3\xA9");
  EXPECT_FALSE(CString().LoadString(1));  // no resource module: empty and FALSE
}

TEST(Collections, ArraysInsertRemoveAndRefuseBadIndexes) {
  CArray<int, int> a;
  for (int i = 0; i < 5; ++i) a.Add(i);
  // 0 to 4 becomes 0 1 99 99 2 3 4 and then loses its first element. Six remain, so growing to
  // index 8 fills 6 and 7 with zeros before storing the 7.
  a.InsertAt(2, 99, 2);
  a.RemoveAt(0);
  a.SetAtGrow(8, 7);
  std::vector<int> got(a.GetData(), a.GetData() + a.GetSize());
  EXPECT_EQ(got, (std::vector<int>{1, 99, 99, 2, 3, 4, 0, 0, 7}));
  EXPECT_EQ(a.GetUpperBound(), 8);

  int refused = 0;
  // Index 9 is one past the end, RemoveAt(8, 2) starts on a valid index but runs beyond the last,
  // and -1 lies below the range.
  for (auto bad : {std::function<void()>([&] { a.GetAt(9); }), std::function<void()>([&] { a.RemoveAt(8, 2); }),
                   std::function<void()>([&] { a.SetAt(-1, 0); })}) {
    TRY { bad(); }
    CATCH(CNotSupportedException, e) { ++refused; }
    END_CATCH
  }
  EXPECT_EQ(refused, 3);

  CStringArray strings;
  strings.Add("one");
  strings.Add("two");
  CMemFile file;
  {
    // The inner scope closes the archive: its destructor flushes buffered data into the file,
    // which has to happen before the seek and the load.
    CArchive ar(&file, CArchive::store);
    strings.Serialize(ar);
  }
  file.SeekToBegin();
  CStringArray back;
  CArchive ar(&file, CArchive::load);
  back.Serialize(ar);
  ASSERT_EQ(back.GetSize(), 2);
  EXPECT_EQ(back[1], "two");
}

TEST(Collections, ListPositionsWalkInsertFindAndRemove) {
  CTypedPtrList<CPtrList, int*> list;
  int v[4] = {0, 1, 2, 3};
  POSITION one = list.AddTail(&v[1]);
  list.AddTail(&v[3]);
  list.AddHead(&v[0]);
  list.InsertAfter(one, &v[2]);
  std::vector<int> forward, backward;
  for (POSITION p = list.GetHeadPosition(); p;) forward.push_back(*list.GetNext(p));
  for (POSITION p = list.GetTailPosition(); p;) backward.push_back(*list.GetPrev(p));
  EXPECT_EQ(forward, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(backward, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(list.Find(&v[2]), list.FindIndex(2));
  EXPECT_EQ(list.FindIndex(4), nullptr);
  // Removes 1 through the position kept from AddTail, which the later insertions left valid. With
  // 0 and 3 taken off the ends, 2 remains.
  list.RemoveAt(one);
  EXPECT_EQ(*list.RemoveHead(), 0);
  EXPECT_EQ(*list.RemoveTail(), 3);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(*list.GetHead(), 2);

  CStringList names;
  names.AddTail("a");
  names.AddTail("b");
  EXPECT_NE(names.Find("b"), nullptr);
  EXPECT_EQ(names.Find("c"), nullptr);
}

TEST(Collections, MapsLookUpRemoveAndIterateInBucketOrder) {
  CMap<DWORD, DWORD, int, int> map;
  // Fixes the number of buckets before the first insertion; the order worked out below depends on
  // it.
  map.InitHashTable(7);
  std::vector<DWORD> keys = {5, 300, 16, 1000, 48, 33};
  for (size_t i = 0; i < keys.size(); ++i) map[keys[i]] = int(i);
  int value = -1;
  EXPECT_TRUE(map.Lookup(1000, value));
  EXPECT_EQ(value, 3);
  // 6 falls in bucket 0 together with 5, so this miss comes from comparing keys, not from an empty
  // bucket.
  EXPECT_FALSE(map.Lookup(6, value));
  EXPECT_TRUE(map.RemoveKey(16));
  EXPECT_FALSE(map.RemoveKey(16));

  // The framework walks buckets in order (bucket = (key >> 4) % size), newest first in a bucket.
  std::vector<std::pair<UINT, int>> order;  // (bucket, -insertion)
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] != 16) order.push_back({(keys[i] >> 4) % 7, -int(i)});
  // Sorts by bucket and then, through the negated index, newest first. The remaining keys 5, 33,
  // 48, 300 and 1000 fall in buckets 0, 2, 3, 4 and 6, so the values come out as 0, 5, 4, 1, 3.
  std::sort(order.begin(), order.end());
  std::vector<int> want, got;
  for (auto& o : order) want.push_back(-o.second);
  for (POSITION p = map.GetStartPosition(); p;) {
    DWORD k;
    int v;
    map.GetNextAssoc(p, k, v);
    got.push_back(v);
  }
  EXPECT_EQ(got, want);

  CMapStringToPtr names;
  int target = 5;
  names.SetAt("alpha", &target);
  void* found = nullptr;
  EXPECT_TRUE(names.Lookup("alpha", found));
  EXPECT_EQ(found, &target);
  EXPECT_FALSE(names.Lookup("Alpha", found));  // keys compare with case
  EXPECT_EQ(HashKey<LPCTSTR>("ab"), UINT('a') * 33 + UINT('b'));
}

class CAnimal : public CObject {
  DECLARE_DYNAMIC(CAnimal)
};
// DYNAMIC gives type information without a factory, so CreateObject yields null for this class.
// CDog's DYNCREATE adds the factory, and the test builds one by name.
IMPLEMENT_DYNAMIC(CAnimal, CObject)
class CDog : public CAnimal {
  DECLARE_DYNCREATE(CDog)
};
IMPLEMENT_DYNCREATE(CDog, CAnimal)

TEST(RuntimeClasses, KindsCreationByNameAndDowncasts) {
  CObject* dog = CRuntimeClass::FromName("CDog")->CreateObject();
  ASSERT_NE(dog, nullptr);
  EXPECT_TRUE(dog->IsKindOf(RUNTIME_CLASS(CAnimal)));
  EXPECT_TRUE(dog->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(dog->IsKindOf(RUNTIME_CLASS(CException)));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CException, dog), nullptr);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CAnimal, dog), dog);
  EXPECT_EQ(RUNTIME_CLASS(CAnimal)->CreateObject(), nullptr);  // not creatable
  EXPECT_EQ(CRuntimeClass::FromName("CCat"), nullptr);
  EXPECT_FALSE(dog->IsSerializable());
  // CreateObject hands over a heap object that the caller has to delete.
  delete dog;
}

TEST(Exceptions, CaughtExceptionsAreFreedAndRethrownOnesPassOn) {
  // The leak checker fails this test if a handler forgets to free what it caught.
  int outer = 0;
  TRY {
    TRY { AfxThrowFileException(CFileException::diskFull, 28, "x.log"); }
    CATCH(CArchiveException, e) { ADD_FAILURE() << "wrong handler " << e->m_cause; }
    AND_CATCH(CFileException, e) {
      EXPECT_EQ(e->m_cause, CFileException::diskFull);
      char text[128];
      EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
      EXPECT_NE(std::string(text).find("x.log"), std::string::npos);
      // Passes the same exception outward, so the inner handler must not free it; the outer
      // CATCH_ALL takes it over and frees it.
      THROW_LAST();
    }
    END_CATCH
  }
  CATCH_ALL(e) { outer = e->IsKindOf(RUNTIME_CLASS(CFileException)) ? 1 : 2; }
  END_CATCH_ALL
  EXPECT_EQ(outer, 1);

  char tiny[4];
  CArchiveException archive(CArchiveException::badSchema);
  EXPECT_TRUE(archive.GetErrorMessage(tiny, sizeof tiny));
  EXPECT_EQ(std::strlen(tiny), 3u);  // cut to the buffer, terminated
}

}  // namespace
