// flvinfo as a user runs it: output, errors, exit status, and what it loads.

#include "FlvInfoText.h"
#include "MediaItem.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

using ov::test::fixture;

namespace {

struct Run {
  int exitCode = -1;
  QString out, err;
};

Run Flvinfo(const QStringList &args) {
  QProcess p;
  p.start(OV_FLVINFO, args);
  Run r;
  if (!p.waitForFinished(30000))
    return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

QString F(const char *name) {
  return QString::fromStdString(fixture(name));
}

TEST(FlvInfoTool, PrintsTheWindowsRowsForOneFile) {
  const auto r = Flvinfo({F("h264_aac.flv")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.isEmpty());
  TFLVItem item;
  ASSERT_TRUE(item.LoadFromFile(fixture("h264_aac.flv")));
  // Every row appears, in order, caption then value on one line.
  qsizetype at = 0;
  for (const auto &row : info::FlvInfoRows(item.Info, ".")) {
    const QString caption = QString::fromStdString(row.caption);
    const qsizetype line = r.out.indexOf(caption, at);
    ASSERT_GE(line, 0) << row.caption;
    const QString rest = r.out.mid(line).section('\n', 0, 0);
    EXPECT_TRUE(rest.endsWith(QString::fromStdString(row.value))) << rest.toStdString();
    at = line + caption.size();
  }
  EXPECT_TRUE(r.out.contains("Dimensions:   320 x 240 pixels"));
  EXPECT_FALSE(r.out.contains(F("h264_aac.flv"))) << "one file needs no heading";
}

// The codecs of files made today have names, in the window's rows and on the
// terminal alike.
TEST(FlvInfoTool, NamesTodaysCodecs) {
  const struct {
    const char *file, *video, *audio;
  } cases[] = {
      {"h264_aac.flv", "H.264", "AAC"},   {"h264_aac_mono22k.flv", "H.264", "AAC"},
      {"speex.flv", "None", "Speex"},     {"flashsv.flv", "Screen Video", "None"},
      {"h263_mp3.flv", "H.263", "MP3"},   {"hevc_opus.flv", "HEVC", "Opus"},
      {"hevc12_aac.flv", "HEVC", "AAC"},  {"hevc_eac3.flv", "HEVC", "E-AC-3"},
      {"av1_flac.flv", "AV1", "FLAC"},    {"vp9_ac3.flv", "VP9", "AC-3"},
      {"multitrack.flv", "HEVC", "Opus"},
  };
  for (const auto &c : cases) {
    TFLVItem item;
    ASSERT_TRUE(item.LoadFromFile(fixture(c.file))) << c.file;
    std::vector<std::string> names;
    for (const auto &row : info::FlvInfoRows(item.Info, "."))
      if (row.caption == "Codec Name:")
        names.push_back(row.value);
    EXPECT_EQ(names, (std::vector<std::string>{c.video, c.audio})) << c.file;

    const auto r = Flvinfo({F(c.file)});
    ASSERT_EQ(r.exitCode, 0) << c.file;
    const QStringList lines = r.out.split('\n');
    QStringList shown;
    for (const QString &line : lines)
      if (line.trimmed().startsWith("Codec Name:"))
        shown << line.section(':', 1).trimmed();
    EXPECT_EQ(shown, (QStringList{c.video, c.audio})) << c.file << "\n" << r.out.toStdString();
  }
}

TEST(FlvInfoTool, NamesTheContainerOfAFileThatIsNotFlv) {
  const auto r = Flvinfo({F("mkv_named.flv")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith("Container:    Matroska\n")) << r.out.toStdString();
}

TEST(FlvInfoTool, HeadingsForManyFilesAndErrorsForTheBadOnes) {
  const auto r = Flvinfo({F("h263_mp3.flv"), F("notflv.flv"), F("missing.flv"), F("speex.flv")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.contains(F("h263_mp3.flv") + ":\n"));
  EXPECT_TRUE(r.out.contains(F("speex.flv") + ":\n"));
  EXPECT_EQ(r.out.count("Flv version:"), 2);
  EXPECT_TRUE(r.err.contains("flvinfo: " + F("notflv.flv") + ": not an FLV file"));
  EXPECT_TRUE(r.err.contains("flvinfo: " + F("missing.flv") + ": No such file or directory"));
  EXPECT_EQ(r.err.count('\n'), 2);
}

TEST(FlvInfoTool, ClearMessagesForWhatIsNoMediaFile) {
  const struct {
    QString path;
    const char *message;
  } cases[] = {
      {F("empty.flv"), "empty file"},
      {QString::fromStdString(::testing::TempDir()), "Is a directory"},
  };
  for (const auto &c : cases) {
    const auto r = Flvinfo({c.path});
    EXPECT_EQ(r.exitCode, 1) << c.message;
    EXPECT_TRUE(r.out.isEmpty()) << c.message;
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
  }
}

TEST(FlvInfoTool, UsageWithoutFiles) {
  const auto none = Flvinfo({});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_TRUE(none.err.startsWith("usage: flvinfo FILE..."));
  const auto help = Flvinfo({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith("usage: flvinfo FILE..."));
}

// flvinfo's speed is its start-up: it must load no toolkit and no codec
// library, whatever the libraries it links from may grow to hold.
TEST(FlvInfoTool, LoadsNeitherQtNorFfmpeg) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("ldd", {OV_FLVINFO});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString libs = QString::fromUtf8(p.readAll());
  // Linked statically, or dynamically with the C library only.
  ASSERT_TRUE(libs.contains("not a dynamic executable") || libs.contains("libc.so"))
      << libs.toStdString();
  for (const char *bad : {"libQt", "libav", "libsw", "libpostproc"})
    EXPECT_FALSE(libs.contains(bad)) << bad << " in\n" << libs.toStdString();
}

} // namespace
