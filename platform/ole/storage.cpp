// Compound files through libgsf.
#include "platform/ole/ole.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace vx::ole {

namespace {

// gsf_init must run before other libgsf calls, so both open functions come through here; threads
// arriving together wait until it has finished.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

// Takes over `err`: the message is copied before the error is freed, and the caller must not use
// it again. The fallback serves when there is no error or no message.
std::string TakeError(GError* err, const char* fallback) {
  std::string text = err && err->message ? err->message : fallback;
  if (err) g_error_free(err);
  return text;
}

}  // namespace

// Holds the one reference to the open file that the destructor gives back.
struct Storage::Impl {
  GsfInfile* infile = nullptr;
  ~Impl() {
    if (infile) g_object_unref(infile);
  }

  // Takes the input (null with `err` when it could not be made) and reads it as a compound file.
  // Every GError is freed, whether or not the caller asked for the reason.
  static std::unique_ptr<Storage> Open(GsfInput* input, GError* err, std::string* error) {
    if (!input) {
      std::string text = TakeError(err, "cannot open the file");
      if (error) *error = text;
      return nullptr;
    }
    GError* err2 = nullptr;
    GsfInfile* infile = gsf_infile_msole_new(input, &err2);
    // The infile takes its own reference to the input, so ours is dropped whether or not the parse
    // succeeded.
    g_object_unref(input);
    if (!infile) {
      std::string text = TakeError(err2, "not structured storage");
      if (error) *error = text;
      return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->infile = infile;
    // The constructor is private, which std::make_unique could not reach; this nested type can.
    return std::unique_ptr<Storage>(new Storage(std::move(impl)));
  }
};

// Lists the root's children once, when the storage opens. A child that cannot be opened is left
// out, so the list can be shorter than `n`.
Storage::Storage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  int n = gsf_infile_num_children(impl_->infile);
  for (int i = 0; i < n; ++i) {
    GsfInput* child = gsf_infile_child_by_index(impl_->infile, i);
    if (!child) continue;
    StorageElement e;
    const char* name = gsf_infile_name_by_index(impl_->infile, i);
    e.name = name ? name : "";
    // A sub-storage is an infile with children of its own (or none); a stream is a plain input.
    e.is_stream = !GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0;
    e.size = e.is_stream ? uint64_t(gsf_input_size(child)) : 0;
    // Each child was opened only to learn its kind and size; ReadStream opens it again by name.
    g_object_unref(child);
    elements_.push_back(std::move(e));
  }
}

// Defined here because the deletion of `impl_` needs the complete Impl, which the header only
// declares.
Storage::~Storage() = default;

std::unique_ptr<Storage> Storage::OpenFile(const std::string& path, std::string* error) {
  InitOnce();
  GError* err = nullptr;
  GsfInput* input = gsf_input_stdio_new(path.c_str(), &err);
  return Impl::Open(input, err, error);
}

std::unique_ptr<Storage> Storage::OpenMemory(const uint8_t* data, size_t size, std::string* error) {
  InitOnce();
  if (!data || size == 0) {
    if (error) *error = "no bytes";
    return nullptr;
  }
  // FALSE leaves the bytes with the caller: libgsf reads them in place and does not free them.
  return Impl::Open(gsf_input_memory_new(data, gsf_off_t(size), FALSE), nullptr, error);
}

// `out` is emptied first, so a failure leaves no old bytes in it. A stream longer than `max_bytes`
// is cut without an error.
bool Storage::ReadStream(const std::string& name, size_t max_bytes, std::vector<uint8_t>* out,
                         std::string* error) const {
  out->clear();
  GError* err = nullptr;
  GsfInput* child = gsf_infile_child_by_name(impl_->infile, name.c_str());
  if (!child) {
    if (error) *error = "no stream named " + name;
    return false;
  }
  // Failures from here on set `ok` instead of returning, so that the single unref at the end
  // releases the child on all paths.
  bool ok = true;
  if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
    if (error) *error = name + " is a storage, not a stream";
    ok = false;
  } else {
    gsf_off_t size = gsf_input_size(child);
    // A negative size counts as empty. With a limit of 100, a stream of 500 bytes yields 100 and
    // one of 30 yields 30.
    size_t want = size < 0 ? 0 : size_t(size) < max_bytes ? size_t(size) : max_bytes;
    out->resize(want);
    // An empty stream skips the read and succeeds, since a null result would otherwise be taken
    // for a failure.
    if (want && !gsf_input_read(child, want, out->data())) {
      if (error) *error = TakeError(err, "stream cannot be read");
      out->clear();
      ok = false;
    }
  }
  g_object_unref(child);
  return ok;
}

}  // namespace vx::ole
