// CDeviceChannel and the command set against the emulated keyboard: what goes over the
// wire, chunking in both modes, result codes and the faults of a real link.

#include "LinkFixture.h"

#include "link/Commands.h"
#include "platform/DebugOutput.h"

#include <chrono>
#include <thread>

using namespace quorvex;
using namespace quorvex::link;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Fixture that plugs a fresh emulated keyboard for each test and opens the channel on its command
// path in direct mode; tests that need receiver mode reopen it. When the base fixture skips, SetUp
// returns before plugging, so neither the keyboard nor the transport exists.
class ChannelTest : public test::LinkTest {
protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    keyboard_ = PlugKeyboard();
    ASSERT_TRUE(channel_.openTransport(KeyboardCommandPath(), MODE_DIRECT));
  }
  // Closes and reopens the same path with MODE_RECEIVER. The cases below show the change it makes:
  // most transfers then go in 24-byte chunks instead of 56.
  void UseReceiverMode() {
    channel_.closeTransports();
    ASSERT_TRUE(channel_.openTransport(KeyboardCommandPath(), MODE_RECEIVER));
  }
  // Command frames the keyboard received.
  std::vector<devsim::Report> Frames() const {
    // Only frames on the command interface that carry the frame report ID; other reports the
    // keyboard logged are left out.
    return keyboard_->Frames(devsim::kCommandInterfaceIndex, kFrameReportId);
  }
  // Byte 4 of a frame is its data length; the key mask test below sees 21 there for a 21-byte
  // mask.
  static std::vector<int> Lengths(const std::vector<devsim::Report>& frames) {
    std::vector<int> lengths;
    for (const auto& f : frames) {
      lengths.push_back(f[4]);
    }
    return lengths;
  }
  // Bytes 5 and 6 hold the little-endian offset, so f[5] = 0x38 and f[6] = 0x00 give 56.
  static std::vector<int> Offsets(const std::vector<devsim::Report>& frames) {
    std::vector<int> offsets;
    for (const auto& f : frames) {
      offsets.push_back(f[5] | (f[6] << 8));
    }
    return offsets;
  }

  std::shared_ptr<devsim::KeyboardDevice> keyboard_;
  CDeviceChannel channel_;
};

// A 7-byte request goes out as one 64-byte frame whose bytes 7..63 are zero. The capture holds six
// lines: a label and hex dump for the request at lines[0] and lines[1], and another pair for the
// answer at lines[3] and lines[4].
TEST_F(ChannelTest, ShortRequestIsPaddedAndBothFramesAreLogged) {
  platform::ScopedDebugCapture capture;
  const std::uint8_t request[7] = {4, 1, 0, kCmdBegin, 0, 0, 0};
  std::uint8_t answer[64] = {};
  std::size_t received = 0;
  {
    // The raw exchange runs under commandLock, as every direct exchange call in this file does.
    std::lock_guard lock(channel_.commandLock());
    EXPECT_EQ(channel_.exchange(request, sizeof request, answer, sizeof answer, &received), 1);
  }
  EXPECT_EQ(received, 64u);
  const auto frames = Frames();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].size(), 64u);
  for (std::size_t i = 7; i < 64; ++i) {
    EXPECT_EQ(frames[0][i], 0) << i;
  }
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "命令");
  // The dump shows the first 32 bytes in eight groups of four. Byte 1 is the checksum the request
  // already carried, and byte 3 is the command.
  EXPECT_EQ(lines[1], "04 01 00 01   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  "
                      "00 00 00 00  00 00 00 00  00 00 00 00");
  EXPECT_EQ(lines[3], "返回");
  // The answer repeats the command in byte 3.
  EXPECT_EQ(lines[4].substr(0, 11), "04 00 00 01");
}

// Bytes 1 and 2 hold the little-endian 16-bit sum of bytes 3..63. For Begin only byte 3 (0x01) is
// non-zero, so the sum is 0x0001.
TEST_F(ChannelTest, BeginCarriesChecksumOfItsCommandByte) {
  EXPECT_EQ(CMD_BEGIN(channel_), 1);
  const auto frames = Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][1], 0x01);
  EXPECT_EQ(frames[0][2], 0x00);
  // A full frame: the 16-bit sum of bytes 3..63 spans both bytes.
  std::uint8_t data[56];
  for (int i = 0; i < 56; ++i) {
    data[i] = static_cast<std::uint8_t>(0xF0 + (i % 16));
  }
  EXPECT_EQ(CMD_WRITE_SETTINGS(channel_, data, 56, 0), 1);
  const auto f = Frames().back();
  EXPECT_EQ(f[1] | (f[2] << 8), FrameChecksum(f.data()));
  EXPECT_EQ(
      FrameChecksum(f.data()), 0x06 + 56 + [&] {
        int sum = 0;
        for (int i = 0; i < 56; ++i) {
          sum += data[i];
        }
        return sum;
      }());
}

// Direct mode sends 56-byte chunks, and receiver mode sends 24 except for recoil, which keeps 56.
// For example, 34 info bytes become 24 + 10, and a 512-byte keymap becomes 9 × 56 + 8. The keymap
// read follows the key table length (255 = 4 × 56 + 31), the key extras take a third of it (85 =
// 56 + 29), and a settings read puts its base address in the offset field.
TEST_F(ChannelTest, ChunkSizesFollowTheMode) {
  struct Case {
    const char* name;
    bool receiver;
    std::uint16_t keyTable;
    std::function<int(CDeviceChannel&)> run;
    std::vector<int> lengths;
    std::vector<int> offsets;
  };
  std::vector<std::uint8_t> buffer(1024, 0x11);
  const std::vector<Case> cases = {
      {"info direct",
       false,
       512,
       [&](auto& c) { return CMD_READ_INFO(c, buffer.data()); },
       {34},
       {0}},
      {"info receiver",
       true,
       512,
       [&](auto& c) { return CMD_READ_INFO(c, buffer.data()); },
       {24, 10},
       {0, 24}},
      {"keymap 255 direct",
       false,
       255,
       [&](auto& c) { return CMD_READ_KEYMAP(c, buffer.data()); },
       {56, 56, 56, 56, 31},
       {0, 56, 112, 168, 224}},
      {"key extra 255",
       false,
       255,
       [&](auto& c) { return CMD_READ_KEY_EXTRA(c, buffer.data()); },
       {56, 29},
       {0, 56}},
      {"write keymap 512 direct",
       false,
       512,
       [&](auto& c) { return CMD_WRITE_KEYMAP(c, buffer.data(), 0); },
       {56, 56, 56, 56, 56, 56, 56, 56, 56, 8},
       {0, 56, 112, 168, 224, 280, 336, 392, 448, 504}},
      {"macros receiver",
       true,
       512,
       [&](auto& c) { return CMD_WRITE_MACROS(c, buffer.data(), 50); },
       {24, 24, 2},
       {0, 24, 48}},
      {"recoil receiver keeps 56",
       true,
       512,
       [&](auto& c) { return CMD_WRITE_RECOIL(c, buffer.data(), 60); },
       {56, 4},
       {0, 56}},
      {"settings at base",
       false,
       512,
       [&](auto& c) { return CMD_READ_SETTINGS(c, buffer.data(), 26, 50); },
       {26},
       {50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The transport is reopened only when the case needs the other mode.
    if (c.receiver != channel_.receiverMode()) {
      if (c.receiver) {
        UseReceiverMode();
      } else {
        channel_.closeTransports();
        ASSERT_TRUE(channel_.openTransport(KeyboardCommandPath(), MODE_DIRECT));
      }
    }
    ASSERT_TRUE(channel_.setKeyTableLength(c.keyTable));
    // The log is cleared just before the run, so Frames() holds only this command's frames.
    keyboard_->ClearLog();
    EXPECT_EQ(c.run(channel_), 1);
    const auto frames = Frames();
    EXPECT_EQ(Lengths(frames), c.lengths);
    EXPECT_EQ(Offsets(frames), c.offsets);
  }
}

// With three bytes per matrix position, 3 × 110 is the first byte of the Fn key's entry. The round
// trip then writes 378 bytes and reads them back from the emulator's memory.
TEST_F(ChannelTest, KeyTableRoundTripsInReceiverMode) {
  UseReceiverMode();
  ASSERT_TRUE(channel_.setKeyTableLength(3 * devsim::kKeyboardMatrixPositions));
  std::vector<std::uint8_t> table(512, 0);
  ASSERT_EQ(CMD_READ_KEYMAP(channel_, table.data()), 1);
  const auto& codes = devsim::DefaultKeyCodes();
  EXPECT_EQ(table[3 * 110], codes[110].type); // Fn
  EXPECT_EQ(table[3 * 110 + 1], codes[110].p1);
  for (std::size_t i = 0; i < 378; ++i) {
    table[i] = static_cast<std::uint8_t>(i * 7);
  }
  keyboard_->ClearLog();
  ASSERT_EQ(CMD_WRITE_KEYMAP(channel_, table.data(), 0), 1);
  // 378 bytes in 24-byte chunks make 15 × 24 + 18.
  EXPECT_EQ(Frames().size(), 16u); // 15 x 24 + 18
  const auto memory = keyboard_->Memory();
  EXPECT_TRUE(std::equal(table.begin(), table.begin() + 378, memory.keymap.begin()));
}

// A refused length leaves the previous value in place, which is 512 here.
TEST_F(ChannelTest, KeyTableLengthIsCappedAt512) {
  EXPECT_FALSE(channel_.setKeyTableLength(513));
  EXPECT_EQ(channel_.keyTableLength(), 512);
  EXPECT_TRUE(channel_.setKeyTableLength(300));
  EXPECT_TRUE(channel_.setKeyTableLength(512));
  EXPECT_EQ(channel_.keyTableLength(), 512);
}

// Device status 0xFF maps to -102 and 0xFE to -103. Any other status still counts as success (1)
// for both Begin and a read.
TEST_F(ChannelTest, ResultCodes) {
  struct Case {
    const char* name;
    devsim::FaultPlan faults;
    int expected;
  };
  devsim::FaultPlan ff;
  ff.status = 0xFF;
  devsim::FaultPlan fe;
  fe.status = 0xFE;
  devsim::FaultPlan other;
  other.status = 0x01;
  const Case cases[] = {{"0xFF", ff, -102}, {"0xFE", fe, -103}, {"other status", other, 1}};
  std::uint8_t info[34];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard_->SetFaults(c.faults);
    EXPECT_EQ(CMD_BEGIN(channel_), c.expected);
    EXPECT_EQ(CMD_READ_INFO(channel_, info), c.expected);
  }
  keyboard_->SetFaults({});
  keyboard_->ClearLog();
  std::uint8_t table[512] = {};
  // A keymap write at a non-zero offset returns -201 before anything is sent.
  EXPECT_EQ(CMD_WRITE_KEYMAP(channel_, table, 1), -201);
  EXPECT_TRUE(Frames().empty());
  // A memory access the device refuses stops a chunked transfer at that frame.
  std::uint8_t big[600] = {};
  // 600 bytes would take eleven frames (10 × 56 + 40); the refusal comes at the tenth frame, and
  // no frame follows it.
  EXPECT_EQ(CMD_READ_SETTINGS(channel_, big, 600, 0), -102);
  EXPECT_EQ(Frames().size(), 10u);
}

// On a closed channel every command returns 0 without sending anything. The link query returns
// true, because in direct mode it asks the device nothing.
TEST_F(ChannelTest, ClosedChannelSendsNothing) {
  channel_.closeTransports();
  keyboard_->ClearLog();
  std::uint8_t buffer[512] = {};
  EXPECT_EQ(CMD_BEGIN(channel_), 0);
  EXPECT_EQ(CMD_READ_INFO(channel_, buffer), 0);
  EXPECT_EQ(CMD_WRITE_MACROS(channel_, buffer, 100), 0);
  EXPECT_EQ(CMD_STREAM_LEDS(channel_, buffer, 100), 0);
  EXPECT_TRUE(CMD_LINK_QUERY(channel_)); // direct mode asks nothing
  EXPECT_TRUE(Frames().empty());
}

// The no-device answer returns -101 at once; the two-second bound shows that no second read waited
// out the 5000 ms receiver time-out.
TEST_F(ChannelTest, ReceiverNoDeviceEndsWithoutSecondRead) {
  UseReceiverMode();
  devsim::FaultPlan faults;
  faults.receiverNoDevice = true;
  keyboard_->SetFaults(faults);
  const auto start = Clock::now();
  EXPECT_EQ(CMD_BEGIN(channel_), -101);
  // A second read would have waited for the 5000 ms receiver time-out.
  EXPECT_LT(Clock::now() - start, 2s);
}

// An answer naming another command is not taken. The exchange waits for a second read to time out
// (at least 900 ms), returns 0, and leaves the caller's buffer untouched.
TEST_F(ChannelTest, DirectModeTakesNoAnswerFromAnotherCommand) {
  devsim::FaultPlan faults;
  faults.answerCommand = 0x55;
  keyboard_->SetFaults(faults);
  platform::ScopedDebugCapture capture;
  const auto start = Clock::now();
  std::uint8_t status[6] = {0xEE};
  EXPECT_EQ(CMD_READ_STATUS(channel_, status, 6, 0), 0);
  EXPECT_GE(Clock::now() - start, 900ms); // the second read waited for its time-out
  EXPECT_EQ(status[0], 0xEE);             // nothing copied from a foreign answer
}

// Once the receiver reports its device unlinked, the query answers false and Begin fails with
// -101.
TEST_F(ChannelTest, LinkQueryFollowsTheReceiversLinkState) {
  UseReceiverMode();
  keyboard_->SetReceiver(true);
  EXPECT_TRUE(CMD_LINK_QUERY(channel_));
  keyboard_->SetLinked(false);
  EXPECT_FALSE(CMD_LINK_QUERY(channel_));
  EXPECT_EQ(CMD_BEGIN(channel_), -101);
}

// 0xAA is the link query's command code and the receiver's "device asleep" mark. The
// echo is checked first, so for the query an 0xAA answer is its own echo and byte 8
// decides; for any other command it is the asleep mark.
TEST_F(ChannelTest, AnAaAnswerIsTheLinkQuerysEchoAndOtherwiseTheAsleepMark) {
  UseReceiverMode();
  keyboard_->SetReceiver(true);
  struct Case {
    bool linked;
    bool queryAnswersLinked;
    int beginResult;
  };
  for (const Case c : {Case{true, true, 1}, Case{false, false, -101}}) {
    keyboard_->SetLinked(c.linked);
    std::uint8_t query[64] = {4, 0, 0, 0xAA};
    SealFrame(query);
    std::uint8_t answer[64] = {};
    std::size_t got = 0;
    {
      std::lock_guard lock(channel_.commandLock());
      // The raw exchange succeeds in both cases; only the command helpers read the 0xAA answer as
      // a link state or as the asleep mark.
      EXPECT_EQ(channel_.exchange(query, 64, answer, 64, &got), kResultSuccess) << c.linked;
    }
    EXPECT_EQ(answer[3], 0xAA);
    EXPECT_EQ(CMD_LINK_QUERY(channel_), c.queryAnswersLinked);
    EXPECT_EQ(CMD_BEGIN(channel_), c.beginResult);
  }
}

// The key mask frame carries its length in byte 4, an offset of index × 3 (2 → 6) and the data
// from byte 8, so mask[20] = 21 lands at byte 28. Requests over 56 bytes return 0 and send no
// frame, which leaves three frames: mask, status and light control.
TEST_F(ChannelTest, SingleFrameCommandsCarryTheirFields) {
  std::uint8_t mask[21];
  for (int i = 0; i < 21; ++i) {
    mask[i] = static_cast<std::uint8_t>(i + 1);
  }
  std::uint8_t status = 0xEE;
  EXPECT_EQ(CMD_WRITE_KEY_MASK(channel_, mask, 21, 2, &status), 1);
  EXPECT_EQ(status, 0);
  std::uint8_t power[6] = {};
  EXPECT_EQ(CMD_READ_STATUS(channel_, power, 6, 0), 1);
  // 100 is the battery figure the emulator starts with.
  EXPECT_EQ(power[1], 100);
  EXPECT_EQ(CMD_LIGHT_CONTROL(channel_), 1);
  std::uint8_t tooMuch[57] = {};
  EXPECT_EQ(CMD_WRITE_KEY_MASK(channel_, tooMuch, 57, 0), 0);
  EXPECT_EQ(CMD_READ_STATUS(channel_, tooMuch, 57, 0), 0);
  const auto frames = Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0][3], kCmdWriteKeyMask);
  EXPECT_EQ(frames[0][4], 21);
  EXPECT_EQ(frames[0][5], 6); // index 2 * 3
  EXPECT_EQ(frames[0][8 + 20], 21);
  EXPECT_EQ(frames[1][4], 6);
  const auto memory = keyboard_->Memory();
  EXPECT_EQ(memory.keyMask[6], 1);
  EXPECT_EQ(memory.lightControls, 1);
}

TEST_F(ChannelTest, StreamFrameMeetingABusyChannelIsDropped) {
  devsim::FaultPlan slow;
  slow.answerDelayMs = 400;
  keyboard_->SetFaults(slow);
  // A 400 ms answer delay keeps Begin holding the channel long enough for the loop below to see it
  // busy.
  std::thread command([this] { EXPECT_EQ(CMD_BEGIN(channel_), 1); });
  const auto until = Clock::now() + 2s;
  while (!channel_.busy() && Clock::now() < until) {
    std::this_thread::yield();
  }
  ASSERT_TRUE(channel_.busy());
  platform::ScopedDebugCapture capture;
  std::uint8_t leds[100] = {};
  // A stream frame that finds the channel busy still returns 1, but it is logged as dropped and
  // never reaches the keyboard.
  EXPECT_EQ(CMD_STREAM_LEDS(channel_, leds, sizeof leds), 1);
  command.join();
  EXPECT_TRUE(capture.Contains("放弃灯光数据"));
  for (const auto& frame : Frames()) {
    EXPECT_NE(frame[3], kCmdStreamLeds);
  }
  // Idle again: the stream goes out (56 + 44 bytes), and never in receiver mode.
  keyboard_->SetFaults({});
  keyboard_->ClearLog();
  EXPECT_EQ(CMD_STREAM_LEDS(channel_, leds, sizeof leds), 1);
  // The 100 LED bytes go out as 56 + 44, and in receiver mode nothing is sent at all.
  EXPECT_EQ(Lengths(Frames()), (std::vector<int>{56, 44}));
  UseReceiverMode();
  keyboard_->ClearLog();
  EXPECT_EQ(CMD_STREAM_LEDS(channel_, leds, sizeof leds), 1);
  EXPECT_TRUE(Frames().empty());
}

// With the keyboard unplugged at the third frame, the write returns -1 or 0. Exactly three
// requests are logged and sent, and no fourth frame follows.
TEST_F(ChannelTest, UnplugDuringChunkedWriteStopsAtTheFailingFrame) {
  devsim::FaultPlan faults;
  faults.unplugAtFrame = 3;
  keyboard_->SetFaults(faults);
  platform::ScopedDebugCapture capture;
  std::vector<std::uint8_t> table(512, 0x20);
  const int result = CMD_WRITE_KEYMAP(channel_, table.data(), 0);
  EXPECT_TRUE(result == -1 || result == 0) << result;
  int requests = 0;
  for (const auto& line : capture.Lines()) {
    requests += line == "命令" ? 1 : 0;
  }
  EXPECT_EQ(requests, 3); // frames 1 and 2 answered, frame 3 unanswered, no frame 4
  EXPECT_EQ(Frames().size(), 3u);
}

TEST_F(ChannelTest, LateAnswerIsNotTakenForTheNextOne) {
  devsim::FaultPlan slow;
  // The 2300 ms delay outlasts both 1000 ms reads, so this read returns 0.
  slow.answerDelayMs = 2300; // after both 1000 ms reads have given up
  keyboard_->SetFaults(slow);
  std::uint8_t power[6] = {};
  EXPECT_EQ(CMD_READ_STATUS(channel_, power, 6, 0), 0);
  auto memory = keyboard_->Memory();
  memory.status[1] = 55;
  keyboard_->SetMemory(memory);
  keyboard_->SetFaults({});
  // The stale answer, still reporting battery 100, arrives during this wait; the next read must
  // skip it and return the new value 55.
  std::this_thread::sleep_for(500ms); // the old answer (battery 100) is now waiting
  ASSERT_EQ(CMD_READ_STATUS(channel_, power, 6, 0), 1);
  EXPECT_EQ(power[1], 55);
}

TEST_F(ChannelTest, ConcurrentCommandsEachGetTheirOwnAnswers) {
  // Commands from several threads interleave frame by frame; every frame must still
  // be matched to its own answer.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      std::uint8_t buffer[64] = {};
      for (int i = 0; i < 15; ++i) {
        // Each thread writes at its own address (100 + 2t), and each value t × 16 + i is distinct.
        // A reply matched to the wrong request therefore shows up as a wrong byte read back.
        const std::uint8_t value = static_cast<std::uint8_t>(t * 16 + i);
        std::uint8_t data[2] = {value, value};
        if (CMD_WRITE_SETTINGS(channel_, data, 2, static_cast<std::uint16_t>(100 + 2 * t)) != 1 ||
            CMD_READ_SETTINGS(channel_, buffer, 2, static_cast<std::uint16_t>(100 + 2 * t)) != 1 ||
            buffer[0] != value) {
          ++failures;
        }
        std::uint8_t leds[56] = {};
        CMD_STREAM_LEDS(channel_, leds, sizeof leds);
        // Only thread 0 sends recoil frames, mixing 56-byte recoil transfers in with the other
        // threads' settings and LED traffic.
        if (t == 0 && CMD_WRITE_RECOIL(channel_, leds, sizeof leds) != 1) {
          ++failures; // recoil frames share the transport with the other threads
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures.load(), 0);
}

} // namespace
