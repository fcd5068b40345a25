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
constexpr double kDeviceBufferSec = 0.15;

// How often the played time is read between the device's own requests (ms).
constexpr int kTickMs = 20;

// The device reads from this; it never runs dry: it hands out silence when the
// engine has nothing, as a sound card expects.
class PullDevice : public QIODevice {
public:
  explicit PullDevice(AudioOutput::Pull pull) : pull_(std::move(pull)) {}
  void setSink(QAudioSink *sink) { sink_ = sink; }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 1 << 20; }

protected:
  qint64 readData(char *data, qint64 maxSize) override {
    const double played = sink_ ? sink_->processedUSecs() / 1e6 : 0.0;
    qint64 n = pull_(data, maxSize, played);
    n = std::clamp<qint64>(n, 0, maxSize);
    std::fill(data + n, data + maxSize, char(0));
    return maxSize;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  AudioOutput::Pull pull_;
  QAudioSink *sink_ = nullptr;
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
        p->source = new PullDevice(p->pull);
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
