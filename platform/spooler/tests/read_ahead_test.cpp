// The backend's reader: everything a slow writer sends arrives whole and in order, the end of the
// input ends it, a piece ends at its mark, and a stop ends a wait for input that does not come.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler/cups/read_ahead.h"

namespace vx::spooler {
namespace {

TEST(ReadAhead, PiecesArriveWholeAndInOrderThenTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string sent;
  for (int i = 0; i < 3000; ++i) sent += std::to_string(i) + ",";
  ReadAhead reader(fds[0]);
  std::thread writer([&] {
    // Pieces of odd sizes with pauses between them, larger than a pipe holds all told.
    for (size_t at = 0; at < sent.size(); at += 997) {
      const size_t n = std::min<size_t>(997, sent.size() - at);
      ASSERT_EQ(write(fds[1], sent.data() + at, n), ssize_t(n));
      if (at % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(fds[1]);
  });
  std::string got;
  uint8_t buffer[300];
  long n;
  while ((n = reader.Take(buffer, sizeof buffer, nullptr)) > 0) got.append(reinterpret_cast<char*>(buffer), size_t(n));
  writer.join();
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got, sent);
  EXPECT_EQ(reader.Take(buffer, sizeof buffer, nullptr), 0) << "the end stays the end";
  close(fds[0]);
}

TEST(ReadAhead, APieceEndsAfterTheFirstMarkInIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string sent = "rowENDPGENDPGrow-ENDP";
  ASSERT_EQ(write(fds[1], sent.data(), sent.size()), ssize_t(sent.size()));
  close(fds[1]);
  ReadAhead reader(fds[0]);
  uint8_t buffer[64];
  std::vector<std::string> pieces;
  for (long n; (n = reader.Take(buffer, sizeof buffer, nullptr, "ENDPG")) > 0;)
    pieces.emplace_back(reinterpret_cast<char*>(buffer), size_t(n));
  EXPECT_EQ(pieces, (std::vector<std::string>{"rowENDPG", "ENDPG", "row-ENDP"}));
  // The size still bounds a piece before its mark.
  int more[2];
  ASSERT_EQ(pipe(more), 0);
  ASSERT_EQ(write(more[1], "abcdENDPG", 9), 9);
  close(more[1]);
  ReadAhead bounded(more[0]);
  EXPECT_EQ(bounded.Take(buffer, 3, nullptr, "ENDPG"), 3);
  EXPECT_EQ(bounded.Take(buffer, sizeof buffer, nullptr, "ENDPG"), 6);
  close(fds[0]);
  close(more[0]);
}

TEST(ReadAhead, AStopEndsAWaitForInputThatDoesNotCome) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ReadAhead reader(fds[0]);
  ASSERT_EQ(write(fds[1], "ab", 2), 2);
  uint8_t buffer[8];
  EXPECT_EQ(reader.Take(buffer, sizeof buffer, [] { return false; }), 2);
  const auto begin = std::chrono::steady_clock::now();
  const auto stop_after = begin + std::chrono::milliseconds(200);
  EXPECT_EQ(reader.Take(buffer, sizeof buffer, [&] { return std::chrono::steady_clock::now() > stop_after; }), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  // The reading thread still holds the read end; the write end's closing lets it finish.
  close(fds[1]);
  EXPECT_EQ(reader.Take(buffer, sizeof buffer, nullptr), 0);
  close(fds[0]);
}

}  // namespace
}  // namespace vx::spooler
