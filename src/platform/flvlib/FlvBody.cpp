#include "FlvBody.h"

#include <algorithm>

namespace flvlib {

namespace {

enum VideoPacketType : uint8_t {
  kVideoSequenceStart = 0,
  kVideoCodedFrames = 1,
  kVideoSequenceEnd = 2,
  kVideoCodedFramesX = 3,
  kVideoMetadata = 4,
  kVideoMpeg2TsSequenceStart = 5,
  kVideoMultitrack = 6,
  kVideoModEx = 7,
};

enum AudioPacketType : uint8_t {
  kAudioSequenceStart = 0,
  kAudioCodedFrames = 1,
  kAudioSequenceEnd = 2,
  kAudioMultichannelConfig = 4,
  kAudioMultitrack = 5,
  kAudioModEx = 7,
};

enum MultitrackType : uint8_t {
  kOneTrack = 0,
  kManyTracks = 1,
  kManyTracksManyCodecs = 2,
};

int32_t readSi24(const uint8_t *p) {
  const uint32_t u = ReadU24(p);
  return int32_t(u ^ 0x800000u) - 0x800000;
}

// Walks over extension headers (packet type ModEx): each carries its own
// size, then the packet type that follows it. False when cut short.
bool skipModEx(Bytes p, size_t &at, uint8_t &type, uint8_t modEx) {
  while (type == modEx) {
    if (at >= p.size())
      return false;
    size_t len = size_t(p[at++]) + 1;
    if (len == 256) {
      if (at + 2 > p.size())
        return false;
      len = ReadU16(&p[at]) + 1;
      at += 2;
    }
    if (at + len + 1 > p.size())
      return false;
    at += len;
    type = p[at++] & 0x0F; // the high four bits name the extension
  }
  return true;
}

// What the enhanced headers of audio and video share: multitrack framing
// around one body per track. fill() turns a track's bytes into its body.
template <class Fill>
TagBody parseEnhanced(Bytes p, size_t at, uint8_t type, uint8_t multitrackType, int wanted,
                      bool partial, TagBody b, Fill fill) {
  bool multi = false;
  uint8_t mtType = kOneTrack;
  uint32_t fourCc = 0;
  if (type == multitrackType) {
    if (at >= p.size())
      return b;
    multi = true;
    mtType = p[at] >> 4;
    type = p[at] & 0x0F;
    ++at;
    if (type == multitrackType || mtType > kManyTracksManyCodecs)
      return b;
  }
  if (!multi || mtType != kManyTracksManyCodecs) {
    if (at + 4 > p.size())
      return b;
    fourCc = ReadU32(&p[at]);
    at += 4;
  }
  for (;;) {
    size_t end = p.size();
    int track = 0;
    if (multi) {
      if (mtType == kManyTracksManyCodecs) {
        if (at + 4 > p.size())
          return b;
        fourCc = ReadU32(&p[at]);
        at += 4;
      }
      if (at >= p.size())
        return b;
      track = p[at++];
      if (mtType != kOneTrack) {
        if (at + 3 > p.size())
          return b;
        const size_t len = ReadU24(&p[at]);
        at += 3;
        if (at + len > p.size() && !partial)
          return b;
        end = std::min(at + len, p.size());
      }
    }
    if (!multi || wanted < 0 || track == wanted) {
      b.codec.fourCc = fourCc;
      b.track = track;
      return fill(b, type, at, end);
    }
    if (mtType == kOneTrack || end >= p.size())
      break;
    at = end;
  }
  b.kind = BodyKind::Skip;
  return b;
}

} // namespace

TagBody ParseVideoBody(Bytes p, int wanted, bool partial) {
  TagBody b;
  if (p.empty())
    return b;
  const uint8_t h = p[0];
  if (!(h & 0x80)) {
    b.frameType = h >> 4;
    b.codec.legacy = h & 0x0F;
    if (b.frameType == kFrameCommand) {
      b.kind = BodyKind::Skip;
      return b;
    }
    size_t at = 1;
    switch (b.codec.legacy) {
    case kVideoVp6:
    case kVideoVp6Alpha:
      if (p.size() < 2)
        return b;
      b.vp6Adjust = p[1];
      at = 2;
      b.kind = BodyKind::Frame;
      break;
    case kVideoAvc:
    case kVideoHevc:
      if (p.size() < 5)
        return b;
      b.compositionMs = readSi24(&p[2]);
      at = 5;
      b.kind = p[1] == 0   ? BodyKind::Config
               : p[1] == 1 ? BodyKind::Frame
               : p[1] == 2 ? BodyKind::EndOfSequence
                           : BodyKind::Skip;
      break;
    default:
      b.kind = BodyKind::Frame;
      break;
    }
    b.offset = at;
    b.size = p.size() - at;
    return b;
  }
  b.enhanced = true;
  b.frameType = (h >> 4) & 0x07;
  uint8_t type = h & 0x0F;
  size_t at = 1;
  if (!skipModEx(p, at, type, kVideoModEx))
    return b;
  if (type != kVideoMetadata && b.frameType == kFrameCommand) {
    b.kind = BodyKind::Skip;
    return b;
  }
  return parseEnhanced(p, at, type, kVideoMultitrack, wanted, partial, b,
                       [p, partial](TagBody t, uint8_t packetType, size_t from, size_t end) {
                         switch (packetType) {
                         case kVideoSequenceStart:
                           t.kind = BodyKind::Config;
                           break;
                         case kVideoCodedFrames:
                           t.kind = BodyKind::Frame;
                           // Only the codecs with reordered pictures carry a
                           // composition time here.
                           if (t.codec.fourCc == kFourCcAvc || t.codec.fourCc == kFourCcHevc) {
                             if (from + 3 > end && !partial) {
                               t.kind = BodyKind::Invalid;
                               return t;
                             }
                             if (from + 3 <= end)
                               t.compositionMs = readSi24(&p[from]);
                             from = std::min(from + 3, end);
                           }
                           break;
                         case kVideoCodedFramesX:
                           t.kind = BodyKind::Frame;
                           break;
                         case kVideoSequenceEnd:
                           t.kind = BodyKind::EndOfSequence;
                           break;
                         default: // metadata, an MPEG-2 TS descriptor, what comes later
                           t.kind = BodyKind::Skip;
                           break;
                         }
                         t.offset = from;
                         t.size = end - from;
                         return t;
                       });
}

TagBody ParseAudioBody(Bytes p, int wanted, bool partial) {
  TagBody b;
  if (p.empty())
    return b;
  const uint8_t h = p[0];
  const uint8_t format = h >> 4;
  if (format != kSoundExHeader) {
    b.codec.legacy = format;
    size_t at = 1;
    b.kind = BodyKind::Frame;
    if (format == kSoundAac) {
      if (p.size() < 2)
        return {};
      b.kind = p[1] == 0 ? BodyKind::Config : p[1] == 1 ? BodyKind::Frame : BodyKind::Skip;
      at = 2;
    }
    b.offset = at;
    b.size = p.size() - at;
    return b;
  }
  b.enhanced = true;
  b.codec.legacy = format;
  uint8_t type = h & 0x0F;
  size_t at = 1;
  if (!skipModEx(p, at, type, kAudioModEx))
    return b;
  return parseEnhanced(p, at, type, kAudioMultitrack, wanted, partial, b,
                       [](TagBody t, uint8_t packetType, size_t from, size_t end) {
                         t.kind = packetType == kAudioSequenceStart ? BodyKind::Config
                                  : packetType == kAudioCodedFrames ? BodyKind::Frame
                                  : packetType == kAudioSequenceEnd ? BodyKind::EndOfSequence
                                                                    : BodyKind::Skip;
                         t.offset = from;
                         t.size = end - from;
                         return t;
                       });
}

void FourCcText(uint32_t fourCc, char out[5]) {
  for (int i = 0; i < 4; ++i) {
    const auto c = char((fourCc >> (24 - 8 * i)) & 0xFF);
    out[i] = c >= 0x20 && c < 0x7F ? c : '?';
  }
  out[4] = 0;
}

} // namespace flvlib
