// The CUPS calls of the fax filter, loaded on their first use rather than linked: the CUPS library
// brings some thirty others with it (TLS, Kerberos, service discovery, D-Bus), and loading them
// took a fax filter most of its start, during which Ghostscript, which the filter starts first,
// could have been starting up.
#pragma once

#include <cups/ppd.h>
#include <cups/raster.h>

#include <string>

#include "platform/kernel/lazy_library.h"

namespace vx::spooler {

#define VX_FILTER_CUPS_CALLS(X)                                                                           \
  X(cupsRasterOpenIO) X(cupsRasterReadHeader2) X(cupsRasterReadPixels) X(cupsRasterClose)                \
  X(cupsRasterErrorString) X(cupsRasterInterpretPPD) X(ppdOpenFile) X(ppdMarkDefaults) X(ppdClose)       \
  X(cupsParseOptions) X(cupsMarkOptions) X(cupsFreeOptions)

// The PPD calls are the way CUPS itself reads a queue's PPD; they are marked as deprecated for
// queues without one, which this queue is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct FilterCupsCalls {
  VX_FILTER_CUPS_CALLS(VX_LAZY_MEMBER)
  std::string missing;  // why the library cannot be used ("" when it can)
};
#pragma GCC diagnostic pop

// The calls, loaded on the first use.
const FilterCupsCalls& FilterCups();

// The words for a job that failed because the CUPS library could not be loaded.
std::string NoCupsLibrary();

}  // namespace vx::spooler
