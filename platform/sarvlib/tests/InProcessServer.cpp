/*
 * Runs a ServerComm on one thread that builds, polls and destroys it, while the constructor waits
 * for ready_ so that comm_ exists once it returns. Stop() joins that thread and leaves comm_
 * empty, so PostEvent must come before it.
 */
#include "platform/sarvlib/tests/InProcessServer.h"

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

namespace vx::sarvlib::testing {

InProcessServer::InProcessServer(server::FaxListServices* list, server::FaxLogServices* log) {
  thread_ = std::thread([this, list, log] {
    comm_ = std::make_unique<server::ServerComm>(GetModuleHandleA(nullptr), list, log, &sink_, [] {});
    ready_ = true;
    while (!stop_) {
      vx::user::PumpPendingMessages();
      comm_->ServerPoll();
      // Wakes early for queued input, otherwise after 50 ms, so stop_ is noticed without a
      // message.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    comm_.reset();
  });
  while (!ready_) Sleep(1);
}

InProcessServer::~InProcessServer() { Stop(); }

void InProcessServer::Stop() {
  // Lets the destructor follow an explicit Stop().
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
}

void InProcessServer::PostEvent(int16_t list, int16_t operation, const void* data, size_t size) {
  comm_->PostEvent(list, operation, data, size);
}

}  // namespace vx::sarvlib::testing
