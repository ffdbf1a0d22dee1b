// The bytes the monitor and the fax client trade, checked against the layout byte by byte, and
// the checks on the client's answer and on a target path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "portmonitor/ClientAnswer.h"
#include "portmonitor/MonitorMessages.h"
#include "tools/testmain/vx_test.h"

namespace peltrane {
namespace {

namespace fs = std::filesystem;

// Takes the first vector by value, so it can append to its own copy and return it. Calls can
// therefore be nested to build a whole stream from headers and bodies without changing the inputs.
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MonitorMessages, RequestAndNoticeHaveTheirExactLayout) {
  // The length field counts the header as well as the body: 12 header bytes plus the 7 letters of
  // the name and its NUL make 20.
  const std::vector<uint8_t> request = Join(EncodeHeader({kMonitorMagic, 20, kFileNameRequest}), FileNameRequestBody());
  // Each header field is four bytes, low byte first, in the order magic, length, type. The type of
  // a file name request is 0, so the last four header bytes are all zero.
  const std::vector<uint8_t> expected_request = {0x64, 0x26, 0x03, 0x00, 20, 0, 0, 0, 0, 0, 0, 0,
                                                 'C', 'o', 'r', 'v', 'a', 'n', 'e', 0};
  EXPECT_EQ(request, expected_request);

  std::vector<uint8_t> record;
  // 0x0102 has two different bytes, so a swapped byte order in the page count would show up in
  // record[0] and record[1].
  ASSERT_TRUE(EncodeJobDoneRecord({0x0102, "/a/fax.tif", kJobDoneColour}, record));
  // Two bytes of page count, a 128-byte path field and two bytes of flags make 132, which puts the
  // flags at offset 130.
  ASSERT_EQ(record.size(), 132u);
  EXPECT_EQ(record[0], 0x02);
  EXPECT_EQ(record[1], 0x01);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[2])), "/a/fax.tif");
  EXPECT_EQ(record[130], 4);
  EXPECT_EQ(record[131], 0);

  // The client's reader takes both back, however the bytes are cut.
  const std::vector<uint8_t> stream = Join(request, Join(EncodeHeader({kMonitorMagic, 144, kJobDone}), record));
  MonitorMessageReader reader;
  std::vector<MonitorMessageReader::Message> got;
  // Next is drained after each single byte. It must answer false without failing while a message
  // is still incomplete, then give the request at byte 20 and the notice at byte 164, which is 20
  // + 144.
  for (uint8_t byte : stream) {
    reader.Append(&byte, 1);
    for (MonitorMessageReader::Message m; reader.Next(m);) got.push_back(m);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].client_name, "Corvane");
  EXPECT_EQ(got[1].job_done.pages, 0x0102);
  EXPECT_EQ(got[1].job_done.path, "/a/fax.tif");
  EXPECT_EQ(got[1].job_done.flags, kJobDoneColour);
}

TEST(MonitorMessages, PathsTheNoticeCannotHoldAreRefusedNotCut) {
  std::vector<uint8_t> record;
  // The path field has 128 bytes and one of them is kept for the NUL, so 127 characters is the
  // longest path that fits.
  EXPECT_TRUE(EncodeJobDoneRecord({1, std::string(127, 'p'), 0}, record));
  EXPECT_FALSE(EncodeJobDoneRecord({1, std::string(128, 'p'), 0}, record));
}

TEST(MonitorMessages, TheClientsReaderRefusesMalformedMessages) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"wrong magic", EncodeHeader({0x12345, 20, kFileNameRequest})},
      {"unknown type", EncodeHeader({kMonitorMagic, 20, 7})},
      {"notice of the wrong size", EncodeHeader({kMonitorMagic, 143, kJobDone})},
      {"request without a body", EncodeHeader({kMonitorMagic, 12, kFileNameRequest})},
      {"request of 4 GB", EncodeHeader({kMonitorMagic, 0xFFFFFFFF, kFileNameRequest})},
      {"request without its NUL", Join(EncodeHeader({kMonitorMagic, 14, kFileNameRequest}), {'C', 'o'})},
      {"notice path without a NUL",
       Join(EncodeHeader({kMonitorMagic, 144, kJobDone}), std::vector<uint8_t>(132, 'x'))},
  };
  // Next also returns false when it merely needs more bytes, so failed() is checked too. It tells
  // a refused message from an unfinished one.
  for (const Case& c : cases) {
    MonitorMessageReader reader;
    // Several cases hold only a header. They must fail at once, which shows that a bad magic, type
    // or length is refused before any body arrives. The 4 GB request must not leave the reader
    // waiting for that many bytes.
    reader.Append(c.bytes.data(), c.bytes.size());
    MonitorMessageReader::Message m;
    EXPECT_FALSE(reader.Next(m)) << c.what;
    EXPECT_TRUE(reader.failed()) << c.what;
  }
}

TEST(ClientAnswer, IsOnePathWithItsNulInAnyPieces) {
  struct Case {
    const char* what;
    // Pieces with a NUL inside are built with an explicit length, because a string made from a
    // plain literal would end at the first NUL.
    std::vector<std::string> pieces;
    AnswerReader::Status status;
  } cases[] = {
      {"whole", {std::string("/p/a.tif\0", 9)}, AnswerReader::kComplete},
      {"in pieces", {"/p/", "a.t", std::string("if\0", 3)}, AnswerReader::kComplete},
      {"no NUL yet", {"/p/a.tif"}, AnswerReader::kPending},
      {"empty", {std::string("\0", 1)}, AnswerReader::kRefused},
      {"bytes after the NUL", {std::string("/p\0x", 4)}, AnswerReader::kRefused},
      {"a second path", {std::string("/p\0", 3), std::string("/q\0", 3)}, AnswerReader::kRefused},
      {"263 bytes fit", {std::string(263, 'a') + '\0'}, AnswerReader::kComplete},
      {"264 do not", {std::string(264, 'a')}, AnswerReader::kRefused},
      {"nor across pieces", {std::string(200, 'a'), std::string(64, 'a')}, AnswerReader::kRefused},
  };
  for (const Case& c : cases) {
    AnswerReader reader;
    // The status is read only after the last piece. In the second-path case the first piece is a
    // complete answer by itself, and the bytes that follow must turn it into a refusal. The limit
    // is 264 bytes with the NUL, counted over all pieces: 200 + 64 characters leave no room for
    // it.
    for (const std::string& p : c.pieces) reader.Take(reinterpret_cast<const uint8_t*>(p.data()), p.size());
    EXPECT_EQ(reader.status(), c.status) << c.what;
    if (c.status == AnswerReader::kComplete) {
      // The NUL ends the answer but is not part of the path handed on.
      EXPECT_EQ(reader.path().find('\0'), std::string::npos) << c.what;
    }
  }
}

TEST(ClientAnswer, ATargetIsANewOrReservedEmptyFileInTheClientsFolder) {
  const std::string folder = vx::test::Root() + "/user/Application Data/Halvyn";
  const std::string elsewhere = vx::test::Root() + "/machine";
  fs::create_directories(folder + "/printer");
  fs::create_directories(elsewhere);
  // One byte is enough to make this file count as used, while the next two files are created
  // empty.
  std::ofstream(folder + "/printer/old.tif") << "x";
  std::ofstream(folder + "/printer/reserved.tif");
  std::ofstream(elsewhere + "/empty.tif");
  // The link points to an empty file, so a check that followed links would accept it as reserved.
  fs::create_symlink(elsewhere + "/empty.tif", folder + "/printer/link.tif");
  // A linked folder inside the client's folder leads outside it, so the links among the parent
  // folders matter as well as the last name.
  fs::create_symlink(elsewhere, folder + "/linked");
  fs::create_directories(folder + "/printer/folder.tif");
  // This folder's path starts with the client folder's whole path as text. A bare prefix
  // comparison would accept files in it; the match has to end at a separator.
  fs::create_directories(vx::test::Root() + "/user/Application Data/Halvyn2");
  struct Case {
    std::string path;
    bool ok;
  } cases[] = {
      {folder + "/printer/new.tif", true},
      {folder + "/printer/reserved.tif", true},
      {folder + "\\printer\\new.tif", true},
      {folder + "\\printer\\reserved.tif", true},
      {folder + "/new.tif", true},
      {folder + "/printer/old.tif", false},
      {folder + "/printer/link.tif", false},
      {folder + "/linked/empty.tif", false},
      {folder + "/linked/new.tif", false},
      {folder + "/printer/folder.tif", false},
      {folder + "/missing/new.tif", false},
      {folder + "/printer/../../x.tif", false},
      {folder + "/./printer/new.tif", false},
      {folder + "//printer/new.tif", false},
      {folder + "/printer/", false},
      {folder, false},
      {vx::test::Root() + "/user/Application Data/Halvyn2/new.tif", false},
      {"printer/new.tif", false},
      {folder + "/printer/a\nb.tif", false},
      {folder + "/printer/" + std::string(128, 'x'), false},
  };
  // CheckTargetPath returns an empty text for an accepted path and a non-empty one for a refusal.
  // Backslashes count as separators, but dot parts, doubled separators and control characters are
  // refused. The last case has a name of 128 characters, already longer than the 127 a job notice
  // can carry.
  for (const Case& c : cases) EXPECT_EQ(CheckTargetPath(c.path, folder).empty(), c.ok) << c.path;
  // The folder is the client's own, in the application data folder the client finds.
  EXPECT_EQ(ClientDataFolder(), vx::test::Root() + "/user/Application Data/Halvyn");
}

}  // namespace
}  // namespace peltrane
