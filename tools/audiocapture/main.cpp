// quorvex-audio-capture: captures what the computer plays (the monitor of the default
// output, through PulseAudio's simple API, which PipeWire serves as well), turns it into
// level blocks and hands them to the application over its session-bus service:
//
//   org.quorvex.DeviceCenter  /org/quorvex/DeviceCenter  org.quorvex.DeviceCenter1.SendData
//     kind 1: 500 little-endian 32-bit levels (0-8192), kind 2: 6 band levels
//
// It owns the bus name org.quorvex.AudioRecord and takes commands from the
// application's Broadcast signal "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}" (wParam the
// command, lParam its value): 2 stops sending blocks, 4 stops capturing, 5 ends the
// program; 6, 7 and 8 set the red, green and blue level of the music colour. The
// CopyData signal of kind 10 sets all three. It ends on SIGTERM or SIGINT, and when
// the application leaves the bus.
//
// One level block every 10 ms and a band block with every third one (every 30 ms). The
// application hands every third level block on to the keyboard page, so the page hears
// about the sound every 30 ms. The program reads the sound in steps of 10 ms and asks the
// sound server for fragments of one step and a buffer of four, so a block describes sound
// about one step old, and after a stall (the program not scheduled for a while) at most a
// few steps wait to be read, which it then reads at once. A stop takes effect within one
// step. A watchdog ends the process 500 ms after a stop request in case the sound server
// stops delivering.
//
// It runs as long as music plays, so a step allocates nothing but the bus messages, and
// the program's own thread wakes once per step (libpulse's thread wakes for the fragments).

#include "LevelAnalyser.h"

#include <dbus/dbus.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

using quorvex::audiocapture::kBandCount;
using quorvex::audiocapture::kLevelCount;
using quorvex::audiocapture::LevelAnalyser;
using quorvex::audiocapture::ToBytes;

constexpr char kService[] = "org.quorvex.DeviceCenter";
constexpr char kPath[] = "/org/quorvex/DeviceCenter";
constexpr char kInterface[] = "org.quorvex.DeviceCenter1";
constexpr char kOwnName[] = "org.quorvex.AudioRecord";
constexpr std::string_view kCommandMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";
constexpr unsigned kRate = 48000;
constexpr unsigned kHopSamples = kRate / 100; // 10 ms
constexpr std::uint32_t kHopBytes = kHopSamples * sizeof(std::int16_t);
// The bands only feed the preview: every third step is enough.
constexpr long kBandEvery = 3;
// What the sound server may hold for the program: a few steps. More would only let a stall
// be followed by a burst of blocks describing sound long gone.
constexpr std::uint32_t kBufferBytes = 4 * kHopBytes;
constexpr std::uint32_t kKindLevels = 1;
constexpr std::uint32_t kKindBands = 2;
constexpr std::uint32_t kKindStyleColour = 10;
constexpr auto kStopGrace = std::chrono::milliseconds(500);

struct Options {
  std::string device; // empty: the default output's monitor
  bool toStdout = false;
  bool useBus = true;
  long blocks = -1; // -1: until stopped
  bool verbose = false;
};

struct State {
  std::atomic<bool> quit{false};
  std::atomic<bool> sending{true};
  std::atomic<bool> capturing{true};
  std::array<std::int32_t, 3> colour{};
  bool verbose = false;
};

State g_state;
std::mutex g_stopMutex;
std::condition_variable g_stopWake;

void RequestQuit() {
  g_state.quit = true;
  std::lock_guard lock(g_stopMutex);
  g_stopWake.notify_all();
}

// Waits for SIGTERM/SIGINT (blocked in every thread), then for the main loop; ends the
// process itself when the loop does not finish in time.
void SignalThread(sigset_t set) {
  int sig = 0;
  while (!g_state.quit) {
    if (sigwait(&set, &sig) == 0) {
      RequestQuit();
    }
  }
}

void Watchdog() {
  std::unique_lock lock(g_stopMutex);
  g_stopWake.wait(lock, [] { return g_state.quit.load(); });
  if (!g_stopWake.wait_for(lock, kStopGrace, [] { return false; })) {
    std::fprintf(stderr, "quorvex-audio-capture: the sound server did not return, ending\n");
    std::fflush(stderr);
    _exit(0);
  }
}

void HandleCommand(std::int64_t command, std::int64_t value) {
  switch (command) {
  case 2:
    g_state.sending = false;
    break;
  case 4:
    g_state.sending = false;
    g_state.capturing = false;
    break;
  case 5:
    RequestQuit();
    break;
  case 6:
  case 7:
  case 8:
    g_state.colour[static_cast<std::size_t>(command - 6)] = static_cast<std::int32_t>(value);
    break;
  default:
    break;
  }
  if (g_state.verbose) {
    std::fprintf(stderr, "command %lld %lld\n", static_cast<long long>(command),
                 static_cast<long long>(value));
  }
}

// Messages from the bus; everything that does not match is left alone.
DBusHandlerResult OnMessage(DBusConnection*, DBusMessage* message, void*) {
  if (dbus_message_is_signal(message, kInterface, "Broadcast")) {
    const char* name = nullptr;
    dbus_int64_t wParam = 0;
    dbus_int64_t lParam = 0;
    if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INT64, &wParam,
                              DBUS_TYPE_INT64, &lParam, DBUS_TYPE_INVALID) &&
        name != nullptr && kCommandMessage == name) {
      HandleCommand(wParam, lParam);
    }
  } else if (dbus_message_is_signal(message, kInterface, "CopyData")) {
    const char* target = nullptr;
    dbus_uint32_t kind = 0;
    const unsigned char* data = nullptr;
    int size = 0;
    if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &target, DBUS_TYPE_UINT32, &kind,
                              DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &data, &size, DBUS_TYPE_INVALID) &&
        kind == kKindStyleColour && size >= 12) {
      for (std::size_t c = 0; c < 3; ++c) {
        std::uint32_t v = 0;
        std::memcpy(&v, data + 4 * c, 4);
        g_state.colour[c] = static_cast<std::int32_t>(v);
      }
    }
  } else if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                              &oldOwner, DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID) &&
        std::string_view(name) == kService && *oldOwner != '\0' && *newOwner == '\0') {
      RequestQuit(); // the application is gone
    }
  }
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

DBusConnection* ConnectBus() {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "quorvex-audio-capture: no session bus (%s)\n", error.message);
    dbus_error_free(&error);
    return nullptr;
  }
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  const int owned = dbus_bus_request_name(bus, kOwnName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
  if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    std::fprintf(stderr, "quorvex-audio-capture: %s is taken; another capture runs\n", kOwnName);
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return nullptr;
  }
  const std::string rules[] = {std::string("type='signal',sender='") + kService + "',interface='" +
                                   kInterface + "'",
                               std::string("type='signal',interface='" DBUS_INTERFACE_DBUS
                                           "',member='NameOwnerChanged',arg0='") +
                                   kService + "'"};
  for (const std::string& rule : rules) {
    dbus_bus_add_match(bus, rule.c_str(), nullptr);
  }
  dbus_connection_add_filter(bus, OnMessage, nullptr, nullptr);
  return bus;
}

// Queues one block; the caller flushes once per step.
void Send(DBusConnection* bus, std::uint32_t kind, std::span<const std::uint8_t> bytes) {
  DBusMessage* call = dbus_message_new_method_call(kService, kPath, kInterface, "SendData");
  if (call == nullptr) {
    return;
  }
  dbus_message_set_no_reply(call, TRUE);
  dbus_message_set_auto_start(call, FALSE);
  const std::uint8_t* data = bytes.data();
  const int size = static_cast<int>(bytes.size());
  dbus_message_append_args(call, DBUS_TYPE_UINT32, &kind, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &data,
                           size, DBUS_TYPE_INVALID);
  dbus_connection_send(bus, call, nullptr);
  dbus_message_unref(call);
}

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PrintBlock(std::uint32_t kind, std::span<const std::int32_t> values) {
  std::int32_t peak = 0;
  std::int64_t sum = 0;
  for (const std::int32_t v : values) {
    peak = std::max(peak, v);
    sum += v;
  }
  std::printf("%lld %u %zu %d %lld\n", NowMs(), kind, values.size(), peak,
              static_cast<long long>(sum));
  std::fflush(stdout);
}

int Usage(int code) {
  std::fprintf(code == 0 ? stdout : stderr,
               "usage: quorvex-audio-capture [--device SOURCE] [--stdout] [--no-bus] "
               "[--blocks N] [--verbose]\n"
               "  --device SOURCE  record SOURCE instead of the default output's monitor\n"
               "  --stdout         also print each block: time(ms) kind count peak sum\n"
               "  --no-bus         do not use the session bus (with --stdout)\n"
               "  --blocks N       end after N level blocks\n"
               "  --verbose        print the commands, and the recording delay once a second\n");
  return code;
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--device" && i + 1 < argc) {
      options.device = argv[++i];
    } else if (arg == "--stdout") {
      options.toStdout = true;
    } else if (arg == "--no-bus") {
      options.useBus = false;
    } else if (arg == "--blocks" && i + 1 < argc) {
      options.blocks = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "-h" || arg == "--help") {
      return Usage(0);
    } else {
      return Usage(2);
    }
  }
  g_state.verbose = options.verbose;

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(SignalThread, signals).detach();
  std::thread(Watchdog).detach();

  DBusConnection* bus = nullptr;
  if (options.useBus) {
    bus = ConnectBus();
    if (bus == nullptr && !options.toStdout) {
      return 1;
    }
  }

  const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
  // The simple API asks the server to fit the source's latency to the fragment size: the
  // sound arrives one step at a time, about one step after it was played.
  pa_buffer_attr attr{};
  attr.maxlength = kBufferBytes;
  attr.tlength = static_cast<std::uint32_t>(-1);
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = kHopBytes;
  int error = 0;
  pa_simple* stream =
      pa_simple_new(nullptr, "quorvex-audio-capture", PA_STREAM_RECORD,
                    options.device.empty() ? "@DEFAULT_MONITOR@" : options.device.c_str(),
                    "music lighting", &format, nullptr, &attr, &error);
  if (stream == nullptr) {
    std::fprintf(stderr, "quorvex-audio-capture: cannot record (%s)\n", pa_strerror(error));
    if (bus != nullptr) {
      dbus_connection_close(bus);
      dbus_connection_unref(bus);
    }
    return 1;
  }

  LevelAnalyser analyser;
  std::array<std::int16_t, kHopSamples> samples{};
  std::array<std::uint8_t, kLevelCount * 4> levelBytes{};
  std::array<std::uint8_t, kBandCount * 4> bandBytes{};
  long blocks = 0;
  while (!g_state.quit && g_state.capturing && (options.blocks < 0 || blocks < options.blocks)) {
    if (pa_simple_read(stream, samples.data(), kHopBytes, &error) < 0) {
      std::fprintf(stderr, "quorvex-audio-capture: recording failed (%s)\n", pa_strerror(error));
      break;
    }
    ++blocks;
    if (options.verbose && blocks % 100 == 0) {
      // How old the newest sound read is: the source's latency and what waits in the buffer.
      const pa_usec_t delay = pa_simple_get_latency(stream, &error);
      std::fprintf(stderr, "recording delay %.1f ms\n", static_cast<double>(delay) / 1000.0);
    }
    if (!g_state.sending) {
      // Nobody reads the levels any more (command 2): keep the window, skip the analysis.
      analyser.Append(samples);
    } else {
      analyser.Feed(samples);
      const bool bands = blocks % kBandEvery == 0;
      if (bus != nullptr) {
        ToBytes(analyser.Levels(), levelBytes);
        Send(bus, kKindLevels, levelBytes);
        if (bands) {
          ToBytes(analyser.Bands(), bandBytes);
          Send(bus, kKindBands, bandBytes);
        }
        dbus_connection_flush(bus);
      }
      if (options.toStdout) {
        PrintBlock(kKindLevels, analyser.Levels());
        if (bands) {
          PrintBlock(kKindBands, analyser.Bands());
        }
      }
    }
    if (bus != nullptr) {
      while (dbus_connection_get_dispatch_status(bus) == DBUS_DISPATCH_DATA_REMAINS ||
             (dbus_connection_read_write(bus, 0) &&
              dbus_connection_get_dispatch_status(bus) == DBUS_DISPATCH_DATA_REMAINS)) {
        dbus_connection_dispatch(bus);
      }
    }
  }
  pa_simple_free(stream);
  // Stopped capturing on command 4: wait for the end, still answering the bus.
  while (bus != nullptr && !g_state.quit && options.blocks < 0 &&
         dbus_connection_read_write_dispatch(bus, 100)) {
  }
  if (bus != nullptr) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
  // The signal and watchdog threads are still waiting; end without running the static
  // destructors under them.
  std::fflush(stdout);
  _exit(0);
}
