#pragma once

// Sound output: a QAudioSink in pull mode on a thread of its own with an
// event loop, fed by a callback that the engine fills from its decoded sound.

#include <QAudioDevice>
#include <QAudioFormat>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class QObject;
class QAudioSink;

namespace media {

class AudioOutput {
public:
  // pull(data, maxBytes, playedSec) fills data with up to maxBytes of sound
  // (or of silence, when it has no sound) and returns how many it wrote: the
  // device plays those and asks again; it adds nothing of its own.
  // playedSec is how much the device has played since it started (not how
  // much it was handed): the truth the sound clock is made of. tick(playedSec)
  // reports it in between. Both run on the output thread.
  using Pull = std::function<qint64(char *data, qint64 maxBytes, double playedSec)>;
  using Tick = std::function<void(double playedSec)>;
  // onLost runs on the output thread when the device stops with an error.
  AudioOutput(const QAudioDevice &device, const QAudioFormat &format, Pull pull, Tick tick,
              std::function<void()> onLost);
  ~AudioOutput();
  AudioOutput(const AudioOutput &) = delete;
  AudioOutput &operator=(const AudioOutput &) = delete;

  // Starts the device; false when it could not be opened (no sound then).
  bool start();
  // Holds the device (what it holds stays for later) or lets it go on; from
  // any thread, returns at once.
  void setRunning(bool running);

  // The format to ask of device for sound of the given rate and channels: the
  // same where the device takes it, else the device's own preference, always
  // as 16-bit or float samples.
  static QAudioFormat chooseFormat(const QAudioDevice &device, int sampleRate, int channels);

private:
  struct Private;
  std::unique_ptr<Private> p;
};

} // namespace media
