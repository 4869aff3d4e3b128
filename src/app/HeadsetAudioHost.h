#pragma once

// The main window's part of the headset's audio: one audio configuration layer and
// one audio thread for the process, shared by every headset page. Built with the first
// headset page; the thread stops before the window goes (CMainWnd::StopHeadsetAudio).

#include "app/MainWnd.h"
#include "headset/CAudioConfLib.h"
#include "headset/CAudioWorker.h"
#include "headset/CHeadsetAudio.h"

#include <memory>

namespace quorvex::app {

struct HeadsetAudioHost {
  HeadsetAudioHost(std::shared_ptr<headset::IAudioBackend> backend,
                   headset::CAudioWorker::Poster post)
      : library(std::move(backend)), audio(library), worker(audio, std::move(post)) {}

  headset::CAudioConfLib library;
  headset::CHeadsetAudio audio;
  // Declared last: it stops before the layer it uses goes.
  headset::CAudioWorker worker;
};

} // namespace quorvex::app
