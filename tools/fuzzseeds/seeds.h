// The seed makers, one per family of inputs. Each writes the seeds of the targets that read it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/FaxSendRecord.h"
#include "tools/fuzzseeds/seed_writer.h"

namespace fuzzseeds {

// A file's bytes; none when it cannot be read.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
// Resource bundles of the build and what they hold (DIBs, dialog and menu templates), the
// assembled fax scripts and the stock cover page templates.
void BuiltFileSeeds(const std::string& build_dir, SeedWriter& out);
// The class scripts run against a rule-answering modem: the answers they got, and the modem's
// lines; T.30 frames, HDLC bit streams, phase C pages and ECM exchanges as the engine makes them.
void EngineSeeds(const std::string& build_dir, SeedWriter& out);
// Real calls through modemsim (found in the build folders), recorded at the port: the class 1
// data path's seeds.
void CallSeeds(const std::vector<std::string>& build_dirs, SeedWriter& out);
// Send records, cover files, row journals, serial settings, archives, window packets, BMP files
// and registry locations as the project's writers make them.
void RecordSeeds(SeedWriter& out);
// The channel's requests, as a client writes them, and the replies of a server in this process.
void ChannelSeeds(SeedWriter& out);
// Frames of SANE's test scanner, and a table of names for the devices SANE lists.
void ScannerSeeds(const std::string& source_dir, SeedWriter& out);
// The port monitor's port records, the backend's device URIs, win.ini's device entry for the fax
// queue and the device monitor's configuration file.
void PeerSeeds(const std::string& source_dir, SeedWriter& out);
// Texts from users, clients and modems: command lines, switches, replies, options, numbers.
void TextSeeds(SeedWriter& out);

// A job as a client queues it.
vx::shared::FaxSendRecord JobRecord();

}  // namespace fuzzseeds
