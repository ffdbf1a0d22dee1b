// What the script interpreter needs of its fax session: the modem port, the data path, the
// session's variables and record, and its cancel. `FaxModem` implements it; tests fake it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/LogSink.h"
#include "engine/ModemIo.h"
#include "engine/T30DataPath.h"

namespace vx::engine {

class ScriptSession {
 public:
  virtual ~ScriptSession() = default;
  virtual ModemIo& Io() = 0;
  virtual T30DataPath& DataPath() = 0;
  virtual LogSink* Sink() = 0;

  // Session and record variables by operand code (34-40, 54, 59, 85, 89, 90, 98, 99). False when
  // the code names no variable of this kind or it is read-only. Writes of texts are cut to the
  // field's size; numbers are stored in the field's own width.
  virtual bool ReadNumber(int code, int32_t* value) = 0;
  virtual bool WriteNumber(int code, int32_t value) = 0;
  virtual bool ReadText(int code, std::string* value) = 0;
  virtual bool WriteText(int code, const std::string& value) = 0;

  // Record `fs`; with post, a progress event of the record follows.
  virtual void SetSessionStatus(int fs, bool post) = 0;
  // True when another page follows the current one.
  virtual bool HasNextPage() = 0;
  virtual void MarkTime() = 0;       // sent date and time := now
  virtual void UpdateDuration() = 0; // Duration := seconds since the sent time
  virtual void SetFaxClass(int fax_class) = 0;
  // The session's own cancel (CANCEL opcode).
  virtual int CancelFax() = 0;
};

}  // namespace vx::engine
