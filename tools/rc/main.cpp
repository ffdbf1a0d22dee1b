// vxrc: compiles a resource script into a resource bundle.
//   vxrc [-I dir]... [-D name[=value]]... [--depfile file] -o out.vxres script.rc
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/rc/rc_compiler.h"
#include "tools/rc/rc_lexer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vxrc [-I dir]... [-D name[=value]]... [--depfile file] -o out.vxres script.rc\n");
  return 2;
}

// Make-style dependency file so the build recompiles when an included file or image changes.
bool WriteDepfile(const std::string& path, const std::string& target,
                  const std::set<std::string>& files) {
  auto escape = [](const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == ' ' || c == '#' || c == '\\') out += '\\';
      if (c == '$') out += '$';
      out += c;
    }
    return out;
  };
  std::ofstream out(path);
  out << escape(target) << ":";
  for (const std::string& f : files) out << " \\\n  " << escape(f);
  out << "\n";
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  vx::rc::CompileOptions options;
  std::string output, depfile, script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Steps i onto the option's value, so the loop does not meet it again as an argument; false
    // when the option is the last argument.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (a == "-I" || a == "-D" || a == "-o" || a == "--depfile") {
      std::string v;
      if (!value(&v)) return Usage();
      if (a == "-I") options.search_dirs.push_back(v);
      else if (a == "-o") output = v;
      else if (a == "--depfile") depfile = v;
      else {
        // A name without = is defined as 1. The split is at the first =, so X=a=b defines X as
        // a=b, and X= defines it as empty.
        size_t eq = v.find('=');
        options.defines[v.substr(0, eq)] = eq == std::string::npos ? "1" : v.substr(eq + 1);
      }
    } else if (a.rfind("-I", 0) == 0 && a.size() > 2) {
      // Only -I may have its value attached; -DX or -ofile ends in the usage text.
      options.search_dirs.push_back(a.substr(2));
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (script.empty()) {
      script = a;
    } else {
      return Usage();
    }
  }
  if (script.empty() || output.empty()) return Usage();
  try {
    vx::rc::CompileResult result = vx::rc::CompileScript(script, options);
    std::string error;
    if (!result.bundle.WriteFile(output, &error)) {
      std::fprintf(stderr, "vxrc: %s\n", error.c_str());
      return 1;
    }
    // Runs after the bundle is written, so a failure here leaves the bundle on disk but still
    // gives exit status 1.
    if (!depfile.empty() && !WriteDepfile(depfile, output, result.files_read)) {
      std::fprintf(stderr, "vxrc: cannot write %s\n", depfile.c_str());
      return 1;
    }
  } catch (const vx::rc::Error& e) {
    // Messages raised by the compiler's own checks begin with their place in the script, so no
    // program name is put before them.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
