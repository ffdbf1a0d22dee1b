// Seeds from files the build made: resource bundles (whole, and the DIBs, dialog and menu
// templates inside them), the assembled fax scripts and the stock cover page templates.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/resource_bundle.h"
#include "shared/CoverFile.h"
#include "tools/fuzzseeds/seeds.h"

namespace fuzzseeds {

namespace {

namespace fs = std::filesystem;

// Walks the folder and its subfolders through the error-code overloads, so a missing folder gives
// an empty list instead of an exception, and an error midway ends the walk with what was found so
// far. Results come in directory order, which is unspecified.
std::vector<fs::path> FilesEndingIn(const fs::path& dir, const std::string& suffix) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than the suffix, which keeps the subtraction from wrapping and
    // leaves out a file named just ".dat". For "class1.dat" the comparison starts at 10 - 4 = 6.
    if (it->is_regular_file() && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back(it->path());
  }
  return found;
}

// Puts the whole file out for both targets before parsing it, so a bundle that FromBytes rejects
// still gives those two seeds and only its inner resources are lost.
void BundleSeeds(const fs::path& path, SeedWriter& out) {
  std::vector<uint8_t> bytes = ReadFile(path);
  const std::string stem = path.stem().string();
  out.Put("resources/fuzz/corpus/fuzz_bundle", stem + ".vxres", bytes);
  out.Put("platform/user/fuzz/corpus/fuzz_resources", stem + ".vxres", bytes);
  std::string error;
  auto bundle = vx::kernel::ResourceBundle::FromBytes(bytes, &error);
  if (!bundle) return;
  for (const auto& e : bundle->Entries()) {
    if (!e.type.is_id()) continue;
    auto data = bundle->Data(e);
    std::vector<uint8_t> v(data.begin(), data.end());
    // A numeric name drops the first character of its text form. Cursors, bitmaps and icons share
    // one corpus folder, so their extensions keep equal names apart.
    const std::string name = stem + "-" + e.name.ToString().substr(e.name.is_id() ? 1 : 0);
    switch (e.type.id()) {
      case 1:  // a cursor image: its hot spot, then the DIB
        // Data of four bytes or fewer has nothing after the hot spot, and begin() + 4 could pass
        // its end.
        if (v.size() > 4) out.Put("platform/user/fuzz/corpus/fuzz_dib", name + ".cur", {v.begin() + 4, v.end()});
        break;
      case 2: out.Put("platform/user/fuzz/corpus/fuzz_dib", name + ".bmp", v); break;
      case 3: out.Put("platform/user/fuzz/corpus/fuzz_dib", name + ".ico", v); break;
      case 4: out.Put("platform/user/fuzz/corpus/fuzz_menutemplate", name, v); break;
      case 5: out.Put("platform/user/fuzz/corpus/fuzz_dialog_template", name, v); break;
      default: break;
    }
  }
}

// A stock template as installed, and as the client's logo dialog rewrites it for a user's logo.
void StockCoverSeeds(const fs::path& stock, SeedWriter& out) {
  const char* target = "shared/fuzz/corpus/fuzz_cover_logo";
  const std::string name = stock.stem().string();
  out.Put(target, name + ".pg", ReadFile(stock));
  // WriteLogoRecord writes to a path, so the result goes through a temporary file and is read back
  // only on success.
  const fs::path with_logo = fs::temp_directory_path() / ("fuzzseeds-" + name + "-logo.pg");
  if (vx::shared::WriteLogoRecord(stock.string(), with_logo.string(), "/home/ann/.local/share/Halvyn/coverpgs/logo.png") ==
      vx::shared::kLogoWritten)
    out.Put(target, name + "-logo.pg", ReadFile(with_logo));
  std::error_code ec;
  // The error code keeps a failed removal from throwing.
  fs::remove(with_logo, ec);
}

}  // namespace

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BuiltFileSeeds(const std::string& build_dir, SeedWriter& out) {
  for (const fs::path& bundle : FilesEndingIn(build_dir, ".vxres")) BundleSeeds(bundle, out);
  for (const fs::path& script : FilesEndingIn(fs::path(build_dir) / "faxscripts", ".dat"))
    out.Put("engine/fuzz/corpus/fuzz_script_loader", script.filename().string(), ReadFile(script));
  for (const fs::path& stock : FilesEndingIn(fs::path(build_dir) / "coverpgs", ".pg")) StockCoverSeeds(stock, out);
}

}  // namespace fuzzseeds
