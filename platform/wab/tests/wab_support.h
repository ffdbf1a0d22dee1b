// Test helpers: a book opened through WABOpen, and its contents read through the calls the
// client makes (root container, contents tables, mail-user properties).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/wab/address_book.h"

namespace vx::wab::test {

struct Entry {
  std::string name, id;
  LONG type;
};

struct OpenedBook {
  IAddrBook* book = nullptr;
  IWABObject* buffers = nullptr;
  explicit OpenedBook(const std::string& folder);
  OpenedBook(IAddrBook* b, IWABObject* w) : book(b), buffers(w) {}
  ~OpenedBook();

  // The root container (GetPAB, then OpenEntry with the flags).
  IABContainer* Root(ULONG flags = MAPI_BEST_ACCESS);
  // Rows of a container's contents table, all of them in one QueryRows.
  std::vector<Entry> Rows(IMAPIContainer* container);
  std::vector<Entry> RootRows();
  // An entry opened through the address book.
  IUnknown* Open(const std::string& id, ULONG* type = nullptr, ULONG flags = MAPI_BEST_ACCESS);
  // A text property of an entry ("" when it is missing).
  std::string Text(IMAPIProp* entry, ULONG tag);
  std::string Id(IMAPIProp* entry);
  // A new mail user or list from the root's templates, saved.
  std::string CreateContact(const std::string& name, const std::string& company, const std::string& fax);
  std::string CreateList(const std::string& name);
  HRESULT AddMember(const std::string& list_id, const std::string& member_id, ULONG flags = CREATE_CHECK_DUP_LOOSE);
  HRESULT SetText(IMAPIProp* entry, ULONG tag, const std::string& text);
};

// Opens the book the way the client does: the library named by HKLM
// "SOFTWARE\Microsoft\WAB\DLLPath" (else wab32.dll in the system folder), its WABOpen called
// with the 16-byte parameter record. The library stays loaded.
HRESULT OpenLikeTheClient(const char* file_name, IAddrBook** book, IWABObject** buffers, ULONG param_size = 16);

// The default value of an HKEY_LOCAL_MACHINE key, read as the client reads it (at most 259
// bytes); "" when the key or value is missing.
std::string MachineDefaultValue(const char* key);

// Writes the files of a folder (name -> content).
void WriteFiles(const std::string& dir, const std::map<std::string, std::string>& files);
std::string ReadFile(const std::string& path);

}  // namespace vx::wab::test
