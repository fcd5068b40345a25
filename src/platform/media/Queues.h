#pragma once

// The containers the engine's threads hand work through. None of them locks:
// every one is guarded by the session mutex (Session.h).

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <deque>

namespace media {

// One demuxed packet of a stream; pkt null marks the end of the stream.
struct QueuedPacket {
  AVPacket *pkt = nullptr;
  int serial = 0;
  double pts = NAN; // seconds from the start
};

// Packets of one stream between the read thread and its decoder.
class PacketQueue {
public:
  ~PacketQueue() { clear(); }

  void push(AVPacket *pkt, int serial, double ptsSec) {
    items_.push_back({pkt, serial, ptsSec});
    if (pkt) {
      bytes_ += static_cast<size_t>(pkt->size);
      if (!std::isnan(ptsSec)) {
        if (std::isnan(firstPts_))
          firstPts_ = ptsSec;
        lastPts_ = ptsSec;
      }
    }
  }
  bool empty() const { return items_.empty(); }
  QueuedPacket pop() {
    QueuedPacket p = items_.front();
    items_.pop_front();
    if (p.pkt)
      bytes_ -= static_cast<size_t>(p.pkt->size);
    if (items_.empty())
      firstPts_ = lastPts_;
    return p;
  }
  // Drops everything queued; the newest-read time goes too, since it belonged
  // to the position before a seek.
  void clear() {
    for (auto &p : items_)
      av_packet_free(&p.pkt);
    items_.clear();
    bytes_ = 0;
    firstPts_ = lastPts_ = NAN;
  }
  // A live stream's jump ahead: drops what comes before the newest key frame
  // (or, with keyOnly false, before fromPts) and hands the rest to `serial`.
  // Returns the time kept from; NaN, and nothing changed, without a key frame.
  double keepFromLastKey(int serial) {
    for (size_t i = items_.size(); i-- > 0;) {
      const QueuedPacket &p = items_[i];
      if (p.pkt && (p.pkt->flags & AV_PKT_FLAG_KEY) && !std::isnan(p.pts)) {
        const double at = p.pts;
        dropFront(i, serial);
        return at;
      }
    }
    return NAN;
  }
  void keepFrom(double fromPts, int serial) {
    size_t i = 0;
    while (i < items_.size() && items_[i].pkt && !(items_[i].pts >= fromPts))
      ++i;
    dropFront(i, serial);
  }
  size_t bytes() const { return bytes_; }
  size_t count() const { return items_.size(); }
  // Seconds of media between the oldest and the newest packet still queued.
  double duration() const {
    return std::isnan(firstPts_) || std::isnan(lastPts_) ? 0.0 : lastPts_ - firstPts_;
  }
  // Time stamp of the newest packet read since the last clear (NaN when none).
  double lastPts() const { return lastPts_; }

private:
  void dropFront(size_t n, int serial) {
    for (size_t k = 0; k < n; ++k) {
      QueuedPacket p = pop();
      av_packet_free(&p.pkt);
    }
    firstPts_ = NAN;
    for (QueuedPacket &p : items_) {
      p.serial = serial;
      if (std::isnan(firstPts_) && !std::isnan(p.pts))
        firstPts_ = p.pts;
    }
    if (items_.empty())
      firstPts_ = lastPts_;
  }

  std::deque<QueuedPacket> items_;
  size_t bytes_ = 0;
  double firstPts_ = NAN;
  double lastPts_ = NAN;
};

// A decoded picture waiting for its time.
struct QueuedFrame {
  AVFrame *frame = nullptr;
  double pts = 0.0;
  double duration = 0.0;
  int serial = 0;
};

// A piece of decoded sound in the output device's format. Without a sound
// device data stays empty and only the times count.
struct AudioChunk {
  QByteArray data;
  qsizetype offset = 0; // bytes already handed to the device
  double pts = 0.0;
  double duration = 0.0;
  int serial = 0;
};

} // namespace media
