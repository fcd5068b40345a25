#pragma once

// A filled information record (H.263 and MP3 by the codec names the
// record's ids give, 640x360 at 29.97 frames per second, 83.5 s), for the
// tests of what is shown from one.

#include "FlvInfoRec.h"

namespace ovtest {

inline TFLVInfoRec SampleFlvInfo() {
  TFLVInfoRec r{};
  r.Version = 1;
  r.Duration = 83.5;
  r.VideoCodecId = 258;
  r.Width = 640;
  r.Height = 360;
  r.FrameRate = 29.97;
  r.VideoDataRate = 409600;
  r.AudioCodecId = 258;
  r.AudioSampleRate = 44100;
  r.AudioDataRate = 64000;
  r.AudioSampleSize = 16;
  r.AudioChannels = 2;
  r.AudioDelay = 0.038;
  return r;
}

} // namespace ovtest
