/*
 * Reads, checks and builds the header of a table file. MakeSchema is the common gate for columns:
 * it normalises and checks them and computes their offsets, and ParseDbfHeader sends the columns
 * it reads through it too. Reading takes two steps, since DbfHeaderLength needs only the prologue
 * and tells how many bytes ParseDbfHeader must then be given. Failures set `error` and leave the
 * output untouched.
 */
#include "platform/rqsdb/dbf_format.h"

#include <cctype>
#include <ctime>

#include "platform/rqsdb/bytes.h"

namespace vx::rqsdb {

namespace {

constexpr size_t kDescriptor = 32;

// Normalises as well as checks: name and type become upper case, and decimals are cleared for the
// types that have none.
bool CheckField(FieldDef& f, std::string& error) {
  // Ten characters plus a terminating zero fill the 11 name bytes of a descriptor.
  if (f.name.empty() || f.name.size() > 10) {
    error = "column name \"" + f.name + "\" must have 1 to 10 characters";
    return false;
  }
  for (char& c : f.name) {
    // The cast matters because isalnum is undefined for negative values, which bytes above 127 can
    // be where char is signed.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
      error = "column name \"" + f.name + "\" has a character other than letters, digits and _";
      return false;
    }
    c = char(std::toupper(static_cast<unsigned char>(c)));
  }
  f.type = char(std::toupper(static_cast<unsigned char>(f.type)));
  switch (f.type) {
    case 'C':
      if (f.len < 1 || f.len > 254) { error = "character column " + f.name + " needs a width of 1 to 254"; return false; }
      f.dec = 0;
      break;
    case 'N':
    case 'F':
      // Decimals need room for a leading digit and the point, so a width of 5 allows at most 3
      // decimals, as in 9.999.
      if (f.len < 1 || f.len > 20 || f.dec < 0 || (f.dec > 0 && f.dec > f.len - 2)) {
        error = "numeric column " + f.name + " has a bad width or decimals";
        return false;
      }
      break;
    case 'D': if (f.len != 8) { error = "date column " + f.name + " must be 8 wide"; return false; } f.dec = 0; break;
    case 'L': if (f.len != 1) { error = "logical column " + f.name + " must be 1 wide"; return false; } f.dec = 0; break;
    case 'M':
      if (f.len != 10 && f.len != 4) { error = "memo column " + f.name + " must be 10 (or 4) wide"; return false; }
      f.dec = 0;
      break;
    default:
      error = std::string("column ") + f.name + " has unknown type '" + f.type + "'";
      return false;
  }
  return true;
}

}  // namespace

bool MakeSchema(std::vector<FieldDef> fields, Schema& out, std::string& error) {
  if (fields.empty() || fields.size() > 255) {
    error = "a table needs 1 to 255 columns";
    return false;
  }
  Schema s;
  // Byte 0 of a record is the deletion flag, so columns start at 1. Widths 10 and 5 give offsets 1
  // and 11 and a record length of 16.
  int offset = 1;
  for (FieldDef& f : fields) {
    if (!CheckField(f, error)) return false;
    f.offset = offset;
    offset += f.len;
    // Looked up after CheckField has upper-cased the name, so id and ID clash, and before the
    // column is added, so it does not find itself.
    if (s.Find(f.name) >= 0) {
      error = "column " + f.name + " appears twice";
      return false;
    }
    s.fields.push_back(f);
  }
  // Keeps the record length within the header's 16-bit field.
  if (offset > 65500) {
    error = "record too long";
    return false;
  }
  s.record_len = offset;
  out = std::move(s);
  return true;
}

size_t DbfHeaderLength(const uint8_t* data, size_t size, std::string& error) {
  if (size < kDbfPrologue) {
    error = "table header is shorter than 32 bytes";
    return 0;
  }
  uint8_t v = data[0];
  if (v != 0x30 && v != 0x03 && v != 0x83 && v != 0xF5 && v != 0x31) {
    error = "not an xBase table (version byte)";
    return 0;
  }
  size_t len = Le16(data + 8);
  // The smallest header is a prologue, one descriptor and the terminator: 65 bytes.
  if (len < kDbfPrologue + kDescriptor + 1) {
    error = "table header length is too small";
    return 0;
  }
  return len;
}

bool ParseDbfHeader(const uint8_t* data, size_t size, DbfHeader& out, std::string& error) {
  size_t header_len = DbfHeaderLength(data, size, error);
  if (!header_len) return false;
  if (size < header_len) {
    error = "table header is truncated";
    return false;
  }
  DbfHeader h;
  h.version = data[0];
  h.record_count = Le32(data + 4);
  h.header_len = uint16_t(header_len);
  h.flags = data[28];
  h.stamp = Le32(data + kDbfStampOffset);
  uint16_t record_len = Le16(data + 10);
  std::vector<FieldDef> fields;
  size_t pos = kDbfPrologue;
  for (;;) {
    if (pos >= header_len) {
      error = "column descriptors have no terminator";
      return false;
    }
    // Tested before the room for a descriptor, because the terminator may be the header's last
    // byte. Bytes between it and the header length are ignored.
    if (data[pos] == 0x0D) break;
    if (pos + kDescriptor > header_len) {
      error = "column descriptor runs past the header";
      return false;
    }
    const uint8_t* d = data + pos;
    FieldDef f;
    size_t n = 0;
    while (n < 11 && d[n]) ++n;
    if (n == 11) {
      error = "column name is not terminated";
      return false;
    }
    f.name.assign(reinterpret_cast<const char*>(d), n);
    f.type = char(d[11]);
    f.len = d[16];
    f.dec = d[17];
    fields.push_back(f);
    pos += kDescriptor;
  }
  // Offsets in the descriptors are not read. MakeSchema computes them from the widths, and the
  // record length check that follows catches columns that do not add up.
  if (!MakeSchema(std::move(fields), h.schema, error)) return false;
  if (h.schema.record_len != record_len) {
    error = "record length does not match the columns";
    return false;
  }
  out = std::move(h);
  return true;
}

uint8_t DbfVersionFor(const Schema& schema) {
  for (const FieldDef& f : schema.fields)
    if (f.type == 'M') return kDbfVersionWithMemo;
  return kDbfVersionNoMemo;
}

// The 10-wide memo is what tells the two uses of version 0x30 apart; a table of that version with
// no such column is not old in this sense.
bool IsOldLayout(const DbfHeader& header) {
  if (header.version != kDbfVersionOld) return false;
  for (const FieldDef& f : header.schema.fields)
    if (f.type == 'M' && f.len == 10) return true;
  return false;
}

// Two columns give 32 + 64 + 1 = 97 bytes.
size_t DbfHeaderLengthFor(const Schema& schema) { return kDbfPrologue + schema.fields.size() * kDescriptor + 1; }

// The header length is worked out from the columns and `h.header_len` is ignored, while version,
// flags and stamp are taken as given.
std::vector<uint8_t> BuildDbfHeader(const DbfHeader& h) {
  size_t n = h.schema.fields.size();
  size_t len = DbfHeaderLengthFor(h.schema);
  std::vector<uint8_t> out(len, 0);
  out[0] = h.version;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // tm_year counts from 1900, so 2005 is 105 and is stored as 5.
  out[1] = uint8_t(tm.tm_year % 100);
  out[2] = uint8_t(tm.tm_mon + 1);
  out[3] = uint8_t(tm.tm_mday);
  PutLe32(&out[4], h.record_count);
  PutLe16(&out[8], uint16_t(len));
  PutLe16(&out[10], uint16_t(h.schema.record_len));
  PutLe32(&out[kDbfStampOffset], h.stamp);
  out[28] = h.flags;
  for (size_t i = 0; i < n; ++i) {
    const FieldDef& f = h.schema.fields[i];
    uint8_t* d = &out[kDbfPrologue + i * kDescriptor];
    // The buffer starts zeroed, so the name is terminated without writing the zero.
    for (size_t k = 0; k < f.name.size() && k < 10; ++k) d[k] = uint8_t(f.name[k]);
    d[11] = uint8_t(f.type);
    PutLe32(d + 12, uint32_t(f.offset));
    d[16] = uint8_t(f.len);
    d[17] = uint8_t(f.dec);
    if (f.type == 'M') d[18] = 0x04;  // binary column flag for memo
  }
  out[kDbfPrologue + n * kDescriptor] = 0x0D;
  return out;
}

}  // namespace vx::rqsdb
