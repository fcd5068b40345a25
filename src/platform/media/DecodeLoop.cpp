// The decoder threads, one per stream: packets in, pictures into the frame
// ring and sound (resampled to the device's format) into the chunk queue.

#include "DecoderThreads.h"
#include "FrameTiming.h"
#include "MediaLog.h"
#include "Session.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace media {

namespace {

// While catching up, at least one picture per this much media (seconds) is
// shown however late it is: the screen moves on a machine too slow to keep up.
constexpr double kMaxUnshownSec = 0.25;

AVSampleFormat sampleFormatOf(const QAudioFormat &f) {
  return f.sampleFormat() == QAudioFormat::Float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
}

// CPU seconds of the calling thread: what decoding costs, whatever else the
// machine runs meanwhile.
double threadCpuSec() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A new codec configuration that came with a packet becomes par's, so that
// a decoder opened again from par starts with it.
void takeNewConfig(AVCodecParameters *par, const AVPacket *pkt) {
  size_t size = 0;
  const uint8_t *data = av_packet_get_side_data(pkt, AV_PKT_DATA_NEW_EXTRADATA, &size);
  if (!data || size == 0 || size > size_t(1 << 24))
    return;
  auto *copy = static_cast<uint8_t *>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!copy)
    return;
  std::memcpy(copy, data, size);
  av_freep(&par->extradata);
  par->extradata = copy;
  par->extradata_size = int(size);
}

} // namespace

void Session::decodeLoop(StreamSide &side) {
  AVCodecContext *ctx = side.dec;
  PacketQueue &q = side.queue;
  const char *kind = side.kind;
  const unsigned self = side.thread;
  const bool pictures = side.type == AVMEDIA_TYPE_VIDEO;
  AVFrame *frame = av_frame_alloc();
  int decSerial = -1;
  int failedSends = 0;  // in decSerial; the first is a warning, the rest debug
  double nextPts = NAN; // where a frame without a time stamp goes
  // A picture decoder on one thread measures what it takes until it knows
  // whether that is enough; when it is not, it opens the decoder again on
  // more threads at the next key frame (frame threads can only be set at
  // the open), after handing on what the old one still holds.
  DecodeMeasure measure;
  bool measuring = pictures;
  // The time stamps of the first and last picture measured (stream units):
  // what a picture's time is, where the stream says no frame rate.
  int64_t firstStamp = AV_NOPTS_VALUE;
  int64_t lastStamp = AV_NOPTS_VALUE;
  int reopenThreads = 0;
  std::unique_lock lk(m);
  while (!abort) {
    if (q.empty()) {
      sleep(lk, self);
      continue;
    }
    QueuedPacket p = q.pop();
    roomInQueue();
    if (p.serial != serial) {
      av_packet_free(&p.pkt);
      continue;
    }
    const double playRate = std::max(rate, 0.01);
    lk.unlock();
    if (p.pkt)
      takeNewConfig(side.par, p.pkt);
    if (reopenThreads > 1 && p.pkt && (p.pkt->flags & AV_PKT_FLAG_KEY) &&
        startsCleanly(side.par->codec_id, p.pkt->data, size_t(p.pkt->size), side.par->extradata,
                      size_t(std::max(0, side.par->extradata_size)))) {
      if (p.serial == decSerial) {
        avcodec_send_packet(ctx, nullptr);
        while (!abort && avcodec_receive_frame(ctx, frame) >= 0) {
          const bool kept = deliverPicture(frame, decSerial, nextPts);
          av_frame_unref(frame);
          if (!kept)
            break;
        }
      }
      if (AVCodecContext *more = openDecoderContext(side.par, side.timeBase, reopenThreads)) {
        lk.lock();
        side.dec = more;
        lk.unlock();
        avcodec_free_context(&ctx);
        ctx = more;
        qCDebug(lcMedia) << "the" << kind << "decoder now runs on" << reopenThreads << "threads";
      } else {
        avcodec_flush_buffers(ctx); // drained; the one thread goes on from this key frame
      }
      decSerial = p.serial; // the new decoder needs no flush
      reopenThreads = 0;
    }
    if (p.serial != decSerial) {
      avcodec_flush_buffers(ctx);
      decSerial = p.serial;
      nextPts = NAN;
      failedSends = 0;
      // A seek breaks the time stamps' run: the measurement starts over.
      measure = {};
      firstStamp = lastStamp = AV_NOPTS_VALUE;
    }
    double cpuMark = measuring ? threadCpuSec() : 0.0;
    const int ret = avcodec_send_packet(ctx, p.pkt); // null drains the decoder
    if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
      if (failedSends++ == 0)
        qCWarning(lcMedia) << "the" << kind << "decoder refused a packet:" << ffmpegError(ret);
      else
        qCDebug(lcMedia) << "the" << kind << "decoder refused a packet:" << ffmpegError(ret);
    }
    while (!abort && avcodec_receive_frame(ctx, frame) >= 0) {
      if (measuring) {
        measure.cpuSec += threadCpuSec() - cpuMark;
        ++measure.pictures;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
          if (firstStamp == AV_NOPTS_VALUE)
            firstStamp = frame->best_effort_timestamp;
          lastStamp = frame->best_effort_timestamp;
        }
      }
      const bool kept = pictures ? deliverPicture(frame, decSerial, nextPts)
                                 : deliverSound(frame, decSerial, nextPts);
      av_frame_unref(frame);
      if (measuring)
        cpuMark = threadCpuSec();
      if (!kept)
        break;
    }
    if (measuring) {
      measure.cpuSec += threadCpuSec() - cpuMark;
      const double span = firstStamp == AV_NOPTS_VALUE
                              ? 0.0
                              : double(lastStamp - firstStamp) * av_q2d(side.timeBase);
      const double pictureSec = (measure.pictures > 1 && span > 0.0 ? span / (measure.pictures - 1)
                                                                    : frameDurationGuess) /
                                playRate;
      if (const int threads = decoderThreadsFor(measure, pictureSec, QThread::idealThreadCount())) {
        measuring = false;
        qCDebug(lcMedia) << "one" << kind << "thread decodes a picture in"
                         << 1000.0 * measure.cpuSec / measure.pictures << "ms of its"
                         << 1000.0 * pictureSec << "ms: decoding on" << threads << "threads";
        if (threads > 1)
          reopenThreads = threads;
      }
    }
    const bool endMarker = !p.pkt;
    av_packet_free(&p.pkt);
    if (endMarker)
      avcodec_flush_buffers(ctx); // ready to decode again after a seek back
    lk.lock();
    if (endMarker && decSerial == serial) {
      side.finished = decSerial;
      notify();
    }
  }
  av_frame_free(&frame);
  exited |= self;
}

// Lock held. A picture whose time is over before it is even queued is dropped
// at once rather than queued behind, so that a decoder that fell behind
// catches up with the clock; but the screen is never left without a new
// picture for more than kMaxUnshownSec of media.
bool Session::lateOnArrival(double pts, double duration) {
  if (presentedSerial != serial || !clockRunning())
    return false;
  const double newest = frames.empty() ? lastShownPts : frames.back().pts;
  if (std::isnan(newest) || pts - newest >= kMaxUnshownSec)
    return false;
  return pts + duration < masterClock() - kFrameEarlyTolerance;
}

bool Session::deliverPicture(AVFrame *frame, int s, double &nextPts) {
  double pts = ptsSeconds(frame->best_effort_timestamp, video.timeBase, startSec);
  if (std::isnan(pts))
    pts = std::isnan(nextPts) ? 0.0 : nextPts;
  double duration = frameDurationGuess;
  if (frame->pkt_duration > 0)
    duration = std::clamp(frame->pkt_duration * av_q2d(video.timeBase), 0.001, 1.0);
  nextPts = pts + duration;
  AVFrame *ref = av_frame_clone(frame);
  if (!ref) {
    qCWarning(lcMedia) << "out of memory for a decoded picture";
    return false;
  }
  std::unique_lock lk(m);
  sleepUntil(lk, kVideoThread, [&] { return abort || s != serial || frames.size() < kFrameRing; });
  if (abort || s != serial) {
    av_frame_free(&ref);
    return false;
  }
  if (lateOnArrival(pts, duration)) {
    av_frame_free(&ref);
    ++droppedFrames;
    ++decodedCount;
    ++picturesDecoded;
    return true;
  }
  // A frame stamped before its predecessor (broken time stamps) would stall
  // the queue behind it; it takes its predecessor's time instead.
  if (!frames.empty() && pts < frames.back().pts)
    pts = frames.back().pts;
  if (!frames.empty())
    frames.back().duration = std::clamp(pts - frames.back().pts, 0.0, 1.0);
  frames.push_back({ref, pts, duration, s});
  ++decodedCount;
  ++picturesDecoded;
  // The presenter waits for a picture only when it has none; with one at
  // hand it sleeps until that one's time, whatever comes in behind it.
  if (frames.size() == 1)
    notify(kPresenterThread);
  return true;
}

bool Session::deliverSound(AVFrame *frame, int s, double &nextPts) {
  if (frame->sample_rate <= 0 || frame->nb_samples <= 0)
    return true;
  double pts = ptsSeconds(frame->best_effort_timestamp, audio.timeBase, startSec);
  if (std::isnan(pts))
    pts = std::isnan(nextPts) ? 0.0 : nextPts;
  const double duration = frame->nb_samples / double(frame->sample_rate);
  nextPts = pts + duration;
  AudioChunk chunk;
  chunk.pts = pts;
  chunk.duration = duration;
  chunk.serial = s;
  if (output && !resample(frame, chunk.data))
    return true;
  std::unique_lock lk(m);
  sleepUntil(lk, kAudioThread, [&] { return abort || s != serial || chunkSec < soundAheadSec(); });
  if (abort || s != serial)
    return false;
  chunkSec += duration;
  audioEnd = pts + duration;
  chunks.push_back(std::move(chunk));
  ++decodedCount;
  soundDecodedSec += duration;
  if (chunks.size() == 1)
    notify(kPresenterThread);
  return true;
}

// Sound into the device's format. A piece that fails is skipped (and logged):
// the clock goes on with the next.
bool Session::resample(AVFrame *frame, QByteArray &out) {
  AVChannelLayout in = {};
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
    av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
  else
    av_channel_layout_copy(&in, &frame->ch_layout);
  AVChannelLayout outLayout = {};
  av_channel_layout_default(&outLayout, audioFormat.channelCount());
  if (!swr || swrRate != frame->sample_rate || swrFormat != frame->format ||
      av_channel_layout_compare(&swrLayout, &in) != 0) {
    swr_free(&swr);
    int ret =
        swr_alloc_set_opts2(&swr, &outLayout, sampleFormatOf(audioFormat), audioFormat.sampleRate(),
                            &in, AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    if (ret >= 0)
      ret = swr_init(swr);
    if (ret < 0) {
      qCWarning(lcMedia) << "cannot set up the resampler from" << frame->sample_rate << "Hz"
                         << in.nb_channels << "channels:" << ffmpegError(ret);
      swr_free(&swr);
      av_channel_layout_uninit(&in);
      av_channel_layout_uninit(&outLayout);
      return false;
    }
    swrRate = frame->sample_rate;
    swrFormat = frame->format;
    av_channel_layout_uninit(&swrLayout);
    av_channel_layout_copy(&swrLayout, &in);
  }
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&outLayout);
  const int maxOut = swr_get_out_samples(swr, frame->nb_samples);
  if (maxOut <= 0) {
    qCWarning(lcMedia) << "the resampler has no room for" << frame->nb_samples << "samples";
    return false;
  }
  const int bytesPerSample = audioFormat.bytesPerFrame();
  out.resize(qsizetype(maxOut) * bytesPerSample);
  auto *dst = reinterpret_cast<uint8_t *>(out.data());
  const int n = swr_convert(swr, &dst, maxOut, const_cast<const uint8_t **>(frame->extended_data),
                            frame->nb_samples);
  if (n < 0) {
    qCWarning(lcMedia) << "the resampler failed:" << ffmpegError(n);
    return false;
  }
  out.resize(qsizetype(n) * bytesPerSample);
  return true;
}

} // namespace media
