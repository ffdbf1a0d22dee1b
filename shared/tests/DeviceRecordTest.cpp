/*
 * Pins the 264-byte image of a device record and the choice of a fax class from its flags. Values
 * go in through the setters and are compared with raw bytes, then the same bytes pass through
 * FromBytes and the getters. Texts that overrun their field or arrive without a NUL are covered
 * too.
 */
#include "shared/DeviceRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vx::shared {
namespace {

TEST(DeviceRecord, FieldsSitAtTheirOffsets) {
  DeviceRecord dev;
  dev.SetPort(66);
  dev.SetQueue(-2);
  dev.SetFlags(kDeviceSendEnabled | kDeviceReceiveEnabled | kDeviceClass1 | kDeviceClass2);
  dev.SetInitText("AT&FE0V1&C1&D2S0=0\r");
  dev.SetResetText("AT\r");
  const uint8_t* b = dev.Data();
  EXPECT_EQ(DeviceRecord::Size(), 264u);
  // Little-endian: queue -2 is FE FF at offset 4, and the four flags combine to 0x33 at offset 6.
  const uint8_t head[8] = {66, 0, 0, 0, 0xFE, 0xFF, 0x33, 0x00};
  EXPECT_EQ(std::memcmp(b, head, 8), 0);
  EXPECT_EQ(std::memcmp(b + 8, "AT&FE0V1&C1&D2S0=0\r", 20), 0);  // with its NUL
  EXPECT_EQ(std::memcmp(b + 136, "AT\r", 4), 0);

  DeviceRecord back;
  ASSERT_TRUE(DeviceRecord::FromBytes(b, 264, &back));
  EXPECT_EQ(back, dev);
  EXPECT_EQ(back.Port(), 66);
  EXPECT_EQ(back.Queue(), -2);
  EXPECT_EQ(back.Flags(), 0x33);
  EXPECT_EQ(back.InitText(), "AT&FE0V1&C1&D2S0=0\r");
  EXPECT_EQ(back.ResetText(), "AT\r");
}

TEST(DeviceRecord, TextsFromAPeerWithoutNulStopAtTheirField) {
  // Both 128-byte texts are full, so reading the first must stop at offset 136 instead of running
  // on into the R bytes.
  std::vector<uint8_t> bytes(264, 'I');
  std::memset(bytes.data() + 136, 'R', 128);
  DeviceRecord dev;
  ASSERT_TRUE(DeviceRecord::FromBytes(bytes.data(), bytes.size(), &dev));
  EXPECT_EQ(dev.InitText(), std::string(128, 'I'));
  EXPECT_EQ(dev.ResetText(), std::string(128, 'R'));
  EXPECT_FALSE(DeviceRecord::FromBytes(bytes.data(), 263, &dev));
  EXPECT_FALSE(DeviceRecord::FromBytes(nullptr, 264, &dev));
}

TEST(DeviceRecord, StoredTextsKeepTheirNul) {
  DeviceRecord dev;
  dev.SetInitText(std::string(200, 'A'));
  EXPECT_EQ(dev.InitText(), std::string(127, 'A'));
  EXPECT_EQ(dev.Data()[8 + 127], 0);
  EXPECT_EQ(dev.ResetText(), "") << "a long init text spilled into the reset text";
  // 126 + 2 bytes is one more than the 127 that leave room for the NUL; cutting there would keep
  // half a character.
  dev.SetResetText(std::string(126, 'B') + "\xC3\xA9");  // the two-byte character does not fit
  EXPECT_EQ(dev.ResetText(), std::string(126, 'B'));
}

TEST(DeviceRecord, FaxClassFollowsTheFlagOrder) {
  struct Case {
    uint16_t flags;
    FaxClass expected;
  };
  // With several class bits set, class 10 beats class 1, class 1 beats 2 and 20, and 2 beats 20.
  const Case cases[] = {
      {0, kFaxClassNone},
      {kDeviceSendEnabled | kDeviceReceiveEnabled, kFaxClassNone},
      {kDeviceClass1, kFaxClass1},
      {kDeviceClass2, kFaxClass2},
      {kDeviceClass20, kFaxClass20},
      {kDeviceClass10, kFaxClass10},
      {kDeviceClass1 | kDeviceClass10, kFaxClass10},
      {kDeviceClass1 | kDeviceClass2 | kDeviceClass20, kFaxClass1},
      {kDeviceClass2 | kDeviceClass20, kFaxClass2},
  };
  for (const auto& c : cases) EXPECT_EQ(FaxClassOfFlags(c.flags), c.expected) << std::hex << c.flags;
}

}  // namespace
}  // namespace vx::shared
