// LoadLibrary / GetProcAddress / FreeLibrary over shared libraries and resource bundles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resource_bundle.h"
#include "tools/testmain/vx_test.h"

namespace {

namespace fs = std::filesystem;

// A module folder of our own: the library under two spellings and a bundle.
class Modules : public ::testing::Test {
 protected:
  // The environment variable must be set, since a null getenv result cannot become a string.
  // copy_file is called without an overwrite option and throws if the library is already there, so
  // the folder must not hold it yet when a test starts.
  void SetUp() override {
    dir_ = std::string(std::getenv("VENDRIX_ROOT")) + "/modules";
    fs::create_directories(dir_);
    fs::copy_file(vx::test::BuildPath("platform/kernel/testmodule/libkernel_test_module.so"),
                  dir_ + "/libVxTestMod.so");
    vx::kernel::ResourceBundleWriter writer;
    writer.Add(vx::kernel::ResourceId(std::string("FAX_SCRIPT")), 1, 0, {1, 2, 3});
    std::string error;
    ASSERT_TRUE(writer.WriteFile(dir_ + "/TestRes.vxres", &error)) << error;
    // The missing folder comes first, so a lookup has to pass over it and go on to dir_.
    setenv("VX_MODULE_PATH", ("/nonexistent:" + dir_).c_str(), 1);
  }
  std::string dir_;
};

TEST_F(Modules, FoundByNameWithoutExtensionOrCase) {
  // None of these spellings equals the file name libVxTestMod.so: they lack the prefix, differ in
  // case, and end in nothing, .DLL, .so or .dil.
  for (const char* name : {"vxtestmod", "VXTESTMOD.DLL", "vxtestmod.so", "VxTestMod.dil"}) {
    HMODULE m = LoadLibraryA(name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_LE(reinterpret_cast<uintptr_t>(m), 0xFFFFFFFFu) << "handles fit 32 bits";
    EXPECT_TRUE(FreeLibrary(m));
  }
  EXPECT_EQ(LoadLibraryA("vxnosuchmod.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  // Hidden by leaving its folder out of the path.
  setenv("VX_MODULE_PATH", "/nonexistent", 1);
  // Every load above was freed, so no loaded copy can answer and the search has to use the path as
  // it is now.
  EXPECT_EQ(LoadLibraryA("vxtestmod"), nullptr);
}

TEST_F(Modules, ProceduresByNameAndOrdinalAndReferenceCounts) {
  HMODULE a = LoadLibraryA("vxtestmod");
  // The wide call with other capitals must reach the module already loaded: same handle, count now
  // two.
  HMODULE b = LoadLibraryW(u"VXTESTMOD");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  auto add = reinterpret_cast<int (*)(int, int)>(reinterpret_cast<void*>(GetProcAddress(a, "vx_test_add")));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // A small integer in place of the name pointer asks by ordinal. Ordinal 3 is a function
  // returning 303, and ordinal 4 is not exported.
  auto third = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(a, reinterpret_cast<LPCSTR>(3))));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third(), 303);
  EXPECT_EQ(GetProcAddress(a, reinterpret_cast<LPCSTR>(4)), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleA("vxtestmod.dll"), a);

  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(a, path, MAX_PATH);
  EXPECT_EQ(std::string(path, n), fs::canonical(dir_ + "/libVxTestMod.so").string());
  char tiny[4];
  // When the name is cut, the result is the buffer size, 4, and not the length needed. The buffer
  // then holds three characters and the terminator.
  EXPECT_EQ(GetModuleFileNameA(a, tiny, sizeof tiny), 4u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(tiny[3], '\0');

  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_NE(GetProcAddress(a, "vx_test_add"), nullptr);  // one reference left
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(GetModuleHandleA("vxtestmod"), nullptr);
  EXPECT_FALSE(FreeLibrary(a));
}

TEST_F(Modules, TheEntryPointRunsOnFirstLoadAndLastFreeAndMayRefuse) {
  // The module's entry point adds to this variable: "1" for an attach, "0" for a detach. It is
  // cleared first because the environment outlives a single test.
  unsetenv("VX_TEST_ENTRY_LOG");
  HMODULE a = LoadLibraryA("vxtestmod");
  HMODULE b = LoadLibraryA("vxtestmod");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(getenv("VX_TEST_ENTRY_LOG"), "1");  // attached once
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_STREQ(getenv("VX_TEST_ENTRY_LOG"), "1");
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_STREQ(getenv("VX_TEST_ENTRY_LOG"), "10");  // detached with the last reference

  // The refused load must leave nothing behind: no handle by name, and just one more "1" in the
  // log, which turns "10" into "101".
  setenv("VX_TEST_ENTRY_FAIL", "1", 1);
  EXPECT_EQ(LoadLibraryA("vxtestmod"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(GetModuleHandleA("vxtestmod"), nullptr);
  unsetenv("VX_TEST_ENTRY_FAIL");
  EXPECT_STREQ(getenv("VX_TEST_ENTRY_LOG"), "101");  // a refused attach is not detached
}

TEST_F(Modules, BundlesLoadAsModulesWithTheirResources) {
  HMODULE m = LoadLibraryA("TESTRES.DLL");
  ASSERT_NE(m, nullptr);
  const vx::kernel::ResourceBundle* bundle = vx::kernel::ModuleBundle(m);
  ASSERT_NE(bundle, nullptr);
  // The entry was written as FAX_SCRIPT, so finding it in small letters shows that case does not
  // matter. Its size is that of the three bytes written in SetUp.
  const auto* entry = bundle->Find(vx::kernel::ResourceId(std::string("fax_script")), 1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->size, 3u);
  EXPECT_EQ(GetProcAddress(m, "anything"), nullptr);
  EXPECT_TRUE(FreeLibrary(m));
  // The freed handle is used here as a plain value to look up, and it must no longer lead to a
  // bundle.
  EXPECT_EQ(vx::kernel::ModuleBundle(m), nullptr);

  // A damaged bundle is refused, not half-loaded.
  std::FILE* f = std::fopen((dir_ + "/broken.vxres").c_str(), "wb");
  std::fputs("VXRESBND but nothing after", f);
  std::fclose(f);
  EXPECT_EQ(LoadLibraryA("broken"), nullptr);
  // The file was found by its name, so the error speaks of its format and not of a missing module.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_FORMAT);
}

TEST_F(Modules, TheProgramIsAModule) {
  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_NE(self, nullptr);
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  EXPECT_EQ(std::string(path, n), fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(GetModuleHandleA(fs::path(path).filename().c_str()), self);
  // GetModuleHandleA takes no reference, so this call has no load to match it. It still has to
  // report success.
  EXPECT_TRUE(FreeLibrary(self));
}

}  // namespace
