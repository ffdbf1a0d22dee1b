// A document on a port: StartDocPort asks the fax client where the document goes, the writes
// become page files there, and EndDocPort settles the files and tells the client.
//
// The spooler's job is kept or dropped by what reached the client: a job the client never took
// (no client, no answer, an answer that is not a safe new file) is deleted and StartDocPort fails;
// a document that ends incomplete, or whose notice the client did not take, is deleted with its
// files and EndDocPort fails; only a notice the client took marks the job as sent. Either way the
// port is open again after EndDocPort, never stuck in its document.
#pragma once

#include "platform/kernel/types.h"

namespace peltrane {

class FaxPort;

// The spooler's job control the monitor's build uses: SetJobW for the wide build, SetJobA for the
// 8-bit one (set by its entry); nullptr restores SetJobW.
using JobControlCall = BOOL (*)(HANDLE printer, DWORD job_id, DWORD level, LPBYTE job, DWORD command);
void UseJobControl(JobControlCall call);

// The port's lock is the caller's to hold.
BOOL StartDocument(FaxPort& port, LPCWSTR printer_name, DWORD job_id);
BOOL EndDocument(FaxPort& port);

}  // namespace peltrane
