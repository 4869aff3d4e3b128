#pragma once

// Where the headset's audio work runs. The headset page's logic (CHeadsetSound) lives
// on the UI thread; every call that may block on the sound system is handed to a
// runner as a job, and the job's follow-up comes back to the owner's thread.
//
// Contract: jobs run one at a time in submission order, each on the thread that owns
// the CHeadsetAudio; `done` (may be empty) runs after its job, on the owner's thread,
// in the same order. A runner that is stopped drops the jobs not yet started and their
// follow-ups.

#include "headset/CHeadsetAudio.h"

#include <functional>

namespace quorvex::headset {

class IAudioRunner {
public:
  virtual ~IAudioRunner() = default;
  virtual void Run(std::function<void(CHeadsetAudio&)> job, std::function<void()> done) = 0;
};

// Runs job and follow-up at once on the calling thread (tests, and callers that accept
// short waits on the sound system).
class CInlineAudioRunner final : public IAudioRunner {
public:
  explicit CInlineAudioRunner(CHeadsetAudio& audio) : audio_(audio) {}
  void Run(std::function<void(CHeadsetAudio&)> job, std::function<void()> done) override {
    if (job) {
      job(audio_);
    }
    if (done) {
      done();
    }
  }

private:
  CHeadsetAudio& audio_;
};

} // namespace quorvex::headset
