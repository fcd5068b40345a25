#include "Demuxer.h"

#include "FfmpegLibs.h"
#include "FlvDemuxer.h"
#include "LavfDemuxer.h"
#include "MediaLog.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/dict.h>
}

namespace media {

int Demuxer::bestStream(AVMediaType type) const {
  const auto &all = streams();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].type == type && !all[i].attachedPicture)
      return int(i);
  return -1;
}

// FLV, by its signature, goes to our own demuxer, whatever the name says;
// anything else to libavformat, which reads what FFmpeg knows (an MP4, WebM
// or Matroska file named .flv) and refuses the rest as not media.
std::unique_ptr<Demuxer> openDemuxer(const QByteArray &url, const AVIOInterruptCB &interrupt,
                                     AVDictionary **ioOptions, int *err) {
  *err = 0;
  // The I/O options are consumed by the open; libavformat gets its own copy
  // (the protocol whitelist above all) should the content not be FLV.
  AVDictionary *lavfOptions = nullptr;
  if (ioOptions && *ioOptions)
    av_dict_copy(&lavfOptions, *ioOptions, 0);
  AVIOContext *io = nullptr;
  int ret = avio_open2(&io, url.constData(), AVIO_FLAG_READ, &interrupt, ioOptions);
  if (ret < 0) {
    av_dict_free(&lavfOptions);
    *err = ret;
    return nullptr;
  }
  uint8_t sig[3] = {};
  ret = avio_read(io, sig, sizeof sig);
  if (ret < 0 && ret != AVERROR_EOF) {
    avio_closep(&io);
    av_dict_free(&lavfOptions);
    *err = ret;
    return nullptr;
  }
  if (ret == int(sizeof sig) && sig[0] == 'F' && sig[1] == 'L' && sig[2] == 'V' &&
      avio_seek(io, 0, SEEK_SET) == 0) {
    av_dict_free(&lavfOptions);
    FlvDemuxer::Options options;
    options.localFile = url.startsWith("file:");
    return FlvDemuxer::open(io, options, err);
  }
  avio_closep(&io);
  if (ret <= 0) {
    // Empty: nothing to read for anyone.
    av_dict_free(&lavfOptions);
    *err = AVERROR_INVALIDDATA;
    return nullptr;
  }
  qCDebug(lcMedia) << "no FLV signature; trying FFmpeg's demuxers";
  std::unique_ptr<Demuxer> d = LavfDemuxer::open(url, interrupt, &lavfOptions, err);
  av_dict_free(&lavfOptions);
  return d;
}

} // namespace media
