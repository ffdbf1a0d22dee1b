// Seeds of the text inputs: command lines as programs are started, the server's switches, the
// modem's replies to the detection questions (made from the class flags and the speed table),
// option texts and numbers as clients send them, and dialing locations for the canonical number.
#include <string>
#include <vector>

#include "engine/LineSpeeds.h"
#include "platform/kernel/command_line.h"
#include "shared/DeviceRecord.h"
#include "tools/fuzzseeds/seeds.h"

namespace fuzzseeds {

namespace {

std::string Line(const std::vector<std::string>& words) {
  std::string line = words.front();
  for (size_t i = 1; i < words.size(); ++i) line += " " + vx::kernel::QuoteCommandLineWord(words[i]);
  return line;
}

void CommandLineSeeds(SeedWriter& out) {
  const char* server = "server/fuzz/corpus/fuzz_server_switches";
  out.Put(server, "debug-log", Line({"sarvane", "/D", "/L", "/tmp/fax log/server.txt"}));
  out.Put(server, "hidden-pending", Line({"sarvane", "/h", "/S", "C:\\Program Files\\fax\\d.txt"}));
  out.Put(server, "quotes", Line({"\"/opt/fax/sarvane\"", "/d", "/l", "say \"hi\"\\", "tail\\\\"}));
  const char* client = "classlib/controls/fuzz/corpus/fuzz_command_line";
  out.Put(client, "port-words", "/PORT=COM2 /JOB=42 \"Ann Example\" 'page one.tif'");
  out.Put(client, "unclosed", "/TO=\"Sales Office /FAX=555-0100\r\n/NOTE='it''s'");
}

void DetectionSeeds(SeedWriter& out) {
  using namespace vx::shared;
  // The class query's answer for each set of classes a modem may have.
  const struct { uint16_t flag; const char* name; } classes[] = {
      {kDeviceClass1, "1"}, {kDeviceClass10, "1.0"}, {kDeviceClass2, "2"}, {kDeviceClass20, "2.0"}};
  std::string replies;
  for (int set = 1; set < 16; ++set) {
    std::string reply = "0";
    for (int i = 0; i < 4; ++i)
      if (set & (1 << i)) reply += std::string(",") + classes[i].name;
    replies += reply + "\n";
  }
  out.Put("server/fuzz/corpus/fuzz_detection_replies", "classes", replies);
  // The speed query's answer: every modulation of the table, and the V.29-only subset.
  std::string all, low;
  for (const auto& e : vx::engine::LineSpeeds::Table()) {
    if (e.modulation1 <= 0) continue;
    all += (all.empty() ? "" : ",") + std::to_string(e.modulation1);
    if (e.bps <= 9600) low += (low.empty() ? "" : ",") + std::to_string(e.modulation1);
  }
  out.Put("server/fuzz/corpus/fuzz_detection_replies", "speeds", all + "\r\n" + "\n" + low + "\n");
}

void ClientTextSeeds(SeedWriter& out) {
  const char* options = "engine/fuzz/corpus/fuzz_fax_options";
  out.Put(options, "page-range", "1,0,0,0,scan00b,1");
  out.Put(options, "parts", "1,1,0,1234,/c/P00A+b001,1,1,x,y");
  out.Put(options, "number", "+1 (212) 555-0100");
  const char* filters = "server/fuzz/corpus/fuzz_filter_extensions";
  out.Put(filters, "two-lists", "Fax files~*.tif;*.fax~Pictures~*.bmp;*.png;*.jpeg~");
  // The canonical-number target: country code / 7, options, city code, NUL, the number.
  const char* numbers = "server/fuzz/corpus/fuzz_canonical_number";
  out.Put(numbers, "berlin", std::string("\x07\x00" "30", 4) + '\0' + "030 1234 5678");
  out.Put(numbers, "moscow-pulse", std::string("\x01\x01" "495", 5) + '\0' + "+7 (495) 123-45-67");
  out.Put(numbers, "local", std::string("\x07\x00", 2) + "555-0100");
}

// Text documents as users write them, the first byte choosing the page: German and Japanese in
// UTF-8, German in Windows-1252, tabs, form feeds and a line longer than a page is wide.
void TextPageSeeds(SeedWriter& out) {
  const char* pages = "platform/sarvlib/fuzz/corpus/fuzz_text_pages";
  const auto on = [](char page, const std::string& text) { return std::string(1, page) + text; };
  out.Put(pages, "german-japanese", on(0, "Grüße aus München\r\n日本語のファクス送信テスト\r\n"));
  out.Put(pages, "windows-1252", on(1, "Gr\xFC\xDF" "e \x80 10, \x93zitiert\x94\n"));
  out.Put(pages, "tabs-form-feeds", on(2, "a\tbc\tdef\n\f\fnext page\f"));
  std::string wide;
  for (int i = 0; i < 60; ++i) wide += "国x";
  out.Put(pages, "long-line", on(3, wide + "\n"));
}

}  // namespace

void TextSeeds(SeedWriter& out) {
  CommandLineSeeds(out);
  DetectionSeeds(out);
  ClientTextSeeds(out);
  TextPageSeeds(out);
}

}  // namespace fuzzseeds
