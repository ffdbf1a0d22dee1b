/*
 * Reads the reopened job's state from the sheet that holds the page, so a page can ask for it
 * without knowing the sheet's class.
 */
#include "client/sending/StoredJobOfSheet.h"

#include "client/core/JobRecord.h"
#include "client/sending/SendFaxPropertySheet.h"

bool ReadStoredJobOfSheet(const CPropertyPage& page, StoredJobState& state) {
  const auto* sheet = dynamic_cast<const SendFaxPropertySheet*>(page.GetSheet());
  if (!sheet) return false;
  state.editJob = sheet->m_bEditJob != 0;
  state.sendAsNew = sheet->m_bSendAsNew != 0;
  LPCVOID record = sheet->GetSourceRecord();
  state.hasRecord = record != nullptr;
  state.id = record ? LONG(RecordGet(record, fsr::kID)) : 0;
  return true;
}
