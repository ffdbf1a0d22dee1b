// The monitor's side of the talk with the fax client: finding the client's endpoint window,
// starting the client as the printing user when it does not run, asking it for a document's
// target file and telling it when the document is done.
//
// Every wait has a limit (ClientWaits): a client that never starts, never sets its event or never
// answers ends that step with an error, and the spooler's thread is free again. The stream lives
// only inside one entry: Connect makes it, the entry deletes it before it returns.
#pragma once

#include <string>

#include "platform/kernel/types.h"
#include "portmonitor/MonitorMessages.h"

#ifndef ERROR_NOT_CONNECTED
#define ERROR_NOT_CONNECTED 2250L  // the fax client is not reachable
#endif

namespace peltrane {

class FaxPort;

struct ClientWaits {
  // A started client sets "Corvane3in1IdleEvent". Its first start asks a person questions on the
  // display before it does: the wait ends when the client does, or after ten minutes.
  DWORD start_ms = 600000;
  DWORD foreground_ms = 10000;  // a running client sets "Corvane3in1ForeGround"
  DWORD answer_ms = 60000;      // the client answers a file-name request
  DWORD poll_ms = 25;           // the answer loop sleeps this long when nothing arrives
};
const ClientWaits& CurrentClientWaits();
// Shorter waits for a test (nullptr restores the defaults).
void SetClientWaitsForTesting(const ClientWaits* waits);

// TRUE when the port holds a stream connected to the client. A client that runs is asked to come
// to the front when `bring_to_front` is set; one that does not run is started and waited for.
// FALSE with the last error and `why` set otherwise (the port then holds no stream).
bool ConnectToFaxClient(FaxPort& port, bool bring_to_front, std::string& why);

// Starts `application` with the command word as its whole command line, as the user the calling
// thread impersonates. The process handle (the caller closes it), or null with the last error.
HANDLE LaunchClientProgram(const std::u16string& application, const char16_t* command_word);

// How the monitor starts the client. The wide build starts it as the printing user (above); the
// 8-bit build starts it as the spooler's own user (EightBitEntries.h). The entry that builds the
// monitor chooses; nullptr restores the wide launcher.
using ClientLauncher = HANDLE (*)(const std::u16string& application, const char16_t* command_word);
void UseClientLauncher(ClientLauncher launcher);

// Asks the client for the document's target file and waits for the answer. TRUE with `path`
// (not yet checked as a target); FALSE with `why` and the last error when the client did not
// answer in time, went away, or answered with something that is not one path.
bool RequestTargetFileName(FaxPort& port, std::string& path, std::string& why);

// The job-done notice. FALSE when the port holds no stream, the record cannot hold the path, or
// the client did not take both writes.
bool SendJobDoneNotice(FaxPort& port, const JobDoneRecord& record);

// The client window that answers now and its process: recorded when a client names a document's
// file, compared when the document fails. Null and 0 when no client runs.
void CurrentClient(HWND& window, DWORD& process);

// Tells the client that named the port's target path (see FaxPort::naming_client) that the
// document failed with `error` (a job-done notice with kJobDoneFailed), so it does not wait for
// the file. No client is started for it, and a client other than the one that named the path is
// not told. FALSE when no client took the notice.
bool SendJobFailedNotice(FaxPort& port, DWORD error);

// Disconnects and deletes the port's stream, if any.
void DropClientStream(FaxPort& port);

}  // namespace peltrane
