// Writes the hand-made part of the fuzz seed corpus: small files that reach
// the corners real encoders do not (every AMF0 type, every codec header).

#include "FlvWriter.h"

#include <cstdio>
#include <string>

using namespace ov::test;

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: flvlib_fuzz_seeds DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  int n = 0;
  bool ok = true;
  const auto save = [&](const FlvWriter &w) {
    ok = w.save(dir + "/seed_" + std::to_string(n++) + ".flv") && ok;
  };

  const Bytes everyType = amf0::onMetaData(
      {{"duration", amf0::number(1)},
       {"stereo", amf0::boolean(true)},
       {"title", amf0::string("t")},
       {"long", amf0::longString("l")},
       {"nothing", amf0::null()},
       {"undef", amf0::undefined()},
       {"ref", amf0::reference(1)},
       {"when", amf0::date(0, 60)},
       {"keyframes", amf0::object({{"times", amf0::strictArray({amf0::number(0)})}})},
       {"cue", amf0::ecmaArray({{"a", amf0::number(1)}})},
       {"deep", amf0::nested(5)}});
  FlvWriter meta;
  meta.header().script(everyType);
  save(meta);

  const struct {
    uint8_t flags;
    Bytes body;
  } videos[] = {
      {0x12, flv::h263Picture(200, 150)},
      {0x12, flv::h263Picture(1280, 720)},
      {0x13, flv::screenVideo(640, 480)},
      {0x16, flv::screenVideo(320, 240, 32)},
      {0x14, flv::vp6(20, 15, 0x48)},
      {0x15, flv::vp6Alpha(10, 8)},
      {0x17, flv::avcConfig(flv::h264Sps(1920, 1080))},
  };
  for (const auto &v : videos) {
    FlvWriter w;
    w.header(1, 0x01).video(0, v.flags, v.body).video(40, v.flags, v.body);
    save(w);
  }

  const struct {
    uint8_t flags;
    Bytes body;
  } sounds[] = {
      {0xAF, flv::aacConfig(7, 1)}, {0x2F, Bytes{0xFF, 0xFB, 0x94, 0xC4, 0, 0}},
      {0xB2, Bytes(8, 0)},          {0x46, Bytes(8, 0)},
      {0x35, Bytes(8, 0)},
  };
  for (const auto &s : sounds) {
    FlvWriter w;
    w.header(1, 0x04).audio(0, s.flags, s.body).audio(1000, s.flags, s.body);
    save(w);
  }

  FlvWriter odd;
  FlvTagOptions lie;
  lie.dataSize = 3;
  lie.prevTagSize = 7;
  odd.header(2, 0x05, 9)
      .raw(Bytes{0x09, 0x13, 0x37})
      .video(0, 0x12, flv::h263Picture(176, 144), lie)
      .tag(8, 0x01000000, {})
      .audio(10, 0x2F);
  save(odd);
  // What the fuzzer found once, kept so every run tries it first.
  const Bytes findings[] = {
      // An SPS scaling list delta far outside -128..127 overflowed the sum.
      {0x67, 0x56, 0x01, 0x00, 0xff, 0x0b, 0x00, 0x00, 0x00, 0xff, 0xff,
       0xff, 0x00, 0x00, 0x61, 0x70, 0x00, 0x05, 0xf4, 0x0a, 0x00, 0x00,
       0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x61, 0x70},
  };
  for (const auto &f : findings)
    save(FlvWriter().raw(f));
  return ok ? 0 : 1;
}
