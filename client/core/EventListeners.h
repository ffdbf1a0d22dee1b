// The listener interfaces of the client: every object that follows the fax server (job progress,
// log changes, print-to-fax jobs, devices and settings) implements one or more of them and is
// called by the event window while it handles the server's notification. Operations are kept in
// the order the listeners bind them.
//
// A listener is removed from the event window when it is destroyed (the base destructor does it),
// so a listener that forgets to unsubscribe never leaves a dangling entry behind.
#pragma once

#include "platform/mfc/cstring.h"

class EventCommonIF {
 public:
  EventCommonIF() = default;
  EventCommonIF(const EventCommonIF&) = delete;
  EventCommonIF& operator=(const EventCommonIF&) = delete;
  virtual ~EventCommonIF();
  virtual void Subscribe() = 0;
  virtual void Unsubscribe() = 0;
};

class PrintingEventsIF : public EventCommonIF {
 public:
  virtual void OnPrintJobDone(LPVOID jobDone) = 0;
  virtual void OnPrintFileName(const CString* name) = 0;
};

class LoggingEventsIF : public EventCommonIF {
 public:
  virtual void OnPendingAdded(LPVOID record) = 0;
  virtual void OnSendingAdded(LPVOID record) = 0;
  virtual void OnCompletedAdded(LPVOID record) = 0;
  virtual void OnFailedAdded(LPVOID record) = 0;
  virtual void OnReceivedAdded(LPVOID record) = 0;
  virtual void OnCompletedRemoved(LPVOID record) = 0;
  virtual void OnFailedRemoved(LPVOID record) = 0;
  virtual void OnPendingRemoved(LPVOID record) = 0;
  virtual void OnReceivedRemoved(LPVOID record) = 0;
  virtual void OnSendingRemoved(LPVOID record) = 0;
  // The server had dropped this client and it has joined again: changes of that time may not
  // have come, so what a listener shows of the log is read again.
  virtual void OnLogReload() {}
};

class SendReceiveEventsIF : public EventCommonIF {
 public:
  virtual void OnSendStatus2(LPVOID record) = 0;
  virtual void OnSendStatus4(LPVOID record) = 0;
  virtual void OnSendStatus5(LPVOID record) = 0;
  virtual void OnSendStatus6(LPVOID record) = 0;
  virtual void OnSendStatus9(LPVOID record) = 0;
  virtual void OnSendStatus13(LPVOID record) = 0;
  virtual void OnSendStatus14(LPVOID record) = 0;
  virtual void OnSendStatus15(LPVOID record) = 0;
  virtual void OnSendStatus7(LPVOID record) = 0;
  virtual void OnReceiveStatus19(LPVOID record) = 0;
  virtual void OnReceiveStatus20(LPVOID record) = 0;
  virtual void OnReceiveStatus21(LPVOID record) = 0;
  virtual void OnReceiveStatus22(LPVOID record) = 0;
  virtual void OnReceiveStatus23(LPVOID record) = 0;
  virtual void OnReceiveStatus24(LPVOID record) = 0;
  virtual void OnReceiveStatus25(LPVOID record) = 0;
  virtual void OnSessionStatus18(LPVOID record) = 0;
  virtual void OnSessionStatus16(LPVOID record) = 0;
};

class ConfigurationEventsIF : public EventCommonIF {
 public:
  virtual void OnSettingChanged(LPVOID setting) = 0;
  virtual void OnDeviceChanged(LPVOID device) = 0;
  virtual void OnDeviceListEmpty() = 0;
  // The server had dropped this client and it has joined again: device reports of that time, the
  // end of a detection among them, may not have come.
  virtual void OnConfigurationReload() {}
};
