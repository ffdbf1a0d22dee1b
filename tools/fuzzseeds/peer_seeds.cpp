// Seeds of bytes from the other side of a boundary: the client channel's requests as the client
// library sends them and the server's replies as it answers them, frames a scanner hands over and
// the source manager's name table, device URIs as CUPS gives them, port records as a monitor fills
// them in, the device monitor's configuration file and win.ini's device entry.
#include <cstring>
#include <string>
#include <vector>

#include "server/ServerMessages.h"
#include "shared/ChannelMessages.h"
#include "shared/DeviceRecord.h"
#include "tools/fuzzseeds/seeds.h"

namespace fuzzseeds {

namespace {

namespace channel = vx::shared::channel;

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> head, const std::vector<uint8_t>& tail) {
  std::vector<uint8_t> out(head);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

void ChannelSeeds(SeedWriter& out) {
  const vx::shared::FaxSendRecord job = JobRecord();
  const std::vector<uint8_t>& record = job.Bytes();
  const std::string setting = std::string("AutoReceive") + '\0' + "1" + '\0';
  // The handling target: a flag byte (1: the update is of the stored row), then the request.
  const char* handling = "server/fuzz/corpus/fuzz_request_handling";
  out.Put(handling, "schedule", Bytes({0}, channel::EncodeRequest(channel::kCmdSchedule, int32_t(record.size()), record.data(), record.size())));
  out.Put(handling, "update-stored", Bytes({1}, channel::EncodeRequest(channel::kCmdLogUpdate, int32_t(record.size()), record.data(), record.size())));
  out.Put(handling, "set-setting", Bytes({0}, channel::EncodeRequest(channel::kCmdSetSetting, int32_t(channel::kRequestHeaderSize + setting.size()), setting.data(), setting.size())));
  out.Put(handling, "get-setting", Bytes({0}, channel::EncodeRequest(channel::kCmdGetSetting, 12, "AutoReceive", 12)));

  // The replies target: the caller's setting buffer size, then the reply as the server sends it.
  const char* replies = "platform/sarvlib/fuzz/corpus/fuzz_sarvlib_replies";
  const std::string path = "/home/ann/.local/share/Halvyn/faxlog32.dbf";
  out.Put(replies, "log-path", Bytes({63}, vx::server::EncodeReply(channel::kCmdCountAndPath, 3, path.c_str(), path.size() + 1)));
  std::vector<uint8_t> devices;
  for (int port : {1, 3}) {
    vx::shared::DeviceRecord d;
    d.SetPort(port);
    d.SetFlags(3);
    d.SetInitText("AT&FE0V1&C1&D2S0=0");
    devices.insert(devices.end(), d.Data(), d.Data() + d.Size());
  }
  devices.resize(devices.size() + vx::shared::kDeviceRecordSize, 0);
  out.Put(replies, "devices", Bytes({0}, vx::server::EncodeReply(channel::kCmdListDevices, 0, devices.data(), devices.size())));
  out.Put(replies, "found", Bytes({0}, vx::server::EncodeReply(channel::kCmdFind, 1, record.data(), record.size())));
  out.Put(replies, "setting", Bytes({8}, vx::server::EncodeReply(channel::kCmdGetSetting, 1, "Always", 7)));
}

// A frame as a scanner sends it: format, depth, pixels a line, bytes a line and lines (16 bits
// each, little-endian), then the lines, each a pattern of the scanner's own.
std::vector<uint8_t> Frame(int format, int depth, int pixels, int stride, int lines) {
  std::vector<uint8_t> f = {uint8_t(format), uint8_t(depth), uint8_t(pixels), uint8_t(pixels >> 8),
                            uint8_t(stride), uint8_t(stride >> 8), uint8_t(lines), uint8_t(lines >> 8)};
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < stride; ++x) f.push_back(uint8_t(x * 37 + y * 11));
  return f;
}

void ScannerSeeds(SeedWriter& out) {
  const char* target = "platform/twain/fuzz/corpus/fuzz_scanned_frame";
  // SANE's formats: 0 grey, 1 RGB.
  out.Put(target, "lineart", Frame(0, 1, 20, 3, 6));
  out.Put(target, "grey-8", Frame(0, 8, 12, 12, 5));
  out.Put(target, "colour-8-padded", Frame(1, 8, 5, 16, 4));
  out.Put(target, "grey-16", Frame(0, 16, 6, 12, 4));
  out.Put(target, "colour-16", Frame(1, 16, 3, 18, 3));
  // The source manager's table, as a machine's administrator writes it (first byte's top bit).
  std::string names = "\x80# SANE device = product name\ntest:0 = Vendrix K31\n  net:scanhost:test:1=Office scanner\n";
  out.Put(target, "names", names);
}

void SpoolerSeeds(SeedWriter& out) {
  const char* uris = "platform/spooler/fuzz/corpus/fuzz_device_uri";
  out.Put(uris, "port", "peltrane:/FAX1");
  out.Put(uris, "encoded", "peltrane:///Fax%20Line%202");
  // A monitor's records: level and width, the size asked for, the count, each string's offset
  // (three a record), then the buffer's bytes with the strings where the offsets say.
  auto records = [](bool wide, bool level2) {
    const size_t record = level2 ? 32 : 8, count = 2;
    std::vector<std::string> texts = {"FAX1", "PELTRANE", "Fax port 1", "FAX2", "PELTRANE", "Fax port 2"};
    std::vector<uint8_t> buffer(record * count, 0);
    std::vector<uint16_t> offsets;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (!level2 && i % 3 != 0) {
        offsets.push_back(0);
        continue;
      }
      offsets.push_back(uint16_t(buffer.size()));
      for (char c : texts[i]) {
        buffer.push_back(uint8_t(c));
        if (wide) buffer.push_back(0);
      }
      buffer.insert(buffer.end(), wide ? 2 : 1, 0);
    }
    std::vector<uint8_t> seed = {uint8_t((level2 ? 1 : 0) | (wide ? 2 : 0)), uint8_t(buffer.size()),
                                 uint8_t(buffer.size() >> 8), uint8_t(count)};
    offsets.resize(24, 0);
    for (uint16_t o : offsets) seed.insert(seed.end(), {uint8_t(o), uint8_t(o >> 8)});
    seed.insert(seed.end(), buffer.begin(), buffer.end());
    return seed;
  };
  const char* ports = "platform/spooler/fuzz/corpus/fuzz_port_records";
  out.Put(ports, "wide-level1", records(true, false));
  out.Put(ports, "wide-level2", records(true, true));
  out.Put(ports, "narrow-level2", records(false, true));
}

void SettingFileSeeds(SeedWriter& out) {
  // The configuration library's file as the device monitor's set-up writes it; the first byte is
  // the value asked for.
  out.Put("devicemonitor/fuzz/corpus/fuzz_config_data", "scan-folder",
          std::string("\x05") + "[Config]\r\n1=C:\\Program Files\\Kestrune\r\n5=/home/ann/Scanned\r\n");
  out.Put("platform/gdi/fuzz/corpus/fuzz_win_ini", "device",
          std::string("VendrixFax,Vendrix Fax Printer,peltrane:/FAX1") + '\0' + "VendrixFax" + '\0' +
              "Vendrix, Fax Printer" + '\0' + "peltrane:/FAX1");
}

}  // namespace

void PeerSeeds(SeedWriter& out) {
  ChannelSeeds(out);
  ScannerSeeds(out);
  SpoolerSeeds(out);
  SettingFileSeeds(out);
}

}  // namespace fuzzseeds
