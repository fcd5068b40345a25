#pragma once

// Sound played faster or slower at its own pitch: FFmpeg's atempo filter over
// interleaved 16-bit or float samples in the device's format. Not thread-safe;
// the engine uses one from the sound device's thread only.

#include <QByteArray>

#include <memory>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

namespace media {

class SoundTempo {
public:
  SoundTempo(int sampleRate, int channels, bool floatSamples);
  ~SoundTempo();
  SoundTempo(const SoundTempo &) = delete;
  SoundTempo &operator=(const SoundTempo &) = delete;

  // Starts over at a new rate (media seconds per second heard, 0.5..100);
  // whatever was fed and not yet taken is dropped. False when the filter
  // could not be set up: push() then refuses everything.
  bool reset(double rate);
  double rate() const { return rate_; }

  // Feeds whole sample frames (a trailing part of one is ignored); false when
  // the filter refused them.
  bool push(const char *data, qsizetype bytes);
  // The sound has ended: what the filter still holds comes out. Nothing more
  // can be fed until reset().
  bool flush();
  bool flushed() const { return flushed_; }
  // Takes up to max bytes of the stretched sound; returns how many.
  qsizetype take(char *out, qsizetype max);
  // Bytes stretched and not yet taken.
  qsizetype ready() const { return ready_.size() - readyOffset_; }
  int bytesPerFrame() const { return bytesPerFrame_; }

private:
  void release();
  bool drain();

  int sampleRate_;
  int channels_;
  bool float_;
  int bytesPerFrame_;
  double rate_ = 1.0;
  bool flushed_ = false;
  int64_t pushed_ = 0; // sample frames fed since reset, as time stamps
  AVFilterGraph *graph_ = nullptr;
  AVFilterContext *src_ = nullptr;
  AVFilterContext *sink_ = nullptr;
  AVFrame *frame_ = nullptr;
  QByteArray ready_;
  qsizetype readyOffset_ = 0;
};

} // namespace media
