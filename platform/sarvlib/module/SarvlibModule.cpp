// The loadable library "sarvlib": its exports under their decorated names, which the ELF symbol
// table cannot carry, listed for GetProcAddress.
#include "platform/kernel/modules.h"
#include "platform/sarvlib/sarvlib.h"

// The cast to void* lets functions of different signatures share one table; whoever looks one up
// must cast it back to its exact type before calling it.
#define VX_EXPORT(name, function) {name, reinterpret_cast<void*>(&function)}

// The number after @ is the stdcall count of argument bytes, four for each argument: _FaxGetConfig
// takes four, hence @16. It is part of the name, so it stays as it is where pointers are wider.
// The extern "C" gives this const array external linkage and an unmangled symbol. No count goes
// with it, so the null entry must stay last.
extern "C" __attribute__((visibility("default"))) const vx::kernel::ExportEntry vx_export_table[] = {
    VX_EXPORT("_FaxRegisterApp@8", _FaxRegisterApp),
    VX_EXPORT("_FaxUnregisterApp@4", _FaxUnregisterApp),
    VX_EXPORT("_FaxCloseServer@4", _FaxCloseServer),
    VX_EXPORT("_FaxInitSendStruct@8", _FaxInitSendStruct),
    VX_EXPORT("_FaxSchedule@8", _FaxSchedule),
    VX_EXPORT("_FaxUpdate@8", _FaxUpdate),
    VX_EXPORT("_FaxCancel@8", _FaxCancel),
    VX_EXPORT("_FaxEnumDevices@4", _FaxEnumDevices),
    VX_EXPORT("_FaxAddDevice@8", _FaxAddDevice),
    VX_EXPORT("_FaxRemoveDevice@8", _FaxRemoveDevice),
    VX_EXPORT("_FaxConfigureDevice@8", _FaxConfigureDevice),
    VX_EXPORT("_FaxLogFind@12", _FaxLogFind),
    VX_EXPORT("_FaxLogInit@8", _FaxLogInit),
    VX_EXPORT("_FaxLogNext@8", _FaxLogNext),
    VX_EXPORT("_FaxLogGetCount@8", _FaxLogGetCount),
    VX_EXPORT("_FaxLogNextBlock@12", _FaxLogNextBlock),
    VX_EXPORT("_FaxLogQuery@8", _FaxLogQuery),
    VX_EXPORT("_FaxLogDelete@12", _FaxLogDelete),
    VX_EXPORT("_FaxSetConfig@12", _FaxSetConfig),
    VX_EXPORT("_FaxGetConfig@16", _FaxGetConfig),
    VX_EXPORT("_FaxSubscribe@8", _FaxSubscribe),
    VX_EXPORT("_FaxCreate@16", _FaxCreate),
    VX_EXPORT("_FaxCopy@4", _FaxCopy),
    VX_EXPORT("_FaxResetInternalPointers@4", _FaxResetInternalPointers),
    {nullptr, nullptr},
};
