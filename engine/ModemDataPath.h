// The T.30 steps of a class 1 (or 1.0) session in code: control frames through the modem's
// HDLC, the training check, Phase C of sent pages from the page files, and received pages into
// TIFF files. Error correction and colour are not here yet: the DIS offers neither.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Dle.h"
#include "engine/FaxModem.h"
#include "engine/LineSpeeds.h"
#include "engine/PageReceiver.h"
#include "engine/PageScanner.h"
#include "engine/T30DataPath.h"
#include "engine/T30Frames.h"

namespace vx::imaging {
class FaxExportPage;
}

namespace vx::engine {

class ModemDataPath : public T30DataPath {
 public:
  explicit ModemDataPath(FaxModem& modem);
  ~ModemDataPath() override;

  int SendFrame(int code, int final_frame) override;
  int ReceiveFrame(int* code) override;
  std::string LastReceived() const override { return last_; }
  int TxPage() override;
  int NextPage() override;
  int PrepPage() override;
  int TxColor() override { return 18; }
  int RxSpeed(int speed_index, int scan_code, int fine) override;
  bool ModemSpeeds(const std::string& list) override;
  int FallBack() override;
  int CheckTcf(int* verdict) override;
  int RxPage() override;
  int EcmSave() override { return 1; }
  int RxDle(char pair[2]) override;
  int Modulation(int column) override { return speeds_.Modulation(column); }
  int TxHighSpeed(const BYTE* data, DWORD length) override;

  // A free name for a received file in `folder`: "<folder>tx<n>.<extension>". Names handed out
  // by this process stay taken until it ends, so two ports never pick the same one.
  static std::string MakeRxFileName(const std::string& folder, const std::string& extension);

 protected:
  // What the modem says after a received page's DLE ETX is read here (class 1: NO CARRIER).
  virtual int AfterReceivedPage();
  // Looked at after each buffer of a sent page: true stops the page where it is, without its end.
  virtual bool ModemLeftDataMode() { return false; }

 private:
  void SyncSession();
  void LogLine(const std::string& text) { Log(log_, kLogFaxModem, text); }
  int ReadLine(std::string* line);
  int SendBytes(const std::vector<uint8_t>& bytes);
  int SendHeaderLine();
  bool OpenRxPage();
  void SetProgress(int percent);

  FaxModem& modem_;
  LogSink* log_;
  FrameSession session_;
  LineSpeeds speeds_;
  T30Frames frames_;
  DleReader dle_;
  std::string last_;

  // Sending: the page in hand and where it is in the page list.
  size_t entry_ = 0;
  int page_in_file_ = 0;
  bool prepared_ = false;
  std::vector<uint8_t> page_;
  PageScanner scanner_;
  PageScanner::Setup scan_setup_;

  // Receiving.
  PageReceiver receiver_;
  std::string rx_file_;
};

}  // namespace vx::engine
