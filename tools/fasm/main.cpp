// fasm: assembles fax script sources into the binary layout the engine loads, and back.
//   fasm [-o out.dat] source.fasm      assemble
//   fasm -d script.dat [-o out.fasm]   disassemble
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/fasm/Assembler.h"

// Returns 2 for bad usage, 1 when reading, translating or writing fails, and 0 on success.
int main(int argc, char** argv) {
  bool disassemble = false;
  std::string in_path, out_path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-d") disassemble = true;
    else if (a == "-o" && i + 1 < argc) out_path = argv[++i];
    else if (in_path.empty()) in_path = a;
    else {
      std::cerr << "usage: fasm [-d] input [-o output]\n";
      return 2;
    }
  }
  if (in_path.empty()) {
    std::cerr << "usage: fasm [-d] input [-o output]\n";
    return 2;
  }
  // Binary mode keeps script bytes unchanged on platforms that translate line ends.
  std::ifstream in(in_path, std::ios::binary);
  if (!in) {
    std::cerr << "fasm: cannot read " << in_path << "\n";
    return 1;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  std::string text;
  std::vector<uint8_t> bytes;
  // Includes are looked up in the input's own folder: dir/a.fasm uses dir, and a bare name uses
  // the current folder.
  if (disassemble) {
    if (!vx::fasm::Disassemble(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &text, &error)) {
      std::cerr << in_path << ": " << error << "\n";
      return 1;
    }
    // The text is copied to bytes so that both directions share the output code below.
    bytes.assign(text.begin(), text.end());
  } else if (!vx::fasm::Assemble(data, &bytes, &error,
                                  vx::fasm::FolderReader(in_path.find('/') == std::string::npos
                                                             ? std::string(".")
                                                             : in_path.substr(0, in_path.rfind('/'))))) {
    std::cerr << in_path << ": " << error << "\n";
    return 1;
  }
  // Messages go to stderr, so the output on stdout can be redirected or piped.
  if (out_path.empty()) {
    fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
  }
  // The output is written beside its target and then renamed, so a failed write leaves an earlier
  // output file as it was.
  std::string tmp = out_path + ".tmp";
  {
    // The enclosing block closes the stream, which flushes it before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
      std::cerr << "fasm: cannot write " << out_path << "\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), out_path.c_str()) != 0) {
    std::cerr << "fasm: cannot write " << out_path << "\n";
    return 1;
  }
  return 0;
}
