/*
 * Up to two waiting characters are tolerated; a third means the modem has left data mode during
 * the page.
 */
#include "engine/Class2DataPath.h"

namespace vx::engine {

bool Class2DataPath::ModemLeftDataMode() {
  DWORD counts[2] = {0, 0};
  modem_.GetQueueCounts(counts);
  if (counts[0] <= 2) return false;
  Log(modem_.Seams().log, kLogFaxModem, Format("Got %u Rx chars during page data\r", unsigned(counts[0])));
  modem_.Flush(0);
  return true;
}

}  // namespace vx::engine
