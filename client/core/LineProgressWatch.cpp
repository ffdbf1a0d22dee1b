/*
 * Adds this listener to the event handler or removes it, doing nothing when there is none.
 */
#include "client/core/LineProgressWatch.h"

#include "client/core/EventHandler.h"

void LineProgressWatch::Subscribe() {
  if (EventHandler* events = GetEventHandler()) events->AddSendReceiveListener(this);
}

void LineProgressWatch::Unsubscribe() {
  if (EventHandler* events = GetEventHandler()) events->RemoveSendReceiveListener(this);
}
