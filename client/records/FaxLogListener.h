// What follows the fax log in the client's record windows: a listener of both the log changes
// and the session progress, subscribed to both of the event window's lists at once. Every slot
// does nothing unless a listener overrides it, and destruction unsubscribes.
#pragma once

#include "client/core/EventListeners.h"

class FaxLogListener : public LoggingEventsIF, public SendReceiveEventsIF {
 public:
  ~FaxLogListener() override;

  void Subscribe() override;
  void Unsubscribe() override;

  void OnPendingAdded(LPVOID) override {}
  void OnSendingAdded(LPVOID) override {}
  void OnCompletedAdded(LPVOID) override {}
  void OnFailedAdded(LPVOID) override {}
  void OnReceivedAdded(LPVOID) override {}
  void OnCompletedRemoved(LPVOID) override {}
  void OnFailedRemoved(LPVOID) override {}
  void OnPendingRemoved(LPVOID) override {}
  void OnReceivedRemoved(LPVOID) override {}
  void OnSendingRemoved(LPVOID) override {}
  void OnSendStatus2(LPVOID) override {}
  void OnSendStatus4(LPVOID) override {}
  void OnSendStatus5(LPVOID) override {}
  void OnSendStatus6(LPVOID) override {}
  void OnSendStatus9(LPVOID) override {}
  void OnSendStatus13(LPVOID) override {}
  void OnSendStatus14(LPVOID) override {}
  void OnSendStatus15(LPVOID) override {}
  void OnSendStatus7(LPVOID) override {}
  void OnReceiveStatus19(LPVOID) override {}
  void OnReceiveStatus20(LPVOID) override {}
  void OnReceiveStatus21(LPVOID) override {}
  void OnReceiveStatus22(LPVOID) override {}
  void OnReceiveStatus23(LPVOID) override {}
  void OnReceiveStatus24(LPVOID) override {}
  void OnReceiveStatus25(LPVOID) override {}
  void OnSessionStatus18(LPVOID) override {}
  void OnSessionStatus16(LPVOID) override {}
};
