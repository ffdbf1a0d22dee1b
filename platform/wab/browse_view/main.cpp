// The address-book program: it makes the user's default contacts folder when it is missing,
// shows the book's window ("WABBrowseView") and ends when the window is closed.
#include "platform/wab/browse_view.h"

int main() { return vx::wab::RunBrowseView(); }
