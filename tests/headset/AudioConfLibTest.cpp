// The library calls and their buffers.

#include "headset/CAudioConfLib.h"
#include "headset/CFakeAudioBackend.h"

#include <gtest/gtest.h>

using namespace quorvex::headset;

namespace {

// Each character takes more than one byte, low byte first, so '0' sits in byte 0 with 0 in byte 1.
// The 0xAB fill shows the terminator is written, and the euro sign survives the round trip.
TEST(AudioConfLib, ReadResultsAreWideDecimalText) {
  PropertyBuffer buffer{};
  buffer.fill(0xAB);
  ASSERT_TRUE(PutPropertyText(buffer, "0.5€"));
  EXPECT_EQ(buffer[0], '0');
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(PropertyText(buffer), "0.5€");

  // Too long: cut, still terminated.
  const std::string tooLong(600, '7');
  // 600 characters do not fit: PutPropertyText returns false and keeps 511 characters before the
  // terminator.
  EXPECT_FALSE(PutPropertyText(buffer, tooLong));
  EXPECT_EQ(PropertyText(buffer), std::string(511, '7'));
}

// A last argument of 1 writes: VolumeScalarControl reaches the backend as a float,
// MagicVoice_Selection as an integer, and a null parameter arrives with count 0. A last argument
// of 0 reads, replacing the 0xFF fill with the text 3.
TEST(AudioConfLib, WritesDecodeIntegersOrFloatsByProperty) {
  auto backend = std::make_shared<CFakeAudioBackend>();
  CAudioConfLib lib(backend);
  ASSERT_TRUE(lib.Load());
  ASSERT_EQ(lib.CreateDeviceList(), kAudioOk);
  AudioDeviceDescriptor rec{};
  ASSERT_EQ(lib.GetDeviceById(1, 0, &rec), kAudioOk);

  PropertyBuffer value{};
  PropertyBuffer param{};
  PutFloat(value, 0.25f);
  PutInt32(param, 0, -1);
  EXPECT_EQ(lib.PropertyControl(rec, "VolumeScalarControl", &value, &param, 1), kAudioOk);
  value.fill(0);
  PutInt32(value, 0, 3);
  EXPECT_EQ(lib.PropertyControl(rec, "MagicVoice_Selection", &value, nullptr, 1), kAudioOk);

  const auto& calls = backend->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].value.isFloat);
  EXPECT_EQ(calls[0].value.real, 0.25f);
  EXPECT_EQ(calls[0].parameter.words[0], -1);
  EXPECT_FALSE(calls[1].value.isFloat);
  EXPECT_EQ(calls[1].value.integer, 3);
  EXPECT_EQ(calls[1].parameter.count, 0u);

  value.fill(0xFF);
  EXPECT_EQ(lib.PropertyControl(rec, "MagicVoice_Selection", &value, nullptr, 0), kAudioOk);
  EXPECT_EQ(PropertyText(value), "3");
}

// Flow 2 and indexes 1 and -1 are out of range here. Each refusal returns before the backend is
// reached, as the empty call list at the end shows.
TEST(AudioConfLib, RefusesBadArguments) {
  auto backend = std::make_shared<CFakeAudioBackend>();
  CAudioConfLib lib(backend);
  ASSERT_TRUE(lib.Load());
  std::int32_t count = 0;
  AudioDeviceDescriptor d{};
  PropertyBuffer value{};
  EXPECT_EQ(lib.GetDeviceById(0, 0, &d), kAudioBadArgument); // no list yet
  lib.CreateDeviceList();
  EXPECT_EQ(lib.GetDeviceCount(2, &count), kAudioBadArgument);
  EXPECT_EQ(lib.GetDeviceCount(0, nullptr), kAudioBadArgument);
  EXPECT_EQ(lib.GetDeviceById(0, 1, &d), kAudioBadArgument);
  EXPECT_EQ(lib.GetDeviceById(0, -1, &d), kAudioBadArgument);
  // A descriptor that was never filled (kind 0) addresses nothing.
  EXPECT_EQ(lib.PropertyControl(AudioDeviceDescriptor{}, "MuteControl", &value, nullptr, 1),
            kAudioBadArgument);
  ASSERT_EQ(lib.GetDeviceById(0, 0, &d), kAudioOk);
  EXPECT_EQ(lib.PropertyControl(d, "MuteControl", nullptr, nullptr, 0), kAudioBadArgument);
  EXPECT_TRUE(backend->Calls().empty());
}

// Without a backend Load fails and every call shown answers kAudioNotLoaded.
TEST(AudioConfLib, WithoutABackendNothingLoads) {
  CAudioConfLib lib(nullptr);
  EXPECT_FALSE(lib.Load());
  EXPECT_EQ(lib.ConfLibInit(), kAudioNotLoaded);
}

} // namespace
