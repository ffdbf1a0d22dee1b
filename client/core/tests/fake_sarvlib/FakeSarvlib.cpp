// A stand-in "sarvlib" module that records every call: each export hands its name and arguments to
// FakeSarvlibCall, which the test program defines (and exports), and returns what it answers.
#include <cstdint>

#include "platform/kernel/modules.h"

using Arg = intptr_t;
// Arguments arrive as integers of pointer width, so the answering function has to cast pointers
// back and may write results through them. The array belongs to the caller's stack frame: values
// needed after the call must be copied. `count` leaves out the closing 0.
extern "C" intptr_t FakeSarvlibCall(const char* name, const Arg* args, int count);

namespace {

// Packs arguments of mixed types into one array, so a single recording function serves signatures
// of differing length.
template <class... A>
intptr_t Call(const char* name, A... a) {
  // The extra 0 keeps the array from being empty when no arguments are given. Schedule(app, rec),
  // for example, builds {app, rec, 0} and passes a count of 2.
  const Arg args[] = {Arg(a)..., 0};
  return FakeSarvlibCall(name, args, int(sizeof...(A)));
}

// The digits after @ follow the 32-bit stdcall naming, four bytes an argument, so three arguments
// give @12. Here they are just part of the name: the functions take pointers at their native
// width.
void* RegisterApp(const char* name, void* wnd) { return reinterpret_cast<void*>(Call("_FaxRegisterApp@8", name, wnd)); }
int UnregisterApp(void* app) { return int(Call("_FaxUnregisterApp@4", app)); }
int CloseServer(void* app) { return int(Call("_FaxCloseServer@4", app)); }
// The answer is dropped; a test that wants the record filled has to write through `rec`.
void InitSendStruct(void* app, void* rec) { Call("_FaxInitSendStruct@8", app, rec); }
long Schedule(void* app, void* rec) { return long(Call("_FaxSchedule@8", app, rec)); }
int Update(void* app, void* rec) { return int(Call("_FaxUpdate@8", app, rec)); }
int Cancel(void* app, long id) { return int(Call("_FaxCancel@8", app, id)); }
int EnumDevices(void* app) { return int(Call("_FaxEnumDevices@4", app)); }
int AddDevice(void* app, void* dev) { return int(Call("_FaxAddDevice@8", app, dev)); }
long RemoveDevice(void* app, long port) { return long(Call("_FaxRemoveDevice@8", app, port)); }
long ConfigureDevice(void* app, void* dev) { return long(Call("_FaxConfigureDevice@8", app, dev)); }
// `rec` is the address of the caller's pointer, so the answering function hands a record back by
// storing through args[1].
long LogFind(void* app, void** rec, long id) { return long(Call("_FaxLogFind@12", app, rec, id)); }
long LogInit(void* app, unsigned mask) { return long(Call("_FaxLogInit@8", app, mask)); }
long LogNext(void* app, void** rec) { return long(Call("_FaxLogNext@8", app, rec)); }
long LogGetCount(void* app, unsigned mask) { return long(Call("_FaxLogGetCount@8", app, mask)); }
long LogNextBlock(void* app, void* a, void* b) { return long(Call("_FaxLogNextBlock@12", app, a, b)); }
long LogQuery(void* app, const char* filter) { return long(Call("_FaxLogQuery@8", app, filter)); }
long LogDelete(void* app, long id, long state) { return long(Call("_FaxLogDelete@12", app, id, state)); }
long SetConfig(void* app, const char* key, const char* value) { return long(Call("_FaxSetConfig@12", app, key, value)); }
// The text goes back through `buf`, and `size` travels with it so that the answering function can
// keep within the buffer.
long GetConfig(void* app, const char* key, char* buf, unsigned size) {
  return long(Call("_FaxGetConfig@16", app, key, buf, size));
}
int Subscribe(void* app, unsigned mask) { return int(Call("_FaxSubscribe@8", app, mask)); }
long Create(void* app, const char* src, const char* dst, unsigned r) { return long(Call("_FaxCreate@16", app, src, dst, r)); }
// With FAKE_WITHOUT_COPY defined this function is still compiled but has no table entry, which
// gives a module that lacks the export.
void* Copy(void* rec) { return reinterpret_cast<void*>(Call("_FaxCopy@4", rec)); }

}  // namespace

#define EXPORT(name, function) {name, reinterpret_cast<void*>(&function)}
// The extern "C" also gives this const array external linkage, which a namespace-scope const would
// not have by default. The names here and those passed to Call are separate literals, so a change
// to one needs the same change to the other. The null pair closes the list.
extern "C" __attribute__((visibility("default"))) const vx::kernel::ExportEntry vx_export_table[] = {
    EXPORT("_FaxRegisterApp@8", RegisterApp),     EXPORT("_FaxUnregisterApp@4", UnregisterApp),
    EXPORT("_FaxCloseServer@4", CloseServer),     EXPORT("_FaxInitSendStruct@8", InitSendStruct),
    EXPORT("_FaxSchedule@8", Schedule),           EXPORT("_FaxUpdate@8", Update),
    EXPORT("_FaxCancel@8", Cancel),               EXPORT("_FaxEnumDevices@4", EnumDevices),
    EXPORT("_FaxAddDevice@8", AddDevice),         EXPORT("_FaxRemoveDevice@8", RemoveDevice),
    EXPORT("_FaxConfigureDevice@8", ConfigureDevice), EXPORT("_FaxLogFind@12", LogFind),
    EXPORT("_FaxLogInit@8", LogInit),             EXPORT("_FaxLogNext@8", LogNext),
    EXPORT("_FaxLogGetCount@8", LogGetCount),     EXPORT("_FaxLogNextBlock@12", LogNextBlock),
    EXPORT("_FaxLogQuery@8", LogQuery),           EXPORT("_FaxLogDelete@12", LogDelete),
    EXPORT("_FaxSetConfig@12", SetConfig),        EXPORT("_FaxGetConfig@16", GetConfig),
    EXPORT("_FaxSubscribe@8", Subscribe),         EXPORT("_FaxCreate@16", Create),
#ifndef FAKE_WITHOUT_COPY
    EXPORT("_FaxCopy@4", Copy),
#endif
    {nullptr, nullptr},
};
