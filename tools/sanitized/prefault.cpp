// Linked into every program of a sanitizer build (the top-level CMakeLists.txt).
//
// The sanitizer runtime keeps its tables (stack depot, type cache: about 9 MB) in the program's
// zero-filled data, and the leak check at exit reads the program's whole data, page by page. Each
// page read or written for the first time costs a page fault, and in a virtual machine a fault
// costs more than the work on the page: a test program that does nothing took 5,200 faults, 2,400
// of them for these pages. Mapping them in one call each at start makes a program's start and
// exit a tenth cheaper, and the suite runs a few thousand such programs.
//
// Huge pages for the zero-filled part, where the kernel offers them on request, turn the tables'
// 2,000 small pages into four large ones. Nothing here changes what the sanitizers check; where
// the kernel lacks a request (older than 5.14, or huge pages off) the call fails and the page is
// faulted in as before.
#include <link.h>
#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr uintptr_t kPage = 4096;

uintptr_t PageDown(uintptr_t address) { return address & ~(kPage - 1); }
uintptr_t PageUp(uintptr_t address) { return PageDown(address + kPage - 1); }

void Advise(uintptr_t begin, uintptr_t end, int advice) {
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

int MapProgramData(dl_phdr_info* info, size_t, void*) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W)) continue;
    const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    const uintptr_t file_end = PageUp(begin + segment.p_filesz);
    const uintptr_t end = PageUp(begin + segment.p_memsz);
    // The part read from the file: map it readable (a write still copies the page, as before).
    Advise(PageDown(begin), file_end, MADV_POPULATE_READ);
    // The zero-filled part: most of it is the runtime's tables, written from the start.
    Advise(file_end, end, MADV_HUGEPAGE);
    Advise(file_end, end, MADV_POPULATE_WRITE);
  }
  return 1;  // the program itself is listed first; its libraries' data is small and mapped already
}

void PrefaultProgramData() { dl_iterate_phdr(MapProgramData, nullptr); }

}  // namespace

// Before the libraries' initialisers, whose allocations already fill the stack depot.
__attribute__((section(".preinit_array"), used)) void (*vx_prefault_program_data)() =
    PrefaultProgramData;
