// The server's cover page renderer behind the engine's seam: a send session hands the job's
// record and a fresh page file name, and gets the job's cover file drawn into it.
#pragma once

#include "engine/FaxModem.h"
#include "server/CoverPageRenderer.h"

namespace vx::server {

class EngineCoverRenderer : public engine::CoverRenderer {
 public:
  // `import` reads template graphics (the session's import filter); both may be null.
  EngineCoverRenderer(ImportFilter* import, engine::LogSink* log) : import_(import), log_(log) {}
  bool Render(const shared::FaxSendRecord& record, const std::string& out_path) override {
    return DrawCoverPageFile(std::string(record.Text(shared::FaxText::kCoverFile)), out_path, record, import_, log_);
  }

 private:
  ImportFilter* import_;
  engine::LogSink* log_;
};

}  // namespace vx::server
