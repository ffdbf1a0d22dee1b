// The window system's own state: classes, windows, thread queues. One process-wide lock guards the
// window and class tables; each thread queue has its own lock. Window procedures are never called
// with a lock held.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace vx::user {

struct ThreadQueue;

struct WindowClass {
  std::string name;  // UTF-8; compared without case
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  bool unicode = false;
  int cls_extra = 0;
  int wnd_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menu_name;
  std::vector<uint8_t> extra;
  int windows = 0;  // live windows of this class
  bool system = false;
};

enum class WindowState { Creating, Alive, Destroying, Destroyed };

struct Window {
  DWORD handle = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  bool unicode = false;
  DWORD style = 0;
  DWORD ex_style = 0;
  DWORD parent = 0;  // 0: top-level (child of the desktop)
  DWORD owner = 0;
  std::vector<DWORD> children;  // z-order, top first
  std::string text;
  RECT rect = {0, 0, 0, 0};    // window rectangle in the parent's client coordinates
  RECT client = {0, 0, 0, 0};  // client rectangle in window coordinates
  std::vector<uint8_t> extra;
  LONG_PTR user_data = 0;
  LONG_PTR id = 0;  // child id (GWL_ID)
  HINSTANCE instance = nullptr;
  HMENU menu = nullptr;
  HMENU system_menu = nullptr;
  DWORD tid = 0;
  std::shared_ptr<ThreadQueue> queue;
  std::atomic<WindowState> state{WindowState::Creating};
  std::map<std::string, HANDLE> props;
  RECT restore_rect = {0, 0, 0, 0};
  bool redraw_off = false;
  // Painting: the update area (client coordinates, a box), erase and frame requests.
  bool update_pending = false;
  RECT update = {0, 0, 0, 0};
  bool erase_pending = false;
  bool frame_pending = false;
  bool internal_paint = false;
  // The caption's look as WM_NCACTIVATE last set it (a child such as an MDI child window looks
  // active while its frame says so, whatever window has the focus).
  bool caption_active = false;
  HWND hwnd() const { return VxUlongToHandle<HWND>(handle); }
};

// A message sent to a window of another thread (or process), waiting to be served on the target
// window's thread.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  bool unicode = false;
  // Cross-process: the copied bytes and the structure lParam points to.
  std::vector<uint8_t> payload;
  COPYDATASTRUCT copydata = {0, 0, nullptr};
  DWORD sender_pid = 0;
  DWORD sender_tid = 0;
  bool notify_only = false;  // no one waits (SendNotifyMessage, cross-process post of a send)
  // The answer. `done` and `result` are guarded by the sender's queue lock (when a sender thread
  // waits) and written once.
  std::shared_ptr<ThreadQueue> sender;
  std::function<void(LRESULT)> on_reply;  // cross-process: writes the reply packet
  bool done = false;
  LRESULT result = 0;
};

struct Timer {
  DWORD hwnd = 0;
  UINT_PTR id = 0;
  UINT period_ms = 0;
  uint64_t due_ms = 0;
  TIMERPROC proc = nullptr;
};

using KeySnapshot = std::array<BYTE, 256>;

// A posted message; input messages carry the keyboard state of the moment they were made, which
// GetKeyState reports once the thread has retrieved them. That state is what marks a message as
// input: the thread takes input only when no other posted message is waiting.
struct QueuedMessage {
  MSG msg;
  std::shared_ptr<const KeySnapshot> keys;
  // A key from the keyboard: it goes to the window that has the focus when the thread retrieves
  // it, not when it was typed, so keys typed while the program builds a window reach that window.
  bool to_focus = false;
  bool system_key = false;  // Alt held, Alt itself or F10: a system key wherever it goes
};

// One per thread that uses the window system.
struct ThreadQueue {
  explicit ThreadQueue(DWORD tid);
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  // Wakes the thread out of its wait (a message arrived, a reply came back).
  void Wake();
  // Clears the wake signal before the thread checks its state.
  void DrainWake();

  const DWORD tid;
  int wake_fd = -1;  // an eventfd: the thread's waits poll it
  std::atomic<bool> wake_pending{false};  // a signal is in wake_fd and not yet taken
  // An auto-reset kernel event set with every wake, made when the thread first waits on kernel
  // objects and input together.
  std::atomic<HANDLE> wake_event{nullptr};

  std::mutex mu;
  std::deque<QueuedMessage> posted;
  std::deque<std::shared_ptr<SentMessage>> incoming;
  std::vector<Timer> timers;
  bool quit_posted = false;
  int quit_code = 0;
  bool alive = true;

  // Owned by the thread itself (no lock needed).
  std::vector<std::shared_ptr<SentMessage>> serving;  // sent messages being handled, innermost last
  bool activity = false;  // something happened since the idle hook last ran
  IdleHook idle_hook;
  MSG last_msg = {};
  KeySnapshot keys = {};  // the key state as of the last input message retrieved
  bool keys_synced = false;
};

// ---- Process-wide state ----------------------------------------------------------------------
std::recursive_mutex& Lock();
// The popup menu window class and its procedure (menus.cpp).
inline constexpr const char* kPopupMenuClass = "#32768";
LRESULT CALLBACK PopupMenuWindowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp);
using Guard = std::lock_guard<std::recursive_mutex>;

// The calling thread's queue (created on first use).
ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> CurrentQueuePtr();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD tid);

// Local windows. Null when the handle names no live window of this process.
std::shared_ptr<Window> FindWindowObject(HWND hwnd);
std::shared_ptr<Window> FindWindowObject(DWORD handle);
// Every live window of this process (copies of the pointers, taken under the lock).
std::vector<std::shared_ptr<Window>> AllWindows();
void RegisterWindowObject(const std::shared_ptr<Window>& w);
void RemoveWindowObject(DWORD handle);
// Top-level windows of this process, z-order top first.
std::vector<DWORD>& TopLevelOrder();
DWORD DesktopHandle();
// The topmost visible, enabled window owned (directly or not) by a top-level window; 0: none.
DWORD EnabledPopupOf(DWORD owner);
// Pointer motion the X server reported over one of our top-level windows (0: not known), at a
// screen point: that window is the topmost there, whatever our own order says.
void InjectMouseMoveOver(DWORD top, int x, int y);
// Where the pointer is (GetCursorPos) and over which of our top-level windows (0: none that takes
// the mouse, such as a tray icon's own X window), without delivering a mouse message.
void NotePointer(DWORD top, int x, int y);

// Text conversions at the A/W boundary.
std::string ToUtf8(LPCWSTR text);
std::string ToUtf8(LPCWSTR text, size_t length);
std::u16string ToUtf16(LPCSTR text);
std::u16string ToUtf16(const std::string& text);
bool EqualNoCase(const std::string& a, const std::string& b);
// "#123" for an integer name (a pointer value below 0x10000).
std::string IntegerName(const void* name);

// Last error and thread identity (one place, so the kernel's own can take over).
void SetError(DWORD error);
// Whether a modal test hook answers modal windows (rather than the default rule).
bool ModalHookSet();
DWORD ProcessId();

// Delivers a message to a window procedure of this thread, with the WH_CALLWNDPROC(RET) hooks and
// the A/W conversion of text messages. `served` is the message when it came from another thread or
// process (the hooks are told where a message came from).
LRESULT CallProcedure(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp,
                      bool unicode_caller, const SentMessage* served = nullptr);
LRESULT SendImpl(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool unicode);
bool PostImpl(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Posts to a thread queue (no checks on the window).
void PostToQueue(ThreadQueue& q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                 std::shared_ptr<const KeySnapshot> keys = nullptr);
// Posts a keyboard key to a thread queue, addressed to `hwnd` until the thread retrieves it.
void PostKeyToQueue(ThreadQueue& q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                    std::shared_ptr<const KeySnapshot> keys, bool system_key);
// Where a key the thread of `q` retrieves now goes: the focus window, or with no focus the active
// window (as a system key). No window when either belongs to another thread.
struct KeyTarget {
  HWND hwnd = nullptr;
  bool system = false;
};
KeyTarget KeyTargetFor(const ThreadQueue& q);
// WM_KEYDOWN/UP, or WM_SYSKEYDOWN/UP for a system key.
UINT KeyMessage(bool down, bool system);
// Waits for the thread's wake signal and, when `extra_fd` >= 0, for that descriptor to be readable;
// gives the descriptor's poll events (0 when it was not ready).
short WaitWithQueue(ThreadQueue& q, int extra_fd, int timeout_ms);
// Milliseconds left until `deadline` (~0: none, gives -1).
int TimeoutUntil(uint64_t deadline);
uint64_t DeadlineAfter(UINT timeout_ms);
// Serves the messages sent to the calling thread; returns how many.
int ServeIncoming(ThreadQueue& q);

// Hooks.
bool HooksInstalled(int kind);
LRESULT CallHookChain(int kind, int code, WPARAM wp, LPARAM lp);

// Geometry and painting pieces the other files share.
POINT ClientOriginOnScreen(const Window& w);
POINT WindowOriginOnScreen(const Window& w);
void ComputeClientRect(const std::shared_ptr<Window>& w, bool send_nccalcsize);
void InvalidateWindow(const std::shared_ptr<Window>& w, const RECT* rect, bool erase,
                      bool children);
bool ReallyVisible(const Window& w);
std::shared_ptr<Window> FindPaintWindow(DWORD tid, HWND filter);
// The property of a window drawn above its siblings whatever the z-order (a dropped list).
inline constexpr const char* kDrawnAboveSiblings = "vx.above";
bool DrawnAboveSiblings(const Window& w);
void ForgetWindowInput(DWORD handle);
void ForgetWindowTimers(Window& w);
void ForgetWindowMenus(Window& w);
// Before the system menu opens: Restore, Move, Size, Minimize and Maximize are enabled exactly
// when the window's styles and state allow them (Size only with a sizing frame, Maximize only
// with a maximise box, Restore only when minimised or maximised). The owner may grey more when
// it hears of the menu.
void PrepareSystemMenu(HWND hwnd, HMENU menu);
void DestroySurfaceOf(const Window& w);
// Sizes a top-level window's memory surface to its window rectangle.
void SizeSurfaceOf(const Window& w);
// Clears the active window (when nothing else can take activation). `heir`, when not 0, is the
// disabled owner that takes the activation once it is enabled again (ActivateIfHeir).
void ForgetActive(DWORD handle, DWORD heir);
// Called as a top-level window is enabled: activates it if it is the heir of the activation.
void ActivateIfHeir(HWND hwnd);
// The task bar the work area leaves at the bottom of the screen.
constexpr int kTaskBarHeight = 28;
// The default erase (class brush over the client area) and frame drawing.
LRESULT EraseWithClassBrush(const Window& w, HDC dc);
void PaintNonClient(const Window& w);
// Where a frame's caption and its buttons lie, in window coordinates; absent parts are empty.
struct CaptionLayout {
  RECT caption = {0, 0, 0, 0};
  RECT close = {0, 0, 0, 0}, maximize = {0, 0, 0, 0}, minimize = {0, 0, 0, 0}, system_menu = {0, 0, 0, 0};
};
CaptionLayout LayOutCaption(const Window& w);
void PaintCaptionButtons(const Window& w, HDC dc, const CaptionLayout& layout);
// Follows a drag begun by a press of the left button (a scroll bar's thumb, a caption): `h` keeps
// the mouse, `moved` hears each screen point the pointer passes until the button goes up. False
// when Escape cancelled the drag.
bool FollowDrag(HWND h, const std::function<void(POINT)>& moved);
// Moves a window with the mouse from a press on its caption at screen point `from` until the
// left button goes up (Escape puts it back).
void TrackMove(HWND hwnd, POINT from);
// A window's menu bar: where it lies in the window (window coordinates), its items' places across
// `bar` (an empty rectangle for an item the bar does not show), and its items' texts in a row, the
// highlighted one (the item a person selected) drawn selected.
RECT MenuBarRect(const Window& w);
// The character after the single '&' of a control's or a menu item's text, lower-cased, or 0
// ("&&" stands for an ampersand).
int MnemonicOf(const char* text);
std::vector<RECT> LayOutMenuBar(HMENU menu, RECT bar);
void PaintMenuBar(HMENU menu, HDC dc, RECT bar);
int MenuBarHighlight(HMENU menu);
void SetMenuBarHighlight(HMENU menu, int item);
// Private SetWindowPos flags that tell WM_WINDOWPOSCHANGED whether the client area moved or changed
// size.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;
// Moves activation, focus and capture away from a window that is going.
void LeaveActivationAndFocus(const Window& w);
// The frame widths and caption height a style gives (shared by AdjustWindowRectEx and
// WM_NCCALCSIZE).
RECT NonClientInsets(DWORD style, DWORD ex_style, bool menu);

// The cross-process side: directory updates and transport (directory.cpp, transport.cpp).
void PublishWindow(const Window& w);
void UnpublishWindow(DWORD handle);
DWORD AllocateWindowHandle();
bool IsForeignWindow(DWORD handle, DirectoryEntry* entry);
// Sends to a window that is not in this process's table: through the route this thread used last
// for it, or through the directory. Fails with ERROR_INVALID_WINDOW_HANDLE when no live process
// lists the window.
LRESULT SendToForeignWindow(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT timeout_ms, bool* ok);
bool PostToProcess(const DirectoryEntry& target, UINT msg, WPARAM wp, LPARAM lp);
// Makes sure this process serves its socket.
void EnsureServing();

namespace ctl {
// Draws the frame scroll bar `bar` (SB_HORZ, SB_VERT) of `h` into `r` of a frame context.
void DrawFrameScrollBar(HWND h, HDC dc, int bar, const RECT& r);
// A press of the left button on a window's frame scroll bar `bar` at a screen point.
void TrackFrameScrollBar(HWND h, int bar, POINT screen);
}  // namespace ctl

}  // namespace vx::user
