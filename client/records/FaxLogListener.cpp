/*
 * Registers a listener with both lists of the event window and takes it off them again; without an
 * event window, both calls do nothing.
 */
#include "client/records/FaxLogListener.h"

#include "client/core/EventHandler.h"

FaxLogListener::~FaxLogListener() { FaxLogListener::Unsubscribe(); }

void FaxLogListener::Subscribe() {
  if (EventHandler* events = GetEventHandler()) {
    events->AddLoggingListener(this);
    events->AddSendReceiveListener(this);
  }
}

void FaxLogListener::Unsubscribe() {
  if (EventHandler* events = GetEventHandler()) {
    events->RemoveLoggingListener(this);
    events->RemoveSendReceiveListener(this);
  }
}
