// Colour pages travel with error correction as JPEG files cut into frames. What both sides of
// the engine need of such a file beyond the imaging library: the marker patch the sender makes,
// and the name a received one is saved under.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::engine {

// A JPEG whose start of image is followed by an APP0 marker (FF D8 FF E0) is sent with APP1
// (FF E1) in its place; any other file goes unchanged.
void PatchColorJpeg(std::vector<uint8_t>& bytes);

// The file for the next received colour page, from the last name of the record's file list:
// when that is an earlier colour page ("base.NNN", NNN hexadecimal below 2559) the next one is
// "base.NNN+1" and replaces it in the list (the last name tells the page count); otherwise
// (empty, a TIFF file, a number that ran out) the result is empty and the caller makes a new
// name ending in ".000" that is added to the list.
std::string NextColorPageName(const std::string& last_name);

}  // namespace vx::engine
