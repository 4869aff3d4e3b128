// The emulators as hidraw shows them: raw reports on the device nodes, served
// in-process or under umockdev (built twice, like the link tests).

#include "../link/LinkFixture.h"

#include "platform/hid/HidBackend.h"

#include <chrono>
#include <functional>
#include <poll.h>

using namespace quorvex;
using namespace std::chrono_literals;
using devsim::Report;
using Clock = std::chrono::steady_clock;

namespace {

class WireTest : public test::LinkTest {
protected:
  static std::unique_ptr<platform::hid::HidConnection> Open(const std::string& node) {
    return platform::hid::CurrentHidBackend().Open(node, true, true);
  }

  static bool Write(platform::hid::HidConnection& connection, const Report& report) {
    const auto deadline = Clock::now() + 1s;
    while (Clock::now() < deadline) {
      const ssize_t n = connection.Write(report.data(), report.size());
      if (n >= 0) {
        return static_cast<std::size_t>(n) == report.size();
      }
      pollfd p{connection.PollFd(), POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
    return false;
  }

  // One read() as the application makes it, with room for more than any report;
  // empty when nothing came within a second.
  static Report Read(platform::hid::HidConnection& connection) {
    const auto deadline = Clock::now() + 1s;
    while (Clock::now() < deadline) {
      std::uint8_t buffer[256];
      const ssize_t n = connection.Read(buffer, sizeof buffer);
      if (n > 0) {
        return Report(buffer, buffer + n);
      }
      pollfd p{connection.PollFd(), POLLIN, 0};
      ::poll(&p, 1, 10);
    }
    return {};
  }

  // A command frame as the firmware expects it: report 4, the 16-bit sum of bytes
  // 3..63 in bytes 1 and 2, byte 7 zero.
  static Report Frame(std::uint8_t command, const Report& data, std::uint16_t offset) {
    Report frame(64, 0);
    frame[0] = 4;
    frame[3] = command;
    frame[4] = static_cast<std::uint8_t>(data.size());
    frame[5] = static_cast<std::uint8_t>(offset & 0xFF);
    frame[6] = static_cast<std::uint8_t>(offset >> 8);
    std::copy(data.begin(), data.end(), frame.begin() + 8);
    Seal(frame);
    return frame;
  }
  static void Seal(Report& frame) {
    unsigned sum = 0;
    for (std::size_t i = 3; i < 64; ++i) {
      sum += frame[i];
    }
    frame[1] = static_cast<std::uint8_t>(sum & 0xFF);
    frame[2] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
  }
};

// Every emulator's firmware refuses a damaged frame: status 0xFF, the request's other
// fields echoed, memory untouched. The same frame sound is then carried out, so a
// firmware that refuses everything does not pass.
TEST_F(WireTest, EveryEmulatorRefusesADamagedFrame) {
  struct Emulator {
    const char* name;
    std::function<std::shared_ptr<devsim::CommandDevice>()> make;
  };
  const Emulator emulators[] = {
      {"keyboard", [] { return std::make_shared<devsim::KeyboardDevice>(); }},
      {"mouse", [] { return std::shared_ptr<devsim::CommandDevice>(devsim::MakeMouse()); }},
      {"mouse pad", [] { return std::shared_ptr<devsim::CommandDevice>(devsim::MakeMousePad()); }},
      {"receiver mouse",
       [] { return std::shared_ptr<devsim::CommandDevice>(devsim::MakeReceiverMouse()); }},
      {"receiver keyboard",
       [] { return std::shared_ptr<devsim::CommandDevice>(devsim::MakeReceiverKeyboard()); }},
      {"headset", [] { return std::make_shared<devsim::HeadsetDevice>(); }},
  };
  struct Damage {
    const char* name;
    std::function<void(Report&)> apply;
  };
  const Damage damages[] = {
      {"checksum low byte", [](Report& f) { f[1] = static_cast<std::uint8_t>(f[1] + 1); }},
      {"checksum high byte", [](Report& f) { f[2] = static_cast<std::uint8_t>(f[2] + 1); }},
      {"byte 7 set, checksum right",
       [](Report& f) {
         f[7] = 0x01;
         Seal(f);
       }},
  };
  const Report data = {0x11, 0x22, 0x33, 0x44};
  const auto settingsAt8 = [](const devsim::CommandDevice& device) {
    const auto settings = device.Memory().settings;
    return Report(settings.begin() + 8, settings.begin() + 12);
  };
  for (const Emulator& e : emulators) {
    for (const Damage& d : damages) {
      SCOPED_TRACE(std::string(e.name) + ", " + d.name);
      Server().UnplugAll();
      auto device = e.make();
      const auto nodes = Server().Plug(device);
      ASSERT_GT(nodes.size(), device->commandInterface());
      auto connection = Open(nodes[device->commandInterface()]);
      ASSERT_NE(connection, nullptr);

      const Report sound = Frame(0x06, data, 8); // write 4 bytes of settings at 8
      Report damaged = sound;
      d.apply(damaged);
      ASSERT_TRUE(Write(*connection, damaged));
      const Report refusal = Read(*connection);
      ASSERT_EQ(refusal.size(), 64u);
      EXPECT_EQ(refusal[0], 4);
      EXPECT_EQ(Report(refusal.begin() + 3, refusal.begin() + 7),
                Report(damaged.begin() + 3, damaged.begin() + 7));
      EXPECT_EQ(refusal[7], 0xFF);
      EXPECT_EQ(settingsAt8(*device), Report(4, 0));

      ASSERT_TRUE(Write(*connection, sound));
      const Report answer = Read(*connection);
      ASSERT_EQ(answer.size(), 64u);
      EXPECT_EQ(answer[3], 0x06);
      EXPECT_EQ(answer[7], 0x00);
      EXPECT_EQ(settingsAt8(*device), data);
    }
  }
}

// The headset's light report is 17 bytes and its command frame 64, in one
// collection: written back to back, each must reach the firmware whole.
TEST_F(WireTest, HeadsetLightReportKeepsItsLengthAndTheNextFrameIsAnswered) {
  auto headset = std::make_shared<devsim::HeadsetDevice>();
  const auto nodes = Server().Plug(headset);
  ASSERT_EQ(nodes.size(), 1u);
  auto connection = Open(nodes[0]);
  ASSERT_NE(connection, nullptr);
  Report light(17, 0);
  light[0] = 0xFF;
  for (std::size_t i = 1; i < light.size(); ++i) {
    light[i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  ASSERT_TRUE(Write(*connection, light));
  ASSERT_TRUE(Write(*connection, Frame(0x01, {}, 0)));
  const Report answer = Read(*connection);
  ASSERT_EQ(answer.size(), 64u);
  EXPECT_EQ(answer[3], 0x01);
  EXPECT_EQ(answer[7], 0x00);
  const auto lights = headset->LightReports();
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0], light);
  EXPECT_EQ(headset->Memory().begins, 1);
}

// Reports the device sends one after another are read one per read(), each at the
// length its report ID is declared with: neither padded to the interface's longest
// report nor run together, whatever bytes they carry.
TEST_F(WireTest, InputReportsArriveOneByOneAtTheirOwnLength) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  const auto plugged = Server().Plug(keyboard);
  ASSERT_EQ(plugged.size(), 2u);
  auto boot = Open(plugged[0]);
  auto vendor = Open(plugged[1]);
  ASSERT_NE(boot, nullptr);
  ASSERT_NE(vendor, nullptr);
  struct Case {
    std::size_t interfaceIndex;
    Report sent;
    Report read;
  };
  Report shortKeys = {0x01, 0x00, 0x0A, 0x04, 0x16, 0x0D, 0x11, 0x13, 0x03, 0x7F};
  Report paddedKeys = shortKeys;
  paddedKeys.resize(17, 0);
  const Case cases[] = {
      {1, {0x03, 0x04, 0x0A}, {0x03, 0x04, 0x0A}}, // a sync code, 3 bytes
      {1, {0x02, 0x05}, {0x02, 0x05}},             // system control, 2 bytes
      {1, shortKeys, paddedKeys},                  // sent short: declared 17 bytes
      {0, {0x00, 0x02, 0x00, 0x16}, {0x02, 0x00, 0x16, 0, 0, 0, 0, 0}}, // no IDs: 8 bytes
  };
  for (const Case& c : cases) {
    keyboard->SendInput(c.interfaceIndex, c.sent);
  }
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.interfaceIndex == 0 ? *boot : *vendor), c.read);
  }
}

} // namespace
