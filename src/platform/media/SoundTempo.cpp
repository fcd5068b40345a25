#include "SoundTempo.h"

#include "FfmpegLibs.h"
#include "MediaLog.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstring>

namespace media {

SoundTempo::SoundTempo(int sampleRate, int channels, bool floatSamples)
    : sampleRate_(std::max(1, sampleRate)), channels_(std::clamp(channels, 1, 8)),
      float_(floatSamples), bytesPerFrame_(channels_ * (floatSamples ? 4 : 2)) {}

SoundTempo::~SoundTempo() {
  release();
}

void SoundTempo::release() {
  if (graph_) // with no graph the library may not be loaded at all
    avfilter_graph_free(&graph_);
  src_ = sink_ = nullptr;
  av_frame_free(&frame_);
  ready_.clear();
  readyOffset_ = 0;
  pushed_ = 0;
  flushed_ = false;
}

bool SoundTempo::reset(double rate) {
  release();
  rate_ = rate;
  const AVSampleFormat fmt = float_ ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
  AVChannelLayout layout = {};
  av_channel_layout_default(&layout, channels_);
  char layoutName[64] = {};
  av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
  av_channel_layout_uninit(&layout);
  char args[256];
  snprintf(args, sizeof args, "sample_rate=%d:sample_fmt=%s:channel_layout=%s:time_base=1/%d",
           sampleRate_, av_get_sample_fmt_name(fmt), layoutName, sampleRate_);
  char tempoArgs[64];
  snprintf(tempoArgs, sizeof tempoArgs, "tempo=%.6f", rate);

  // libavfilter, and the many libraries it brings with it, is loaded the
  // first time a speed other than 1 needs the tempo filter: it has no part in
  // the first picture.
  if (!ffmpeg::loadFilterLibrary())
    return false;
  graph_ = avfilter_graph_alloc();
  frame_ = av_frame_alloc();
  AVFilterContext *tempo = nullptr;
  int ret = graph_ && frame_ ? 0 : AVERROR(ENOMEM);
  if (ret >= 0)
    ret = avfilter_graph_create_filter(&src_, avfilter_get_by_name("abuffer"), "in", args, nullptr,
                                       graph_);
  if (ret >= 0)
    ret = avfilter_graph_create_filter(&tempo, avfilter_get_by_name("atempo"), "tempo", tempoArgs,
                                       nullptr, graph_);
  if (ret >= 0) {
    sink_ = avfilter_graph_alloc_filter(graph_, avfilter_get_by_name("abuffersink"), "out");
    ret = sink_ ? 0 : AVERROR(ENOMEM);
  }
  // The sink takes the source's format, so the graph converts nothing.
  const AVSampleFormat fmts[] = {fmt, AV_SAMPLE_FMT_NONE};
  if (ret >= 0)
    ret =
        av_opt_set_int_list(sink_, "sample_fmts", fmts, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
  if (ret >= 0)
    ret = avfilter_init_str(sink_, nullptr);
  if (ret >= 0)
    ret = avfilter_link(src_, 0, tempo, 0);
  if (ret >= 0)
    ret = avfilter_link(tempo, 0, sink_, 0);
  if (ret >= 0)
    ret = avfilter_graph_config(graph_, nullptr);
  if (ret < 0) {
    qCWarning(lcMedia) << "cannot set up the sound's tempo filter at" << rate << ":"
                       << ffmpegError(ret);
    release();
    return false;
  }
  return true;
}

bool SoundTempo::push(const char *data, qsizetype bytes) {
  if (!graph_ || flushed_)
    return false;
  const int n = int(bytes / bytesPerFrame_);
  if (n <= 0)
    return true;
  av_frame_unref(frame_);
  frame_->format = float_ ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
  frame_->sample_rate = sampleRate_;
  av_channel_layout_default(&frame_->ch_layout, channels_);
  frame_->nb_samples = n;
  frame_->pts = pushed_;
  int ret = av_frame_get_buffer(frame_, 0);
  if (ret >= 0) {
    std::memcpy(frame_->data[0], data, size_t(n) * size_t(bytesPerFrame_));
    ret = av_buffersrc_add_frame(src_, frame_); // takes the frame's data
  }
  if (ret < 0) {
    qCWarning(lcMedia) << "the sound's tempo filter refused" << n << "samples:" << ffmpegError(ret);
    av_frame_unref(frame_);
    return false;
  }
  pushed_ += n;
  return drain();
}

bool SoundTempo::flush() {
  if (!graph_ || flushed_)
    return false;
  flushed_ = true;
  const int ret = av_buffersrc_add_frame(src_, nullptr);
  if (ret < 0) {
    qCWarning(lcMedia) << "the sound's tempo filter cannot end:" << ffmpegError(ret);
    return false;
  }
  return drain();
}

// Moves what the filter has stretched into ready_.
bool SoundTempo::drain() {
  if (readyOffset_ > 0) {
    ready_.remove(0, readyOffset_);
    readyOffset_ = 0;
  }
  for (;;) {
    const int ret = av_buffersink_get_frame(sink_, frame_);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
      return true;
    if (ret < 0) {
      qCWarning(lcMedia) << "the sound's tempo filter failed:" << ffmpegError(ret);
      return false;
    }
    ready_.append(reinterpret_cast<const char *>(frame_->data[0]),
                  qsizetype(frame_->nb_samples) * bytesPerFrame_);
    av_frame_unref(frame_);
  }
}

qsizetype SoundTempo::take(char *out, qsizetype max) {
  const qsizetype n = std::min(max, ready());
  if (n <= 0)
    return 0;
  std::memcpy(out, ready_.constData() + readyOffset_, size_t(n));
  readyOffset_ += n;
  return n;
}

} // namespace media
