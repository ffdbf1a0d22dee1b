// The address book's objects over a card folder, and WABOpen, the entry point the client finds
// through the registry.
#pragma once

#include <string>

#include "platform/wab/card_folder.h"
#include "platform/wab/mapi.h"

namespace vx::wab {

// Opens the book in `folder` (the objects of WABOpen, without loading a library).
HRESULT OpenBook(const std::string& folder, IAddrBook** address_book, IWABObject** wab_object);

}  // namespace vx::wab

extern "C" HRESULT WABOpen(IAddrBook** address_book, IWABObject** wab_object, WAB_PARAM* param, DWORD reserved);
