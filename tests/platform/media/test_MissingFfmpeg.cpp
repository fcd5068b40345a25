// FFmpeg's libraries are opened at run time; one of them missing, or lacking
// a function, makes every open fail with the library's name and the loader's
// reason, and nothing crashes. Each case runs MissingFfmpegProbe.cpp, a
// process of its own: the libraries load once per process.

#include "TestPaths.h"

extern "C" {
#include <libavutil/error.h>
}

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct MissingCase {
  const char *name;
  const char *library;  // which library is replaced
  const char *fileName; // by what
  const char *reason;   // part of what the loader said
};

class MissingFfmpeg : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingFfmpeg, EveryOpenFailsNamingTheLibraryAndNothingCrashes) {
  const MissingCase &c = GetParam();
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QT_LOGGING_RULES")); // the engine's warnings, as a user gets them
  probe.setProcessEnvironment(env);
  probe.start(QStringLiteral(OV_MISSING_FFMPEG_PROBE),
              {QString::fromUtf8(c.library), QString::fromUtf8(c.fileName),
               QString::fromStdString(ov::test::fixture("h263_mp3.flv"))});
  ASSERT_TRUE(probe.waitForFinished(60000)) << "the probe never ended";
  const QString out = QString::fromUtf8(probe.readAllStandardOutput());
  const QString err = QString::fromUtf8(probe.readAllStandardError());
  ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << qPrintable(out) << qPrintable(err);
  ASSERT_EQ(probe.exitCode(), 0) << qPrintable(out) << qPrintable(err);

  const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QString failure = QStringLiteral("failed: Cannot load %1: ").arg(c.fileName);
  int failures = 0;
  for (const QString &l : lines)
    if (l.startsWith(QStringLiteral("failed: "))) {
      ++failures;
      EXPECT_TRUE(l.startsWith(failure)) << qPrintable(l);
      EXPECT_TRUE(l.contains(QString::fromUtf8(c.reason))) << qPrintable(l);
    }
  EXPECT_EQ(failures, 2) << qPrintable(out);
  EXPECT_EQ(lines.count(QStringLiteral("state: Failed")), 2) << qPrintable(out);
  EXPECT_FALSE(lines.contains(QStringLiteral("opened")));
  // The loader's failure is told once, however often media is opened.
  EXPECT_EQ(err.count(QStringLiteral("FFmpeg is unavailable")), 1) << qPrintable(err);

  // With nothing to call the functions answer as failures do.
  EXPECT_TRUE(lines.contains(QStringLiteral("avformat_open_input: %1").arg(AVERROR(ENOSYS))))
      << qPrintable(out);
  EXPECT_TRUE(lines.contains(QStringLiteral("context: null")));
  EXPECT_TRUE(lines.contains(QStringLiteral("av_frame_alloc: null")));
  EXPECT_TRUE(lines.contains(QStringLiteral("sws_getCachedContext: null")));
}

INSTANTIATE_TEST_SUITE_P(Table, MissingFfmpeg,
                         ::testing::Values(
                             // The first library the loading opens, and the one that brings most.
                             MissingCase{"UtilNotThere", "libavutil", "libavutil-gone.so.57",
                                         "cannot open shared object file"},
                             MissingCase{"CodecNotThere", "libavcodec", "libavcodec-gone.so.59",
                                         "cannot open shared object file"},
                             // A library that is there but lacks the functions.
                             MissingCase{"ScalerLacksItsFunctions", "libswscale", "libz.so.1",
                                         "undefined symbol: sws_"}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
