#include "client/core/EventHandler.h"

#include <algorithm>
#include <cstring>

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/UserDefinedData.h"

namespace {

EventHandler* g_eventHandler = nullptr;

template <class IF>
void Add(EventHandler::List<IF>& list, IF* listener) {
  if (!listener) return;
  list.push_back(std::make_shared<EventHandler::Entry<IF>>(
      EventHandler::Entry<IF>{listener, static_cast<const EventCommonIF*>(listener)}));
}

template <class IF, class Match>
void RemoveIf(EventHandler::List<IF>& list, Match match) {
  for (auto& e : list)
    if (match(*e)) e->removed = true;
  std::erase_if(list, [](const auto& e) { return e->removed; });
}

template <class IF>
void Remove(EventHandler::List<IF>& list, IF* listener) {
  RemoveIf(list, [listener](const EventHandler::Entry<IF>& e) { return e.listener == listener; });
}

// Calls `call` for every entry of a snapshot of the list that is still subscribed when its turn
// comes.
template <class IF, class Call>
void ForEach(const EventHandler::List<IF>& list, Call call) {
  const EventHandler::List<IF> snapshot = list;
  for (const auto& e : snapshot)
    if (!e->removed) call(*e->listener);
}

}  // namespace

EventCommonIF::~EventCommonIF() {
  if (EventHandler* handler = GetEventHandler()) handler->RemoveListenerObject(this);
}

EventHandler* GetEventHandler() { return g_eventHandler; }
void SetEventHandler(EventHandler* handler) { g_eventHandler = handler; }

void SubscribeToEvents(EventCommonIF* listener) {
  if (g_eventHandler) g_eventHandler->Subscribe(listener);
}

void UnsubscribeFromEvents(EventCommonIF* listener) {
  if (g_eventHandler) g_eventHandler->Unsubscribe(listener);
}

EventHandler::EventHandler() = default;

EventHandler::~EventHandler() {
  RemoveIf(SendReceiveListeners, [](const auto&) { return true; });
  RemoveIf(LoggingListeners, [](const auto&) { return true; });
  RemoveIf(PrintingListeners, [](const auto&) { return true; });
  RemoveIf(ConfigurationListeners, [](const auto&) { return true; });
  FreeLastReceiveRecord();
  if (g_eventHandler == this) g_eventHandler = nullptr;
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL EventHandler::Create() {
  LPCSTR cls = AfxRegisterWndClass(0);
  return CreateEx(0, cls, kEventHandlerTitle, 0, 1, 1, 1, 1, nullptr, nullptr);
}

void EventHandler::AddSendReceiveListener(SendReceiveEventsIF* l) { Add(SendReceiveListeners, l); }
void EventHandler::AddLoggingListener(LoggingEventsIF* l) { Add(LoggingListeners, l); }
void EventHandler::AddPrintingListener(PrintingEventsIF* l) {
  Add(PrintingListeners, l);
  // Posted: the listener is still being set up (the main window subscribes in its initialisation).
  if (l && !HeldPrintJobs.empty() && GetSafeHwnd()) PostMessage(WM_HELD_PRINTJOB);
}
void EventHandler::AddConfigurationListener(ConfigurationEventsIF* l) { Add(ConfigurationListeners, l); }
void EventHandler::RemoveSendReceiveListener(SendReceiveEventsIF* l) { Remove(SendReceiveListeners, l); }
void EventHandler::RemoveLoggingListener(LoggingEventsIF* l) { Remove(LoggingListeners, l); }
void EventHandler::RemovePrintingListener(PrintingEventsIF* l) { Remove(PrintingListeners, l); }
void EventHandler::RemoveConfigurationListener(ConfigurationEventsIF* l) { Remove(ConfigurationListeners, l); }

void EventHandler::Subscribe(EventCommonIF* listener) {
  if (!listener) return;
  AddSendReceiveListener(dynamic_cast<SendReceiveEventsIF*>(listener));
  AddLoggingListener(dynamic_cast<LoggingEventsIF*>(listener));
  AddPrintingListener(dynamic_cast<PrintingEventsIF*>(listener));
  AddConfigurationListener(dynamic_cast<ConfigurationEventsIF*>(listener));
}

void EventHandler::Unsubscribe(EventCommonIF* listener) {
  if (!listener) return;
  RemoveSendReceiveListener(dynamic_cast<SendReceiveEventsIF*>(listener));
  RemoveLoggingListener(dynamic_cast<LoggingEventsIF*>(listener));
  RemovePrintingListener(dynamic_cast<PrintingEventsIF*>(listener));
  RemoveConfigurationListener(dynamic_cast<ConfigurationEventsIF*>(listener));
}

void EventHandler::RemoveListenerObject(const EventCommonIF* listener) {
  auto same = [listener](const auto& e) { return e.base == listener; };
  RemoveIf(SendReceiveListeners, same);
  RemoveIf(LoggingListeners, same);
  RemoveIf(PrintingListeners, same);
  RemoveIf(ConfigurationListeners, same);
}

void EventHandler::FreeLastReceiveRecord() {
  FreeFaxServerRecord(LastReceiveRecord);
  LastReceiveRecord = nullptr;
}

LRESULT EventHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_FAXSERVER_NOTIFY) {
    LPVOID data = reinterpret_cast<LPVOID>(lParam);
    switch (wParam) {
      case 0:
        if (data) OnJobProgress(data);
        break;
      case 1:
        OnPrintJobDone(data);
        break;
      case 2:
        if (data) OnPrintFileNameWanted(static_cast<LPSTR>(data));
        break;
      case 3:
        if (data) OnLogAdded(data);
        break;
      case 4:
        if (data) OnLogRemoved(data);
        break;
      case 6:
        ForEach(ConfigurationListeners, [&](ConfigurationEventsIF& l) { l.OnDeviceChanged(data); });
        break;
      case 7:
        ForEach(ConfigurationListeners, [&](ConfigurationEventsIF& l) { l.OnSettingChanged(data); });
        break;
      case 8:
        ForEach(ConfigurationListeners, [](ConfigurationEventsIF& l) { l.OnDeviceListEmpty(); });
        break;
      case 9:
        ForEach(LoggingListeners, [](LoggingEventsIF& l) { l.OnLogReload(); });
        ForEach(ConfigurationListeners, [](ConfigurationEventsIF& l) { l.OnConfigurationReload(); });
        break;
      default:
        break;
    }
  }
  if (message == WM_HELD_PRINTJOB) {
    HandOverHeldPrintJob();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// The line's state is followed whether or not anyone listens: the cancel button, the modem
// choice and the settings ask for it at any time, and a listener subscribed later must find it
// true. Listeners hear a notification with the state it leaves.
void EventHandler::FollowLineState(LPVOID record) {
  const LONG id = RecordGet(record, fsr::kID);
  const int fs = RecordGet(record, fsr::kFs);
  if (RecordGet(record, fsr::kLog) == kLogReceived) {
    switch (fs) {
      case 0: case 1: case 18: case 21: case 22: case 23: case 24: case 25: ReceiveBusy = 1; break;
      case 16: case 19: case 20: ReceiveBusy = 0; break;
      default: break;
    }
    if (ReceiveBusy) ReceiveJobId = id;
  } else {
    SendBusy = fs == 16 ? 0 : 1;
    if (SendBusy) SendJobId = id;
  }
  if (!ReceiveBusy) ReceiveJobId = 0;
  if (!SendBusy) SendJobId = 0;
  // The fax to cancel is the one this notification is about while it runs; once it is over, the
  // one still running on the other side (a waiting receive session is nothing to cancel).
  const bool received = RecordGet(record, fsr::kLog) == kLogReceived;
  if ((received && ReceiveBusy) || (!received && SendBusy))
    CurrentJobId = id;
  else
    CurrentJobId = SendBusy ? SendJobId : ReceiveJobId;
}

void EventHandler::OnJobProgress(LPVOID record) {
  FollowLineState(record);
  const bool received = RecordGet(record, fsr::kLog) == kLogReceived;
  const int fs = RecordGet(record, fsr::kFs);
  ForEach(SendReceiveListeners, [&](SendReceiveEventsIF& l) {
    if (received) {
      switch (fs) {
        case 16: l.OnSessionStatus16(record); break;
        case 18: l.OnSessionStatus18(record); break;
        case 19: l.OnReceiveStatus19(record); break;
        case 20: l.OnReceiveStatus20(record); break;
        case 21: l.OnReceiveStatus21(record); break;
        case 22: l.OnReceiveStatus22(record); break;
        case 23: l.OnReceiveStatus23(record); break;
        case 24: l.OnReceiveStatus24(record); break;
        case 25: l.OnReceiveStatus25(record); break;
        default: break;
      }
      return;
    }
    switch (fs) {
      case 2: l.OnSendStatus2(record); break;
      case 4: l.OnSendStatus4(record); break;
      case 5: l.OnSendStatus5(record); break;
      case 6: l.OnSendStatus6(record); break;
      case 7: l.OnSendStatus7(record); break;
      case 9: l.OnSendStatus9(record); break;
      case 13: l.OnSendStatus13(record); break;
      case 14: l.OnSendStatus14(record); break;
      case 15: l.OnSendStatus15(record); break;
      case 16: l.OnSessionStatus16(record); break;
      case 18: l.OnSessionStatus18(record); break;
      default: break;
    }
  });
  // The kept copy is the fax being received, never a send's record: a send on another line
  // reports its progress while a call comes in, and a receive that ends while a send still runs
  // must not leave its last record behind as if the fax were still arriving.
  if (received) {
    if (ReceiveBusy) {
      LPVOID copy = CallFaxCopy(record);
      FreeLastReceiveRecord();
      LastReceiveRecord = copy;
    } else {
      FreeLastReceiveRecord();
    }
  }
  if (!SendBusy && !ReceiveBusy) FreeLastReceiveRecord();
}

// The port monitor waits for the name in `buffer`; it is written before any listener runs. A
// name the monitor's record could not carry is refused with an empty answer.
void EventHandler::OnPrintFileNameWanted(LPSTR buffer) {
  CString name = MakeUniqueFileName(GetPrinterFolder(), "tif");
  if (static_cast<size_t>(name.GetLength()) >= kPrintFileNameLimit) {
    if (!name.IsEmpty()) DeleteFileA(name);
    name.Empty();
  }
  std::memcpy(buffer, name.GetString(), name.GetLength() + 1);
  if (name.IsEmpty()) return;
  ForEach(PrintingListeners, [&](PrintingEventsIF& l) { l.OnPrintFileName(&name); });
}

// A document printed before anyone listens (the first start still asks for the sender's details,
// and the main window does not exist yet) is kept for the first printing listener: dropped, its
// pages would lie unseen in the printer folder while the print system calls the job done.
void EventHandler::OnPrintJobDone(LPVOID record) {
  if (record && PrintingListeners.empty()) {
    PrintJobBlock job;
    std::memcpy(&job, record, sizeof job);
    HeldPrintJobs.push_back(job);
    return;
  }
  ForEach(PrintingListeners, [&](PrintingEventsIF& l) { l.OnPrintJobDone(record); });
}

// One kept job an event, the next posted behind what the listener posted for this one: the
// main window hears it while the wizard it opens for this one runs, as a document printed then.
void EventHandler::HandOverHeldPrintJob() {
  if (HeldPrintJobs.empty() || PrintingListeners.empty()) return;
  PrintJobBlock job = HeldPrintJobs.front();
  HeldPrintJobs.erase(HeldPrintJobs.begin());
  ForEach(PrintingListeners, [&](PrintingEventsIF& l) { l.OnPrintJobDone(&job); });
  if (!HeldPrintJobs.empty()) PostMessage(WM_HELD_PRINTJOB);
}

// A received record is reported with its size stored in its user data. The sender's record stays
// as it is: the handler writes back, and hands the listeners, a copy of its own.
void EventHandler::OnLogAdded(LPVOID record) {
  LPVOID own = nullptr;
  if (RecordGet(record, fsr::kLog) == kLogReceived) {
    own = CopyFaxRecord(record);
    if (own) {
      UserDefinedData data;
      data.Parse(RecordText(own, FaxText::kOptionText), kLastUserDataField);
      data.SetFaxSize(GetReceivedFaxSize(record));
      SetRecordText(own, FaxText::kOptionText, data.Format());
      CallFaxUpdate(own);
    }
  }
  LPVOID shown = own ? own : record;
  switch (RecordGet(record, fsr::kLog)) {
    case kLogPending: ForEach(LoggingListeners, [&](LoggingEventsIF& l) { l.OnPendingAdded(shown); }); break;
    case kLogSending: ForEach(LoggingListeners, [&](LoggingEventsIF& l) { l.OnSendingAdded(shown); }); break;
    case kLogCompleted: ForEach(LoggingListeners, [&](LoggingEventsIF& l) { l.OnCompletedAdded(shown); }); break;
    case kLogFailed: ForEach(LoggingListeners, [&](LoggingEventsIF& l) { l.OnFailedAdded(shown); }); break;
    case kLogReceived: ForEach(LoggingListeners, [&](LoggingEventsIF& l) { l.OnReceivedAdded(shown); }); break;
    default: break;
  }
  FreeFaxRecordCopy(own);
}

void EventHandler::OnLogRemoved(LPVOID record) {
  switch (RecordGet(record, fsr::kLog)) {
    case kLogCompleted: ForEach(LoggingListeners, [&](LoggingEventsIF& l) { l.OnCompletedRemoved(record); }); break;
    case kLogFailed: ForEach(LoggingListeners, [&](LoggingEventsIF& l) { l.OnFailedRemoved(record); }); break;
    case kLogPending: ForEach(LoggingListeners, [&](LoggingEventsIF& l) { l.OnPendingRemoved(record); }); break;
    case kLogReceived: ForEach(LoggingListeners, [&](LoggingEventsIF& l) { l.OnReceivedRemoved(record); }); break;
    case kLogSending: ForEach(LoggingListeners, [&](LoggingEventsIF& l) { l.OnSendingRemoved(record); }); break;
    default: break;
  }
}
