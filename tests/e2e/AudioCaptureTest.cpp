// The capture helper against a private PulseAudio daemon with a null sink: a generated
// sound played into the sink reaches the keyboard page's music lighting through the bus
// service, the level processing and OnAudioLevels. Runs on a private session bus
// (dbus-run-session); skipped when PulseAudio is not installed.
//
// Also prints figures (never asserted): the helper's CPU use while the sound plays, and
// the time from the sound's start to the level blocks at the bus service, to the keyboard
// page and to the first preview frame that shows the ripple. The test thread waits in its
// event loop rather than polling, so it does not take a core from the helper and the sound
// server while they are measured.

#include "../frontend/BusTestSupport.h"
#include "devices/CQuorvexKeyboardDevice.h"
#include "frontend/qt/PeerBus.h"
#include "frontend/qt/QtLoopDriver.h"
#include "headset/AudioLevelProcessor.h"
#include "lighting/CLightingWorker.h"
#include "lighting/LightingTables.h"
#include "platform/clock/RealClock.h"
#include "support/TestSupport.h"
#include "ui/MessageLoop.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace quorvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using frontend::test::App;
using frontend::test::Spin;

constexpr int kRate = 48000;
constexpr std::size_t kChunk = kRate / 100; // 10 ms of samples
// The page's ripple: the LED it starts at, and the running total of loudness that starts it.
constexpr int kRippleLed = 51;
constexpr int kRippleTotal = 71;

// Runs the event loop for `ms` without polling.
void Idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// Stands in for the page as the lighting worker's target (the page's own target needs an
// open device channel): the worker and engine are the application's, and each frame is
// looked at the moment it is written. Records when the ripple LED turned from dark to lit.
class FrameWatch : public lighting::ILightTarget {
public:
  explicit FrameWatch(const lighting::LightParams& params) : params_(params) {}

  lighting::LightTargetState ReadLightState() override { return {params_, true, false}; }
  void WriteFrame(std::span<const lighting::LedColour> frame) override {
    const bool lit = frame.size() > static_cast<std::size_t>(kRippleLed) &&
                     frame[static_cast<std::size_t>(kRippleLed)].alpha > 0;
    if (lit && !lit_) {
      std::lock_guard lock(mutex_);
      edges_.push_back(std::chrono::steady_clock::now());
    }
    lit_ = lit;
  }
  void FrameReady() override {}

  std::vector<std::chrono::steady_clock::time_point> Edges() const {
    std::lock_guard lock(mutex_);
    return edges_;
  }

private:
  const lighting::LightParams params_;
  bool lit_ = false; // worker thread only
  mutable std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> edges_;
};

// Sound: bursts of noise over a 440 Hz tone, 100 ms loud and 100 ms soft in turn.
std::vector<std::int16_t> MakeSound(double seconds) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const bool loud = (i / (kRate / 10)) % 2 == 0;
    const double tone = std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate);
    const double value = (loud ? 0.6 : 0.05) * (0.5 * tone + 0.5 * noise(random));
    samples[i] = static_cast<std::int16_t>(value * 32767.0);
  }
  return samples;
}

void WriteWav(const std::string& path, const std::vector<std::int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  put32(36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// utime + stime of a process, in clock ticks; -1 when it is gone.
long long CpuTicks(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) {
    return -1;
  }
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0;
  long long stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) {
      utime = std::stoll(field);
    } else if (i == 15) {
      stime = std::stoll(field);
    }
  }
  return utime + stime;
}

class AudioCaptureTest : public ::testing::Test {
protected:
  void SetUp() override {
    App();
    pulseaudio_ = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    pacat_ = QStandardPaths::findExecutable(QStringLiteral("pacat"));
    if (pulseaudio_.isEmpty() || pacat_.isEmpty()) {
      GTEST_SKIP() << "pulseaudio or pacat is not installed "
                      "(apt-get install pulseaudio pulseaudio-utils)";
    }
    if (!QDBusConnection::sessionBus().isConnected()) {
      GTEST_SKIP() << "no session bus; run under dbus-run-session";
    }
    const std::string run = dir_.path() + "/run";
    ::mkdir(run.c_str(), 0700);
    socket_ = run + "/native";
    quorvex::test::WriteTextFile(dir_.File("pa.pa"),
                                 "load-module module-null-sink sink_name=qx_null rate=48000\n"
                                 "load-module module-native-protocol-unix auth-anonymous=1 "
                                 "socket=" +
                                     socket_ +
                                     "\n"
                                     "set-default-sink qx_null\n");
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(run));
    env_.insert(QStringLiteral("HOME"), QString::fromStdString(dir_.path()));
    env_.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString("unix:" + socket_));
    daemon_.setProcessEnvironment(env_);
    daemon_.setWorkingDirectory(QString::fromStdString(dir_.path()));
    daemon_.start(pulseaudio_,
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("-F"), QString::fromStdString(dir_.File("pa.pa"))});
    ASSERT_TRUE(daemon_.waitForStarted(5000));
    ASSERT_TRUE(Spin([this] { return QFile::exists(QString::fromStdString(socket_)); }, 10000))
        << "the private PulseAudio daemon did not come up";

    bus_.SetTarget(loop_, ui::kNoWindow);
    ASSERT_TRUE(bus_.Start());
    page_.SetLightInfo(29, 0, 0, 0); // the music mode
    page_.SetLightColours(2, 0, 0);  // with ripples
    page_.SetRippleHook([this](int led) {
      if (priming_) {
        ++primingRipples_;
        return;
      }
      if (worker_ != nullptr) {
        worker_->StartRipple(led);
      }
      ripples_.push_back(led);
      if (firstRipple_ == Clock::time_point{}) {
        firstRipple_ = Clock::now();
      }
    });
    bus_.SetDataSink([this](std::uint32_t kind, std::span<const std::uint8_t> data) {
      ++blocks_;
      if (kind == headset::kAudioKindLevels) {
        const bool loud =
            std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b > 8; });
        if (loud && !blockLoud_) {
          blockEdges_.push_back(Clock::now());
        }
        blockLoud_ = loud;
      }
      switch (processor_.Take(kind, data)) {
      case headset::AudioLevelProcessor::Outcome::kLevelsReady: {
        const std::span<const std::uint8_t> block = processor_.LevelBlock();
        page_.OnAudioLevels(block.data(), headset::kAudioHandOnCount);
        ++handedOn_;
        const bool loud = std::any_of(page_.AudioLevels().begin(), page_.AudioLevels().end(),
                                      [](std::int32_t level) { return level > 0; });
        if (loud && !pageLoud_) {
          pageEdges_.push_back(Clock::now());
        }
        pageLoud_ = loud;
        break;
      }
      case headset::AudioLevelProcessor::Outcome::kBandsReady: {
        const std::span<const std::uint8_t> bands = processor_.BandBytes();
        page_.OnAudioBands(bands.data(), static_cast<int>(bands.size()));
        break;
      }
      default:
        break;
      }
    });
  }

  void TearDown() override {
    if (worker_ != nullptr) {
      worker_->Stop();
    }
    for (QProcess* p : {&helper_, &player_, &daemon_}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }

  void StartHelper() {
    helper_.setProcessEnvironment(env_);
    helper_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // QUORVEX_AUDIO_CAPTURE_BIN measures another build of the helper (a release build).
    const char* other = std::getenv("QUORVEX_AUDIO_CAPTURE_BIN");
    helper_.start(QString::fromLocal8Bit(other != nullptr ? other : QUORVEX_AUDIO_CAPTURE), {});
    ASSERT_TRUE(helper_.waitForStarted(5000));
  }

  // Milliseconds until the helper ended after `stop`, or -1.
  long long StopTime(const std::function<void()>& stop) {
    const Clock::time_point asked = Clock::now();
    stop();
    if (!Spin([this] { return helper_.state() == QProcess::NotRunning; }, 5000)) {
      return -1;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
  }

  // Brings the page's running total of loudness to one short of the ripple, so that the
  // first level block with sound in it starts one: from zero the page needs several
  // blocks of music, which would measure the page's rule rather than the delay. A block
  // whose first group is at 1000 and the rest silent adds one to the total. The ripples
  // this starts are not shown.
  void PrimePage() {
    std::array<std::uint8_t, headset::kAudioLevelCount * 4> block{};
    block[0] = 0xE8; // 1000, little-endian
    block[1] = 0x03;
    priming_ = true;
    const int before = primingRipples_;
    for (int i = 0; i <= kRippleTotal && primingRipples_ == before; ++i) {
      page_.OnAudioLevels(block.data(), headset::kAudioHandOnCount);
    }
    for (int i = 0; i < kRippleTotal - 1; ++i) {
      page_.OnAudioLevels(block.data(), headset::kAudioHandOnCount);
    }
    priming_ = false;
  }

  quorvex::test::TempDir dir_;
  std::string socket_;
  QString pulseaudio_;
  QString pacat_;
  QProcessEnvironment env_;
  QProcess daemon_;
  QProcess helper_;
  QProcess player_;
  platform::RealClock clock_;
  ui::CMessageLoop loop_{clock_};
  frontend::QtLoopDriver driver_{loop_};
  frontend::PeerBus bus_;
  headset::AudioLevelProcessor processor_;
  devices::CQuorvexKeyboardDevice page_;
  QObject ui_; // runs what other threads hand to the test thread
  std::unique_ptr<FrameWatch> frames_;
  std::unique_ptr<lighting::CLightingWorker> worker_;
  bool priming_ = false;
  int primingRipples_ = 0;
  std::vector<int> ripples_;
  int blocks_ = 0;
  int handedOn_ = 0;
  Clock::time_point firstRipple_{};
  // When the blocks at the bus service and the levels at the page turned from silence
  // to sound.
  std::vector<Clock::time_point> blockEdges_;
  std::vector<Clock::time_point> pageEdges_;
  bool blockLoud_ = true;
  bool pageLoud_ = true;
};

TEST_F(AudioCaptureTest, PlayedSoundStartsTheRippleAndCommandFiveEndsTheHelper) {
  WriteWav(dir_.File("sound.wav"), MakeSound(20.0));
  player_.setProcessEnvironment(env_);
  player_.start(pacat_, {QStringLiteral("--playback"), QStringLiteral("--file-format=wav"),
                         QString::fromStdString(dir_.File("sound.wav"))});
  ASSERT_TRUE(player_.waitForStarted(5000));
  StartHelper();

  ASSERT_TRUE(Spin([this] { return !ripples_.empty(); }, 15000))
      << blocks_ << " blocks arrived, " << handedOn_ << " handed on";
  EXPECT_EQ(ripples_.front(), 51);
  EXPECT_GT(blocks_, 2 * handedOn_);

  // CPU of the helper over five seconds of sound.
  const long long before = CpuTicks(helper_.processId());
  const Clock::time_point from = Clock::now();
  Idle(5000);
  const long long after = CpuTicks(helper_.processId());
  const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
  const double percent = 100.0 * static_cast<double>(after - before) /
                         static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
  std::printf("[ figure ] capture helper CPU while sound plays: %.2f %% of one core "
              "(%lld ticks in %.2f s)\n",
              percent, after - before, seconds);
  RecordProperty("helper_cpu_percent", std::to_string(percent));

  // The application's shutdown commands, in order; 5 ends the helper.
  const long long stopped = StopTime([this] {
    for (const int command : {2, 4, 5}) {
      bus_.Broadcast("{4695579F-999A-41d4-9FAF-EFFCE93EBE19}", command, 0);
    }
  });
  EXPECT_GE(stopped, 0) << "the helper did not end on command 5";
  std::printf("[ figure ] helper ended %lld ms after commands 2, 4, 5\n", stopped);
  EXPECT_EQ(helper_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper_.exitCode(), 0);
}

TEST_F(AudioCaptureTest, DelayFromSoundToTheLedFrameAndSigtermEndsTheHelper) {
  // The helper runs first, as it does while the application waits for music.
  StartHelper();
  Idle(1500);
  // The page's preview, as the application runs it in the music mode (full brightness, so
  // a lit key shows in the frame; the page has no device description here, so the frame
  // has the keyboard's reactive keys).
  lighting::LightParams params = page_.GetLightInfoRecord();
  params.light = 4;
  params.red = params.green = params.blue = 255;
  frames_ = std::make_unique<FrameWatch>(params);
  worker_ = std::make_unique<lighting::CLightingWorker>(*frames_, lighting::LightFamily::kKeyboard,
                                                        lighting::kReactiveKeys, clock_);
  ASSERT_TRUE(worker_->Start());

  // A player thread writes into a low-latency playback stream: half a second of silence,
  // then four times 600 ms of silence and 400 ms of sound. Writing blocks while the stream
  // is full, so the writes keep pace with the sink, and the sound's start is known as
  // the moment its first sample is written plus the stream's latency then: when the sink
  // plays it. In each silence the page's total is primed (see PrimePage).
  const std::vector<std::int16_t> sound = MakeSound(0.4);
  const std::vector<std::int16_t> silence(kChunk, 0);
  std::vector<Clock::time_point> onsets;
  std::vector<long long> streamLatencies; // ms; both read once the player ended
  std::atomic<bool> played{false};
  std::string playError;
  const std::string server = "unix:" + socket_;
  std::thread player([&] {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    constexpr auto kChunkBytes = static_cast<std::uint32_t>(kChunk * sizeof(std::int16_t));
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = 3 * kChunkBytes;
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = kChunkBytes;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* out = pa_simple_new(server.c_str(), "e2e player", PA_STREAM_PLAYBACK, nullptr,
                                   "sound", &spec, nullptr, &attr, &error);
    if (out == nullptr) {
      playError = pa_strerror(error);
      played = true;
      return;
    }
    for (int step = -50; step < 400 && playError.empty(); ++step) {
      const int inCycle = step < 0 ? 0 : step % 100;
      const std::int16_t* chunk = silence.data();
      if (step >= 0 && inCycle == 30) {
        QMetaObject::invokeMethod(
            &ui_, [this] { PrimePage(); }, Qt::QueuedConnection);
      }
      if (step >= 0 && inCycle >= 60) {
        if (inCycle == 60) {
          // No latency (0 or an error) means the stream ran dry and waits to be refilled:
          // when this sound will play is not known, so the onset is left out.
          const pa_usec_t latency = pa_simple_get_latency(out, &error);
          const bool known = latency != 0 && latency != static_cast<pa_usec_t>(-1);
          if (known) {
            onsets.push_back(Clock::now() + std::chrono::microseconds(latency));
          }
          streamLatencies.push_back(known ? static_cast<long long>(latency / 1000) : -1);
        }
        chunk = sound.data() + static_cast<std::size_t>(inCycle - 60) * kChunk;
      }
      if (pa_simple_write(out, chunk, kChunk * sizeof(std::int16_t), &error) < 0) {
        playError = pa_strerror(error);
      }
    }
    pa_simple_drain(out, &error);
    pa_simple_free(out);
    played = true;
  });
  for (int waited = 0; !played && waited < 20000; waited += 20) {
    Idle(20);
  }
  player.join();
  Idle(300);
  worker_->Stop();
  ASSERT_TRUE(playError.empty()) << playError;
  ASSERT_FALSE(pageEdges_.empty()) << blocks_ << " blocks arrived";
  // Each onset against the first edge after the silence before it. The monitor hands the
  // sound on when the sink mixes it, which may be before it is due to play: an edge can come
  // a little before its onset.
  auto delays = [&onsets](const std::vector<Clock::time_point>& edges) {
    std::string text;
    for (const Clock::time_point onset : onsets) {
      const Clock::time_point from = onset - std::chrono::milliseconds(300);
      const auto edge = std::find_if(edges.begin(), edges.end(),
                                     [from](Clock::time_point e) { return e >= from; });
      if (edge != edges.end()) {
        text +=
            " " + std::to_string(
                      std::chrono::duration_cast<std::chrono::milliseconds>(*edge - onset).count());
      }
    }
    return text;
  };
  const std::string toBus = delays(blockEdges_);
  const std::string toPage = delays(pageEdges_);
  const std::string toFrame = delays(frames_->Edges());
  std::printf("[ figure ] sound to the level blocks at the bus service (ms):%s\n", toBus.c_str());
  std::printf("[ figure ] sound to the keyboard page (ms):%s\n", toPage.c_str());
  std::printf("[ figure ] sound to the LED frame with the ripple (ms):%s\n", toFrame.c_str());
  RecordProperty("sound_to_page_ms", toPage);
  RecordProperty("sound_to_frame_ms", toFrame);
  std::string latencies;
  for (const long long ms : streamLatencies) {
    latencies += ms < 0 ? std::string(" unknown (left out)") : " " + std::to_string(ms);
  }
  std::printf("[ figure ] the player stream's latency at each onset (ms):%s\n", latencies.c_str());

  const long long stopped =
      StopTime([this] { ::kill(static_cast<pid_t>(helper_.processId()), SIGTERM); });
  EXPECT_GE(stopped, 0) << "the helper did not end on SIGTERM";
  std::printf("[ figure ] helper ended %lld ms after SIGTERM\n", stopped);
  EXPECT_EQ(helper_.exitCode(), 0);
}

} // namespace
} // namespace quorvex::e2e
