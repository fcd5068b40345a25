// The repaired copy: what other players need to seek in it, what it keeps
// byte for byte, and what it leaves out.

#include "FlvAmf0.h"
#include "FlvFormat.h"
#include "FlvProbe.h"
#include "FlvRepair.h"
#include "FlvTags.h"
#include "FlvWriter.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ov::test;

namespace {

struct Tag {
  uint8_t type;
  int64_t ts;
  uint64_t offset;
  std::vector<uint8_t> payload;
};

std::vector<Tag> Tags(const std::vector<uint8_t> &file) {
  flvlib::MemorySource src(file);
  std::vector<Tag> tags;
  const auto header = flvlib::ParseFileHeader(src.peek(0, flvlib::kFileHeaderSize));
  if (!header)
    return tags;
  flvlib::TagCursor cursor(src, *header);
  flvlib::TagRef t;
  while (cursor.next(t)) {
    const auto p = src.peek(t.dataOffset, t.available);
    tags.push_back({t.header.type, t.header.timestampMs, t.offset, {p.begin(), p.end()}});
  }
  return tags;
}

std::vector<Tag> MediaTags(const std::vector<uint8_t> &file) {
  std::vector<Tag> out;
  for (auto &t : Tags(file))
    if (t.type != flvlib::kTagScript)
      out.push_back(std::move(t));
  return out;
}

struct Repaired {
  flvlib::RepairResult result;
  std::vector<uint8_t> bytes;
};

Repaired Repair(const std::vector<uint8_t> &source) {
  flvlib::MemorySource src(source);
  Repaired r;
  r.result = flvlib::WriteRepairedFlv(src, [&](const uint8_t *p, size_t n) {
    r.bytes.insert(r.bytes.end(), p, p + n);
    return true;
  });
  return r;
}

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The first tag's onMetaData object.
flvlib::Amf0Value Meta(const std::vector<uint8_t> &file) {
  const auto tags = Tags(file);
  if (tags.empty() || tags[0].type != flvlib::kTagScript)
    return {};
  auto values = flvlib::ParseAmf0(tags[0].payload).values;
  return values.size() == 2 ? values[1] : flvlib::Amf0Value{};
}

double Number(const flvlib::Amf0Value &meta, const char *name) {
  const auto *v = meta.find(name);
  return v && v->type == flvlib::Amf0Type::Number ? v->number : NAN;
}

// Every index entry names a video key frame's tag at that time.
void ExpectIndexPointsAtKeyFrames(const std::vector<uint8_t> &file) {
  const auto meta = Meta(file);
  const auto *kf = meta.find("keyframes");
  ASSERT_NE(kf, nullptr);
  const auto *times = kf->find("times");
  const auto *pos = kf->find("filepositions");
  ASSERT_TRUE(times && pos);
  ASSERT_EQ(times->items.size(), pos->items.size());
  ASSERT_FALSE(times->items.empty());
  const auto tags = Tags(file);
  for (size_t i = 0; i < pos->items.size(); ++i) {
    const auto at = uint64_t(pos->items[i].number);
    auto it = std::find_if(tags.begin(), tags.end(), [&](const Tag &t) { return t.offset == at; });
    ASSERT_NE(it, tags.end()) << "entry " << i << " points at no tag: " << at;
    EXPECT_EQ(it->type, flvlib::kTagVideo);
    EXPECT_EQ(it->payload[0] >> 4, flvlib::kFrameKey);
    EXPECT_NEAR(times->items[i].number, double(it->ts) / 1000.0, 1e-9);
  }
}

TEST(RepairedCopy, OfAFileWithoutIndexHasOneWhoseEntriesAreItsKeyFramesAndKeepsEveryPayload) {
  for (const char *name : {"h263_10s.flv", "nometa.flv", "h264_aac.flv"}) {
    SCOPED_TRACE(name);
    const auto source = ReadFile(fixture(name));
    ASSERT_FALSE(source.empty());
    const auto r = Repair(source);
    ASSERT_TRUE(r.result.ok) << r.result.error;
    ExpectIndexPointsAtKeyFrames(r.bytes);

    const auto before = MediaTags(source), after = MediaTags(r.bytes);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
      ASSERT_EQ(before[i].payload, after[i].payload) << "tag " << i;
      ASSERT_EQ(before[i].ts, after[i].ts) << "tag " << i;
    }
    const auto meta = Meta(r.bytes);
    EXPECT_EQ(Number(meta, "filesize"), double(r.bytes.size()));
    EXPECT_EQ(r.result.bytesWritten, r.bytes.size());
    // The metadata agrees with what the reader finds in the tags.
    auto probe = flvlib::ProbeFlvBytes(source);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(Number(meta, "width"), probe.info.Width);
    EXPECT_EQ(Number(meta, "height"), probe.info.Height);
    EXPECT_NEAR(Number(meta, "duration"), r.result.durationSec, 1e-9);
    EXPECT_NEAR(r.result.durationSec, probe.info.Duration, 0.1);
  }
}

TEST(RepairedCopy, IsWhatOtherToolsReadAsCompleteAndSeekable) {
  if (QProcess::execute("sh", {"-c", "command -v flvmeta >/dev/null"}) != 0)
    GTEST_SKIP() << "flvmeta is not installed";
  QTemporaryDir dir;
  const std::string out = dir.filePath("repaired.flv").toStdString();
  const auto r = Repair(ReadFile(fixture("h263_10s.flv")));
  ASSERT_TRUE(r.result.ok);
  std::ofstream(out, std::ios::binary)
      .write(reinterpret_cast<const char *>(r.bytes.data()), std::streamsize(r.bytes.size()));

  QProcess check;
  check.start("flvmeta", {"--check", "--level=warning", QString::fromStdString(out)});
  ASSERT_TRUE(check.waitForFinished(30000));
  const QString said = check.readAllStandardOutput() + check.readAllStandardError();
  EXPECT_EQ(check.exitCode(), 0) << said.toStdString();
  EXPECT_TRUE(said.contains("0 error(s), 0 warning(s)")) << said.toStdString();
}

// Sorenson key and inter frames and MP3 sound, as the cases below build them.
Bytes Key() {
  return flv::h263Picture(320, 240);
}
constexpr uint8_t kKeyFlags = 0x12, kInterFlags = 0x22, kMp3 = 0x2F;

struct BrokenCase {
  const char *name;
  FlvWriter file;
  std::vector<int64_t> wantTimes; // of the media tags in the copy
  bool tailCut;
  unsigned jumps;
};

std::vector<BrokenCase> BrokenCases() {
  std::vector<BrokenCase> cases;
  {
    FlvWriter w;
    w.header().video(0, kKeyFlags, Key()).audio(10, kMp3).video(40, kInterFlags, Key());
    w.raw(be::u8(9) + be::u24(500) + be::u24(80) + be::u8(0) + be::u24(0) + Bytes(20, 1));
    cases.push_back({"a tag cut at the end is left out", w, {0, 10, 40}, true, 0});
  }
  {
    FlvWriter w;
    w.header().video(0, kKeyFlags, Key()).raw(Bytes(300, 0xEE)).video(40, kInterFlags, Key());
    cases.push_back({"garbage between tags is skipped", w, {0, 40}, false, 0});
  }
  {
    // Two recordings joined: the second starts from zero again.
    FlvWriter w;
    w.header()
        .video(0, kKeyFlags, Key())
        .video(40, kInterFlags, Key())
        .video(80, kInterFlags, Key());
    w.video(0, kKeyFlags, Key()).audio(0, kMp3).video(40, kInterFlags, Key());
    cases.push_back(
        {"a jump back continues after the tag before", w, {0, 40, 80, 120, 120, 160}, false, 1});
  }
  {
    FlvWriter w;
    w.header().video(0, kKeyFlags, Key()).video(40, kInterFlags, Key());
    w.video(3 * 3600 * 1000, kKeyFlags, Key()).video(3 * 3600 * 1000 + 40, kInterFlags, Key());
    cases.push_back({"a jump of hours is closed up", w, {0, 40, 80, 120}, false, 1});
  }
  {
    FlvWriter w;
    w.header()
        .video(0, kKeyFlags, Key())
        .video(40, kInterFlags, Key())
        .audio(30, kMp3)
        .video(80, kInterFlags, Key());
    cases.push_back(
        {"sound a little behind the picture stays where it is", w, {0, 40, 30, 80}, false, 0});
  }
  {
    // Metadata that lies: a short duration and an index pointing nowhere.
    FlvWriter w;
    w.header().script(amf0::onMetaData(
        {{"duration", amf0::number(0.01)},
         {"keyframes",
          amf0::object({{"times", amf0::strictArray({amf0::number(9)})},
                        {"filepositions", amf0::strictArray({amf0::number(12345)})}})}}));
    w.video(0, kKeyFlags, Key()).video(40, kInterFlags, Key());
    w.script(amf0::string("onCuePoint") + amf0::object({{"name", amf0::string("c")}}), 500);
    w.video(1000, kKeyFlags, Key());
    cases.push_back(
        {"old metadata is replaced and other script tags kept", w, {0, 40, 500, 1000}, false, 0});
  }
  return cases;
}

TEST(RepairedCopy, OfBrokenFiles) {
  for (auto &c : BrokenCases()) {
    SCOPED_TRACE(c.name);
    const auto r = Repair(c.file.bytes());
    ASSERT_TRUE(r.result.ok) << r.result.error;
    EXPECT_EQ(r.result.tailCut, c.tailCut);
    EXPECT_EQ(r.result.timestampJumps, c.jumps);
    const auto tags = Tags(r.bytes);
    ASSERT_FALSE(tags.empty());
    // One metadata tag, first; whatever else was a script tag stays.
    size_t metas = 0;
    std::vector<int64_t> times;
    for (size_t i = 0; i < tags.size(); ++i) {
      const bool meta =
          tags[i].type == flvlib::kTagScript && flvlib::ParseOnMetaData(tags[i].payload).found;
      metas += meta;
      if (meta)
        EXPECT_EQ(i, 0u);
      else
        times.push_back(tags[i].ts);
    }
    EXPECT_EQ(metas, 1u);
    EXPECT_EQ(times, c.wantTimes);
    ExpectIndexPointsAtKeyFrames(r.bytes);
    const auto meta = Meta(r.bytes);
    EXPECT_GE(Number(meta, "duration"), double(c.wantTimes.back()) / 1000.0);
    // A second repair finds nothing more to mend and changes no byte.
    const auto again = Repair(r.bytes);
    ASSERT_TRUE(again.result.ok);
    EXPECT_EQ(again.result.timestampJumps, 0u);
    EXPECT_FALSE(again.result.tailCut);
    EXPECT_EQ(again.bytes, r.bytes);
  }
}

TEST(RepairedCopy, RefusesWhatItCannotCopyAndSaysWhy) {
  struct Case {
    const char *name;
    Bytes data;
  } cases[] = {
      {"not FLV", Bytes{'M', 'P', '4', 0, 0, 0, 0, 0, 0}},
      {"a header and no tag", FlvWriter().header().bytes()},
      {"only a cut tag", FlvWriter().header().raw(be::u8(9) + be::u24(100) + Bytes(10, 0)).bytes()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Repair(c.data);
    EXPECT_FALSE(r.result.ok);
    EXPECT_FALSE(r.result.error.empty());
  }
}

TEST(RepairedCopy, StopsAndSaysSoWhenTheCopyCannotBeWritten) {
  const auto source = ReadFile(fixture("h263_10s.flv"));
  for (size_t room : {size_t(0), size_t(100), source.size() / 2}) {
    SCOPED_TRACE(room);
    flvlib::MemorySource src(source);
    size_t taken = 0;
    const auto r = flvlib::WriteRepairedFlv(src, [&](const uint8_t *, size_t n) {
      if (taken + n > room)
        return false;
      taken += n;
      return true;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the copy could not be written");
  }
}

} // namespace
