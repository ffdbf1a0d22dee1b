// The fax job of the demonstration, through the fax log: queued as the client would queue it, then
// taken as the scheduler takes the next sendable job for a port, sent, and written back.
#pragma once

#include <string>

namespace vx::demo {

struct JobRequest {
  std::string page_file;
  std::string dest_fax;
  std::string dest_name;
  std::string subject;
};

// Stores a new Pending job due now; prints its ID. 0 on success.
int QueueJob(const std::string& table, const JobRequest& request);

// Takes the next job sendable on `port`, marks it Sending, runs the class 1 script for it against
// the scripted modem on that port, and stores the session's result (Completed or Failed). The
// engine's log goes to `session_log`. 0 when the fax went through.
int SendNextJob(const std::string& table, int port, const std::string& session_log);

}  // namespace vx::demo
