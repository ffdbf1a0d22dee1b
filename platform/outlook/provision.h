// Registers the contacts object model where clients look for it, when the desktop's contacts
// service (evolution-data-server) is installed: the program id "Outlook.Application" with its
// class and server, and the contacts client's key under HKLM "SOFTWARE\Clients\Contacts".
#pragma once

#include <string>

namespace vx::outlook {

inline constexpr const char* kContactsClientsKey = "SOFTWARE\\Clients\\Contacts";

// The contacts service's address-book factory as D-Bus activates it (the session bus's service
// folders under $XDG_DATA_DIRS); its program path, or "" when it is not installed.
std::string ContactsServiceProgram();

// `client_name` is the name the client looks for among the contacts clients. Without the service
// the keys are removed, so the client is told the store is not offered. False with a reason when
// a key cannot be written.
bool ProvisionContacts(const std::string& client_name, std::string* error);

}  // namespace vx::outlook
