// The per-fax option text of a send record: the client's job data, of which the engine reads the
// leading fields (deleted and viewed flags, a number, the colour page list, the colour flag and a
// second flag).
//
// The text has no escaping: a comma inside a page path shifts every later field. Parse reads each
// field as the client does (numbers by their leading digits, anything else as 0), so one odd field
// costs only its own value; Notes() lists the fields that were not plain numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::engine {

class FaxOptions {
 public:
  FaxOptions() { Reset(); }
  virtual ~FaxOptions() = default;

  // Reads fields 0 up to last_field.
  virtual void Parse(const std::string& text, int last_field);
  virtual void Reset();

  bool IsColorEnabled() const { return color_enabled_ != 0; }
  // Whether the fax may go with error correction when the far end offers it. The client's text
  // has no field for it, so it is the sending port's choice, on unless the port turns it off;
  // Reset and Parse leave it as it is. Colour pages need it.
  bool IsEcmEnabled() const { return ecm_enabled_; }
  void SetEcmEnabled(bool v) { ecm_enabled_ = v; }
  // The index-th colour page name; empty when the index is out of range.
  std::string GetPageName(size_t index) const;
  size_t GetPageCount() const { return page_names_.size(); }
  const std::string& PageListText() const { return page_list_; }
  int32_t Value() const { return value_; }
  // What the last Parse read other than as written; empty when every field was as expected.
  const std::string& Notes() const { return notes_; }

  bool GetDeleted() const { return deleted_; }
  bool GetViewed() const { return viewed_; }
  bool GetSecondFlag() const { return second_flag_ != 0; }
  void SetDeleted(bool v) { deleted_ = v; }
  void SetViewed(bool v) { viewed_ = v; }
  void SetColorEnabled(bool v) { color_enabled_ = v ? 1 : 0; }
  void SetSecondFlag(bool v) { second_flag_ = v ? 1 : 0; }

  // Expands a "+"-separated list of last-page names (base + 3 hex digits) into one name per page.
  // With tif_whole, a part ending in "tif" is taken as one name. A part without its digits is
  // read as leniently as the rest; `notes` (may be null) gets a word about it.
  static void ExpandPageList(const std::string& list, bool tif_whole, std::vector<std::string>* names,
                             std::string* notes);

 private:
  uint8_t deleted_ = 0;
  uint8_t viewed_ = 0;
  int32_t color_enabled_ = 0;
  int32_t second_flag_ = 0;
  std::string page_list_;
  std::vector<std::string> page_names_;
  int32_t value_ = 0;
  bool ecm_enabled_ = true;
  std::string notes_;
};

}  // namespace vx::engine
