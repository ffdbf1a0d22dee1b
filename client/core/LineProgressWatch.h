// A progress listener that does nothing itself. The event window keeps track of a send or a call
// under way only while someone listens to the line's progress; an object that asks the window
// whether the line is busy (the modem choice) subscribes one of these beside itself, so the
// answer comes from the server's events even when no other window of the client listens.
#pragma once

#include "client/core/EventListeners.h"

class LineProgressWatch : public SendReceiveEventsIF {
 public:
  void Subscribe() override;
  void Unsubscribe() override;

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
