/*
 * Addresses one registry key and value through a single text path, and reads, writes and counts
 * what lies there. The path exists both as full text and as machine, hive, key and value name;
 * setting the text marks the parts stale, and they are split out again when next needed. Reads and
 * writes open the key on first use and keep the handles until the path changes, the key is
 * reopened or the object ends. Windows error codes are stored in m_hrLast as an HRESULT, from
 * which the BOOL results are derived.
 */
#include "classlib/controls/WKRegistryItem.h"

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"

IMPLEMENT_SERIAL(CWKRegistryItem, CObject, 1)

namespace {

struct Hive {
  const char* name;
  HKEY key;
};
const Hive kHives[] = {
    {"\\ClassesRoot", HKEY_CLASSES_ROOT},   {"\\CurrentUser", HKEY_CURRENT_USER},
    {"\\LocalMachine", HKEY_LOCAL_MACHINE}, {"\\Users", HKEY_USERS},
    {"\\PerformanceData", HKEY_PERFORMANCE_DATA}, {"\\CurrentConfig", HKEY_CURRENT_CONFIG},
    {"\\DynData", HKEY_DYN_DATA},
};

// The hive `text` starts with, when its name is followed by a backslash or ends the text.
const Hive* HiveAtStart(const std::string& text) {
  // The name must end where a path component ends: "\Users\X" matches "\Users", but "\UsersOld"
  // does not.
  for (const Hive& hive : kHives) {
    const size_t n = std::char_traits<char>::length(hive.name);
    if (text.size() >= n && vx::kernel::EqualsNoCase(text.substr(0, n), hive.name) &&
        (text.size() == n || text[n] == '\\'))
      return &hive;
  }
  return nullptr;
}

// The text must be exactly a hive name, in any case; an empty or unknown hive falls back to
// HKEY_CURRENT_USER.
HKEY HiveKey(const CString& hive) {
  const Hive* found = HiveAtStart(hive.str());
  return found && size_t(hive.GetLength()) == std::char_traits<char>::length(found->name)
             ? found->key
             : HKEY_CURRENT_USER;
}

// Also true for empty text, so callers may index the first character once this has returned false.
bool OnlyBackslashes(const CString& text) { return text.SpanIncluding("\\") == text; }

// Builds a failure HRESULT in the Win32 facility: error 2 becomes 0x80070002, which is negative as
// a signed value, so Record can test the sign.
HRESULT ResultOf(LONG error) { return error == 0 ? 0 : HRESULT(0x80070000u | (DWORD(error) & 0xFFFF)); }

// Predefined keys (and a local "connection", which is the predefined key itself) are never closed.
bool IsPredefined(HKEY key) {
  for (const Hive& hive : kHives)
    if (hive.key == key) return true;
  return false;
}

}  // namespace

CWKRegistryItem::CWKRegistryItem() = default;

CWKRegistryItem::CWKRegistryItem(LPCTSTR full_path) { SetFullPath(full_path); }

CWKRegistryItem::~CWKRegistryItem() { Close(); }

// The whole state travels as one normalised path; loading goes through SetFullPath and so also
// closes handles open on the former path.
void CWKRegistryItem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << GetFullPath();
  } else {
    CString path;
    ar >> path;
    SetFullPath(path);
  }
}

// Handles belong to the old path, so they are closed first. Splitting is left to EnsureParts; only
// the leading backslash it relies on is added here.
void CWKRegistryItem::SetFullPath(LPCTSTR path) {
  Close();
  CString text(path);
  if (OnlyBackslashes(text)) text.Empty();
  else if (text[0] != '\\') text.Insert(0, '\\');
  m_strFullPath = text;
  m_bPartsCurrent = FALSE;
}

void CWKRegistryItem::SetParts(LPCTSTR machine, LPCTSTR hive, LPCTSTR key, LPCTSTR value_name) {
  Close();
  m_strMachine = machine;
  m_strHive = hive;
  m_strKey = key;
  m_strValueName = value_name;
  NormaliseParts();
}

// Splits the path from left to right. "\\srv\LocalMachine\Software\App\Ver" gives machine "\\srv",
// hive "\LocalMachine", key "\Software\App\" and value name "Ver". Does nothing while the parts
// are current.
void CWKRegistryItem::EnsureParts() {
  if (m_bPartsCurrent) return;
  const std::string& path = m_strFullPath.str();
  size_t at = 0;
  m_strMachine.Empty();
  m_strHive.Empty();
  m_strKey.Empty();
  m_strValueName.Empty();
  if (path.compare(0, 2, "\\\\") == 0) {
    size_t end = path.find('\\', 2);
    if (end == std::string::npos) end = path.size();
    m_strMachine = CString(path.substr(0, end));
    at = end;
  }
  std::string rest = path.substr(at);
  if (HiveAtStart(rest)) {
    size_t end = rest.find('\\', 1);
    if (end == std::string::npos) end = rest.size();
    m_strHive = CString(rest.substr(0, end));
    rest.erase(0, end);
  }
  if (!rest.empty() && rest[0] == '\\') {
    size_t last = rest.rfind('\\');
    // A single component after the hive counts as a key, not a value name: "\Software" becomes key
    // "\Software\". A lone backslash becomes two, which NormaliseParts then empties.
    if (last == 0) {
      m_strKey = CString(rest + "\\");
      rest.clear();
    } else {
      m_strKey = CString(rest.substr(0, last + 1));
      rest.erase(0, last + 1);
    }
  }
  m_strValueName = CString(rest);
  NormaliseParts();
}

// Gives the parts the form in which they can simply be joined: machine with two leading
// backslashes, hive with one leading and none trailing, key with one at each end.
void CWKRegistryItem::NormaliseParts() {
  for (CString* part : {&m_strMachine, &m_strHive, &m_strKey})
    if (OnlyBackslashes(*part)) part->Empty();
  if (!m_strMachine.IsEmpty()) {
    m_strMachine.TrimLeft('\\');
    m_strMachine.Insert(0, "\\\\");
  }
  if (!m_strHive.IsEmpty()) {
    m_strHive.TrimRight('\\');
    if (m_strHive[0] != '\\') m_strHive.Insert(0, '\\');
  }
  if (!m_strKey.IsEmpty()) {
    if (m_strKey[0] != '\\') m_strKey.Insert(0, '\\');
    if (m_strKey[m_strKey.GetLength() - 1] != '\\') m_strKey += '\\';
  }
  // A key without a hive belongs to the current user, so "Software\App\Ver" reads back as
  // "\CurrentUser\Software\App\Ver".
  if (!m_strKey.IsEmpty() && m_strHive.IsEmpty()) m_strHive = "\\CurrentUser";
  m_strFullPath = m_strMachine + m_strHive + m_strKey + m_strValueName;
  m_bPartsCurrent = TRUE;
}

CString CWKRegistryItem::GetFullPath() {
  EnsureParts();
  return m_strFullPath;
}
CString CWKRegistryItem::GetMachine() {
  EnsureParts();
  return m_strMachine;
}
CString CWKRegistryItem::GetHive() {
  EnsureParts();
  return m_strHive;
}
CString CWKRegistryItem::GetKey() {
  EnsureParts();
  return m_strKey;
}
CString CWKRegistryItem::GetValueName() {
  EnsureParts();
  return m_strValueName;
}

BOOL CWKRegistryItem::Record(LONG error) {
  m_hrLast = ResultOf(error);
  return m_hrLast >= 0;
}

// Replaces whatever was open. The parts must be current before the hive is looked up, and a remote
// machine is connected first so that its root takes the place of the local hive.
BOOL CWKRegistryItem::Open(BOOL create, REGSAM access, LPSTR key_class, DWORD options,
                           LPSECURITY_ATTRIBUTES security, LPDWORD disposition) {
  Close();
  EnsureParts();
  HKEY root = HiveKey(m_strHive);
  if (!m_strMachine.IsEmpty()) {
    HKEY connected = nullptr;
    if (!Record(RegConnectRegistryA(m_strMachine, root, &connected))) return FALSE;
    root = connected;
  }
  // Stored before the key is opened, so that Close can release a remote connection if opening
  // fails.
  m_hRoot = root;
  CString path = m_strKey;
  // The registry functions expect a subkey without a leading backslash: "\Software\App\" is passed
  // as "Software\App".
  path.Trim('\\');
  LONG error = create ? RegCreateKeyExA(m_hRoot, path, 0, key_class, options, access, security,
                                        &m_hKey, disposition)
                      : RegOpenKeyExA(m_hRoot, path, options, access, &m_hKey);
  if (!Record(error)) {
    // After a failure the handle must not reach RegCloseKey. Close leaves m_hrLast alone, so the
    // caller still sees the error.
    m_hKey = nullptr;
    Close();
    return FALSE;
  }
  return TRUE;
}

void CWKRegistryItem::Close() {
  if (m_hKey && !IsPredefined(m_hKey)) RegCloseKey(m_hKey);
  if (m_hRoot && !IsPredefined(m_hRoot)) RegCloseKey(m_hRoot);
  m_hKey = nullptr;
  m_hRoot = nullptr;
}

// An open handle is reused with the access it already has. Otherwise full access is tried first,
// then only what the operation needs, so a key that the user may only read can still be read.
BOOL CWKRegistryItem::EnsureOpen(BOOL create, REGSAM fallback_access) {
  if (m_hKey) return TRUE;
  return Open(create, KEY_ALL_ACCESS) || Open(create, fallback_access);
}

// No name means the one in the path; "NoName", in any case, selects the key's unnamed default
// value, which an empty argument cannot express here.
CString CWKRegistryItem::RegistryValueName(LPCTSTR name) {
  if (!name || !*name) return GetValueName();
  if (CString(name).CompareNoCase("NoName") == 0) return CString();
  return CString(name);
}

// Asks for type and size first, then fetches the bytes. An expected type of 0 accepts every type,
// and null data makes this a query only. Type and size are reported even when the type does not
// match.
BOOL CWKRegistryItem::ReadValue(LPCTSTR name, DWORD expected_type, CByteArray* data, DWORD* type,
                                DWORD* size) {
  if (!EnsureOpen(FALSE, KEY_QUERY_VALUE)) return FALSE;
  const CString value = RegistryValueName(name);
  DWORD found_type = 0, found_size = 0;
  if (!Record(RegQueryValueExA(m_hKey, value, nullptr, &found_type, nullptr, &found_size)))
    return FALSE;
  if (type) *type = found_type;
  if (size) *size = found_size;
  if (expected_type && found_type != expected_type) return Record(ERROR_INVALID_DATA);
  if (!data) return TRUE;
  data->SetSize(found_size);
  DWORD got = found_size;
  // A value that grew since the size query fails with ERROR_MORE_DATA, and the array is emptied.
  if (!Record(RegQueryValueExA(m_hKey, value, nullptr, &found_type, data->GetData(), &got))) {
    data->RemoveAll();
    return FALSE;
  }
  data->SetSize(got);
  if (size) *size = got;
  return TRUE;
}

// Text is assigned on failure too: the default is used while the result stays FALSE.
BOOL CWKRegistryItem::ReadString(CString& text, LPCTSTR name, BOOL accept_expandable, BOOL expand,
                                 LPCTSTR default_text) {
  CByteArray data;
  DWORD type = 0;
  BOOL ok = ReadValue(name, accept_expandable ? 0 : REG_SZ, &data, &type, nullptr);
  std::string raw;
  if (!ok) {
    raw = default_text ? default_text : "";
    // Marking the default as expandable lets its environment variables be replaced like those of a
    // stored value.
    type = REG_EXPAND_SZ;
  } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
    raw.assign(reinterpret_cast<const char*>(data.GetData()), size_t(data.GetSize()));
    // Stored strings may or may not carry a terminator, so the text ends at the first null or at
    // the data's end.
    raw.resize(raw.find('\0') == std::string::npos ? raw.size() : raw.find('\0'));
  } else {
    ok = Record(ERROR_INVALID_DATA);
  }
  if (accept_expandable && expand && type == REG_EXPAND_SZ) {
    DWORD needed = ExpandEnvironmentStringsA(raw.c_str(), nullptr, 0);
    std::vector<char> expanded(needed ? needed : 1);
    DWORD written = ExpandEnvironmentStringsA(raw.c_str(), expanded.data(), DWORD(expanded.size()));
    // An environment that grew between the two calls leaves nothing trustworthy to give.
    raw = written && written <= expanded.size() ? std::string(expanded.data()) : std::string();
  }
  text = CString(raw);
  return ok;
}

// Creates the key if it does not exist, unlike the reading methods.
BOOL CWKRegistryItem::WriteValue(LPCTSTR name, DWORD type, const void* data, DWORD size) {
  if (!EnsureOpen(TRUE, KEY_SET_VALUE)) return FALSE;
  return Record(RegSetValueExA(m_hKey, RegistryValueName(name), 0, type,
                               static_cast<const BYTE*>(data), size));
}

// The size includes the terminating null: "abc" is written as 4 bytes.
BOOL CWKRegistryItem::WriteString(LPCTSTR text, LPCTSTR name, BOOL expandable) {
  const CString value(text);
  return WriteValue(name, expandable ? REG_EXPAND_SZ : REG_SZ, value.GetString(),
                    DWORD(value.GetLength() + 1));
}

BOOL CWKRegistryItem::ReadDword(DWORD& value, LPCTSTR name) {
  CByteArray data;
  if (!ReadValue(name, REG_DWORD, &data, nullptr, nullptr)) return FALSE;
  if (data.GetSize() != sizeof(DWORD)) return Record(ERROR_INVALID_DATA);
  const BYTE* b = data.GetData();
  // Lowest byte first: 01 02 00 00 gives 1 + 2 * 256 = 513. WriteDword stores the same order.
  value = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
  return TRUE;
}

BOOL CWKRegistryItem::WriteDword(DWORD value, LPCTSTR name) {
  const BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
  return WriteValue(name, REG_DWORD, bytes, sizeof bytes);
}

// Returns -1 on failure, so 0 means that the key was read and has no subkeys.
int CWKRegistryItem::GetSubKeyCount() {
  if (!EnsureOpen(FALSE, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS)) return -1;
  DWORD sub_keys = 0;
  if (!Record(RegQueryInfoKeyA(m_hKey, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr)))
    return -1;
  return int(sub_keys);
}
