// The fax log's rows as independent readers see them (python3-dbfread, python3-dbf, Perl's
// dbf_dump, pgdbf and LibreOffice), one normalised line a row, so the readers compare row by row.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "server/tests/ProgramSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server::testing {

// The live rows as one reader sees them, one normalised line a row (see read_log_rows.py).
inline std::vector<std::string> ReaderRows(const std::string& reader, const std::string& dbf, std::string* failure) {
  int status = 0;
  std::string out = vx::test::RunCommand("/usr/bin/python3 " + vx::test::SourcePath("server/tests/read_log_rows.py") + " " +
                                   reader + " " + dbf + " 2>&1",
                               status);
  std::vector<std::string> rows;
  if (status != 0) {
    *failure = reader + " failed:\n" + out;
    return rows;
  }
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

// A row with the value of one field changed by `change` (the hex of a memo, say).
template <class Change>
std::string WithField(const std::string& row, const std::string& name, Change change) {
  size_t at = row.rfind("|" + name + "=");
  size_t start = at == std::string::npos ? (row.rfind(name + "=", 0) == 0 ? name.size() + 1 : std::string::npos)
                                         : at + name.size() + 2;
  if (start == std::string::npos) return row;
  size_t end = row.find('|', start);
  if (end == std::string::npos) end = row.size();
  return row.substr(0, start) + change(row.substr(start, end - start)) + row.substr(end);
}

// The memo as pgdbf shows it: up to its first NUL (the log keeps several texts in its memo, each
// ended by a NUL).
inline std::string MemoUpToFirstNul(const std::string& row) {
  return WithField(row, "F_EXTRA", [](std::string hex) {
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      if (hex.compare(i, 2, "00") == 0) return hex.substr(0, i);
    return hex;
  });
}

// The readers but LibreOffice (which starts too slowly to run for every table) read every row
// alike, pgdbf up to each memo's first NUL; returns dbfread's rows.
inline std::vector<std::string> ExpectReadersAgree(const std::string& dbf) {
  std::string failure;
  std::vector<std::string> dbfread = ReaderRows("dbfread", dbf, &failure);
  EXPECT_EQ(failure, "");
  for (const char* other : {"dbf", "dbf_dump", "pgdbf"}) {
    failure.clear();
    std::vector<std::string> rows = ReaderRows(other, dbf, &failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(rows.size(), dbfread.size()) << other;
    const bool memo_cut = std::string(other) == "pgdbf";
    for (size_t i = 0; i < rows.size() && i < dbfread.size(); ++i)
      EXPECT_EQ(rows[i], memo_cut ? MemoUpToFirstNul(dbfread[i]) : dbfread[i])
          << other << " differs from dbfread at row " << i;
  }
  return dbfread;
}

inline std::string RowField(const std::string& row, const std::string& name) {
  size_t at = row.find(name + "=");
  while (at != std::string::npos && at != 0 && row[at - 1] != '|') at = row.find(name + "=", at + 1);
  if (at == std::string::npos) return "<none>";
  size_t end = row.find('|', at);
  return row.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

// The stored bytes of a table (`base` without its extension), its memo and its index, in hex.
inline std::string TableFiles(const std::string& base) {
  std::string all;
  for (const char* ext : {".dbf", ".fpt", ".cdx"}) all += vx::test::Hex(ReadFile(base + ext)) + "\n";
  return all;
}

}  // namespace vx::server::testing
