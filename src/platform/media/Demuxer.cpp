#include "Demuxer.h"

#include "LavfDemuxer.h"

namespace media {

int Demuxer::bestStream(AVMediaType type) const {
  const auto &all = streams();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].type == type && !all[i].attachedPicture)
      return int(i);
  return -1;
}

// Every container goes to libavformat for now.
std::unique_ptr<Demuxer> openDemuxer(const QByteArray &url, const AVIOInterruptCB &interrupt,
                                     AVDictionary **ioOptions, int *err) {
  return LavfDemuxer::open(url, interrupt, ioOptions, err);
}

} // namespace media
