// The T.30 steps of a class 1 (or 1.0) session in code: control frames through the modem's
// HDLC, the training check, Phase C of sent pages from the page files, and received pages into
// TIFF files. With error correction a page travels as FCD frames that this side frames itself
// (host HDLC over the high-speed carrier, engine flag 100), block by block with RCP, PPS and
// PPR rounds; a received page goes to the page receiver once its last block is whole.
#pragma once

#include <deque>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Dle.h"
#include "engine/EcmReceiver.h"
#include "engine/EcmSender.h"
#include "engine/FaxModem.h"
#include "engine/Hdlc.h"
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
  int TxPageData() override;
  int NextPage() override;
  int PrepPage() override;
  int TxColorPage() override;
  int RxSpeed(int speed_index, int scan_code, int fine) override;
  bool ModemSpeeds(const std::string& list) override;
  int FallBack() override;
  int CheckTCF(int* verdict) override;
  int ReceivePage() override;
  int SaveEcmPage() override;
  int SavePartialPage() override;
  int RxDle(char pair[2]) override;
  int GetModulation(int column) override { return speeds_.GetModulation(column); }

  // A free name for a received file in `folder`: "<folder>tx<n>.<extension>". Names handed out
  // by this process stay taken until it ends, so two ports never pick the same one.
  static std::string MakeRxFileName(const std::string& folder, const std::string& extension);

 protected:
  // What the modem says after a received page's DLE ETX is read here (class 1: NO CARRIER).
  virtual int AfterReceivedPage();
  // A received page waits for the sender's post-page command before it is kept (class 1, where
  // the host reads that command); false keeps it as soon as its data ended.
  virtual bool HoldsReceivedPages() const { return true; }

 private:
  void SyncSession();
  void LogLine(const std::string& text) { Log(log_, kLogFaxModem, text); }
  int ReadLine(std::string* line);
  // Looked at after each buffer of a sent page: true stops the page where it is, without its end.
  bool ModemSentData();
  // Sends bytes at the high-speed rate (frames, training check, page data): the port status, 1
  // when all of them went out.
  int TxHighSpeedData(const std::vector<uint8_t>& bytes);
  // The write time-outs of a burst of FCD frames, and the ones they replaced put back.
  void SetDataTimeouts();
  void RestoreTimeouts();
  int SendHeaderLine();
  // The header line coded as the page is, each row cut at its EOL; `escape` doubles each DLE
  // for the modem's data mode. Empty without a header line.
  std::vector<uint8_t> HeaderLine(bool escape);
  std::string ReceiveFolder() const;
  bool OpenRxTiff();
  // The record's file list ("+" between names): a name appended, or put in place of everything
  // from `offset` on.
  void AddRxFileName(const std::string& name);
  void ReplaceRxFileName(const std::string& name, size_t offset);
  int SaveColorPage(const std::vector<uint8_t>& jpeg);
  // The JPEG file of the current colour page, made in `temp` (the session's own file).
  bool MakeColorJpeg(const std::string& temp);
  // The next piece (at most 4096 bytes) of the open colour file into color_chunk_; the byte count.
  // After the last piece the file is closed and deleted.
  size_t ReadColorChunk();
  // Writes the page the receiver holds into the received file and counts it: 1, or 18 when it
  // cannot.
  int WriteReceivedPage();
  // What the frame just received means for a page held since its carrier dropped; false when
  // the page was to be kept and could not be.
  bool SettleReceivedPage(int code);
  void DropReceivedPage();
  void StartReceivedPage();
  void SetProgress(int percent);

  // Error correction.
  int32_t EngineFlag(int code);
  void SetEngineFlag(int code, int32_t value);
  bool EcmInUse();
  void SetEcmState(int state);
  std::vector<uint8_t> BuildEcmFrame(int code);
  int SendHostFrame(std::vector<uint8_t> frame, bool final_frame);
  int ReceiveHostFrame(int* code);
  int ReadHostFrame(int* code, bool keep, bool to_end);
  // What a received frame (without its FCS) means beyond the frame handler: the record, the ECM
  // choice and the ECM bookkeeping.
  void AfterFrame(int code, const uint8_t* frame, size_t length);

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
  bool page_pending_ = false;  // a page in receiver_ waits for its post-page command
  std::string rx_file_;

  // Error correction: the page being sent or received, and host HDLC both ways. The encoder
  // keeps the partial byte a non-final frame leaves for the next one; the decoder's frames wait
  // in the queue until the script asks for them.
  EcmSender ecm_tx_;
  EcmReceiver ecm_rx_;
  int ecm_progress_posted_ = 0;
  std::optional<CCommPort::WriteTimeouts> saved_timeouts_;
  std::FILE* color_file_ = nullptr;
  std::string color_temp_;
  std::vector<uint8_t> color_chunk_;
  HdlcEncoder hdlc_tx_;
  struct HostFrame {
    std::vector<uint8_t> bytes;
    bool good;
  };
  std::deque<HostFrame> host_frames_;
  HdlcDecoder hdlc_rx_;
  bool host_data_ended_ = false;
};

}  // namespace vx::engine
