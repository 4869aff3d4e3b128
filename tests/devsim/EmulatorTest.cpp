// The emulators as the application sees them through the link, served in-process.

#include "devsim/Emulators.h"
#include "devsim/VirtualDeviceServer.h"
#include "link/Commands.h"
#include "link/HidPath.h"
#include "link/HidReportDescriptor.h"
#include "platform/hid/VirtualHidBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <poll.h>
#include <thread>

using namespace quorvex;
using namespace quorvex::link;
using namespace std::chrono_literals;

namespace {

// Serves emulated devices in-process through the virtual HID backend, so the link code opens them
// as HID paths.
class EmulatorTest : public ::testing::Test {
protected:
  // The backend is selected once for the suite, before any test enumerates; every CHidDevice and
  // CDeviceChannel below then goes through it.
  static void SetUpTestSuite() {
    platform::hid::SelectHidBackend(&platform::hid::VirtualHidBackend::Instance());
  }
  // Unplugging after each test keeps one test's devices out of the next test's enumeration.
  void TearDown() override { server_.UnplugAll(); }

  // Walks the enumerated paths and returns the first one whose vid, mi and col fields all match;
  // returns an empty string when none does.
  std::string PathOf(std::uint16_t vid, int mi, int col) {
    CHidDevice list;
    list.enumerate();
    while (const char* path = list.nextPath()) {
      if (ParseHidPathField(path, "vid_") == vid && ParseHidPathField(path, "&mi_") == mi &&
          ParseHidPathField(path, "&col") == col) {
        return path;
      }
    }
    return {};
  }

  devsim::VirtualDeviceServer server_;
};

TEST(DefaultKeyCodes, TableHasTheKeyboardsLayout) {
  // Spot checks by index; all three fields are compared, so a shifted table is caught.
  const auto& codes = devsim::DefaultKeyCodes();
  struct Case {
    int index;
    devsim::KeyCode code;
  };
  const Case cases[] = {
      {0, {0x20, 0x00, 0x29}},   {12, {0x20, 0x00, 0x45}},  {16, {0xA0, 0x1B, 0x00}},
      {31, {0x20, 0x00, 0x27}},  {58, {0x20, 0x00, 0x4E}},  {84, {0x20, 0x02, 0x00}},
      {110, {0xA0, 0x01, 0x00}}, {124, {0xD0, 0xA2, 0x05}}, {125, {0x20, 0x80, 0x00}},
      {104, {0x20, 0x00, 0x00}}, {169, {0x20, 0x00, 0x00}}};
  for (const Case& c : cases) {
    EXPECT_EQ(codes[c.index].type, c.code.type) << c.index;
    EXPECT_EQ(codes[c.index].p1, c.code.p1) << c.index;
    EXPECT_EQ(codes[c.index].p2, c.code.p2) << c.index;
  }
}

// The report tables are written out by hand beside each descriptor; they must say what
// the descriptor says, report ID by report ID.
TEST(InterfaceLayouts, TablesAgreeWithTheirDescriptors) {
  struct Emulator {
    const char* name;
    std::function<std::shared_ptr<devsim::EmulatedDevice>()> make;
  };
  const Emulator emulators[] = {
      {"keyboard", [] { return std::make_shared<devsim::KeyboardDevice>(); }},
      {"mouse", [] { return std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeMouse()); }},
      {"mouse pad", [] { return std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeMousePad()); }},
      {"headset", [] { return std::make_shared<devsim::HeadsetDevice>(); }},
  };
  for (const Emulator& e : emulators) {
    const auto device = e.make();
    for (const devsim::EmulatedInterface& info : device->interfaces()) {
      SCOPED_TRACE(std::string(e.name) + " interface " + std::to_string(info.interfaceNumber));
      HidReportDescriptor parsed;
      ASSERT_TRUE(ParseReportDescriptor(info.reportDescriptor.data(), info.reportDescriptor.size(),
                                        parsed));
      // The emulator's report-ID flag must match what the parser found in that emulator's own
      // descriptor.
      EXPECT_EQ(info.usesReportIds, parsed.usesReportIds);
      // Per report ID: the byte after the last field any capability covers, plus the ID
      // byte. Per collection: the longest of its reports, as the parser counts it.
      devsim::ReportLengths lengths[2];
      for (const auto& collection : parsed.collections) {
        std::size_t longest[2] = {0, 0};
        for (const auto& cap : collection.capabilities) {
          // Feature reports are left out; only the input and output tables are compared.
          if (cap.type == HidReportType::Feature) {
            continue;
          }
          const int t = cap.type == HidReportType::Input ? 0 : 1;
          // The bit just past the capability's last field.
          const std::size_t bits =
              cap.bitOffset + static_cast<std::size_t>(cap.bitSize) * cap.count;
          auto& length = lengths[t][cap.reportId];
          // Rounded up to whole bytes, plus the ID byte: a field at bit 0 with 8 bits times 16
          // gives 16 + 1 = 17; the largest value seen for an ID wins.
          length = std::max(length, (bits + 7) / 8 + 1);
        }
        // A collection without report IDs is looked up under ID 0.
        for (const std::uint8_t id :
             collection.reportIds.empty() ? std::vector<std::uint8_t>{0} : collection.reportIds) {
          for (int t = 0; t < 2; ++t) {
            const auto& table = t == 0 ? info.inputLength : info.outputLength;
            // IDs absent from the table add nothing, so a missing entry shows up as a shorter
            // longest length.
            if (const auto it = table.find(id); it != table.end()) {
              longest[t] = std::max(longest[t], it->second);
            }
          }
        }
        // The parser's per-collection lengths must equal the longest table entry among that
        // collection's IDs.
        EXPECT_EQ(longest[0], collection.InputReportLength()) << collection.usage;
        EXPECT_EQ(longest[1], collection.OutputReportLength()) << collection.usage;
      }
      // Whole-table equality also catches IDs that a table lists but that no capability covers.
      EXPECT_EQ(info.inputLength, lengths[0]);
      EXPECT_EQ(info.outputLength, lengths[1]);
    }
  }
}

// hidraw gives every open handle its own copy of each input report; so does the
// in-process backend, which is why a sync listener beside a command handle is tested
// here and not under umockdev.
TEST_F(EmulatorTest, EveryOpenConnectionGetsItsOwnCopyOfAnInputReport) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  // The keyboard gives two nodes, and both connections below open the command one.
  const auto nodes = server_.Plug(keyboard);
  ASSERT_EQ(nodes.size(), 2u);
  auto& backend = platform::hid::VirtualHidBackend::Instance();
  std::unique_ptr<platform::hid::HidConnection> connections[] = {
      backend.Open(nodes[devsim::kCommandInterfaceIndex], true, true),
      backend.Open(nodes[devsim::kCommandInterfaceIndex], true, false)};
  // A single report, sent once, must reach both handles.
  keyboard->SendSyncCode(0x1002);
  for (auto& connection : connections) {
    ASSERT_NE(connection, nullptr);
    pollfd p{connection->PollFd(), POLLIN, 0};
    // Each handle must become readable within one second.
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    std::uint8_t report[64] = {};
    // The report is 3 bytes: ID 3, then the code little-endian, so 0x1002 arrives as 0x02, 0x10.
    ASSERT_EQ(connection->Read(report, sizeof report), 3);
    EXPECT_EQ(report[0], 3);
    EXPECT_EQ(report[1] | (report[2] << 8), 0x1002);
  }
}

TEST_F(EmulatorTest, HeadsetRecordsLightReportsAndKeepsItsLightRecord) {
  auto headset = std::make_shared<devsim::HeadsetDevice>();
  ASSERT_EQ(server_.Plug(headset).size(), 1u);
  CDeviceChannel channel;
  ASSERT_TRUE(channel.openTransport(PathOf(0x0C76, 3, 0), MODE_DIRECT));
  std::uint8_t record[26];
  for (int i = 0; i < 26; ++i) {
    // Bytes 1 to 26, so a byte read back from the wrong offset shows up.
    record[i] = static_cast<std::uint8_t>(i + 1);
  }
  ASSERT_EQ(CMD_WRITE_SETTINGS(channel, record, 21, 64), 1);
  std::uint8_t back[26] = {};
  ASSERT_EQ(CMD_READ_SETTINGS(channel, back, 21, 64), 1);
  EXPECT_EQ(0, std::memcmp(record, back, 21));

  std::uint8_t light[17] = {0xFF, 0x22, 0xAA, 1, 2, 3, 4, 5, 6, 7};
  std::size_t sent = 0;
  // Sent raw on transportA, outside the command protocol, as a 17-byte report.
  ASSERT_TRUE(channel.transportA().write(light, sizeof light, &sent, 1000));
  const auto until = std::chrono::steady_clock::now() + 2s;
  // The report reaches the emulator asynchronously, so the test polls for up to two seconds.
  while (headset->LightReports().empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(headset->LightReports().size(), 1u);
  EXPECT_EQ(headset->LightReports()[0][2], 0xAA);
}

TEST_F(EmulatorTest, ARunOfReportsArrivesAsSeparateReportsAndTheLogKeepsTheLatest) {
  auto headset = std::make_shared<devsim::HeadsetDevice>();
  const auto nodes = server_.Plug(headset);
  ASSERT_EQ(nodes.size(), 1u);
  auto connection = platform::hid::VirtualHidBackend::Instance().Open(nodes[0], true, true);
  ASSERT_NE(connection, nullptr);
  std::uint8_t run[5][17] = {};
  for (std::uint8_t i = 0; i < 5; ++i) {
    run[i][0] = 0xFF;
    run[i][1] = 0x22;
    run[i][2] = 0xAA;
    run[i][3] = i;
  }
  int error = -1;
  // Five 17-byte reports go out in one call; the return value counts the reports written, and
  // error stays 0.
  ASSERT_EQ(connection->WriteRun(&run[0][0], 17, 5, error), 5u);
  EXPECT_EQ(error, 0);
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (headset->LightReports().size() < 5 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
  const auto reports = headset->LightReports();
  ASSERT_EQ(reports.size(), 5u);
  for (std::uint8_t i = 0; i < 5; ++i) {
    EXPECT_EQ(reports[i].size(), 17u);
    // Byte 3 carries each report's place in the run, so both order and separation are checked.
    EXPECT_EQ(reports[i][3], i);
  }

  // A device that runs for hours keeps only its latest frames.
  for (std::size_t i = 0; i < devsim::EmulatedDevice::kKeptFrames; ++i) {
    run[4][3] = static_cast<std::uint8_t>(i);
    // Fed straight to the emulator, bypassing the backend, so the log fills quickly.
    headset->Receive(0, run[4], sizeof run[4]);
  }
  const auto log = headset->Log();
  EXPECT_LE(log.size(), devsim::EmulatedDevice::kKeptFrames);
  ASSERT_FALSE(log.empty());
  // The newest frame stays at the end; the cast matches the byte truncation that happened when the
  // index was stored in run[4][3].
  EXPECT_EQ(log.back().bytes[3],
            static_cast<std::uint8_t>(devsim::EmulatedDevice::kKeptFrames - 1));
}

TEST_F(EmulatorTest, ReceiverMouseAnswersForItsLink) {
  std::shared_ptr<devsim::CommandDevice> mouse = devsim::MakeReceiverMouse();
  ASSERT_EQ(server_.Plug(mouse).size(), 2u);
  CDeviceChannel channel;
  // The receiver's command node, opened in receiver mode.
  ASSERT_TRUE(channel.openTransport(PathOf(0, 1, 4), MODE_RECEIVER));
  std::uint8_t info[34] = {};
  ASSERT_EQ(CMD_READ_INFO(channel, info), 1);
  // While the link is up, the info answer comes from the mouse behind the receiver.
  EXPECT_EQ(info[5], devsim::kMouseMatrixPositions);
  EXPECT_EQ(info[11], 50);
  EXPECT_TRUE(CMD_LINK_QUERY(channel));
  mouse->SetLinked(false);
  EXPECT_FALSE(CMD_LINK_QUERY(channel));
  // An unlinked mouse fails the link query, and an info read then returns -101 instead of 1.
  EXPECT_EQ(CMD_READ_INFO(channel, info), -101);
}

TEST_F(EmulatorTest, MacroMemoryEndsAtItsCapacity) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  ASSERT_EQ(server_.Plug(keyboard).size(), 2u);
  CDeviceChannel channel;
  ASSERT_TRUE(channel.openTransport(PathOf(0x320F, 1, 4), MODE_DIRECT));
  std::uint8_t info[34] = {};
  ASSERT_EQ(CMD_READ_INFO(channel, info), 1);
  // Info byte 18 gives the macro capacity in units of 128 bytes.
  const std::size_t capacity = info[18] * 128u;
  std::vector<std::uint8_t> image(capacity + 1, 0x5A);
  // Exactly the capacity is accepted; one byte more is refused with -102.
  EXPECT_EQ(CMD_WRITE_MACROS(channel, image.data(), capacity), 1);
  EXPECT_EQ(CMD_WRITE_MACROS(channel, image.data(), capacity + 1), -102);
  // The accepted write reached the last byte of macro memory.
  EXPECT_EQ(keyboard->Memory().macros.back(), 0x5A);
}

TEST_F(EmulatorTest, SilentDeviceCostsTwoReadTimeouts) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  ASSERT_EQ(server_.Plug(keyboard).size(), 2u);
  CDeviceChannel channel;
  ASSERT_TRUE(channel.openTransport(PathOf(0x320F, 1, 4), MODE_DIRECT));
  devsim::FaultPlan silent;
  silent.noAnswer = true;
  // The keyboard stays plugged but stops answering commands.
  keyboard->SetFaults(silent);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CMD_BEGIN(channel), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  // Two read timeouts of about a second each; the bounds leave slack for scheduling.
  EXPECT_GE(took, 1900ms);
  EXPECT_LT(took, 3000ms);
}

} // namespace
