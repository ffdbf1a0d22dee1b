// The scanner source manager on SANE: TWAIN_32's entry (ordinal 1, `DSM_Entry`) lists the SANE
// devices as sources.
//
// A source's product name is the one the machine's table gives its SANE device (the file
// "twain-sources.conf" of the machine area, lines "<SANE device> = <product name>"), else its
// model and SANE device ("frontend-tester (test:0)"); names are cut to 33 bytes at a character
// boundary. The table also holds a source's own settings: "<SANE device> source = feeder" scans
// from its document feeder, anything else from its flatbed. Records are the packed
// little-endian layouts programs exchange with the manager.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

typedef uint16_t TW_UINT16;
typedef uint32_t TW_UINT32;
typedef char TW_STR32[34];
typedef void* TW_MEMREF;

#pragma pack(push, 2)
struct TW_VERSION {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  TW_STR32 Info;
};
struct TW_IDENTITY {
  TW_UINT32 Id;
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
};
struct TW_STATUS {
  TW_UINT16 ConditionCode;
  TW_UINT16 Reserved;
};
#pragma pack(pop)
static_assert(sizeof(TW_IDENTITY) == 156, "TW_IDENTITY is 156 packed bytes");
typedef TW_IDENTITY* pTW_IDENTITY;

#define DG_CONTROL 0x0001
#define DG_IMAGE 0x0002
#define DAT_IDENTITY 0x0003
#define DAT_PARENT 0x0004
#define DAT_STATUS 0x0008
#define MSG_GET 0x0001
#define MSG_GETFIRST 0x0004
#define MSG_GETNEXT 0x0005
#define MSG_OPENDSM 0x0301
#define MSG_CLOSEDSM 0x0302

#define TWRC_SUCCESS 0
#define TWRC_FAILURE 1
#define TWRC_ENDOFLIST 7
#define TWCC_SUCCESS 0
#define TWCC_BUMMER 1
#define TWCC_NODS 3
#define TWCC_BADPROTOCOL 9
#define TWCC_BADVALUE 10
#define TWCC_SEQERROR 11
#define TWCC_BADDEST 12

typedef TW_UINT16 (*DSMENTRYPROC)(pTW_IDENTITY origin, pTW_IDENTITY destination, TW_UINT32 group,
                                  TW_UINT16 type, TW_UINT16 message, TW_MEMREF data);

// The source manager's entry. MSG_OPENDSM needs DAT_PARENT with a window handle; DAT_IDENTITY
// GETFIRST/GETNEXT walk the sources (TWRC_ENDOFLIST after the last); DAT_STATUS MSG_GET gives
// the condition code of the last failure (and clears it); MSG_CLOSEDSM ends the session.
extern "C" TW_UINT16 DSM_Entry(pTW_IDENTITY origin, pTW_IDENTITY destination, TW_UINT32 group,
                               TW_UINT16 type, TW_UINT16 message, TW_MEMREF data);

namespace vx::twain {

struct Source {
  std::string device;  // the SANE device name
  std::string product_name;
  std::string vendor, model, type;
  bool feeder = false;  // the source's settings ask for its document feeder
};

// The SANE devices with their product names, in SANE's order. Needs InitSane.
std::vector<Source> ListSources();
// Initialises SANE once; it stays so for the rest of the process. The manager module and the
// imaging library's session each use the one SANE of the process, and neither may end it under
// the other.
bool InitSane();
// The source a product name selects: when several have that name, the later one.
bool FindSource(const std::string& product_name, Source* out);
// The product names of twain-sources.conf (machine area): "<SANE device> = <product name>" lines,
// '#' starting a comment line; a later line for a device wins. A device's settings are lines of
// the same form keyed by the device and the setting ("test:0 source = feeder").
std::map<std::string, std::string> ReadSourceNames(const std::string& text);
// Copies text into a 34-byte TWAIN string: at most 33 bytes, cut at a character boundary.
void CopyStr32(const std::string& text, TW_STR32 out);

}  // namespace vx::twain
