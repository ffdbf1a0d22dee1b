// Test pages for the store-and-forward checks: made here, coded and decoded by libtiff.
#pragma once

#include <string>
#include <vector>

namespace c2sim {

constexpr int kWidth = 1728, kRowBytes = kWidth / 8;
using Image = std::vector<std::string>;  // rows of packed pixels, 1 = black

// Stripes and runs that change from row to row, different for each seed.
Image MakePage(int seed, int rows);
// libtiff codes the pages (MH, one EOL per row, fine resolution).
void WriteImages(const std::string& path, const std::vector<Image>& pages);
std::vector<Image> ReadImages(const std::string& path);
// Compares pages, allowing white rows the far terminal may add at the end of a page.
void ExpectSamePages(const std::vector<Image>& got, const std::vector<Image>& want);

}  // namespace c2sim
