// The client's event window: the hidden window whose handle the client gives the server's client
// library, which sends it message 2024 for every server event. The window fans each event out to
// its four lists of listeners.
//
// Lists may change while they are dispatched: a listener may subscribe, unsubscribe itself or
// another, or delete another during its call. Dispatch walks a snapshot of the list and skips
// entries removed meanwhile; entries added meanwhile get the next event.
#pragma once

#include <memory>
#include <vector>

#include "client/core/EventListeners.h"
#include "client/core/FaxWindowSeams.h"
#include "platform/mfc/wnd.h"

inline constexpr UINT WM_FAXSERVER_NOTIFY = WM_USER + 1000;
// The event window's own message: hands a kept print job to the printing listeners.
inline constexpr UINT WM_HELD_PRINTJOB = WM_USER + 1001;
inline constexpr char kEventHandlerTitle[] = "QVEVENTHANDLER03";
// The port monitor's job-done record carries a path of 128 bytes: longer names are refused.
inline constexpr size_t kPrintFileNameLimit = 128;

class EventHandler : public CWnd {
 public:
  EventHandler();
  ~EventHandler() override;

  BOOL Create();

  void AddSendReceiveListener(SendReceiveEventsIF* listener);
  void AddLoggingListener(LoggingEventsIF* listener);
  void AddPrintingListener(PrintingEventsIF* listener);
  void AddConfigurationListener(ConfigurationEventsIF* listener);
  void RemoveSendReceiveListener(SendReceiveEventsIF* listener);
  void RemoveLoggingListener(LoggingEventsIF* listener);
  void RemovePrintingListener(PrintingEventsIF* listener);
  void RemoveConfigurationListener(ConfigurationEventsIF* listener);
  // Adds to, or removes from, every list whose interface the object implements.
  void Subscribe(EventCommonIF* listener);
  void Unsubscribe(EventCommonIF* listener);
  // Removes every entry made from this base object (its destructor calls it).
  void RemoveListenerObject(const EventCommonIF* listener);

  BOOL IsBusy() const { return SendBusy || ReceiveBusy; }
  BOOL IsSendBusy() const { return SendBusy; }
  BOOL IsReceiveBusy() const { return ReceiveBusy; }
  LONG GetCurrentJobId() const { return CurrentJobId; }
  LPVOID GetLastReceiveRecord() const { return LastReceiveRecord; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  template <class IF>
  struct Entry {
    IF* listener;
    const EventCommonIF* base;
    bool removed = false;
  };
  template <class IF>
  using List = std::vector<std::shared_ptr<Entry<IF>>>;

 private:
  void OnJobProgress(LPVOID record);
  void FollowLineState(LPVOID record);
  void OnPrintFileNameWanted(LPSTR buffer);
  void OnPrintJobDone(LPVOID record);
  void HandOverHeldPrintJob();
  void OnLogAdded(LPVOID record);
  void OnLogRemoved(LPVOID record);
  void FreeLastReceiveRecord();

  List<SendReceiveEventsIF> SendReceiveListeners;
  List<LoggingEventsIF> LoggingListeners;
  List<PrintingEventsIF> PrintingListeners;
  List<ConfigurationEventsIF> ConfigurationListeners;
  BYTE SendBusy = 0;
  BYTE ReceiveBusy = 0;
  LONG CurrentJobId = 0;
  LONG SendJobId = 0, ReceiveJobId = 0;
  LPVOID LastReceiveRecord = nullptr;
  // Documents printed while no printing listener followed the server, oldest first.
  std::vector<PrintJobBlock> HeldPrintJobs;
};

// The application's event window; null until the client registers with the server.
EventHandler* GetEventHandler();
void SetEventHandler(EventHandler* handler);
// A listener's Subscribe and Unsubscribe: every list whose interface it implements, through the
// application's event window; nothing while there is none.
void SubscribeToEvents(EventCommonIF* listener);
void UnsubscribeFromEvents(EventCommonIF* listener);
