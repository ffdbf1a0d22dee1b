// A client's outbox against a client window that takes nothing: it ends as stopped once a write
// outlasts its time limit, and as fallen behind, at once and with its queue dropped, when the
// queue would pass its cap.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "server/ClientOutbox.h"

namespace vx::server {
namespace {

constexpr uint32_t kOutboxPeerId = 7;

// A window on a thread of its own that serves what is sent to it only while reading is on, and
// counts the data bytes it takes.
class OutboxPeer {
 public:
  OutboxPeer() : thread_([this] { Run(); }) {
    while (!window_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~OutboxPeer() {
    done_ = true;
    thread_.join();
  }
  HWND Window() const { return window_.load(); }
  void StartReading() { reading_ = true; }
  size_t Received() const { return received_.load(); }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COPYDATA) return DefWindowProcA(hwnd, msg, wParam, lParam);
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    auto* self = reinterpret_cast<OutboxPeer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && cds->dwData == kOutboxPeerId) self->received_ += cds->cbData;
    return 1;
  }
  void Run() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &OutboxPeer::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ClientOutboxTestPeer";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "outbox peer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    while (!done_) {
      if (reading_) vx::user::PumpPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    DestroyWindow(window);
  }

  std::atomic<HWND> window_{nullptr};
  std::atomic<bool> reading_{false}, done_{false};
  std::atomic<size_t> received_{0};
  std::thread thread_;
};

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(ClientOutbox, AClientThatTakesNothingIsStoppedAfterTheTimeLimit) {
  OutboxPeer peer;
  ClientOutbox outbox(nullptr, peer.Window(), kOutboxPeerId, 200);
  outbox.Push(std::vector<uint8_t>(300, 1));
  ASSERT_TRUE(WaitUntil([&] { return outbox.Finished(); }));
  EXPECT_EQ(outbox.Ended(), ClientOutbox::Ending::kStopped);
  EXPECT_EQ(peer.Received(), 0u);
}

TEST(ClientOutbox, AQueuePastItsCapEndsTheOutboxAtOnceAndIsNeverWritten) {
  OutboxPeer peer;
  // A time limit the test never reaches: only the cap can end it.
  ClientOutbox outbox(nullptr, peer.Window(), kOutboxPeerId, 120000);
  const std::vector<uint8_t> frame(64 << 10, 2);
  size_t pushed = 0;
  while (outbox.Ended() == ClientOutbox::Ending::kNone && pushed < 2 * kClientQueueCapBytes) {
    outbox.Push(frame);
    pushed += frame.size();
  }
  EXPECT_EQ(outbox.Ended(), ClientOutbox::Ending::kFellBehind);
  // The writer holds the frames of its first write apart from the queue.
  EXPECT_GT(pushed, kClientQueueCapBytes);
  EXPECT_LE(pushed, kClientQueueCapBytes + kClientBatchBytes + frame.size());
  outbox.Push(frame);  // ignored from now on
  EXPECT_EQ(outbox.Ended(), ClientOutbox::Ending::kFellBehind);

  // The client takes the write in progress; what was queued behind it is gone.
  peer.StartReading();
  ASSERT_TRUE(WaitUntil([&] { return outbox.Finished(); }));
  EXPECT_GT(peer.Received(), 0u);
  EXPECT_LE(peer.Received(), kClientBatchBytes);
  EXPECT_EQ(outbox.Ended(), ClientOutbox::Ending::kFellBehind);
}

}  // namespace
}  // namespace vx::server
