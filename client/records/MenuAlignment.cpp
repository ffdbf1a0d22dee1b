/*
 * Chooses between two flag sets by the application's direction, taking left to right without a
 * CVendrixFaxApp.
 */
#include "client/records/MenuAlignment.h"

#include "client/core/VendrixFaxApp.h"

UINT ContextMenuFlags(UINT rightToLeftFlags, UINT leftToRightFlags) {
  const auto* app = dynamic_cast<const CVendrixFaxApp*>(AfxGetApp());
  return app && app->RightToLeft ? rightToLeftFlags : leftToRightFlags;
}
