/*
 * Drives the address book through its COM-style calls, so that tests can work with strings and
 * plain row structs. An OpenedBook owns one reference to the book and one to the allocator object,
 * and memory returned by a call is copied into C++ values before it goes back through FreeBuffer.
 * Reading starts at the root container and its table, while new entries start from a template id
 * that the root holds as a property. Most helpers record a failed call as a test failure; SetText
 * and AddMember return the result, so that a test can expect an error. The free functions load the
 * library as a client would and handle the raw card files.
 */
#include "platform/wab/tests/wab_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry/registry.h"

namespace vx::wab::test {

OpenedBook::OpenedBook(const std::string& folder) {
  EXPECT_EQ(OpenBook(folder, &book, &buffers), S_OK);
}

OpenedBook::~OpenedBook() {
  if (book) book->Release();
  if (buffers) buffers->Release();
}

IABContainer* OpenedBook::Root(ULONG flags) {
  ULONG cb = 0;
  LPENTRYID id = nullptr;
  EXPECT_EQ(book->GetPAB(&cb, &id), S_OK);
  ULONG type = 0;
  IUnknown* root = nullptr;
  EXPECT_EQ(book->OpenEntry(cb, id, nullptr, flags, &type, &root), S_OK);
  // The root's id is needed only for OpenEntry, so it is freed right after.
  buffers->FreeBuffer(id);
  EXPECT_EQ(type, (ULONG)MAPI_ABCONT);
  // The cast rests on the type checked just above; the caller has to release the container.
  return static_cast<IABContainer*>(root);
}

std::vector<Entry> OpenedBook::Rows(IMAPIContainer* container) {
  std::vector<Entry> out;
  IMAPITable* table = nullptr;
  HRESULT hr = container->GetContentsTable(0, &table);
  EXPECT_EQ(hr, S_OK);
  if (FAILED(hr)) return out;
  ULONG count = 0;
  EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
  // An empty table is never queried for rows, and the result is then an empty vector.
  if (count) {
    SRowSet* rows = nullptr;
    EXPECT_EQ(table->QueryRows(static_cast<LONG>(count), 0, &rows), S_OK);
    EXPECT_EQ(rows->cRows, count);
    for (ULONG r = 0; r < rows->cRows; ++r) {
      Entry e{};
      for (ULONG v = 0; v < rows->aRow[r].cValues; ++v) {
        const SPropValue& p = rows->aRow[r].lpProps[v];
        if (p.ulPropTag == PR_DISPLAY_NAME) e.name = p.Value.lpszA;
        // Ids are binary, so the copy goes by the stored length and not by a terminating zero.
        if (p.ulPropTag == PR_ENTRYID) e.id.assign(reinterpret_cast<const char*>(p.Value.bin.lpb), p.Value.bin.cb);
        if (p.ulPropTag == PR_OBJECT_TYPE) e.type = p.Value.l;
      }
      out.push_back(e);
    }
    buffers->FreeBuffer(rows);
  }
  table->Release();
  return out;
}

std::vector<Entry> OpenedBook::RootRows() {
  IABContainer* root = Root();
  std::vector<Entry> rows = Rows(root);
  root->Release();
  return rows;
}

IUnknown* OpenedBook::Open(const std::string& id, ULONG* type, ULONG flags) {
  IUnknown* object = nullptr;
  ULONG t = 0;
  HRESULT hr = book->OpenEntry(static_cast<ULONG>(id.size()), (LPENTRYID)id.data(), nullptr, flags, &t, &object);
  EXPECT_EQ(hr, S_OK) << id;
  // The caller owns the returned object. After a failed open it may be null, with the failure
  // already recorded.
  if (type) *type = t;
  return object;
}

std::string OpenedBook::Text(IMAPIProp* entry, ULONG tag) {
  SPropTagArray tags{1, {tag}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  HRESULT hr = entry->GetProps(&tags, 0, &count, &values);
  EXPECT_TRUE(hr == S_OK || hr == MAPI_W_ERRORS_RETURNED);
  std::string text;
  // The whole tag is compared, type included: a missing property comes back with type PT_ERROR and
  // leaves the text empty, so its value is not read as a string pointer.
  if (count == 1 && values[0].ulPropTag == tag) text = values[0].Value.lpszA;
  buffers->FreeBuffer(values);
  return text;
}

std::string OpenedBook::Id(IMAPIProp* entry) {
  SPropTagArray tags{1, {PR_ENTRYID}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  EXPECT_EQ(entry->GetProps(&tags, 0, &count, &values), S_OK);
  std::string id(reinterpret_cast<const char*>(values[0].Value.bin.lpb), values[0].Value.bin.cb);
  buffers->FreeBuffer(values);
  return id;
}

HRESULT OpenedBook::SetText(IMAPIProp* entry, ULONG tag, const std::string& text) {
  SPropValue value{};
  value.ulPropTag = tag;
  value.Value.lpszA = const_cast<char*>(text.c_str());
  SPropProblemArray* problems = nullptr;
  HRESULT hr = entry->SetProps(1, &value, &problems);
  // A refused value counts as a test failure even when SetProps itself answers S_OK, because the
  // return value alone would hide it.
  EXPECT_EQ(problems, nullptr);
  if (problems) buffers->FreeBuffer(problems);
  if (FAILED(hr)) return hr;
  return entry->SaveChanges(KEEP_OPEN_READWRITE);
}

// The root keeps the template's id under template_tag, and CreateEntry turns it into a new entry.
// The values are freed only after that call, since the id points into them.
static IMAPIProp* FromTemplate(OpenedBook& b, ULONG template_tag) {
  IABContainer* root = b.Root();
  SPropTagArray tags{1, {template_tag}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  EXPECT_EQ(root->GetProps(&tags, 0, &count, &values), S_OK);
  IMAPIProp* entry = nullptr;
  EXPECT_EQ(root->CreateEntry(values[0].Value.bin.cb, (LPENTRYID)values[0].Value.bin.lpb, 0, &entry), S_OK);
  b.buffers->FreeBuffer(values);
  root->Release();
  return entry;
}

std::string OpenedBook::CreateContact(const std::string& name, const std::string& company, const std::string& fax) {
  IMAPIProp* entry = FromTemplate(*this, PR_DEF_CREATE_MAILUSER);
  if (!entry) return std::string();
  EXPECT_EQ(SetText(entry, PR_DISPLAY_NAME, name), S_OK);
  EXPECT_EQ(SetText(entry, PR_HOME_FAX_NUMBER, fax), S_OK);
  EXPECT_EQ(SetText(entry, PR_COMPANY_NAME, company), S_OK);
  // The id is read after the saves, when the entry has been written, and is what Open and
  // AddMember take later.
  std::string id = Id(entry);
  entry->Release();
  return id;
}

std::string OpenedBook::CreateList(const std::string& name) {
  IMAPIProp* entry = FromTemplate(*this, PR_DEF_CREATE_DL);
  if (!entry) return std::string();
  EXPECT_EQ(SetText(entry, PR_DISPLAY_NAME, name), S_OK);
  std::string id = Id(entry);
  entry->Release();
  return id;
}

HRESULT OpenedBook::AddMember(const std::string& list_id, const std::string& member_id, ULONG flags) {
  IUnknown* object = Open(list_id, nullptr, MAPI_MODIFY);
  IDistList* list = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IDistList, reinterpret_cast<void**>(&list)), S_OK);
  object->Release();
  IMAPIProp* member = nullptr;
  HRESULT hr = list->CreateEntry(static_cast<ULONG>(member_id.size()), (LPENTRYID)member_id.data(), flags, &member);
  // A refused member leaves the pointer null, and the error goes back to the caller. One that was
  // accepted must carry the id it was asked for, and has to be saved.
  if (member) {
    EXPECT_EQ(Id(member), member_id);
    EXPECT_EQ(member->SaveChanges(FORCE_SAVE), S_OK);
    member->Release();
  }
  list->Release();
  return hr;
}

std::string MachineDefaultValue(const char* key_path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
  char value[260] = {};
  // One byte less than the zeroed buffer is offered, so the text is terminated even if the stored
  // value is not.
  DWORD size = 259, type = 0;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(value) : std::string();
}

HRESULT OpenLikeTheClient(const char* file_name, IAddrBook** book, IWABObject** buffers, ULONG param_size) {
  char path[260] = {};
  std::string named = MachineDefaultValue("SOFTWARE\\Microsoft\\WAB\\DLLPath");
  std::snprintf(path, sizeof path, "%s", named.c_str());
  // With no path registered, the library is looked for in the system directory; the separator is
  // added only if the directory does not already end in one.
  if (named.empty()) {
    UINT n = GetSystemDirectoryA(path, sizeof path);
    std::string full = std::string(path, n);
    if (full.empty() || full.back() != '\\') full += '\\';
    full += "wab32.dll";
    std::snprintf(path, sizeof path, "%s", full.c_str());
  }
  // The module is not freed here, because the objects handed back run code inside it.
  HMODULE module = LoadLibraryA(path);
  if (!module) return E_FAIL;
  auto open = reinterpret_cast<LPWABOPEN>(GetProcAddress(module, WAB_OPEN_NAME));
  if (!open) return E_FAIL;
  // A null and an empty file name both reach the library as null, which asks for the default book.
  WAB_PARAM param{param_size, nullptr, const_cast<LPSTR>(file_name && *file_name ? file_name : nullptr), 0};
  return open(book, buffers, &param, 0);
}

void WriteFiles(const std::string& dir, const std::map<std::string, std::string>& files) {
  std::filesystem::create_directories(dir);
  // Each temporary stream closes at the end of its statement, so the content is written out before
  // the next file. Binary mode keeps the CRLF line ends, and an existing file is overwritten.
  for (const auto& [name, content] : files) std::ofstream(dir + "/" + name, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vx::wab::test
