// Driving the fake transport from tests: its device list file, its journal of what the library
// did, and the socket through which reports and channel notifications reach the library.
//
// The device list holds one device a line: "<port>\t<printer>\t<transport>[\tfailopen]"; a line
// "fail-initialize" makes NqsInitialize fail; '#' starts a comment. The journal is
// "<list>.journal", one line per library event ("initialize", "open <port>", "close <port>",
// "open-scanner <port>", ...). The library listens on "<list>.sock" while it is initialised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::hid {

std::string FakeJournalPath(const std::string& list_file);
std::string FakeSocketPath(const std::string& list_file);
std::vector<std::string> ReadFakeJournal(const std::string& list_file);

// Sends one input report of a device to the library; false when no library listens.
bool InjectFakeReport(const std::string& list_file, const std::string& port,
                      const std::vector<uint8_t>& report);
// Sends a channel notification (code 1 open, 2 failed) of a device.
bool InjectFakeNotification(const std::string& list_file, const std::string& port, int code);

}  // namespace vx::hid
