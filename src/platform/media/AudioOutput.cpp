#include "AudioOutput.h"

#include <QAudioSink>
#include <QIODevice>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace media {

namespace {

// How much sound the device holds ahead (seconds): short enough that pause and
// seek are heard at once, long enough to ride over a busy moment.
constexpr double kDeviceBufferSec = 0.2;

// How often the played time is read between the device's own requests (ms).
constexpr int kTickMs = 20;

// The most sound handed over in one read (seconds). The sink reads through
// QIODevice's own buffer, 16 KiB at a time (a second of 8 kHz mono): what is
// handed over waits there, where a seek cannot take it back, so a read gets
// about what the device holds and the rest stays with the engine.
constexpr double kMaxReadSec = 0.1;

// The device reads from this; it never runs dry: the engine hands out sound,
// or a little silence when it has none yet (PullDevice never pads sound with
// silence of its own).
class PullDevice : public QIODevice {
public:
  PullDevice(AudioOutput::Pull pull, qint64 maxRead, qint64 frameBytes)
      : pull_(std::move(pull)), maxRead_(maxRead), frameBytes_(frameBytes) {}
  void setSink(QAudioSink *sink) { sink_ = sink; }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 1 << 20; }

protected:
  qint64 readData(char *data, qint64 maxSize) override {
    const double played = sink_ ? sink_->processedUSecs() / 1e6 : 0.0;
    const qint64 want = std::max(std::min(maxSize, maxRead_) / frameBytes_ * frameBytes_,
                                 std::min(maxSize, frameBytes_));
    qint64 n = std::clamp<qint64>(pull_(data, want, played), 0, want);
    if (n == 0) {
      // No engine any more (closing): a piece of silence keeps the sink going.
      n = want;
      std::fill(data, data + n, char(0));
    }
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  AudioOutput::Pull pull_;
  QAudioSink *sink_ = nullptr;
  qint64 maxRead_;
  qint64 frameBytes_;
};

} // namespace

struct AudioOutput::Private {
  QAudioDevice device;
  QAudioFormat format;
  Pull pull;
  Tick tick;
  std::function<void()> onLost;
  QThread thread;
  QObject *context = nullptr; // lives on thread; everything of the sink is reached through it
  QAudioSink *sink = nullptr; // owned by the output thread
  PullDevice *source = nullptr;
};

AudioOutput::AudioOutput(const QAudioDevice &device, const QAudioFormat &format, Pull pull,
                         Tick tick, std::function<void()> onLost)
    : p(std::make_unique<Private>()) {
  p->device = device;
  p->format = format;
  p->pull = std::move(pull);
  p->tick = std::move(tick);
  p->onLost = std::move(onLost);
  p->thread.setObjectName(QStringLiteral("media-audio"));
  p->context = new QObject;
  p->context->moveToThread(&p->thread);
  p->thread.start();
}

AudioOutput::~AudioOutput() {
  QMetaObject::invokeMethod(
      p->context,
      [this] {
        p->tick = nullptr;
        if (p->sink) {
          p->sink->stop();
          delete p->sink;
          p->sink = nullptr;
        }
        if (p->source) {
          p->source->close();
          delete p->source;
          p->source = nullptr;
        }
        delete p->context;
        p->context = nullptr;
      },
      Qt::BlockingQueuedConnection);
  p->thread.quit();
  p->thread.wait();
}

bool AudioOutput::start() {
  bool ok = false;
  QMetaObject::invokeMethod(
      p->context,
      [this, &ok] {
        p->sink = new QAudioSink(p->device, p->format);
        p->sink->setBufferSize(p->format.bytesForDuration(qint64(kDeviceBufferSec * 1e6)));
        const qint64 frameBytes = std::max(1, p->format.bytesPerFrame());
        p->source = new PullDevice(p->pull, p->format.bytesForDuration(qint64(kMaxReadSec * 1e6)),
                                   frameBytes);
        p->source->setSink(p->sink);
        p->source->open(QIODevice::ReadOnly);
        QObject::connect(p->sink, &QAudioSink::stateChanged, p->context, [this](QAudio::State s) {
          if (s == QAudio::StoppedState && p->sink && p->sink->error() != QAudio::NoError &&
              p->onLost)
            p->onLost();
        });
        p->sink->start(p->source);
        ok = p->sink->error() == QAudio::NoError && p->sink->state() != QAudio::StoppedState;
        auto *timer = new QTimer(p->context);
        QObject::connect(timer, &QTimer::timeout, p->context, [this] {
          if (p->sink && p->tick)
            p->tick(p->sink->processedUSecs() / 1e6);
        });
        timer->start(kTickMs);
      },
      Qt::BlockingQueuedConnection);
  return ok;
}

void AudioOutput::setRunning(bool running) {
  QMetaObject::invokeMethod(
      p->context,
      [this, running] {
        if (!p->sink)
          return;
        if (running && p->sink->state() == QAudio::SuspendedState)
          p->sink->resume();
        else if (!running && p->sink->state() != QAudio::SuspendedState &&
                 p->sink->state() != QAudio::StoppedState)
          p->sink->suspend();
      },
      Qt::QueuedConnection);
}

QAudioFormat AudioOutput::chooseFormat(const QAudioDevice &device, int sampleRate, int channels) {
  QAudioFormat want;
  want.setSampleRate(sampleRate);
  want.setChannelCount(std::clamp(channels, 1, 2));
  want.setSampleFormat(QAudioFormat::Int16);
  if (device.isFormatSupported(want))
    return want;
  QAudioFormat f = device.preferredFormat();
  if (f.sampleFormat() != QAudioFormat::Int16 && f.sampleFormat() != QAudioFormat::Float)
    f.setSampleFormat(QAudioFormat::Int16);
  if (f.channelCount() < 1)
    f.setChannelCount(2);
  if (f.sampleRate() <= 0)
    f.setSampleRate(44100);
  return f;
}

} // namespace media
