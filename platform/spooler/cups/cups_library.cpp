/*
 * The first FilterCups call fills a static table that later calls return as it is, so a failed
 * load stays in missing and is not retried.
 */
#include "platform/spooler/cups/cups_library.h"

namespace vx::spooler {

const FilterCupsCalls& FilterCups() {
  static const FilterCupsCalls loaded = [] {
    FilterCupsCalls calls;
    calls.missing = vx::kernel::LoadLazyCalls(VX_CUPS_LIBRARY, {VX_FILTER_CUPS_CALLS(VX_LAZY_SLOT)});
    return calls;
  }();
  return loaded;
}

std::string NoCupsLibrary() { return "the print system's library could not be loaded (" + FilterCups().missing + ")"; }

}  // namespace vx::spooler
