// The vCard reader on arbitrary bytes, decoded as a card file is; a card it reads is written and
// read back alike.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/wab/card_folder.h"
#include "platform/wab/card_text.h"
#include "platform/wab/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As the folder reads a file: its encoding first, then the card.
  std::string text = vx::wab::DecodeCardText(std::string_view(reinterpret_cast<const char*>(data), size));
  vx::wab::Vcard card;
  std::string error;
  if (!vx::wab::ParseVcard(text, &card, &error)) return 0;
  vx::wab::GetField(card, vx::wab::CardField::Company);
  vx::wab::GetField(card, vx::wab::CardField::HomeFax);
  vx::wab::Members(card);
  vx::wab::SetField(&card, vx::wab::CardField::Company, "Co;, x");
  std::string written = vx::wab::WriteVcard(card);
  vx::wab::Vcard again;
  if (!vx::wab::ParseVcard(written, &again, &error)) std::abort();
  if (vx::wab::GetField(again, vx::wab::CardField::Company) != "Co;, x") std::abort();
  return 0;
}
