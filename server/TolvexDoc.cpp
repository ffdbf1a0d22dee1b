/*
 * Lets the framework create the server's document by run-time class.
 */
#include "server/TolvexDoc.h"

namespace vx::server {

// Defines what DECLARE_DYNCREATE declares; needs the default constructor.
IMPLEMENT_DYNCREATE(CTolvexDoc, CDocument)

}  // namespace vx::server
