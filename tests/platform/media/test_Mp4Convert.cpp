// Converting to MP4, checked by an independent reader (ffprobe): what is
// copied and what encoded, the durations and sizes, the index in front, and
// that nothing half-written or replaced is ever left.

#include "Mp4Convert.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

struct Probe {
  bool ok = false;
  double duration = NAN;
  QString video, audio;
  int width = 0, height = 0;
  double frameRate = 0;
};

Probe ffprobe(const QString &path) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries",
                      "format=duration:stream=codec_type,codec_name,width,height,avg_frame_rate",
                      "-of", "json", path});
  Probe r;
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    return r;
  const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  r.ok = true;
  r.duration = o["format"].toObject()["duration"].toString().toDouble();
  for (const auto &v : o["streams"].toArray()) {
    const QJsonObject s = v.toObject();
    if (s["codec_type"] == "video") {
      r.video = s["codec_name"].toString();
      r.width = s["width"].toInt();
      r.height = s["height"].toInt();
      const QStringList rate = s["avg_frame_rate"].toString().split('/');
      if (rate.size() == 2 && rate[1].toDouble() > 0)
        r.frameRate = rate[0].toDouble() / rate[1].toDouble();
    } else if (s["codec_type"] == "audio") {
      r.audio = s["codec_name"].toString();
    }
  }
  return r;
}

// Offsets of the top-level boxes named `a` and `b`.
std::pair<qint64, qint64> BoxOffsets(const QString &path, const char *a, const char *b) {
  QFile f(path);
  qint64 pa = -1, pb = -1;
  if (!f.open(QIODevice::ReadOnly))
    return {pa, pb};
  for (qint64 at = 0; at + 8 <= f.size();) {
    f.seek(at);
    const QByteArray h = f.read(16);
    quint64 size = (quint64(uchar(h[0])) << 24) | (quint64(uchar(h[1])) << 16) |
                   (quint64(uchar(h[2])) << 8) | quint64(uchar(h[3]));
    if (size == 1 && h.size() >= 16) {
      size = 0;
      for (int i = 8; i < 16; ++i)
        size = (size << 8) | quint64(uchar(h[i]));
    }
    const QByteArray name = h.mid(4, 4);
    if (name == a)
      pa = at;
    if (name == b)
      pb = at;
    if (size < 8)
      break;
    at += qint64(size);
  }
  return {pa, pb};
}

QStringList Entries(const QString &dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

struct ConvertCase {
  const char *file;
  const char *video; // what ffprobe names in the result; "" for none
  const char *audio;
  bool videoCopied, audioCopied;
  // What the source holds where ffprobe cannot read it (Enhanced FLV, codec
  // 12): zero to take ffprobe's reading of the source.
  int width = 0, height = 0;
  double duration = 0;
};

const ConvertCase kConvertCases[] = {
    {"h264_aac.flv", "h264", "aac", true, true},
    {"h264_aac_mono22k.flv", "h264", "aac", true, true},
    {"h263_mp3.flv", "h264", "mp3", false, true},
    {"h263_adpcm.flv", "h264", "aac", false, false},
    {"flashsv2_nelly.flv", "h264", "aac", false, false},
    {"flashsv.flv", "h264", "", false, false},
    {"speex.flv", "", "aac", false, false},
    {"pcm_s16le.flv", "", "aac", false, false},
    // Enhanced FLV and HEVC as codec 12: MP4 holds all of it as it is.
    {"hevc_opus.flv", "hevc", "opus", true, true, 160, 120, 2.0},
    {"hevc12_aac.flv", "hevc", "aac", true, true, 160, 120, 2.0},
    {"hevc_eac3.flv", "hevc", "eac3", true, true, 160, 120, 2.0},
    {"av1_flac.flv", "av1", "flac", true, true, 160, 120, 2.0},
    {"vp9_ac3.flv", "vp9", "ac3", true, true, 160, 120, 2.0},
    {"mp4_named.flv", "hevc", "aac", true, true},
};

TEST(ConvertToMp4, CopiesWhatMp4HoldsEncodesTheRestAndKeepsDurationAndSize) {
  for (const auto &c : kConvertCases) {
    SCOPED_TRACE(c.file);
    QTemporaryDir dir;
    const QString source = QString::fromStdString(ov::test::fixture(c.file));
    const QString target = media::Mp4TargetName(dir.path(), source);
    EXPECT_EQ(QFileInfo(target).fileName(), QFileInfo(source).completeBaseName() + ".mp4");
    std::atomic<bool> cancel{false};
    double last = -1;
    bool rising = true;
    const media::ConversionResult r = media::ConvertToMp4(source, target, cancel, [&](double part) {
      rising = rising && part >= last;
      last = part;
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(rising) << "the part done never goes back";
    EXPECT_EQ(r.output, target);
    EXPECT_EQ(r.videoCopied, c.videoCopied);
    EXPECT_EQ(r.audioCopied, c.audioCopied);
    EXPECT_EQ(Entries(dir.path()), QStringList{QFileInfo(target).fileName()})
        << "only the result is left";

    Probe in = ffprobe(source);
    const Probe out = ffprobe(target);
    ASSERT_TRUE(out.ok);
    if (c.width) {
      in.width = c.width, in.height = c.height, in.duration = c.duration;
      in.frameRate = out.frameRate;
    }
    ASSERT_TRUE(in.ok || c.width);
    EXPECT_EQ(out.video, c.video);
    EXPECT_EQ(out.audio, c.audio);
    if (!out.video.isEmpty()) {
      EXPECT_EQ(out.width, in.width & ~1);
      EXPECT_EQ(out.height, in.height & ~1);
    }
    const double frame = in.frameRate > 0 ? 1.0 / in.frameRate : 0.05;
    EXPECT_NEAR(out.duration, in.duration, frame + 0.03);
    // The index in front, so the result plays while it downloads.
    const auto [moov, mdat] = BoxOffsets(target, "moov", "mdat");
    ASSERT_GE(moov, 0);
    ASSERT_GE(mdat, 0);
    EXPECT_LT(moov, mdat);
  }
}

TEST(ConvertToMp4, AnExistingNameIsNeverReplaced) {
  QTemporaryDir dir;
  const QString source = QString::fromStdString(ov::test::fixture("h264_aac.flv"));
  QFile(dir.filePath("h264_aac.mp4")).open(QIODevice::WriteOnly);
  QFile(dir.filePath("h264_aac (2).mp4")).open(QIODevice::WriteOnly);
  EXPECT_EQ(media::Mp4TargetName(dir.path(), source), dir.filePath("h264_aac (3).mp4"));
  std::atomic<bool> cancel{false};
  // Asked to write over a file, it refuses and leaves it alone.
  const auto r = media::ConvertToMp4(source, dir.filePath("h264_aac.mp4"), cancel);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_EQ(QFileInfo(dir.filePath("h264_aac.mp4")).size(), 0);
  const auto same = media::ConvertToMp4(source, source, cancel);
  EXPECT_FALSE(same.ok);
}

TEST(ConvertToMp4, FailuresNameTheCauseAndLeaveNothing) {
  QTemporaryDir dir;
  std::atomic<bool> cancel{false};
  struct Case {
    const char *name;
    QString source, target;
  } cases[] = {
      {"not a video", QString::fromStdString(ov::test::fixture("notflv.flv")),
       dir.filePath("a.mp4")},
      {"empty", QString::fromStdString(ov::test::fixture("empty.flv")), dir.filePath("b.mp4")},
      {"missing", dir.filePath("gone.flv"), dir.filePath("c.mp4")},
      {"a folder that is not there", QString::fromStdString(ov::test::fixture("h264_aac.flv")),
       dir.filePath("no/d.mp4")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = media::ConvertToMp4(c.source, c.target, cancel);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(r.error.isEmpty());
  }
  EXPECT_TRUE(Entries(dir.path()).isEmpty()) << Entries(dir.path()).join(' ').toStdString();
}

TEST(ConvertToMp4, CancelledLeavesNothingBehind) {
  QTemporaryDir dir;
  std::atomic<bool> cancel{false};
  const QString source = QString::fromStdString(ov::test::fixture("h263_10s.flv"));
  const auto r = media::ConvertToMp4(source, dir.filePath("x.mp4"), cancel, [&](double part) {
    if (part > 0.3)
      cancel = true;
  });
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.cancelled);
  EXPECT_TRUE(r.error.isEmpty());
  EXPECT_TRUE(Entries(dir.path()).isEmpty()) << Entries(dir.path()).join(' ').toStdString();
}

TEST(Mp4Converter, ABatchGoesOnPastAFailureAndSaysWhichFailed) {
  QTemporaryDir dir;
  media::Mp4Converter conv;
  QSignalSpy files(&conv, &media::Mp4Converter::fileFinished);
  QSignalSpy done(&conv, &media::Mp4Converter::finished);
  QSignalSpy progress(&conv, &media::Mp4Converter::progress);
  const QStringList sources{QString::fromStdString(ov::test::fixture("h264_aac.flv")),
                            QString::fromStdString(ov::test::fixture("notflv.flv")),
                            QString::fromStdString(ov::test::fixture("speex.flv"))};
  conv.start(sources, dir.path());
  EXPECT_TRUE(conv.running());
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 60000));
  EXPECT_FALSE(conv.running());
  EXPECT_EQ(files.count(), 3);
  const QStringList failures = done[0][0].toStringList();
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].startsWith("notflv.flv: ")) << failures[0].toStdString();
  EXPECT_FALSE(done[0][1].toBool());
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("h264_aac.mp4")));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("speex.mp4")));
  EXPECT_GE(progress.count(), 3);
  for (const auto &p : progress)
    EXPECT_EQ(p[1].toInt(), 3);
}

TEST(Mp4Converter, CancelStopsTheBatchAndLeavesNoPartOfTheFileBeingConverted) {
  QTemporaryDir dir;
  media::Mp4Converter conv;
  QSignalSpy done(&conv, &media::Mp4Converter::finished);
  QSignalSpy progress(&conv, &media::Mp4Converter::progress);
  const QString ten = QString::fromStdString(ov::test::fixture("h263_10s.flv"));
  conv.start({ten, ten, ten}, dir.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return progress.count() > 0; }, 30000));
  conv.cancel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 30000));
  EXPECT_TRUE(done[0][1].toBool());
  EXPECT_TRUE(done[0][0].toStringList().isEmpty()) << "a cancel is no failure";
  for (const QString &name : Entries(dir.path()))
    EXPECT_FALSE(name.contains(".tmp-") || name.contains(".part")) << name.toStdString();
  EXPECT_LT(Entries(dir.path()).size(), 3);
}

} // namespace
