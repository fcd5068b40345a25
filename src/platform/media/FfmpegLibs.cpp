#include "FfmpegLibs.h"

#include "MediaLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version_major.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavfilter/version_major.h>
#include <libavformat/avformat.h>
#include <libavformat/version_major.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libavutil/version.h>
#include <libswresample/swresample.h>
#include <libswresample/version_major.h>
#include <libswscale/swscale.h>
#include <libswscale/version_major.h>
}

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

// Every FFmpeg function the engine calls: X(library, result, name, parameters
// as the header declares them, the call's arguments). A signature that no
// longer matches the header's fails to compile, as a conflicting declaration.
// clang-format off
#define OV_ENGINE_FUNCTIONS(X) \
  X(AvUtil, AVBufferPool *, av_buffer_pool_init, (size_t size, AVBufferRef *(*alloc)(size_t size)), (size, alloc)) \
  X(AvUtil, AVBufferRef *, av_buffer_pool_get, (AVBufferPool *pool), (pool)) \
  X(AvUtil, void, av_buffer_pool_uninit, (AVBufferPool **pool), (pool)) \
  X(AvUtil, void, av_buffer_unref, (AVBufferRef **buf), (buf)) \
  X(AvUtil, int, av_channel_layout_compare, (const AVChannelLayout *chl, const AVChannelLayout *chl1), (chl, chl1)) \
  X(AvUtil, int, av_channel_layout_copy, (AVChannelLayout *dst, const AVChannelLayout *src), (dst, src)) \
  X(AvUtil, void, av_channel_layout_default, (AVChannelLayout *ch_layout, int nb_channels), (ch_layout, nb_channels)) \
  X(AvUtil, int, av_channel_layout_describe, (const AVChannelLayout *channel_layout, char *buf, size_t buf_size), (channel_layout, buf, buf_size)) \
  X(AvUtil, void, av_channel_layout_uninit, (AVChannelLayout *channel_layout), (channel_layout)) \
  X(AvUtil, int, av_dict_copy, (AVDictionary **dst, const AVDictionary *src, int flags), (dst, src, flags)) \
  X(AvUtil, void, av_dict_free, (AVDictionary **m), (m)) \
  X(AvUtil, int, av_dict_set, (AVDictionary **pm, const char *key, const char *value, int flags), (pm, key, value, flags)) \
  X(AvUtil, int, av_dict_set_int, (AVDictionary **pm, const char *key, int64_t value, int flags), (pm, key, value, flags)) \
  X(AvUtil, AVFrame *, av_frame_alloc, (void), ()) \
  X(AvUtil, AVFrame *, av_frame_clone, (const AVFrame *src), (src)) \
  X(AvUtil, void, av_frame_free, (AVFrame **frame), (frame)) \
  X(AvUtil, int, av_frame_get_buffer, (AVFrame *frame, int align), (frame, align)) \
  X(AvUtil, void, av_frame_unref, (AVFrame *frame), (frame)) \
  X(AvUtil, const char *, av_get_sample_fmt_name, (enum AVSampleFormat sample_fmt), (sample_fmt)) \
  X(AvUtil, unsigned, av_int_list_length_for_size, (unsigned elsize, const void *list, uint64_t term), (elsize, list, term)) \
  X(AvUtil, int, av_log_format_line2, (void *ptr, int level, const char *fmt, va_list vl, char *line, int line_size, int *print_prefix), (ptr, level, fmt, vl, line, line_size, print_prefix)) \
  X(AvUtil, int, av_log_get_level, (void), ()) \
  X(AvUtil, void, av_log_set_callback, (void (*callback)(void *, int, const char *, va_list)), (callback)) \
  X(AvUtil, void, av_log_set_level, (int level), (level)) \
  X(AvUtil, int, av_opt_set_bin, (void *obj, const char *name, const uint8_t *val, int size, int search_flags), (obj, name, val, size, search_flags)) \
  X(AvUtil, void, av_freep, (void *ptr), (ptr)) \
  X(AvUtil, void *, av_mallocz, (size_t size), (size)) \
  X(AvUtil, const AVPixFmtDescriptor *, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt), (pix_fmt)) \
  X(AvUtil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq)) \
  X(AvUtil, int, av_strerror, (int errnum, char *errbuf, size_t errbuf_size), (errnum, errbuf, errbuf_size)) \
  X(SwResample, int, swr_alloc_set_opts2, (struct SwrContext **ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx)) \
  X(SwResample, int, swr_convert, (struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in, int in_count), (s, out, out_count, in, in_count)) \
  X(SwResample, void, swr_free, (struct SwrContext **s), (s)) \
  X(SwResample, int, swr_get_out_samples, (struct SwrContext *s, int in_samples), (s, in_samples)) \
  X(SwResample, int, swr_init, (struct SwrContext *s), (s)) \
  X(SwScale, void, sws_freeContext, (struct SwsContext *swsContext), (swsContext)) \
  X(SwScale, struct SwsContext *, sws_getCachedContext, (struct SwsContext *context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param)) \
  X(SwScale, int, sws_scale, (struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t *const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride)) \
  X(AvCodec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec)) \
  X(AvCodec, const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id)) \
  X(AvCodec, void, avcodec_flush_buffers, (AVCodecContext *avctx), (avctx)) \
  X(AvCodec, void, avcodec_free_context, (AVCodecContext **avctx), (avctx)) \
  X(AvCodec, const char *, avcodec_get_name, (enum AVCodecID id), (id)) \
  X(AvCodec, int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options)) \
  X(AvCodec, int, avcodec_parameters_to_context, (AVCodecContext *codec, const AVCodecParameters *par), (codec, par)) \
  X(AvCodec, int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame)) \
  X(AvCodec, int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt)) \
  X(AvCodec, int, av_new_packet, (AVPacket *pkt, int size), (pkt, size)) \
  X(AvCodec, AVCodecParameters *, avcodec_parameters_alloc, (void), ()) \
  X(AvCodec, void, avcodec_parameters_free, (AVCodecParameters **par), (par)) \
  X(AvCodec, const AVCodec *, avcodec_find_encoder_by_name, (const char *name), (name)) \
  X(AvCodec, int, avcodec_parameters_copy, (AVCodecParameters *dst, const AVCodecParameters *src), (dst, src)) \
  X(AvCodec, int, avcodec_parameters_from_context, (AVCodecParameters *par, const AVCodecContext *codec), (par, codec)) \
  X(AvCodec, int, avcodec_receive_packet, (AVCodecContext *avctx, AVPacket *avpkt), (avctx, avpkt)) \
  X(AvCodec, int, avcodec_send_frame, (AVCodecContext *avctx, const AVFrame *frame), (avctx, frame)) \
  X(AvCodec, void, av_packet_rescale_ts, (AVPacket *pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst)) \
  X(AvCodec, AVPacket *, av_packet_alloc, (void), ()) \
  X(AvCodec, void, av_packet_free, (AVPacket **pkt), (pkt)) \
  X(AvCodec, uint8_t *, av_packet_new_side_data, (AVPacket *pkt, enum AVPacketSideDataType type, size_t size), (pkt, type, size)) \
  X(AvCodec, uint8_t *, av_packet_get_side_data, (const AVPacket *pkt, enum AVPacketSideDataType type, size_t *size), (pkt, type, size)) \
  X(AvCodec, void, av_packet_move_ref, (AVPacket *dst, AVPacket *src), (dst, src)) \
  X(AvCodec, void, av_packet_unref, (AVPacket *pkt), (pkt)) \
  X(AvFormat, int, av_add_index_entry, (AVStream *st, int64_t pos, int64_t timestamp, int size, int distance, int flags), (st, pos, timestamp, size, distance, flags)) \
  X(AvFormat, int, av_find_best_stream, (AVFormatContext *ic, enum AVMediaType type, int wanted_stream_nb, int related_stream, const AVCodec **decoder_ret, int flags), (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags)) \
  X(AvFormat, AVRational, av_guess_frame_rate, (AVFormatContext *ctx, AVStream *stream, AVFrame *frame), (ctx, stream, frame)) \
  X(AvFormat, int, avio_closep, (AVIOContext **s), (s)) \
  X(AvFormat, int, avio_open2, (AVIOContext **s, const char *url, int flags, const AVIOInterruptCB *int_cb, AVDictionary **options), (s, url, flags, int_cb, options)) \
  X(AvFormat, int, avio_read, (AVIOContext *s, unsigned char *buf, int size), (s, buf, size)) \
  X(AvFormat, int64_t, avio_seek, (AVIOContext *s, int64_t offset, int whence), (s, offset, whence)) \
  X(AvFormat, int64_t, avio_size, (AVIOContext *s), (s)) \
  X(AvFormat, int, av_interleaved_write_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt)) \
  X(AvFormat, int, av_write_trailer, (AVFormatContext *s), (s)) \
  X(AvFormat, int, avformat_alloc_output_context2, (AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename), (ctx, oformat, format_name, filename)) \
  X(AvFormat, void, avformat_free_context, (AVFormatContext *s), (s)) \
  X(AvFormat, AVStream *, avformat_new_stream, (AVFormatContext *s, const AVCodec *c), (s, c)) \
  X(AvFormat, int, avformat_write_header, (AVFormatContext *s, AVDictionary **options), (s, options)) \
  X(AvFormat, int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt)) \
  X(AvFormat, AVFormatContext *, avformat_alloc_context, (void), ()) \
  X(AvFormat, void, avformat_close_input, (AVFormatContext **s), (s)) \
  X(AvFormat, int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options)) \
  X(AvFormat, int, avformat_index_get_entries_count, (const AVStream *st), (st)) \
  X(AvFormat, const AVIndexEntry *, avformat_index_get_entry, (AVStream *st, int idx), (st, idx)) \
  X(AvFormat, int, avformat_open_input, (AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options), (ps, url, fmt, options)) \
  X(AvFormat, int, avformat_seek_file, (AVFormatContext *s, int stream_index, int64_t min_ts, int64_t ts, int64_t max_ts, int flags), (s, stream_index, min_ts, ts, max_ts, flags))

// The tempo filter's, from libavfilter.
#define OV_FILTER_FUNCTIONS(X) \
  X(AvFilter, int, av_buffersink_get_frame, (AVFilterContext *ctx, AVFrame *frame), (ctx, frame)) \
  X(AvFilter, int, av_buffersrc_add_frame, (AVFilterContext *ctx, AVFrame *frame), (ctx, frame)) \
  X(AvFilter, const AVFilter *, avfilter_get_by_name, (const char *name), (name)) \
  X(AvFilter, AVFilterGraph *, avfilter_graph_alloc, (void), ()) \
  X(AvFilter, AVFilterContext *, avfilter_graph_alloc_filter, (AVFilterGraph *graph, const AVFilter *filter, const char *name), (graph, filter, name)) \
  X(AvFilter, int, avfilter_graph_config, (AVFilterGraph *graphctx, void *log_ctx), (graphctx, log_ctx)) \
  X(AvFilter, int, avfilter_graph_create_filter, (AVFilterContext **filt_ctx, const AVFilter *filt, const char *name, const char *args, void *opaque, AVFilterGraph *graph_ctx), (filt_ctx, filt, name, args, opaque, graph_ctx)) \
  X(AvFilter, void, avfilter_graph_free, (AVFilterGraph **graph), (graph)) \
  X(AvFilter, int, avfilter_init_str, (AVFilterContext *ctx, const char *args), (ctx, args)) \
  X(AvFilter, int, avfilter_link, (AVFilterContext *src, unsigned srcpad, AVFilterContext *dst, unsigned dstpad), (src, srcpad, dst, dstpad))
// clang-format on

namespace media::ffmpeg {

namespace {

enum Lib { AvUtil, SwResample, SwScale, AvCodec, AvFormat, AvFilter, kLibCount };

struct Library {
  const char *key;
  std::string fileName; // what dlopen is given: the SONAME of the headers' major version
  void *handle = nullptr;
};

Library g_libs[kLibCount] = {
    {"libavutil", "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)},
    {"libswresample", "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)},
    {"libswscale", "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)},
    {"libavcodec", "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)},
    {"libavformat", "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)},
    {"libavfilter", "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR)},
};

#define OV_MEMBER(lib, ret, name, params, args) decltype(&::name) name = nullptr;
struct EngineApi {
  OV_ENGINE_FUNCTIONS(OV_MEMBER)
};
struct FilterApi {
  OV_FILTER_FUNCTIONS(OV_MEMBER)
};
#undef OV_MEMBER

QString failureText(Lib lib, const char *why) {
  return QStringLiteral("Cannot load %1: %2")
      .arg(QString::fromStdString(g_libs[lib].fileName), QString::fromUtf8(why ? why : "?"));
}

// Opens each library for a handle of its own: its functions are looked up in
// it, so a missing one is told with the library that should have it. Empty,
// or what failed. Bound lazily, as a linked program's libraries are: binding
// every function of the hundred-odd libraries FFmpeg brings along at once
// put milliseconds on the first picture, and what we call is looked up (and
// checked) by name below anyway.
template <size_t N> QString openLibraries(const Lib (&libs)[N]) {
  for (Lib lib : libs) {
    Library &l = g_libs[lib];
    l.handle = dlopen(l.fileName.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!l.handle)
      return failureText(lib, dlerror());
  }
  return {};
}

// Keeps the first failure; later functions are not looked up once one is missing.
template <class Fn> void resolve(Fn &fn, Lib lib, const char *name, QString &error) {
  if (!error.isEmpty())
    return;
  dlerror();
  fn = reinterpret_cast<Fn>(dlsym(g_libs[lib].handle, name));
  if (!fn)
    error = failureText(lib, dlerror());
}
#define OV_RESOLVE(lib, ret, name, params, args) resolve(api.name, lib, #name, error);

// Both tables are published once, complete, or as `none` (every entry null)
// when something was missing: a forwarder then has nothing to call.
std::atomic<const EngineApi *> g_engine{nullptr};
std::atomic<const FilterApi *> g_filter{nullptr};
// The loading thread's own table while it sets FFmpeg up, before anyone else
// may use it.
thread_local const EngineApi *t_settingUp = nullptr;

struct Loading {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  QString error;
  std::thread thread;
  // A program that ends while the libraries still load waits for them
  // rather than leave the thread running into the destructors of exit().
  ~Loading() {
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
      thread.join();
  }
};

Loading &loading() {
  static Loading l;
  return l;
}

std::once_flag g_startOnce;
// Set once any loading has begun: the names are read from then on.
std::atomic<bool> g_namesTaken{false};

void loadEngine() {
  static EngineApi api;
  static const EngineApi none;
  QString error = openLibraries({AvUtil, SwResample, SwScale, AvCodec, AvFormat});
  OV_ENGINE_FUNCTIONS(OV_RESOLVE)
  if (error.isEmpty()) {
    t_settingUp = &api;
    routeFfmpegLog();
    t_settingUp = nullptr;
    g_engine.store(&api, std::memory_order_release);
  } else {
    qCWarning(lcMedia).noquote() << "FFmpeg is unavailable:" << error;
    g_engine.store(&none, std::memory_order_release);
  }
  Loading &l = loading();
  {
    std::lock_guard lk(l.m);
    l.error = error;
    l.done = true;
  }
  l.cv.notify_all();
}

const EngineApi &engine() {
  if (const EngineApi *api = g_engine.load(std::memory_order_acquire))
    return *api;
  if (t_settingUp)
    return *t_settingUp;
  waitUntilLoaded();
  return *g_engine.load(std::memory_order_acquire);
}

const FilterApi &filter() {
  if (const FilterApi *api = g_filter.load(std::memory_order_acquire))
    return *api;
  loadFilterLibrary();
  return *g_filter.load(std::memory_order_acquire);
}

// What a forwarder answers while its library is missing.
template <class R> R unavailable() {
  if constexpr (std::is_void_v<R>)
    return;
  else if constexpr (std::is_pointer_v<R>)
    return nullptr;
  else if constexpr (std::is_same_v<R, int>)
    return AVERROR(ENOSYS);
  else
    return R{};
}

} // namespace

void startLoading() {
  std::call_once(g_startOnce, [] {
    g_namesTaken = true;
    // Constructed first, so it outlives the loading thread at exit.
    (void)lcMedia();
    Loading &l = loading();
    try {
      l.thread = std::thread([] {
        pthread_setname_np(pthread_self(), "ov-ffload");
        loadEngine();
      });
    } catch (const std::system_error &e) {
      qCWarning(lcMedia) << "no thread to load FFmpeg on (" << e.what() << "); loading it here";
      loadEngine();
    }
  });
}

const QString &waitUntilLoaded() {
  startLoading();
  Loading &l = loading();
  std::unique_lock lk(l.m);
  l.cv.wait(lk, [&] { return l.done; });
  return l.error;
}

bool loadFilterLibrary() {
  static const bool loaded = [] {
    g_namesTaken = true;
    static FilterApi api;
    static const FilterApi none;
    QString error = openLibraries({AvFilter});
    OV_FILTER_FUNCTIONS(OV_RESOLVE)
    if (!error.isEmpty()) {
      qCWarning(lcMedia).noquote() << "the tempo filter is unavailable:" << error;
      g_filter.store(&none, std::memory_order_release);
      return false;
    }
    g_filter.store(&api, std::memory_order_release);
    return true;
  }();
  return loaded;
}

void substituteLibraryForTest(const char *library, const char *fileName) {
  if (g_namesTaken) {
    qCWarning(lcMedia) << "too late to load" << fileName << "for" << library;
    return;
  }
  for (Library &l : g_libs)
    if (std::strcmp(l.key, library) == 0)
      l.fileName = fileName;
}

} // namespace media::ffmpeg

#undef OV_RESOLVE

// The forwarders. Hidden: were they in the executable's dynamic symbol table,
// the libraries' own calls between each other would bind to them.
#define OV_FORWARD(table, lib, ret, name, params, args)                                            \
  extern "C" __attribute__((visibility("hidden"))) ret name params {                               \
    const auto fn = media::ffmpeg::table().name;                                                   \
    return fn ? fn args : media::ffmpeg::unavailable<ret>();                                       \
  }
#define OV_FORWARD_ENGINE(...) OV_FORWARD(engine, __VA_ARGS__)
#define OV_FORWARD_FILTER(...) OV_FORWARD(filter, __VA_ARGS__)
OV_ENGINE_FUNCTIONS(OV_FORWARD_ENGINE)
OV_FILTER_FUNCTIONS(OV_FORWARD_FILTER)
