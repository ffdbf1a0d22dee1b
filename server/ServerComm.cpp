/*
 * Runs the server's end of the client channel: it queues events from the server's parts, sends
 * them to subscribed clients, and answers client requests through the fax list and fax log
 * services. ServerPoll() drives it all. A request goes from TakeFrame() through Run() to
 * WriteTo(); an event goes from PostEvent() through Broadcast() to QueueForSubscribers(). Both
 * ends meet in Queue(), which hands framed bytes to an outbox per client. Where locks nest,
 * request_lock_ is taken before the listener's lock or event_lock_.
 */
#include "server/ServerComm.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/LogSink.h"
#include "platform/kernel/clock.h"
#include "platform/user/user.h"
#include "shared/ByteOrder.h"
#include "shared/FaxStatus.h"
#include "shared/MessageFramer.h"

namespace vx::server {

namespace {

// The record an event carries, when its data is one (magic first, at least the 214 bytes a
// record block holds).
const uint8_t* EventRecord(const std::vector<uint8_t>& event) {
  constexpr size_t kRecordBlock = 214;
  // The size is tested before the magic, so the compare and the field reads of the callers stay
  // inside the event.
  if (event.size() < kEventHeaderSize + kRecordBlock) return nullptr;
  const uint8_t* data = event.data() + kEventHeaderSize;
  return std::memcmp(data, shared::kFaxRecordMagic, 4) == 0 ? data : nullptr;
}

int16_t EventList(const std::vector<uint8_t>& event) { return shared::LoadI16(event.data()); }

// A job that failed finally: the client first gets time to show what came before.
bool PausesBefore(const std::vector<uint8_t>& event) {
  const uint8_t* record = EventRecord(event);
  return record && EventList(event) == shared::kLogFailed &&
         shared::LoadI16(record + shared::fsr::kFe.offset) == shared::kFeRescheduleMarker;
}

// A session that stopped: the client gets time to show it before the next change.
bool PausesAfter(const std::vector<uint8_t>& event) {
  const uint8_t* record = EventRecord(event);
  return record && EventList(event) == shared::kLogSending &&
         shared::LoadI16(record + shared::fsr::kFs.offset) == shared::kFsBroadcastPause;
}

}  // namespace

// The listener reports connections through the ConnectionList side of this object. Either service
// may be null here; no request is read until both are set.
ServerComm::ServerComm(HINSTANCE instance, FaxListServices* fax_list, FaxLogServices* fax_log, LogSink* log,
                       std::function<void()> close_main_window)
    : fax_list_(fax_list), fax_log_(fax_log), log_(log), close_main_window_(std::move(close_main_window)) {
  listener_ = std::make_unique<shared::ChannelListener>(instance, kServerCommClass, kServerCommTitle,
                                                        static_cast<shared::ConnectionList*>(this));
  listener_->SetMaxConnections(kServerMaxConnections);
}

ServerComm::~ServerComm() {
  // Flushed before the lock is taken, so that request_lock_ is not held through the waiting.
  FlushOutboxes();
  std::lock_guard<std::recursive_mutex> lock(request_lock_);
  // The listener goes first, so that any Remove() it causes still finds both lists in place.
  listener_.reset();
  connections_.clear();
  retired_outboxes_.clear();  // waits for writes in progress, each bounded
}

void ServerComm::Add(shared::ChannelEndpoint* endpoint) {
  auto framer = std::make_unique<shared::MessageFramer>(endpoint);
  // A bad header is only logged here; the handler itself does not disconnect the client.
  framer->SetErrorHandler([this](shared::FrameError error, const uint8_t*) {
    Log(kLogCatServerComm, std::string("Dropped frame header: ") + shared::FrameErrorText(error) + "\r");
  });
  endpoint->AttachFramer(std::move(framer));
  endpoint->SetWriteTimeout(kClientWriteTimeoutMs);
  // The mask starts at 0, so a client gets no events until it sends kCmdSubscribe. Its outbox is
  // made with the first message to it.
  connections_.push_back({endpoint, 0});
}

void ServerComm::Remove(shared::ChannelEndpoint* endpoint) {
  for (ServerConnection& c : connections_) {
    if (c.endpoint != endpoint || !c.outbox) continue;
    // Its writer may be inside a write to a stopped client: it is waited for once it has returned.
    c.outbox->Close();
    retired_outboxes_.push_back(std::move(c.outbox));
  }
  // Erased only after the outbox was moved out, since destroying an outbox here could wait for its
  // write under the lock.
  std::erase_if(connections_, [endpoint](const ServerConnection& c) { return c.endpoint == endpoint; });
}

// The result points into connections_, so use it before Add() or Remove() can change the list, and
// do not keep it.
ServerComm::ServerConnection* ServerComm::Find(shared::ChannelEndpoint* endpoint) {
  for (ServerConnection& c : connections_)
    if (c.endpoint == endpoint) return &c;
  return nullptr;
}

size_t ServerComm::ConnectionCount() {
  std::lock_guard<std::recursive_mutex> lock(request_lock_);
  listener_->Lock();
  size_t n = listener_->ConnectedCount();
  listener_->Unlock();
  return n;
}

size_t ServerComm::QueuedEvents() const {
  std::lock_guard<std::mutex> lock(event_lock_);
  return events_.size();
}

// Gives queued messages a last chance to leave. The wait ends when the outboxes are idle or after
// kClientWriteTimeoutMs, whichever comes first, so a stopped client cannot hold up the end for
// longer.
void ServerComm::FlushOutboxes() {
  // Timed on the steady clock: a test may hold the kernel's clock still.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientWriteTimeoutMs);
  while (WritesPending() && std::chrono::steady_clock::now() < until) {
    // A client of this thread takes its messages only while the thread serves what is sent to it.
    vx::user::ServeSentMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Takes the locks for one look only; FlushOutboxes() serves messages and sleeps between looks
// without them.
bool ServerComm::WritesPending() {
  std::lock_guard<std::recursive_mutex> lock(request_lock_);
  listener_->Lock();
  const bool pending = std::any_of(connections_.begin(), connections_.end(),
                                   [](const ServerConnection& c) { return c.outbox && !c.outbox->Idle(); });
  listener_->Unlock();
  return pending;
}

void ServerComm::Log(int category, const std::string& text) {
  if (log_) log_->Write(category, text);
}

int ServerComm::PostEvent(int16_t list, int16_t operation, const void* data, size_t size) {
  // Accepts 65535 bytes and refuses 65536 with -1. Null data is allowed only with size 0.
  if (size > 0xFFFF || (size && !data)) return -1;
  QueuedEvent event{EncodeEvent(list, operation, data, size)};
  // The event was encoded before the lock, which covers just the push. Nothing is sent here: the
  // caller may be another thread or a request being served, and Broadcast() sends later.
  std::lock_guard<std::mutex> lock(event_lock_);
  events_.push_back(std::move(event));
  return 0;
}

// Stalled clients go first so that no new events are queued for them. Events already waiting go
// out ahead of the replies of this round; an event that a request posts, such as a removal,
// follows its reply in a later poll.
void ServerComm::ServerPoll() {
  DropStalledClients();
  Broadcast();
  ServeRequests();
}

void ServerComm::Broadcast() {
  for (;;) {
    const uint64_t now = kernel::NowMonotonicMs();
    // A pause holds back events only. It is a time to compare with, not a sleep, so ServerPoll()
    // goes on to serve requests meanwhile.
    if (now < events_held_until_ms_) return;
    std::vector<uint8_t> event;
    {
      std::lock_guard<std::mutex> lock(event_lock_);
      if (events_.empty()) return;
      QueuedEvent& front = events_.front();
      // The event stays at the front during its pause, which keeps the order. The flag lets it
      // pass the next time; without it the same event would start a new pause at each poll and
      // block the queue.
      if (!front.paused_before && PausesBefore(front.bytes)) {
        front.paused_before = true;
        events_held_until_ms_ = now + kBroadcastPauseMs;
        return;
      }
      // Taken out under the lock but delivered after it is released, so posting threads do not
      // wait for delivery and request_lock_ is never requested while event_lock_ is held.
      event = std::move(front.bytes);
      events_.pop_front();
    }
    QueueForSubscribers(event);
    if (PausesAfter(event)) {
      events_held_until_ms_ = now + kBroadcastPauseMs;
      return;
    }
  }
}

void ServerComm::SetServices(FaxListServices* fax_list, FaxLogServices* fax_log) {
  // Waits for a request being served on another thread. Once this returns with null pointers, no
  // later request reaches the old services, so their owner can free them.
  std::lock_guard<std::recursive_mutex> lock(request_lock_);
  fax_list_ = fax_list;
  fax_log_ = fax_log;
}

void ServerComm::ServeRequests() {
  {
    std::lock_guard<std::recursive_mutex> lock(request_lock_);
    // Without services the frames stay unread and are served after SetServices() supplies both.
    if (!fax_list_ || !fax_log_) return;
  }
  for (uint32_t id : ConnectedIds()) ServeConnection(id);
}

// Collects ids, not pointers, because serving one client can let another connection go.
// ServeConnection() looks each id up again.
std::vector<uint32_t> ServerComm::ConnectedIds() {
  std::vector<uint32_t> ids;
  std::lock_guard<std::recursive_mutex> lock(request_lock_);
  listener_->Lock();
  for (shared::ChannelEndpoint* e = listener_->First(); e; e = listener_->Next())
    if (Find(e)) ids.push_back(e->Id());
  listener_->Unlock();
  return ids;
}

void ServerComm::QueueForSubscribers(const std::vector<uint8_t>& event) {
  std::lock_guard<std::recursive_mutex> lock(request_lock_);
  listener_->Lock();
  for (shared::ChannelEndpoint* e = listener_->First(); e; e = listener_->Next()) {
    ServerConnection* c = Find(e);
    // Any mask other than 0 subscribes to every event; its bits are not compared with the event's
    // list.
    if (c && c->mask != 0) Queue(c, event);
  }
  listener_->Unlock();
}

// The client may have gone since its request was run, so the id is resolved again under the locks
// and the message is dropped if no connected client is found.
void ServerComm::WriteTo(uint32_t id, const std::vector<uint8_t>& message) {
  std::lock_guard<std::recursive_mutex> lock(request_lock_);
  listener_->Lock();
  shared::ChannelEndpoint* endpoint = shared::ChannelEndpoint::FromId(id);
  ServerConnection* c = endpoint ? Find(endpoint) : nullptr;
  if (c && endpoint->IsConnected()) Queue(c, message);
  listener_->Unlock();
}

// The caller holds request_lock_ and the listener's lock. Replies and events share one outbox per
// client, so they are pushed in the order they were queued.
void ServerComm::Queue(ServerConnection* connection, const std::vector<uint8_t>& message) {
  shared::ChannelEndpoint* e = connection->endpoint;
  if (!connection->outbox)
    connection->outbox =
        std::make_unique<ClientOutbox>(e->OwnWindow(), e->PeerWindow(), e->RemoteId(), kClientWriteTimeoutMs);
  // Framed here, as the connection's framer would: the writer sends whole frames only.
  connection->outbox->Push(shared::EncodeFrame(message.data(), uint32_t(message.size())));
}

// Looks at how each client's outbox ended. A write that timed out and a queue that grew past its
// cap both mark the peer as stalled; a vanished peer is left to the endpoint's own check and is
// not logged here.
void ServerComm::DropStalledClients() {
  std::vector<std::string> drops;
  {
    std::lock_guard<std::recursive_mutex> lock(request_lock_);
    listener_->Lock();
    for (ServerConnection& c : connections_) {
      if (!c.outbox || !c.endpoint->IsConnected()) continue;
      switch (c.outbox->Ended()) {
        case ClientOutbox::Ending::kNone:
          break;
        case ClientOutbox::Ending::kStopped:
          c.endpoint->MarkPeerStalled();
          drops.push_back("Client took no data in time: disconnected\r");
          break;
        case ClientOutbox::Ending::kFellBehind:
          c.endpoint->MarkPeerStalled();
          // The shift by 20 turns bytes into whole MiB: a cap of 8388608 bytes would print as 8.
          drops.push_back(engine::Format("Client fell %u MiB behind: disconnected\r",
                                         unsigned(kClientQueueCapBytes >> 20)));
          break;
        case ClientOutbox::Ending::kPeerGone:
          c.endpoint->CheckPeer();
          break;
      }
    }
    // Outboxes retired by Remove() are freed once their writer has finished, so this poll does not
    // have to wait for one.
    std::erase_if(retired_outboxes_, [](const std::unique_ptr<ClientOutbox>& o) { return o->Finished(); });
    listener_->Unlock();
  }
  // The texts were collected so that logging happens after both locks are released.
  for (const std::string& text : drops) Log(kLogCatServerComm, text);
}

void ServerComm::ServeConnection(uint32_t id) {
  // The limit keeps one busy client from holding up the others and the next events; what is left
  // waits for the next poll.
  for (int served = 0; served < kRequestsPerConnectionPerPoll; ++served) {
    std::vector<uint8_t> reply;
    {
      std::lock_guard<std::recursive_mutex> lock(request_lock_);
      // Services and endpoint are looked up again for each request, since the lock is released
      // between them and either may have gone.
      if (!fax_list_ || !fax_log_) return;
      shared::ChannelEndpoint* endpoint = shared::ChannelEndpoint::FromId(id);
      if (!endpoint || !endpoint->IsConnected()) return;
      std::vector<uint8_t> frame;
      if (!TakeFrame(endpoint, &frame)) return;
      reply = Run(frame.data(), frame.size(), endpoint);
    }
    // An empty reply means the frame was dropped, and the client is sent nothing.
    if (!reply.empty()) WriteTo(id, reply);
  }
}

bool ServerComm::TakeFrame(shared::ChannelEndpoint* endpoint, std::vector<uint8_t>* frame) {
  auto* framer = static_cast<shared::MessageFramer*>(endpoint->Framer());
  // The whole frame is read, whatever its command: the bytes of one request can never be taken
  // for the next.
  return framer && framer->TakeMessage(frame);
}

// Answers a known command whose body is bad in the form its client expects: result 0 for a setting
// (success is 1), id 0 for a schedule, and 2 for the rest.
std::vector<uint8_t> ServerComm::Refuse(const ChannelRequest& request) {
  const int16_t command = int16_t(request.command);
  Log(kLogCatServerComm, engine::Format("Request %u refused: bad argument or body\r", request.command));
  switch (request.command) {
    case kCmdGetSetting:
      return EncodeReply(command, 0);
    case kCmdSchedule:
      return EncodeReplyWithLength(command, 0, 0);
    default:
      return EncodeReply(command, 2);
  }
}

// Runs with request_lock_ held, so the services cannot be exchanged in the middle. The result
// numbers differ by command: success is 0 for detect and log update but 1 for configure, delete
// and set setting. Clients read these numbers, so keep each as it is.
std::vector<uint8_t> ServerComm::Run(const uint8_t* frame, size_t size, shared::ChannelEndpoint* endpoint) {
  ChannelRequest request;
  switch (DecodeRequest(frame, size, &request)) {
    case RequestStatus::kTooShort:
      Log(kLogCatServerComm, "Request frame shorter than its header dropped\r");
      return {};
    case RequestStatus::kUnknownCommand:
      Log(kLogCatServerComm, engine::Format("Unknown command %u dropped\r", request.command));
      return {};
    case RequestStatus::kBadBody:
      return Refuse(request);
    case RequestStatus::kOk:
      break;
  }
  const int16_t command = int16_t(request.command);
  const int32_t arg = request.argument;
  switch (request.command) {
    case kCmdDetect: {
      // Only the low 16 bits count: 65537 becomes port 1, and -1 becomes 65535.
      int port = arg & 0xFFFF;
      if (port > kLastLogPort) return EncodeReply(command, 2);
      fax_list_->AddDevices(port);
      return EncodeReply(command, 0);
    }
    case kCmdCancel:
      Log(kLogCatFaxlist, "Cancel Requested by Client!\r");
      if (fax_list_->CancelById(arg)) Log(kLogCatFaxlist, "Fax in Process Cancelled by Client!\r");
      // The reply is 0 whether or not a running fax was cancelled; only the log tells the
      // difference.
      return EncodeReply(command, 0);
    case kCmdConfigure:
      return EncodeReply(command, fax_list_->ConfigureDevice(request.device) ? 1 : 2);
    case kCmdGetSetting: {
      std::string value = fax_list_->GetSetting(request.key);
      // Cut before the terminator is added, so the text sent is at most kSettingTextLimit bytes
      // plus its zero byte.
      if (value.size() > kSettingTextLimit) value.resize(kSettingTextLimit);
      return EncodeReply(command, 1, value.c_str(), value.size() + 1);
    }
    case kCmdListDevices: {
      std::vector<uint8_t> payload;
      for (const shared::DeviceRecord& d : fax_list_->ListDevices())
        payload.insert(payload.end(), d.Data(), d.Data() + shared::DeviceRecord::Size());
      // Two devices give three records, and no devices give just the end record, so a reader can
      // stop at the zeros without a count.
      payload.resize(payload.size() + shared::DeviceRecord::Size(), 0);  // the all-zero end record
      return EncodeReply(command, 0, payload.data(), payload.size());
    }
    case kCmdDelete: {
      shared::FaxSendRecord record;
      // The record is read before it is deleted because the removal event carries its whole
      // contents and its list number.
      if (!fax_log_->Find(request.record_id, &record) || !fax_log_->Delete(request.record_id))
        return EncodeReply(command, 2);
      PostEvent(int16_t(record.Get(shared::fsr::kLog)), kEventRemoved, record.Data(), record.Size());
      return EncodeReply(command, 1);
    }
    case kCmdFind: {
      shared::FaxSendRecord record;
      if (!fax_log_->Find(arg, &record)) return EncodeReply(command, 0);
      return EncodeReply(command, 1, record.Data(), record.Size());
    }
    case kCmdRemoveDevice:
      return EncodeReply(command, fax_list_->RemoveDevice(arg & 0xFFFF) ? 1 : 2);
    case kCmdSchedule: {
      Log(kLogCatServerComm, "FAX_SCHEDULE(in)\r");
      const uint64_t start = kernel::NowMonotonicMs();
      int32_t id = fax_list_->ScheduleFax(request.record);
      Log(kLogCatServerComm,
          engine::Format("FAX_SCHEDULE(out) (%ld)\r", long(kernel::NowMonotonicMs() - start)));
      // The id that ScheduleFax() returned goes back unchanged, next to result 0.
      return EncodeReplyWithLength(command, 0, id);
    }
    case kCmdSetSetting:
      return EncodeReply(command, fax_list_->SetSetting(request.key, request.value) ? 1 : 2);
    case kCmdSubscribe:
      // Replaces the earlier mask, so an argument whose low 16 bits are 0 ends the subscription.
      if (ServerConnection* c = Find(endpoint)) c->mask = uint16_t(arg & 0xFFFF);
      return EncodeReply(command, 0);
    case kCmdClose:
      // The callback that ServerApp passes only posts WM_CLOSE, so this reply is still queued
      // before the window handles the close.
      if (close_main_window_) close_main_window_();
      return EncodeReply(command, 1);
    case kCmdCount:
      // The result field holds 16 bits; a larger count reads as the largest it can show.
      return EncodeReply(command, int16_t(std::min<int32_t>(fax_log_->Count(arg), 0x7FFF)));
    case kCmdCountAndPath: {
      std::string path = fax_log_->Path();
      // A count of 40000 is sent as 32767; a bare cast to 16 bits would show it as -25536.
      return EncodeReply(command, int16_t(std::min<int32_t>(fax_log_->Count(arg), 0x7FFF)), path.c_str(),
                         path.size() + 1);
    }
    case kCmdLogUpdate:
      Log(kLogCatServerComm, "FAX_LOG_UPDATE(in)\r");
      // Here 0 means stored and 2 means failed, unlike the settings, where 1 means stored.
      return EncodeReply(command, fax_log_->Update(request.record) ? 0 : 2);
  }
  // Reached by a command that decodes but has no case above; it gets no reply.
  return {};
}

}  // namespace vx::server
