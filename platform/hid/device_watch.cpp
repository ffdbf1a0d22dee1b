/*
 * Runs one thread that sleeps in poll on two descriptors, an event source and a wake pipe, and
 * calls the handler once for a batch of relevant events. Start picks the source, udev or inotify,
 * and gives up what it has opened if a step fails. Stop writes to the pipe, joins the thread and
 * then closes the descriptors. It must not be called from the handler, since the thread would then
 * join itself.
 */
#include "platform/hid/device_watch.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vx::hid {

DeviceWatch::~DeviceWatch() { Stop(); }

bool DeviceWatch::Start(std::function<void()> changed, std::string* why) {
  // A second Start while the watch runs keeps the first handler and drops the new one.
  if (fd_ >= 0) return true;
  const char* fake = getenv("VX_NQS_FAKE");
  std::string fake_name;
  if (fake && *fake) {
    std::string list = fake;
    size_t slash = list.rfind('/');
    std::string folder = slash == std::string::npos ? "." : list.substr(0, slash);
    fake_name = slash == std::string::npos ? list : list.substr(slash + 1);
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Watching the folder rather than the file also catches a list replaced by rename, which a
    // watch on the old file would miss.
    if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
      if (why) *why = std::string("cannot watch the device list: ") + strerror(errno);
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      return false;
    }
  } else {
    udev* context = udev_new();
    udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
    if (!monitor) {
      if (why) *why = "no udev monitor";
      if (context) udev_unref(context);
      return false;
    }
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device");
    udev_monitor_enable_receiving(monitor);
    udev_ = context;
    monitor_ = monitor;
    fd_ = udev_monitor_get_fd(monitor);
  }
  if (pipe2(wake_, O_CLOEXEC) != 0) {
    if (why) *why = strerror(errno);
    Stop();
    return false;
  }
  thread_ = std::thread([this, changed = std::move(changed), fake_name] {
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      bool relevant = false;
      if (monitor_) {
        while (udev_device* device = udev_monitor_receive_device(static_cast<udev_monitor*>(monitor_))) {
          const char* action = udev_device_get_action(device);
          if (action && (!strcmp(action, "add") || !strcmp(action, "remove"))) relevant = true;
          udev_device_unref(device);
        }
      } else {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
          for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            // The fake transport writes its journal into the same folder, so without the name test
            // its journal lines would call the handler too.
            if (event->len && fake_name == event->name) relevant = true;
            p += sizeof(inotify_event) + event->len;
          }
        }
      }
      if (relevant) changed();
    }
  });
  return true;
}

void DeviceWatch::Stop() {
  if (thread_.joinable()) {
    char one = 1;
    (void)!write(wake_[1], &one, 1);
    thread_.join();
  }
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  // The monitor owns fd_, so only the inotify descriptor is closed by hand.
  if (monitor_) {
    udev_monitor_unref(static_cast<udev_monitor*>(monitor_));
    udev_unref(static_cast<udev*>(udev_));
    monitor_ = udev_ = nullptr;
  } else if (fd_ >= 0) {
    close(fd_);
  }
  fd_ = -1;
}

}  // namespace vx::hid
