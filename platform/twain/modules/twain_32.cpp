// The source manager module "TWAIN_32.DLL": its entry by ordinal 1.
#include "platform/twain/twain.h"

#define VX_EXPORT extern "C" __attribute__((visibility("default")))

VX_EXPORT TW_UINT16 vx_ordinal_1(pTW_IDENTITY origin, pTW_IDENTITY destination, TW_UINT32 group,
                                 TW_UINT16 type, TW_UINT16 message, TW_MEMREF data) {
  return DSM_Entry(origin, destination, group, type, message, data);
}
