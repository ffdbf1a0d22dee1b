// The address book's folder may hold card files that no contact can be read from (empty, cut off
// before the card's end, no card at all): those contacts are missing from the phone book. The
// user is told which files they are, once per start of the program for each file, and the files
// are left as they are for a contacts program (or the user) to mend.
#pragma once

#include "platform/kernel/types.h"

inline constexpr UINT kUnreadableContactsText = 57460;

// Shows the message when the folder holds unreadable files not told of yet in this run, each as
// "name (why)".
void TellOfUnreadableContactFiles();
