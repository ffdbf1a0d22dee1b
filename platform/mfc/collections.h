// Collections of the class framework: arrays, doubly linked lists with positions, and hash maps
// with the framework's hash functions, so iteration orders match programs that rely on them.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

// A position in a list or map: an opaque pointer to an element, NULL past the end.
struct __POSITION {};
typedef __POSITION* POSITION;
// Marks a walk that has not begun. It is neither null nor a real element's address, so
// GetNextAssoc can tell it from both.
#define BEFORE_START_POSITION ((POSITION)-1L)

// ---- hashing -----------------------------------------------------------------------------------
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  // Dropping the low four bits puts neighbouring values together: integer keys 32 to 47 all hash
  // to 2.
  if constexpr (std::is_pointer_v<ARG_KEY>)
    return UINT(reinterpret_cast<DWORD_PTR>(key) >> 4);
  else
    return UINT(DWORD_PTR(key) >> 4);
}
// Multiplies by 33 and adds the next byte, wrapping on overflow. "ab" gives 97, then 97 * 33 + 98
// = 3299, which is bucket 1 of 17. The BYTE cast keeps characters above 127 from being
// sign-extended. Null and empty text both give 0.
inline UINT HashKeyText(const char* key) {
  UINT hash = 0;
  while (key && *key) hash = (hash << 5) + hash + UINT(BYTE(*key++));
  return hash;
}
// Without this specialization the pointer version above would hash the address, and equal text in
// two buffers could land in different buckets.
template <>
inline UINT HashKey<const char*>(const char* key) { return HashKeyText(key); }
template <>
inline UINT HashKey<const CString&>(const CString& key) { return HashKeyText(key); }
template <>
inline UINT HashKey<CString>(CString key) { return HashKeyText(key); }

// Takes the stored element first and the caller's argument second, as their types may differ. A
// CString against a text pointer compares characters; two plain pointers compare addresses.
template <class TYPE, class ARG_TYPE>
inline BOOL CompareElements(const TYPE* a, const ARG_TYPE* b) { return *a == *b; }

// ---- CArray ------------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  INT_PTR GetSize() const { return INT_PTR(v_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return v_.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  void SetSize(INT_PTR size, INT_PTR grow_by = -1) {
    if (grow_by >= 0) m_nGrowBy = grow_by;
    // A negative size empties the array. Added elements are value-initialized, so numbers and
    // pointers start at zero.
    v_.resize(size_t(std::max<INT_PTR>(size, 0)));
  }
  void FreeExtra() { v_.shrink_to_fit(); }
  void RemoveAll() { v_.clear(); }
  const TYPE& GetAt(INT_PTR i) const { Check(i); return v_[size_t(i)]; }
  TYPE& GetAt(INT_PTR i) { Check(i); return v_[size_t(i)]; }
  void SetAt(INT_PTR i, ARG_TYPE e) { Check(i); v_[size_t(i)] = e; }
  TYPE& ElementAt(INT_PTR i) { Check(i); return v_[size_t(i)]; }
  const TYPE& ElementAt(INT_PTR i) const { Check(i); return v_[size_t(i)]; }
  // The pointer goes stale once the array reallocates, so fetch it again after adding or resizing.
  const TYPE* GetData() const { return v_.data(); }
  TYPE* GetData() { return v_.data(); }
  void SetAtGrow(INT_PTR i, ARG_TYPE e) {
    if (i < 0) AfxThrowNotSupportedException();
    // Writing index 5 in an array of 2 makes the size 6, with elements 2 to 4 value-initialized.
    if (size_t(i) >= v_.size()) v_.resize(size_t(i) + 1);
    v_[size_t(i)] = e;
  }
  INT_PTR Add(ARG_TYPE e) { v_.push_back(e); return GetSize() - 1; }
  // Returns the old size, which is the index of the first element copied in.
  INT_PTR Append(const CArray& src) {
    INT_PTR at = GetSize();
    v_.insert(v_.end(), src.v_.begin(), src.v_.end());
    return at;
  }
  void Copy(const CArray& src) { if (&src != this) v_ = src.v_; }
  void InsertAt(INT_PTR i, ARG_TYPE e, INT_PTR count = 1) {
    if (i < 0 || count < 0) AfxThrowNotSupportedException();
    // An index past the end pads the gap first: inserting 2 elements at 5 in an array of 3 resizes
    // to 5 and ends with 7.
    if (size_t(i) > v_.size()) v_.resize(size_t(i));
    v_.insert(v_.begin() + i, size_t(count), e);
  }
  void InsertAt(INT_PTR i, CArray* src) {
    if (i < 0 || !src) AfxThrowNotSupportedException();
    if (size_t(i) > v_.size()) v_.resize(size_t(i));
    // src may be this very array, and vector::insert must not be given a range of its own
    // elements, hence the copy.
    std::vector<TYPE> copy = src->v_;
    v_.insert(v_.begin() + i, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR i, INT_PTR count = 1) {
    // The whole range must lie inside the array; a range running past the end throws and is not
    // cut short.
    if (i < 0 || count < 0 || size_t(i + count) > v_.size()) AfxThrowNotSupportedException();
    v_.erase(v_.begin() + i, v_.begin() + i + count);
  }
  TYPE& operator[](INT_PTR i) { return ElementAt(i); }
  const TYPE& operator[](INT_PTR i) const { return GetAt(i); }

  // Stores the count and then the elements as one block. Loading replaces the current contents.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(DWORD_PTR(v_.size()));
    } else {
      DWORD_PTR n = ar.ReadCount();
      v_.clear();
      // Grow as elements arrive, so a damaged count cannot claim memory the stream lacks.
      for (DWORD_PTR done = 0; done < n;) {
        // A count of 10000 is read in steps of 4096, 4096 and 1808.
        DWORD_PTR step = std::min<DWORD_PTR>(n - done, 4096);
        v_.resize(size_t(done + step));
        SerializeElements(ar, v_.data() + done, step);
        done += step;
      }
      return;
    }
    SerializeElements(ar, v_.data(), DWORD_PTR(v_.size()));
  }

 protected:
  // Index guard of the element accessors. The growing and inserting methods make their own tests,
  // since they accept indexes past the end, and GetData bypasses it.
  void Check(INT_PTR i) const {
    if (i < 0 || size_t(i) >= v_.size()) AfxThrowNotSupportedException();
  }
  std::vector<TYPE> v_;
  INT_PTR m_nGrowBy = -1;
};

// ---- CList -------------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  // Deriving from __POSITION lets a node's address serve as its POSITION. Nodes do not move, so a
  // position survives changes elsewhere in the list and dies with its own element.
  struct Node : __POSITION {
    Node* next = nullptr;
    Node* prev = nullptr;
    TYPE data{};
  };

 public:
  // block_size is accepted for callers that pass it and ignored; nodes are allocated one by one.
  explicit CList(INT_PTR block_size = 10) { (void)block_size; }
  ~CList() override { RemoveAll(); }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }
  TYPE& GetHead() { Need(head_); return head_->data; }
  const TYPE& GetHead() const { Need(head_); return head_->data; }
  TYPE& GetTail() { Need(tail_); return tail_->data; }
  const TYPE& GetTail() const { Need(tail_); return tail_->data; }
  // The value is copied out before Unlink frees the node that holds it.
  TYPE RemoveHead() { Need(head_); TYPE v = head_->data; Unlink(head_); return v; }
  TYPE RemoveTail() { Need(tail_); TYPE v = tail_->data; Unlink(tail_); return v; }
  POSITION AddHead(ARG_TYPE e) { return Link(nullptr, head_, e); }
  POSITION AddTail(ARG_TYPE e) { return Link(tail_, nullptr, e); }
  void AddHead(CList* other) {
    // Walks the other list backwards so its order is kept: [1, 2] put before [3] adds 2, then 1,
    // giving [1, 2, 3]. The other list keeps its elements.
    for (POSITION p = other->GetTailPosition(); p;) AddHead(other->GetPrev(p));
  }
  void AddTail(CList* other) {
    for (POSITION p = other->GetHeadPosition(); p;) AddTail(other->GetNext(p));
  }
  void RemoveAll() {
    while (head_) Unlink(head_);
  }
  POSITION GetHeadPosition() const { return head_; }
  POSITION GetTailPosition() const { return tail_; }
  // Returns the element at p and moves p on, to null after the last one. To remove while walking,
  // save the old position, call GetNext, then remove at the saved one.
  TYPE& GetNext(POSITION& p) { Node* n = At(p); p = n->next; return n->data; }
  const TYPE& GetNext(POSITION& p) const { Node* n = At(p); p = n->next; return n->data; }
  TYPE& GetPrev(POSITION& p) { Node* n = At(p); p = n->prev; return n->data; }
  const TYPE& GetPrev(POSITION& p) const { Node* n = At(p); p = n->prev; return n->data; }
  TYPE& GetAt(POSITION p) { return At(p)->data; }
  const TYPE& GetAt(POSITION p) const { return At(p)->data; }
  void SetAt(POSITION p, ARG_TYPE e) { At(p)->data = e; }
  void RemoveAt(POSITION p) { Unlink(At(p)); }
  // A null position means the head here and the tail in InsertAfter, so neither throws on it.
  POSITION InsertBefore(POSITION p, ARG_TYPE e) {
    if (!p) return AddHead(e);
    Node* n = At(p);
    return Link(n->prev, n, e);
  }
  POSITION InsertAfter(POSITION p, ARG_TYPE e) {
    if (!p) return AddTail(e);
    Node* n = At(p);
    return Link(n, n->next, e);
  }
  // The search begins after start_after, so passing back the last result finds the next duplicate.
  POSITION Find(ARG_TYPE value, POSITION start_after = nullptr) const {
    Node* n = start_after ? At(start_after)->next : head_;
    for (; n; n = n->next)
      if (CompareElements(&n->data, &value)) return n;
    return nullptr;
  }
  // Walks from the head, so the cost grows with the index. An index out of range gives null
  // instead of throwing.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= count_) return nullptr;
    Node* n = head_;
    while (index--) n = n->next;
    return n;
  }

  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(DWORD_PTR(count_));
      for (Node* n = head_; n; n = n->next) SerializeElements(ar, &n->data, 1);
    } else {
      DWORD_PTR count = ar.ReadCount();
      while (count--) {
        TYPE v{};
        SerializeElements(ar, &v, 1);
        // Loaded elements go after those already in the list, unlike CArray, which clears itself
        // first.
        AddTail(v);
      }
    }
  }

 private:
  // Only null is caught. Any other position must belong to a live node of this list, as the cast
  // cannot check it.
  static Node* At(POSITION p) {
    if (!p) AfxThrowNotSupportedException();
    return static_cast<Node*>(p);
  }
  static void Need(Node* n) {
    if (!n) AfxThrowNotSupportedException();
  }
  // prev and next must be adjacent nodes, or null at an end of the list. A null prev makes the new
  // node the head and a null next makes it the tail; in an empty list it becomes both.
  POSITION Link(Node* prev, Node* next, ARG_TYPE e) {
    Node* n = new Node;
    n->data = e;
    n->prev = prev;
    n->next = next;
    (prev ? prev->next : head_) = n;
    (next ? next->prev : tail_) = n;
    ++count_;
    return n;
  }
  // Mirrors Link, moving head_ or tail_ when the node was at an end. Deleting the node does not
  // delete an object its data points to.
  void Unlink(Node* n) {
    (n->prev ? n->prev->next : head_) = n->next;
    (n->next ? n->next->prev : tail_) = n->prev;
    delete n;
    --count_;
  }
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  INT_PTR count_ = 0;
};

// ---- CMap --------------------------------------------------------------------------------------
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
  struct Assoc : __POSITION {
    Assoc* next = nullptr;
    // Holds the bucket index, already reduced by hash_size_, so that GetNextAssoc knows which
    // bucket to go on from.
    UINT hash = 0;
    KEY key{};
    VALUE value{};
  };

 public:
  explicit CMap(INT_PTR block_size = 10) { (void)block_size; }
  ~CMap() override { RemoveAll(); }
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }
  UINT GetHashTableSize() const { return hash_size_; }
  // Sets the number of buckets; only while the map is empty, as the framework allows.
  void InitHashTable(UINT size, BOOL = TRUE) {
    // Stored bucket indexes depend on hash_size_, so a change with entries present would make them
    // wrong, and zero would break the modulo. Such calls are ignored without an error.
    if (count_ == 0 && size > 0) {
      buckets_.clear();
      hash_size_ = size;
    }
  }
  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    const Assoc* a = Find(key);
    // A missing key leaves value untouched.
    if (!a) return FALSE;
    value = a->value;
    return TRUE;
  }
  // Adds a missing key with a value-initialized value, so even reading through it can grow the
  // map; use Lookup to test for a key.
  VALUE& operator[](ARG_KEY key) {
    if (Assoc* a = Find(key)) return a->value;
    // Buckets are allocated at the first insertion, which is when a size set by InitHashTable
    // takes effect.
    if (buckets_.empty()) buckets_.assign(hash_size_, nullptr);
    Assoc* a = new Assoc;
    a->hash = HashKey<ARG_KEY>(key) % hash_size_;
    a->key = key;
    // New entries go to the front of their chain, so a walk meets the newest key of a bucket
    // first.
    a->next = buckets_[a->hash];
    buckets_[a->hash] = a;
    ++count_;
    return a->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
  BOOL RemoveKey(ARG_KEY key) {
    if (buckets_.empty()) return FALSE;
    // link points at whichever pointer leads to the entry, the bucket's head or the previous
    // entry's next, so both cases are unlinked alike.
    Assoc** link = &buckets_[HashKey<ARG_KEY>(key) % hash_size_];
    for (; *link; link = &(*link)->next) {
      if (CompareElements(&(*link)->key, &key)) {
        Assoc* gone = *link;
        *link = gone->next;
        delete gone;
        --count_;
        return TRUE;
      }
    }
    return FALSE;
  }
  // Frees the entries, not objects their values point to. hash_size_ is kept, and with the count
  // at zero InitHashTable may change it again.
  void RemoveAll() {
    for (Assoc*& head : buckets_) {
      while (head) {
        Assoc* next = head->next;
        delete head;
        head = next;
      }
    }
    buckets_.clear();
    count_ = 0;
  }
  // An empty map gives null, so a loop on the position ends before its first GetNextAssoc call,
  // which would throw.
  POSITION GetStartPosition() const { return count_ ? BEFORE_START_POSITION : nullptr; }
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    Assoc* a;
    if (pos == BEFORE_START_POSITION) {
      a = FirstFrom(0);
    } else {
      if (!pos) AfxThrowNotSupportedException();
      a = static_cast<Assoc*>(pos);
    }
    if (!a) AfxThrowNotSupportedException();
    key = a->key;
    value = a->value;
    // pos moves on before returning, so the entry just given out may be removed during a walk.
    // Removing the entry pos now names would leave it dangling.
    pos = a->next ? a->next : FirstFrom(a->hash + 1);
  }

 private:
  // A start past the last bucket gives null, which ends a walk: after bucket 16 of 17 the search
  // starts at 17 and finds nothing.
  Assoc* FirstFrom(UINT bucket) const {
    for (UINT b = bucket; b < buckets_.size(); ++b)
      if (buckets_[b]) return buckets_[b];
    return nullptr;
  }
  Assoc* Find(ARG_KEY key) const {
    if (buckets_.empty()) return nullptr;
    for (Assoc* a = buckets_[HashKey<ARG_KEY>(key) % hash_size_]; a; a = a->next)
      if (CompareElements(&a->key, &key)) return a;
    return nullptr;
  }
  std::vector<Assoc*> buckets_;
  // The table does not grow with the map: 1700 entries in 17 buckets average 100 per chain. Call
  // InitHashTable before filling a large map; the size also affects the walk order.
  UINT hash_size_ = 17;
  INT_PTR count_ = 0;
};

// ---- the named collections ---------------------------------------------------------------------
class CObArray : public CArray<CObject*, CObject*> {
  DECLARE_SERIAL(CObArray)
};
class CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)
 public:
  void Serialize(CArchive&) override { AfxThrowNotSupportedException(); }  // pointers do not store
};
// Takes text pointers but stores CString copies, so the caller's buffer need not outlive the call.
class CStringArray : public CArray<CString, LPCTSTR> {
  DECLARE_SERIAL(CStringArray)
};
class CByteArray : public CArray<BYTE, BYTE> {
  DECLARE_SERIAL(CByteArray)
};
class CWordArray : public CArray<WORD, WORD> {
  DECLARE_SERIAL(CWordArray)
};
class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_SERIAL(CDWordArray)
};
class CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNAMIC(CUIntArray)
};

class CObList : public CList<CObject*, CObject*> {
  DECLARE_SERIAL(CObList)
 public:
  explicit CObList(INT_PTR block_size = 10) : CList(block_size) {}
};
class CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(INT_PTR block_size = 10) : CList(block_size) {}
  void Serialize(CArchive&) override { AfxThrowNotSupportedException(); }
};
class CStringList : public CList<CString, LPCTSTR> {
  DECLARE_SERIAL(CStringList)
 public:
  explicit CStringList(INT_PTR block_size = 10) : CList(block_size) {}
};

// Keys are stored as CString and looked up by text pointer, hashing and comparing the characters,
// so case matters.
class CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*> {
  DECLARE_DYNAMIC(CMapStringToPtr)
 public:
  explicit CMapStringToPtr(INT_PTR block_size = 10) : CMap(block_size) {}
};
class CMapStringToOb : public CMap<CString, LPCTSTR, CObject*, CObject*> {
  DECLARE_DYNAMIC(CMapStringToOb)
 public:
  explicit CMapStringToOb(INT_PTR block_size = 10) : CMap(block_size) {}
};
class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR> {
  DECLARE_DYNAMIC(CMapStringToString)
 public:
  explicit CMapStringToString(INT_PTR block_size = 10) : CMap(block_size) {}
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
  DECLARE_DYNAMIC(CMapPtrToPtr)
 public:
  explicit CMapPtrToPtr(INT_PTR block_size = 10) : CMap(block_size) {}
};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
  DECLARE_DYNAMIC(CMapPtrToWord)
 public:
  explicit CMapPtrToWord(INT_PTR block_size = 10) : CMap(block_size) {}
};
// Keys 0 to 15 share bucket 0 of the default table, and so does 272, since 272 >> 4 is 17 and 17 %
// 17 is 0.
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
  DECLARE_DYNAMIC(CMapWordToPtr)
 public:
  explicit CMapWordToPtr(INT_PTR block_size = 10) : CMap(block_size) {}
};

// ---- typed pointer collections over the named ones ---------------------------------------------
template <class BASE, class TYPE>
class CTypedPtrArray : public BASE {
 public:
  // The cast is unchecked, so each element must really point to TYPE's class, including those
  // added through a BASE reference.
  TYPE GetAt(INT_PTR i) const { return static_cast<TYPE>(BASE::GetAt(i)); }
  // Views the stored slot itself as a TYPE, so that it can be assigned through. No address is
  // adjusted, so over CObject pointers the CObject part must sit at the start of the pointed-to
  // class.
  TYPE& ElementAt(INT_PTR i) { return reinterpret_cast<TYPE&>(BASE::ElementAt(i)); }
  void SetAt(INT_PTR i, TYPE e) { BASE::SetAt(i, e); }
  void SetAtGrow(INT_PTR i, TYPE e) { BASE::SetAtGrow(i, e); }
  INT_PTR Add(TYPE e) { return BASE::Add(e); }
  void InsertAt(INT_PTR i, TYPE e, INT_PTR count = 1) { BASE::InsertAt(i, e, count); }
  TYPE& operator[](INT_PTR i) { return ElementAt(i); }
  TYPE operator[](INT_PTR i) const { return GetAt(i); }
};

template <class BASE, class TYPE>
class CTypedPtrList : public BASE {
 public:
  explicit CTypedPtrList(INT_PTR block_size = 10) : BASE(block_size) {}
  TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE::GetHead()); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(BASE::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE::RemoveTail()); }
  // Hides the base's overload taking a whole list, as AddTail does; call that one with an explicit
  // BASE:: prefix.
  POSITION AddHead(TYPE e) { return BASE::AddHead(e); }
  POSITION AddTail(TYPE e) { return BASE::AddTail(e); }
  TYPE& GetNext(POSITION& p) { return reinterpret_cast<TYPE&>(BASE::GetNext(p)); }
  TYPE& GetPrev(POSITION& p) { return reinterpret_cast<TYPE&>(BASE::GetPrev(p)); }
  TYPE& GetAt(POSITION p) { return reinterpret_cast<TYPE&>(BASE::GetAt(p)); }
  void SetAt(POSITION p, TYPE e) { BASE::SetAt(p, e); }
};

template <class BASE, class KEY, class VALUE>
class CTypedPtrMap : public BASE {
 public:
  explicit CTypedPtrMap(INT_PTR block_size = 10) : BASE(block_size) {}
  BOOL Lookup(KEY key, VALUE& value) const {
    // raw must match the base's value type, so BASE has to be a map to void*. Because it starts
    // null, a missing key sets value to null here, where the base's Lookup leaves it alone.
    void* raw = nullptr;
    BOOL found = BASE::Lookup(key, raw);
    value = static_cast<VALUE>(raw);
    return found;
  }
  VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(BASE::operator[](key)); }
  void SetAt(KEY key, VALUE value) { BASE::SetAt(key, value); }
  BOOL RemoveKey(KEY key) { return BASE::RemoveKey(key); }
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    void* raw = nullptr;
    // key is bound by reference, so KEY must be exactly the base's stored key type, such as
    // CString over CMapStringToPtr.
    BASE::GetNextAssoc(pos, key, raw);
    value = static_cast<VALUE>(raw);
  }
};
