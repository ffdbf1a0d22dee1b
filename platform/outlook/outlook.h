// The contacts object model a client drives: the application, its "MAPI" namespace, folders of
// contacts with their sub-folders and items, and contact items. Behind it the desktop's contacts
// service: the store's top holds the address books; an address book holds its contact lists as
// folders and the contacts that belong to none of them as items; a list holds its members.
#pragma once

#include "platform/outlook/com.h"

inline constexpr CLSID CLSID_OutlookApplication = {0x0006F03A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID__Application = {0x00063001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID__NameSpace = {0x00063002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_MAPIFolder = {0x00063006, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID__Folders = {0x00063040, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID__Items = {0x00063041, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID__ContactItem = {0x00063021, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID__DistListItem = {0x00063081, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

#define olFolderContacts 10
#define olContactItem 2
// A folder or item that is not there (any more).
#define OL_E_NOT_FOUND ((HRESULT)0x8004010FL)
// The change is refused (a sibling of that name, a folder that cannot hold folders, the default
// address book deleted).
#define OL_E_REFUSED ((HRESULT)0x80070005L)

struct MAPIFolder;

struct _ContactItem : IUnknown {
  virtual HRESULT get_EntryID(BSTR* id) = 0;  // "" until saved
  virtual HRESULT get_Parent(IUnknown** folder) = 0;
  virtual HRESULT get_FullName(BSTR* text) = 0;
  virtual HRESULT put_FullName(BSTR text) = 0;
  virtual HRESULT get_CompanyName(BSTR* text) = 0;
  virtual HRESULT put_CompanyName(BSTR text) = 0;
  virtual HRESULT get_HomeFaxNumber(BSTR* text) = 0;
  virtual HRESULT put_HomeFaxNumber(BSTR text) = 0;
  virtual HRESULT Save() = 0;
  virtual HRESULT Delete() = 0;

 protected:
  ~_ContactItem() = default;
};

struct _Items : IUnknown {
  // The type left out (VT_ERROR) or olContactItem: a new contact, stored when saved.
  virtual HRESULT Add(VARIANT type, IUnknown** item) = 0;
  virtual HRESULT GetFirst(IUnknown** item) = 0;  // null at the end
  virtual HRESULT GetNext(IUnknown** item) = 0;

 protected:
  ~_Items() = default;
};

struct _Folders : IUnknown {
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT GetFirst(MAPIFolder** folder) = 0;  // null at the end
  virtual HRESULT GetNext(MAPIFolder** folder) = 0;
  // `type` is olFolderContacts as VT_I2 (or left out).
  virtual HRESULT Add(BSTR name, VARIANT type, MAPIFolder** folder) = 0;

 protected:
  ~_Folders() = default;
};

struct MAPIFolder : IUnknown {
  virtual HRESULT get_Parent(IUnknown** parent) = 0;
  virtual HRESULT get_DefaultItemType(LONG* type) = 0;
  virtual HRESULT get_EntryID(BSTR* id) = 0;
  virtual HRESULT get_Folders(_Folders** folders) = 0;
  virtual HRESULT get_Items(_Items** items) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_StoreID(BSTR* id) = 0;
  virtual HRESULT Delete() = 0;

 protected:
  ~MAPIFolder() = default;
};

struct _NameSpace : IUnknown {
  virtual HRESULT GetDefaultFolder(LONG folder_type, MAPIFolder** folder) = 0;
  virtual HRESULT GetFolderFromID(BSTR entry_id, VARIANT store_id, MAPIFolder** folder) = 0;
  virtual HRESULT GetItemFromID(BSTR entry_id, VARIANT store_id, IUnknown** item) = 0;

 protected:
  ~_NameSpace() = default;
};

struct _Application : IUnknown {
  virtual HRESULT GetNamespace(BSTR type, _NameSpace** name_space) = 0;

 protected:
  ~_Application() = default;
};

namespace vx::outlook {
// What StoreID gives for every folder: the registry of the desktop's address books.
inline constexpr const char* kStoreId = "evolution-data-server:sources";
// A new application object, not running yet (OleRun starts it).
IUnknown* NewApplication();
}  // namespace vx::outlook
