/*
 * Builds a compound file with libgsf by writing each named stream as a child of the root storage,
 * stopping at the first failure.
 */
#include "server/tests/CompoundFileWriter.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

namespace vx::server::testing {

bool WriteCompoundFile(const std::string& path, const StreamList& streams) {
  gsf_init();
  GError* err = nullptr;
  GsfOutput* out = gsf_output_stdio_new(path.c_str(), &err);
  if (!out) {
    if (err) g_error_free(err);
    return false;
  }
  GsfOutfile* file = gsf_outfile_msole_new(out);
  bool ok = file != nullptr;
  for (const auto& [name, bytes] : streams) {
    if (!ok) break;
    GsfOutput* child = gsf_outfile_new_child(file, name.c_str(), FALSE);
    ok = child && gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
    if (child) {
      gsf_output_close(child);
      g_object_unref(child);
    }
  }
  if (file) {
    // The close stands before the &&, so it runs even after a failed write, and an error found
    // only while closing still makes the result false.
    ok = gsf_output_close(GSF_OUTPUT(file)) && ok;
    g_object_unref(file);
  }
  g_object_unref(out);
  return ok;
}

}  // namespace vx::server::testing
