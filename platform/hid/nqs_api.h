// The communication library's calling convention: every export returns int, 0 meaning success;
// every export but NqsInitialize, NqsUninitialize and NqsGetClientId takes the caller's client id
// first. Callers bind the exports by name at run time.
#pragma once

extern "C" {
// Once per device, on the enumerating thread, before NqsEnumWindowsHids returns.
typedef int (*NqsEnumHidCallback)(int value, const char* printerName, const char* portName);
// Every input report, on the library's own thread; `value` is the client id that registered.
typedef int (*NqsReportCallback)(int value, int handle, const unsigned char* report, int length);
// Channel notifications: kind 2 with code 1 (channel open) or 2 (channel failed).
typedef int (*NqsNotificationCallback)(int handle, int kind, int code);
}

namespace vx::hid {

constexpr int kNotifyHid = 2;
constexpr int kNotifyOpenOkay = 1;
constexpr int kNotifyOpenError = 2;
constexpr int kStateFailed = 2;

// The one property the monitor reads, and its answers.
constexpr const char* kTransportProperty =
    "<Name>Transport</Name><Type>String</Type><Access>ReadOnly</Access>";
constexpr const char* kTransportUsb = "USB1";
constexpr const char* kTransportNetwork = "HBN3";

}  // namespace vx::hid
