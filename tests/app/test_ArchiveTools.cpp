// The archive commands as the window runs them: the dialogs they ask, the
// files they leave, and what they say.

#include "ArchiveTools.h"
#include "FlvAmf0.h"
#include "FlvFormat.h"
#include "FlvSource.h"
#include "FlvTags.h"
#include "ScriptedDialogs.h"
#include "TestPaths.h"
#include "UserDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QByteArray Bytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString Fixture(const char *name) {
  return QString::fromStdString(ov::test::fixture(name));
}

class ArchiveToolsTest : public ::testing::Test {
protected:
  void SetUp() override { desktop::SetDialogs(&dialogs); }
  void TearDown() override { desktop::SetDialogs(nullptr); }
  bool waitDone(QSignalSpy &done) {
    return QTest::qWaitFor([&] { return done.count() > 0; }, 60000);
  }

  ovtest::ScriptedDialogs dialogs;
  QWidget window;
  app::TArchiveTools tools{&window, nullptr};
  QTemporaryDir dir;
};

TEST_F(ArchiveToolsTest, ConvertsTheChosenFilesIntoThePickedFolderAndSaysWhere) {
  QSignalSpy done(&tools, &app::TArchiveTools::finished);
  dialogs.folderNames = {dir.path()};
  tools.ConvertToMp4({Fixture("h264_aac.flv"), Fixture("h263_mp3.flv"),
                      QStringLiteral("https://user:secret@example.com/live.flv")});
  // A stream is no file to convert: said, with its password left out.
  ASSERT_GE(dialogs.shown.size(), 1u);
  EXPECT_TRUE(dialogs.shown[0].text.contains("example.com")) << dialogs.shown[0].text.toStdString();
  EXPECT_FALSE(dialogs.shown[0].text.contains("secret"));
  // The folder dialog starts in the first file's folder.
  ASSERT_EQ(dialogs.folderAsked.size(), 1u);
  EXPECT_EQ(dialogs.folderAsked[0].second, QFileInfo(Fixture("h264_aac.flv")).absolutePath());
  ASSERT_NE(tools.Progress(), nullptr) << "a progress window while it works";
  QPointer<app::TArchiveProgress> progress = tools.Progress();
  EXPECT_TRUE(progress->isVisible());
  EXPECT_TRUE(tools.Busy());
  ASSERT_TRUE(waitDone(done));
  EXPECT_FALSE(tools.Busy());
  EXPECT_EQ(tools.Progress(), nullptr);
  // Gone once done, not left behind saying it cancels.
  EXPECT_TRUE(progress.isNull() || !progress->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return progress.isNull(); }, 5000));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"h263_mp3.mp4", "h264_aac.mp4"}));
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_TRUE(dialogs.shown[1].text.startsWith("Converted 2 files into"))
      << dialogs.shown[1].text.toStdString();
  EXPECT_EQ(dialogs.shown[1].icon, desktop::MessageIcon::Information);
}

TEST_F(ArchiveToolsTest, AFailedFileIsNamedWithItsCauseAndACancelledDialogDoesNothing) {
  QSignalSpy done(&tools, &app::TArchiveTools::finished);
  // No folder picked: nothing starts.
  tools.ConvertToMp4({Fixture("h264_aac.flv")});
  EXPECT_EQ(tools.Progress(), nullptr);
  EXPECT_FALSE(tools.Busy());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  dialogs.folderNames = {dir.path()};
  tools.ConvertToMp4({Fixture("notflv.flv"), Fixture("speex.flv")});
  ASSERT_TRUE(waitDone(done));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  const QString said = dialogs.shown[0].text;
  EXPECT_TRUE(said.contains("Converted to")) << said.toStdString();
  EXPECT_TRUE(said.contains("notflv.flv: ")) << said.toStdString();
  EXPECT_EQ(dialogs.shown[0].icon, desktop::MessageIcon::Warning);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"speex.mp4"}));
}

// The first tag's onMetaData, with the index other players seek by.
bool HasKeyframeIndex(const QString &path) {
  auto src = flvlib::FileSource::open(QFile::encodeName(path).constData());
  if (!src)
    return false;
  const auto header = flvlib::ParseFileHeader(src->peek(0, flvlib::kFileHeaderSize));
  if (!header)
    return false;
  flvlib::TagCursor cursor(*src, *header);
  flvlib::TagRef tag;
  if (!cursor.next(tag) || tag.header.type != flvlib::kTagScript)
    return false;
  const auto values = flvlib::ParseAmf0(src->peek(tag.dataOffset, tag.available)).values;
  if (values.size() < 2)
    return false;
  const auto *kf = values[1].find("keyframes");
  const auto *times = kf ? kf->find("times") : nullptr;
  return times && !times->items.empty();
}

TEST_F(ArchiveToolsTest, ARepairedCopyGoesWhereTheUserSaidAndTheSourceStaysAsItWas) {
  const QString source = dir.filePath("clip.flv");
  ASSERT_TRUE(QFile::copy(Fixture("nometa.flv"), source));
  const QByteArray before = Bytes(source);
  ASSERT_FALSE(HasKeyframeIndex(source));
  QSignalSpy done(&tools, &app::TArchiveTools::finished);
  // Typed without an extension: it gets ".flv".
  dialogs.saveNames = {dir.filePath("fixed")};
  tools.SaveRepairedCopy(source);
  ASSERT_TRUE(waitDone(done));
  EXPECT_EQ(Bytes(source), before);
  EXPECT_TRUE(HasKeyframeIndex(dir.filePath("fixed.flv")));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"clip.flv", "fixed.flv"}))
      << "no temporary file left";
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(dialogs.shown[0].text.contains("key frames indexed"))
      << dialogs.shown[0].text.toStdString();
}

TEST_F(ArchiveToolsTest, ARepairNeverTakesThePlaceOfItsSourceAndAsksBeforeReplacing) {
  const QString source = dir.filePath("clip.flv");
  ASSERT_TRUE(QFile::copy(Fixture("nometa.flv"), source));
  const QByteArray before = Bytes(source);
  QSignalSpy done(&tools, &app::TArchiveTools::finished);

  dialogs.saveNames = {source};
  tools.SaveRepairedCopy(source);
  EXPECT_FALSE(tools.Busy());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(dialogs.shown[0].text.contains("cannot take the place"));
  EXPECT_TRUE(dialogs.questions.isEmpty());
  EXPECT_EQ(Bytes(source), before);

  // Another existing file: asked, and kept when the answer is No.
  const QString other = dir.filePath("other.flv");
  QFile o(other);
  ASSERT_TRUE(o.open(QIODevice::WriteOnly));
  o.write("mine");
  o.close();
  dialogs.saveNames = {other};
  dialogs.yes = false;
  tools.SaveRepairedCopy(source);
  ASSERT_EQ(dialogs.questions.size(), 1);
  EXPECT_TRUE(dialogs.questions[0].contains("other.flv"));
  EXPECT_FALSE(tools.Busy());
  EXPECT_EQ(Bytes(other), QByteArray("mine"));

  dialogs.saveNames = {other};
  dialogs.yes = true;
  tools.SaveRepairedCopy(source);
  ASSERT_TRUE(waitDone(done));
  EXPECT_TRUE(HasKeyframeIndex(other));
  EXPECT_EQ(Bytes(source), before);
}

TEST(TimeLeft, SaysTheTimeLeftOnceItCanBeTold) {
  const struct {
    double seconds;
    const char *text;
  } rows[] = {{-1, ""},
              {0.4, "Less than a second left"},
              {5, "About 0:05 left"},
              {65.4, "About 1:05 left"},
              {3725, "About 1:02:05 left"}};
  for (const auto &r : rows)
    EXPECT_EQ(app::TimeLeftText(r.seconds), QString::fromLatin1(r.text)) << r.seconds;
}

} // namespace
