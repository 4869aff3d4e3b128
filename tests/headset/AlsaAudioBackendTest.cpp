// The ALSA backend against real alsa-lib: a private configuration opens a software-only
// control device (the quorvex_test_ctl plugin), and a folder laid out like
// /proc/asound lists the cards.

#include "documents/JsonHelpers.h"
#include "headset/AlsaCardFinder.h"
#include "headset/CAlsaAudioBackend.h"
#include "headset/CAudioConfLib.h"
#include "headset/CHeadsetAudio.h"
#include "support/TestSupport.h"

#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

using namespace quorvex::headset;
using quorvex::test::TempDir;
using quorvex::test::WriteTextFile;

namespace {

constexpr AudioFlow kPlay = AudioFlow::kPlayback;
constexpr AudioFlow kRec = AudioFlow::kRecording;

// Lays out one card folder: usbid, id and PCM entries.
void AddCard(const TempDir& root, int n, const std::string& usbid, bool playback, bool capture) {
  // The finder reads the usbid and id files, and the pcm0p and pcm0c folders stand for a playback
  // and a capture device, so leaving one out makes a card play-only or record-only.
  const std::string card = root.File("card" + std::to_string(n));
  std::filesystem::create_directories(card);
  // An empty usbid writes no usbid file at all, which is how a card that is not on USB is laid
  // out.
  if (!usbid.empty()) {
    WriteTextFile(card + "/usbid", usbid + "\n");
  }
  WriteTextFile(card + "/id", "Headset\n");
  if (playback) {
    std::filesystem::create_directories(card + "/pcm0p");
  }
  if (capture) {
    std::filesystem::create_directories(card + "/pcm0c");
  }
}

// The plugin's own view of its controls, shared with the instance alsa-lib loads.
struct Plugin {
  // handle is null when the library cannot be loaded; dlsym likewise gives null for a missing
  // symbol, and the fixture checks both pointers before any test calls them.
  void* handle = dlopen(QUORVEX_TEST_CTL_PLUGIN, RTLD_NOW);
  void (*reset)() = handle ? reinterpret_cast<void (*)()>(dlsym(handle, "quorvex_test_ctl_reset"))
                           : nullptr;
  long (*value)(const char*) =
      handle ? reinterpret_cast<long (*)(const char*)>(dlsym(handle, "quorvex_test_ctl_value"))
             : nullptr;
  ~Plugin() {
    if (handle != nullptr) {
      dlclose(handle);
    }
  }
};

// Accepted: a trailing newline, upper-case hex, and fewer than four digits (c76 reads as 0x0C76).
// Refused: another separator, five digits, empty halves, non-hex digits and empty text. The
// outputs are checked only for accepted text.
TEST(AlsaCardFinder, ParsesUsbIds) {
  struct Case {
    const char* text;
    bool ok;
    std::uint16_t vid;
    std::uint16_t pid;
  };
  const Case cases[] = {{"0c76:1630\n", true, 0x0C76, 0x1630},
                        {"0C76:1630", true, 0x0C76, 0x1630},
                        {"c76:1630", true, 0x0C76, 0x1630},
                        {"0c76-1630", false, 0, 0},
                        {"0c76:16300", false, 0, 0},
                        {":", false, 0, 0},
                        {"zz76:1630", false, 0, 0},
                        {"", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    EXPECT_EQ(ParseUsbId(c.text, vid, pid), c.ok);
    if (c.ok) {
      EXPECT_EQ(vid, c.vid);
      EXPECT_EQ(pid, c.pid);
    }
  }
}

// Cards 5 and 3 both match and 5 is laid out first, yet 3 is returned, so the choice goes by index
// and not by folder order. Card 3 has only capture, so playback is not required. Card 1 without
// usbid and card 4 with unparsable text are passed over.
TEST(AlsaCardFinder, TakesTheLowestMatchingCard) {
  TempDir root;
  AddCard(root, 0, "046d:0a44", true, true);
  AddCard(root, 1, "", true, false); // not USB
  AddCard(root, 5, "0c76:1630", true, true);
  AddCard(root, 3, "0c76:1630", false, true);
  AddCard(root, 4, "garbage", true, true);
  const auto card = FindUsbSoundCard(root.path(), 0x0C76, 0x1630);
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->index, 3);
  EXPECT_EQ(card->id, "Headset");
  EXPECT_FALSE(card->playback);
  EXPECT_TRUE(card->capture);
  EXPECT_FALSE(FindUsbSoundCard(root.path(), 0x320F, 0x5055).has_value());
  EXPECT_FALSE(FindUsbSoundCard(root.File("missing"), 0x0C76, 0x1630).has_value());
}

// Each test gets one matching card, number 2, under proc_ and an empty store_ folder for kept
// settings.
class AlsaBackend : public ::testing::Test {
protected:
  AlsaBackend() {
    if (plugin_.reset == nullptr || plugin_.value == nullptr) {
      ADD_FAILURE() << "test control plugin not loadable: " << dlerror();
      return;
    }
    // Puts every plugin control back to its starting value, so the expected 15 for volumes and 1
    // for switches hold whatever ran before.
    plugin_.reset();
    AddCard(proc_, 2, "0c76:1630", true, true);
  }

  // deviceFormat picks the control device. headset uses the full layout and nosidetone a layout
  // without monitoring controls. Any other name is undefined in alsaConfig, so opening it fails.
  AlsaBackendOptions Options(const std::string& device = "headset") const {
    AlsaBackendOptions o;
    o.procRoot = proc_.path();
    o.deviceFormat = device;
    o.storeFolder = store_.path();
    o.alsaConfig = std::string("ctl_type.quorvextest { lib \"") + QUORVEX_TEST_CTL_PLUGIN +
                   "\" }\n"
                   "ctl.headset { type quorvextest layout \"full\" }\n"
                   "ctl.nosidetone { type quorvextest layout \"nosidetone\" }\n";
    return o;
  }

  // A library over a fresh backend, started up as the page does.
  struct Session {
    // Members are built in declaration order, so the backend exists before the library that takes
    // it, and the library before the audio object. Reordering the fields would hand on unbuilt
    // objects.
    explicit Session(AlsaBackendOptions o)
        : backend(std::make_shared<CAlsaAudioBackend>(std::move(o))), library(backend),
          audio(library) {}
    std::shared_ptr<CAlsaAudioBackend> backend;
    CAudioConfLib library;
    CHeadsetAudio audio;
  };

  // A final argument of 0 makes PropertyControl a read that leaves text in value. Any other result
  // yields <failed>, and result, when given, receives the code so a test can tell failures apart.
  std::string ReadText(Session& s, AudioFlow flow, const char* name, int* result = nullptr) {
    PropertyBuffer value{};
    const auto& device = flow == kPlay ? s.audio.Playback() : s.audio.Recording();
    const int r = s.library.PropertyControl(device, name, &value, nullptr, 0);
    if (result != nullptr) {
      *result = r;
    }
    return r == kAudioOk ? PropertyText(value) : std::string("<failed>");
  }

  Plugin plugin_;
  TempDir proc_;
  TempDir store_;
};

TEST_F(AlsaBackend, StartUpFindsTheCardAndLeavesTheHardwareAsItWas) {
  Session s(Options());
  const AudioStartUpResult start = s.audio.StartUp();
  EXPECT_TRUE(start.loaded);
  EXPECT_FALSE(start.initFailed);
  EXPECT_EQ(start.featureFailures, 0);
  EXPECT_EQ(start.playbackCount, 1);
  EXPECT_EQ(s.audio.Playback().kind, kKindSpeaker);
  EXPECT_EQ(s.audio.Recording().kind, kKindMicrophone);
  EXPECT_EQ(s.audio.RecordingFeatures()[0], 0x20000u);

  // The probe read every hardware control successfully, so it wrote none of them.
  EXPECT_EQ(plugin_.value("Mic Capture Volume"), 15);
  EXPECT_EQ(plugin_.value("Mic Capture Switch"), 1);
  EXPECT_EQ(plugin_.value("Mic Playback Volume"), 15);

  const AudioReadout r = s.audio.ReadCurrentValues();
  EXPECT_EQ(r.micMute, 0);
  // 15 * 100 / 31 = 48.4, giving 48.
  EXPECT_EQ(r.micLevel, 48); // 15 of 0..31
  EXPECT_EQ(r.monitorMute, 0);
  EXPECT_EQ(r.monitorLevel, 48);
  EXPECT_EQ(r.magicEnable, 0); // the probe's default, kept by the application
  EXPECT_EQ(r.magicType, 1);
  // These fit 0 dB at step 20 with one dB per step: the current step 15 gives -5.00, the top step
  // 31 gives 11.00.
  EXPECT_EQ(ReadText(s, kRec, "GetAAMaxVol"), "11.00");
  EXPECT_EQ(ReadText(s, kRec, "VolumeControl"), "-5.00");
}

TEST_F(AlsaBackend, MicrophoneAndMonitoringReachTheControls) {
  {
    Session s(Options());
    s.audio.StartUp();
    // A mute of 1 turns the capture switch off, so it reads 0; AAMuteControl does the same to the
    // mic playback switch.
    EXPECT_EQ(s.audio.WriteInt(kRec, "MuteControl", 1), kAudioOk);
    EXPECT_EQ(plugin_.value("Mic Capture Switch"), 0);
    EXPECT_EQ(ReadText(s, kRec, "MuteControl"), "1");
    EXPECT_EQ(s.audio.WriteInt(kRec, "AAMuteControl", 1), kAudioOk);
    EXPECT_EQ(plugin_.value("Mic Playback Switch"), 0);

    EXPECT_EQ(s.audio.WriteLevel("VolumeScalarControl", 0.29f, -1), kAudioOk);
    EXPECT_EQ(plugin_.value("Mic Capture Volume"), 9); // 0.29 * 31 = 8.99
    EXPECT_EQ(s.audio.WriteLevel("AAVolumeScalarControl", 1.0f, 0), kAudioOk);
    EXPECT_EQ(plugin_.value("Mic Playback Volume"), 31);
    EXPECT_EQ(plugin_.value("PCM Playback Volume"), 50); // the speakers stay as they were
    EXPECT_EQ(s.audio.WriteLevel("AAVolumeScalarControl", 7.0f, 0), kAudioOk); // clamped
    EXPECT_EQ(plugin_.value("Mic Playback Volume"), 31);
  }
  // After a restart the levels read back as set, not as the coarse step they landed on.
  Session s(Options());
  s.audio.StartUp();
  const AudioReadout r = s.audio.ReadCurrentValues();
  // The second session reads the mutes and levels the first one wrote: 0.29 as 29 and 1.0 as 100.
  EXPECT_EQ(r.micMute, 1);
  EXPECT_EQ(r.micLevel, 29);
  EXPECT_EQ(r.monitorMute, 1);
  EXPECT_EQ(r.monitorLevel, 100);

  // 0 lands on step 20, and the level is recomputed from it: 20 * 100 / 31 = 64.5, giving 64.
  EXPECT_EQ(s.audio.WriteLevel("VolumeControl", 0.0f, -1), kAudioOk);
  EXPECT_EQ(plugin_.value("Mic Capture Volume"), 20);  // 0 dB
  EXPECT_EQ(s.audio.ReadCurrentValues().micLevel, 64); // the step moved: computed again
}

// Band and voice settings have no control on this card; the writes still succeed and go to a file
// named from vendor id, product id and the card's id text.
TEST_F(AlsaBackend, SettingsLinuxCannotApplyAreKeptPerCard) {
  {
    Session s(Options());
    s.audio.StartUp();
    EXPECT_EQ(s.audio.WriteBand(2, -7), kAudioOk);
    EXPECT_EQ(s.audio.WriteInt(kRec, "MagicVoice_Selection", 2), kAudioOk);
    EXPECT_EQ(s.audio.WriteInt(kPlay, "MuteControl", 1), kAudioUnsupported);
    EXPECT_EQ(s.audio.WriteInt(kRec, "EQ_Slider1", 1), kAudioUnsupported);
    int result = 0;
    ReadText(s, kRec, "NoSuchProperty", &result);
    EXPECT_EQ(result, kAudioUnsupported);
  }
  const std::string file = store_.File("0c76-1630-Headset.json");
  ASSERT_TRUE(std::filesystem::exists(file));
  Session s(Options());
  s.audio.StartUp();
  // Band index 2 reads back as EQ_Slider3, and voice selection 2 as magicType 3.
  EXPECT_EQ(ReadText(s, kPlay, "EQ_Slider3"), "-7");
  EXPECT_EQ(s.audio.ReadCurrentValues().magicType, 3);

  // A damaged file reads as empty; the probe then stores the defaults again.
  WriteTextFile(file, "{ not json");
  Session fresh(Options());
  fresh.audio.StartUp();
  EXPECT_EQ(ReadText(fresh, kPlay, "EQ_Slider3"), "0");
  EXPECT_TRUE(quorvex::documents::ReadJsonDocument(file).isObject());
}

// The nosidetone layout has no monitoring controls, so both monitoring values come back empty and
// a monitoring mute fails, while the microphone level still reads 48.
TEST_F(AlsaBackend, CardWithoutSidetoneSkipsMonitoring) {
  Session s(Options("nosidetone"));
  s.audio.StartUp();
  const AudioReadout r = s.audio.ReadCurrentValues();
  EXPECT_EQ(r.micLevel, 48);
  EXPECT_FALSE(r.monitorMute.has_value());
  EXPECT_FALSE(r.monitorLevel.has_value());
  EXPECT_NE(s.audio.WriteInt(kRec, "AAMuteControl", 1), kAudioOk);
}

// Product id 0x1631 matches no card. Start-up reports not loaded rather than a failed init, every
// library call answers kAudioNotLoaded, the capture switch keeps its value and no settings file is
// made.
TEST_F(AlsaBackend, NoMatchingCardFailsEveryCall) {
  AlsaBackendOptions o = Options();
  o.productId = 0x1631;
  Session s(o);
  const AudioStartUpResult start = s.audio.StartUp();
  EXPECT_FALSE(start.loaded);
  EXPECT_FALSE(start.initFailed);
  std::int32_t count = 0;
  EXPECT_EQ(s.library.ConfLibInit(), kAudioNotLoaded);
  EXPECT_EQ(s.library.GetDeviceCount(0, &count), kAudioNotLoaded);
  EXPECT_NE(s.audio.WriteInt(kRec, "MuteControl", 1), kAudioOk);
  EXPECT_EQ(plugin_.value("Mic Capture Switch"), 1);
  EXPECT_TRUE(std::filesystem::is_empty(store_.path()));
}

// The card is found, so the library loads, but no_such_device cannot be opened. Hardware writes
// fail while band settings, kept in the store file, are still accepted.
TEST_F(AlsaBackend, UnopenableControlDeviceFailsInit) {
  Session s(Options("no_such_device"));
  const AudioStartUpResult start = s.audio.StartUp();
  EXPECT_TRUE(start.loaded);
  EXPECT_TRUE(start.initFailed);
  EXPECT_NE(s.audio.WriteInt(kRec, "MuteControl", 1), kAudioOk);
  EXPECT_EQ(s.audio.WriteBand(0, 4), kAudioOk); // kept settings still work
}

} // namespace
