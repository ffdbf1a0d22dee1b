// The address book's calling surface: WABOpen, the address-book interfaces (address book,
// address-book object with its buffers, containers, distribution lists, mail users, tables) and
// the property records, with the published MAPI numbers. Only what the client calls is here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kernel/kernel.h"
#include "platform/ole/unknown.h"

// The 16 that callers put in WAB_PARAM's size names this layout (size, window, file name, flags);
// it is not sizeof on a 64-bit build.
struct WAB_PARAM {
  ULONG cbSize;
  HWND hwnd;
  LPSTR szFileName;
  ULONG ulFlags;
};
#define WAB_PARAM_SIZE 16

struct ENTRYID {
  BYTE abFlags[4];
  BYTE ab[1];
};
typedef ENTRYID* LPENTRYID;

struct SBinary {
  ULONG cb;
  LPBYTE lpb;
};
struct SBinaryArray {
  ULONG cValues;
  SBinary* lpbin;
};
typedef SBinaryArray ENTRYLIST;

struct SPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[1];
};
#define CbNewSPropTagArray(n) (offsetof(SPropTagArray, aulPropTag) + (n) * sizeof(ULONG))

// A property value: tag, padding, value. On the 32-bit platform the record is 16 bytes; here the
// value is at the same offset and as wide as its widest member (a count and a 64-bit address for
// binaries and arrays).
union PropValueUnion {
  int16_t i;
  LONG l;
  ULONG ul;
  float flt;
  double dbl;
  uint16_t b;
  int64_t li;
  LPSTR lpszA;
  char16_t* lpszW;
  SBinary bin;
  GUID* lpguid;
  LONG err;
  LONG x;
};
struct SPropValue {
  ULONG ulPropTag;
  ULONG dwAlignPad;
  PropValueUnion Value;
};
typedef SPropValue* LPSPropValue;
static_assert(offsetof(SPropValue, Value) == 8);

struct SPropProblem {
  ULONG ulIndex;
  ULONG ulPropTag;
  LONG scode;
};
struct SPropProblemArray {
  ULONG cProblem;
  SPropProblem aProblem[1];
};

struct SRow {
  ULONG ulAdrEntryPad;
  ULONG cValues;
  LPSPropValue lpProps;
};
struct SRowSet {
  ULONG cRows;
  SRow aRow[1];
};

// Property types and tags.
#define PT_UNSPECIFIED 0x0000
#define PT_NULL 0x0001
#define PT_LONG 0x0003
#define PT_ERROR 0x000A
#define PT_BOOLEAN 0x000B
#define PT_STRING8 0x001E
#define PT_UNICODE 0x001F
#define PT_BINARY 0x0102
#define PROP_TYPE(tag) ((ULONG)(tag)&0xFFFF)
#define PROP_ID(tag) ((ULONG)(tag) >> 16)
#define PROP_TAG(type, id) ((((ULONG)(id)) << 16) | ((ULONG)(type)))
#define CHANGE_PROP_TYPE(tag, type) (((ULONG)0xFFFF0000 & (tag)) | (type))

#define PR_ENTRYID 0x0FFF0102u
#define PR_OBJECT_TYPE 0x0FFE0003u
#define PR_DISPLAY_NAME 0x3001001Eu
#define PR_COMPANY_NAME 0x3A16001Eu
#define PR_HOME_FAX_NUMBER 0x3A25001Eu
#define PR_DEF_CREATE_DL 0x36110102u
#define PR_DEF_CREATE_MAILUSER 0x36120102u

// Object types.
#define MAPI_ABCONT 4
#define MAPI_MAILUSER 6
#define MAPI_DISTLIST 8

// Flags.
#define MAPI_MODIFY 0x00000001
#define MAPI_DEFERRED_ERRORS 0x00000008
#define MAPI_BEST_ACCESS 0x00000010
#define KEEP_OPEN_READONLY 0x00000001
#define KEEP_OPEN_READWRITE 0x00000002
#define FORCE_SAVE 0x00000004
#define CREATE_CHECK_DUP_STRICT 0x00000001
#define CREATE_CHECK_DUP_LOOSE 0x00000002
#define CREATE_REPLACE 0x00000004

// Result codes.
#define MAPI_W_ERRORS_RETURNED ((HRESULT)0x00040380L)
#define MAPI_E_CALL_FAILED ((HRESULT)0x80004005L)
#define MAPI_E_NOT_ENOUGH_MEMORY ((HRESULT)0x8007000EL)
#define MAPI_E_INVALID_PARAMETER ((HRESULT)0x80070057L)
#define MAPI_E_INTERFACE_NOT_SUPPORTED ((HRESULT)0x80004002L)
#define MAPI_E_NO_ACCESS ((HRESULT)0x80070005L)
#define MAPI_E_NO_SUPPORT ((HRESULT)0x80040102L)
#define MAPI_E_UNKNOWN_FLAGS ((HRESULT)0x80040106L)
#define MAPI_E_INVALID_ENTRYID ((HRESULT)0x80040107L)
#define MAPI_E_NOT_FOUND ((HRESULT)0x8004010FL)
#define MAPI_E_DISK_ERROR ((HRESULT)0x80040116L)
#define MAPI_E_CORRUPT_DATA ((HRESULT)0x8004011BL)
#define MAPI_E_UNKNOWN_ENTRYID ((HRESULT)0x80040201L)
#define MAPI_E_COLLISION ((HRESULT)0x80040604L)

// Interface ids.
inline constexpr IID IID_IMAPITable = {0x00020301, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IMAPIProp = {0x00020303, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IMailUser = {0x0002030A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IMAPIContainer = {0x0002030B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IABContainer = {0x0002030D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDistList = {0x0002030E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IMAPIProp : IUnknown {
  virtual HRESULT SaveChanges(ULONG flags) = 0;
  // A null tag list asks for every property. Properties the object lacks come back as PT_ERROR
  // values holding MAPI_E_NOT_FOUND, with MAPI_W_ERRORS_RETURNED. The values are one buffer of
  // the address-book object.
  virtual HRESULT GetProps(SPropTagArray* tags, ULONG flags, ULONG* count, LPSPropValue* values) = 0;
  // Values that cannot be set are reported in `problems` (a buffer of the address-book object,
  // null when every value was set).
  virtual HRESULT SetProps(ULONG count, LPSPropValue values, SPropProblemArray** problems) = 0;

 protected:
  ~IMAPIProp() = default;
};

struct IMailUser : IMAPIProp {
 protected:
  ~IMailUser() = default;
};

struct IMAPITable : IUnknown {
  virtual HRESULT GetRowCount(ULONG flags, ULONG* count) = 0;
  // Rows from the cursor on; the row set and every row's values are freed with one FreeBuffer of
  // the row set (freeing a row's values first does no harm).
  virtual HRESULT QueryRows(LONG row_count, ULONG flags, SRowSet** rows) = 0;

 protected:
  ~IMAPITable() = default;
};

struct IMAPIContainer : IMAPIProp {
  virtual HRESULT GetContentsTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT OpenEntry(ULONG cb_entry_id, LPENTRYID entry_id, const IID* iid, ULONG flags,
                            ULONG* object_type, IUnknown** object) = 0;

 protected:
  ~IMAPIContainer() = default;
};

struct IABContainer : IMAPIContainer {
  virtual HRESULT CreateEntry(ULONG cb_entry_id, LPENTRYID entry_id, ULONG flags, IMAPIProp** entry) = 0;
  virtual HRESULT DeleteEntries(ENTRYLIST* entries, ULONG flags) = 0;

 protected:
  ~IABContainer() = default;
};

struct IDistList : IABContainer {
 protected:
  ~IDistList() = default;
};

struct IAddrBook : IUnknown {
  virtual HRESULT OpenEntry(ULONG cb_entry_id, LPENTRYID entry_id, const IID* iid, ULONG flags,
                            ULONG* object_type, IUnknown** object) = 0;
  virtual HRESULT GetPAB(ULONG* cb_entry_id, LPENTRYID* entry_id) = 0;

 protected:
  ~IAddrBook() = default;
};

struct IWABObject : IUnknown {
  virtual HRESULT AllocateBuffer(ULONG size, void** buffer) = 0;
  // A block freed together with `parent`.
  virtual HRESULT AllocateMore(ULONG size, void* parent, void** buffer) = 0;
  virtual ULONG FreeBuffer(void* buffer) = 0;

 protected:
  ~IWABObject() = default;
};

typedef HRESULT (*LPWABOPEN)(IAddrBook** address_book, IWABObject** wab_object, WAB_PARAM* param,
                             DWORD reserved);
#define WAB_OPEN_NAME "WABOpen"
