/*
 * Keeps one row image at the start of a side file, behind a magic, the change's stamp, the record
 * number and the row length. Each Write replaces the entry before it, and Read finds nothing once
 * Clear has zeroed the magic.
 */
#include "platform/rqsdb/row_journal.h"

#include <cstring>

#include "platform/rqsdb/bytes.h"

namespace vx::rqsdb {

namespace {
constexpr char kMagic[4] = {'V', 'X', 'J', '1'};
constexpr size_t kHead = 16;  // magic, stamp, record number, length
}  // namespace

std::string RowJournal::PathFor(const std::string& table_path) {
  size_t slash = table_path.find_last_of('/');
  size_t dot = table_path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "/a.d/fax" gives "/a.d/fax.rqj".
  bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_ext ? table_path.substr(0, dot) : table_path) + ".rqj";
}

bool RowJournal::Open(const std::string& table_path, std::string& error) {
  std::string path = PathFor(table_path);
  if (file_.Open(path, File::Mode::ReadWrite)) return true;
  // The second ReadWrite try covers another process making the file after the first try failed.
  if (file_.Open(path, File::Mode::CreateNew) || file_.Open(path, File::Mode::ReadWrite)) return true;
  error = file_.error();
  return false;
}

bool RowJournal::Write(uint32_t stamp, int32_t recno, const char* row, size_t len) {
  std::vector<uint8_t> buf(kHead + len);
  std::memcpy(buf.data(), kMagic, 4);
  PutLe32(&buf[4], stamp);
  PutLe32(&buf[8], uint32_t(recno));
  PutLe32(&buf[12], uint32_t(len));
  std::memcpy(&buf[kHead], row, len);
  return file_.WriteAt(0, buf.data(), buf.size());
}

bool RowJournal::Read(Entry& entry, size_t row_len) {
  uint8_t head[kHead];
  if (!file_.ReadAt(0, head, sizeof head) || std::memcmp(head, kMagic, 4) != 0) return false;
  // An image of another length cannot be a row of this table, so it counts as no entry.
  if (Le32(head + 12) != row_len) return false;
  entry.stamp = Le32(head + 4);
  entry.recno = int32_t(Le32(head + 8));
  entry.row.resize(row_len);
  // The stamp and recno are already filled in if this read fails, so use the entry only on true.
  return file_.ReadAt(kHead, entry.row.data(), row_len);
}

void RowJournal::Clear() {
  static const uint8_t zero[4] = {0, 0, 0, 0};
  file_.WriteAt(0, zero, sizeof zero);
}

}  // namespace vx::rqsdb
