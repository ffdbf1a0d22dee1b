// The fax filter rasterises PDF itself: the queue takes the PDF that CUPS's PDF filter prepares
// (page ranges, copies, pages per sheet already applied) and runs Ghostscript's CUPS raster device
// on it, at the page size, resolution and colour model the queue's PPD and the job's options ask
// for. CUPS's own PDF-to-raster step runs the same device, but first reads the whole document with
// a PDF library of its own to count its pages: a process and a parse more for every fax printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::spooler {

// True when `head`, the first bytes of a filter's input, begins a PDF document. CUPS names the
// job's original type to every filter of the chain, not the type this filter is given, so the
// input itself tells a PDF from CUPS raster.
bool LooksLikePdf(const uint8_t* head, size_t size);

// Ghostscript's command line ("gs" first) that renders to CUPS raster on standard output what
// PostScript on its standard input says, and may read the PDF file `pdf`. It needs nothing of the
// job, so Ghostscript starts up (about half of its time on a fax of a few pages) while the job's
// settings are read and its PDF is still being written: GhostscriptPageSetup's line, then
// RunPdf's, follow on its standard input.
std::vector<std::string> GhostscriptRasterCommand(const std::string& pdf);

// The environment `environment` (a null-ended list of "NAME=value") for Ghostscript: the same, with
// glibc asked to back Ghostscript's heap with huge pages where the system gives them on request.
// Ghostscript's start-up alone fills some thousands of pages of heap, a fault each, and the job
// waits on that start-up. A GLIBC_TUNABLES already set keeps its tunables, and its own choice of
// huge pages.
std::vector<std::string> GhostscriptEnvironment(const char* const* environment);

// The PostScript line that sets Ghostscript's CUPS raster device up as the PPD at `ppd` and the
// job's `options` (CUPS's "name=value ..." text) set the page up: resolution, page size, colour
// model and margins. False, with `error` set, when the PPD cannot be read or its settings not
// applied.
bool GhostscriptPageSetup(const std::string& ppd, const std::string& options, std::string& setup,
                          std::string& error);

// The page size, in points, that the PPD at `ppd` and the job's `options` ask for. False, with
// `error` set, when the PPD cannot be read or its settings not applied.
bool JobPageSize(const std::string& ppd, const std::string& options, double& width_pt, double& height_pt,
                 std::string& error);

// The PostScript line that has Ghostscript render the PDF file at `path`.
std::string RunPdf(const std::string& path);

}  // namespace vx::spooler
