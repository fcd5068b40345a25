// Snapshots: the capture area, the file name rule, the encoders, and a real
// snapshot of a playing file written and read back.

#include "HostileFiles.h"
#include "PathBytes.h"
#include "ScriptedDialogs.h"
#include "ShockwaveFlash.h"
#include "Snapshot.h"
#include "TestPaths.h"
#include "UiConstants.h"
#include "UserDialogs.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using info::TCaptureArea;
using ov::test::fixture;

namespace info {
// How gtest shows an area.
void PrintTo(const TCaptureArea &a, std::ostream *os) {
  *os << a.Width << " x " << a.Height << " at (" << a.Left << ", " << a.Top << ")";
}
} // namespace info

namespace {

TEST(FitToAspect, ShrinksToTheVideosShapeAndCentres) {
  const struct {
    const char *name;
    TCaptureArea area;
    int srcWidth, srcHeight;
    TCaptureArea expected;
  } cases[] = {
      {"same shape", {0, 0, 640, 480}, 320, 240, {0, 0, 640, 480}},
      {"same shape, other size", {0, 0, 640, 480}, 400, 300, {0, 0, 640, 480}},
      {"wider area", {0, 0, 800, 400}, 320, 240, {133, 0, 533, 400}},
      {"taller area", {0, 0, 640, 480}, 320, 120, {0, 120, 640, 240}},
      {"width 0", {0, 0, 640, 480}, 0, 240, {319, 0, 1, 480}},
      {"height 0", {0, 0, 640, 480}, 320, 0, {0, 239, 640, 1}},
      {"both 0", {0, 0, 640, 480}, 0, 0, {0, 0, 640, 480}},
      {"half rounds up, margin down", {0, 0, 5, 100}, 2, 1, {0, 48, 5, 3}}, // 2.5 -> 3
      {"odd margin rounds down", {0, 0, 100, 51}, 1, 1, {24, 0, 51, 51}},
      {"absurd size does not overflow", {0, 0, 640, 480}, 2000000000, 1500000000, {0, 0, 640, 480}},
  };
  for (const auto &c : cases) {
    TCaptureArea a = c.area;
    info::FitToAspect(a, c.srcWidth, c.srcHeight);
    EXPECT_EQ(a, c.expected) << c.name;
  }
}

TEST(FitToAspect, MulDivRoundsHalvesAwayFromZero) {
  const struct {
    int32_t a, b, c, expected;
  } cases[] = {
      {400, 320, 240, 533},
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {5, -1, 2, -3},
      {7, 1, 2, 4},
      {3, 1, 4, 1},
      {1, 1, 4, 0},
      {1, 1, 0, -1},
      {0, 5, 3, 0},
      {2000000000, 2000000000, 2000000000, 2000000000}, // 64-bit intermediate
      {2000000000, 2, 1, -1},                           // does not fit
  };
  for (const auto &c : cases)
    EXPECT_EQ(info::MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(SnapshotName, TheFiltersExtensionIsAppendedUnlessTheNameEndsInIt) {
  const struct {
    const char *typed;
    int filterIndex;
    const char *saved;
  } cases[] = {
      {"shot", 2, "shot.jpeg"},
      {"shot.jpeg", 2, "shot.jpeg"},
      {"shot.JPEG", 2, "shot.JPEG.jpeg"},
      {"shot.jpg", 2, "shot.jpg.jpeg"},
      {"shot.jpeg", 1, "shot.jpeg.bmp"},
      {"shot.bmp", 1, "shot.bmp"},
      {"/home/u/my.pictures/shot", 1, "/home/u/my.pictures/shot.bmp"},
      {"/home/u/my.bmp/shot", 1, "/home/u/my.bmp/shot.bmp"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(info::ApplySnapshotExtension(QString::fromUtf8(c.typed), c.filterIndex).toStdString(),
              c.saved)
        << c.typed << " with filter " << c.filterIndex;
}

TEST(SnapshotName, EncodersAreFoundByTheirExactMimeType) {
  QByteArray format;
  EXPECT_GE(info::FindEncoderClsid("image/bmp", &format), 0);
  EXPECT_EQ(format, "bmp");
  format.clear();
  EXPECT_GE(info::FindEncoderClsid("image/jpeg", &format), 0);
  EXPECT_TRUE(format == "jpeg" || format == "jpg") << format.toStdString();
  for (const char *none : {"IMAGE/BMP", "image/x-none", "", "image/jpe"}) {
    format = "kept";
    EXPECT_EQ(info::FindEncoderClsid(QString::fromLatin1(none), &format), -1) << none;
    EXPECT_EQ(format, "kept") << none;
  }
  EXPECT_EQ(info::SnapshotMimeType(1), "image/bmp");
  EXPECT_EQ(info::SnapshotMimeType(2), "image/jpeg");
}

// A copy of a fixture under a name that is not valid UTF-8, made with POSIX
// calls so no toolkit decodes the name on the way.
QByteArray Latin1Copy(const QTemporaryDir &dir, const std::string &from) {
  const QByteArray path = QFile::encodeName(dir.path()) + "/caf\xe9 \xe0 la cr\xe8me.flv";
  std::ifstream in(from, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, data.data(), data.size()) != ssize_t(data.size()))
    ADD_FAILURE() << "cannot write " << path.toStdString();
  if (fd >= 0)
    ::close(fd);
  return path;
}

TEST(SnapshotArea, LocalFilesUseTheRecordAndStreamsAskTheReader) {
  TFLVItem local;
  ASSERT_TRUE(local.LoadFromFile(fixture("h263_mp3.flv"))); // 320 x 240
  EXPECT_EQ(info::SnapshotArea(local, QString(), 640, 517), (TCaptureArea{0, 0, 640, 480}));
  EXPECT_EQ(info::SnapshotArea(local, QString(), 800, 437), (TCaptureArea{133, 0, 533, 400}));

  // A stream the reader cannot read: the whole area above the bar.
  TFLVItem stream = local;
  stream.AssignUrl("http://127.0.0.1:9/live.flv");
  EXPECT_EQ(info::SnapshotArea(stream, "http://127.0.0.1:9/live.flv", 800, 437),
            (TCaptureArea{0, 0, 800, 400}));
  // The reader gives a size for what it can read, also under a name that is
  // not valid text.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString odd = desktop::PathFromBytes(Latin1Copy(dir, fixture("h264_aac_mono22k.flv")));
  ASSERT_TRUE(desktop::HasEscapedBytes(odd));
  EXPECT_EQ(info::SnapshotArea(stream, odd, 800, 437), (TCaptureArea{44, 0, 711, 400})); // 16:9
  ::unlink(desktop::PathToBytes(odd).constData()); // QTemporaryDir cannot name it
}

int colourCount(const QImage &img) {
  std::set<QRgb> colours;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2)
      colours.insert(img.pixel(x, y));
  return int(colours.size());
}

// Mean of the absolute channel differences of two images of one size.
double MeanDifference(const QImage &a, const QImage &b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
             std::abs(p.blue() - q.blue());
    }
  return sum / (3.0 * a.width() * a.height());
}

// The names in a folder as the file system keeps them, sorted; QDir would
// leave out names that are not valid text.
QStringList Entries(const QString &dir) {
  QStringList names;
  if (DIR *d = ::opendir(QFile::encodeName(dir).constData())) {
    while (const dirent *e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names << desktop::PathFromBytes(QByteArray(e->d_name));
    ::closedir(d);
  }
  names.sort();
  return names;
}

// A player showing the first picture of a generated file, held there.
class SnapshotOfAPlayer : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    desktop::SetDialogs(&dialogs);
    flash.setEngineClock(clock);
    flash.setAudioOutputEnabled(false);
    // 480 x 300 above the bar: a 4:3 picture fills 400 x 300 in the middle.
    flash.resize(480, 300 + ui::kControlBarHeight);
    flash.show();
    const QString target = QString::fromStdString(fixture("h263_mp3.flv"));
    ASSERT_TRUE(item.LoadFromFile(fixture("h263_mp3.flv")));
    flash.setFlashVars("playerOpts=targetClip*" + target + "*s||pauseAtFirstFrame*true*b||");
    flash.setMovie("/opt/orlanview/ControlBar.swf");
    flash.Play();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return flash.engine().state() == media::PlayState::Paused &&
                 flash.engine().currentFrame().size() == QSize(400, 300);
        },
        10000));
    media = target;
  }
  void TearDown() override { desktop::SetDialogs(nullptr); }

  // The command as the main window runs it: through the error dispatcher.
  bool run() {
    return desktop::RunGuarded(
        [&] { info::ActThumbnailExecute(nullptr, flash, item, media, dialogs, state); });
  }

  QTemporaryDir dir;
  ovtest::ScriptedDialogs dialogs;
  std::shared_ptr<media::TestClock> clock = std::make_shared<media::TestClock>(1000.0);
  TShockwaveFlash flash;
  TFLVItem item;
  QString media;
  info::TSnapshotState state;
};

TEST_F(SnapshotOfAPlayer, SavesThePictureWithoutTheBarAsBmpAndJpeg) {
  const QImage picture = flash.renderImage().copy(40, 0, 400, 300);
  ASSERT_GT(colourCount(picture), 30) << "the test pattern, not a plain colour";

  dialogs.saveNames = {dir.filePath("shot")};
  ASSERT_TRUE(run()) << dialogs.texts().join('\n').toStdString();
  EXPECT_EQ(dialogs.asked.back().filter, "*.bmp;;*.jpeg");
  EXPECT_EQ(dialogs.asked.back().extra, "*.bmp") << "the first filter comes first";
  EXPECT_TRUE(dialogs.asked.back().title.isEmpty());
  {
    QImageReader reader(dir.filePath("shot.bmp"));
    EXPECT_EQ(reader.format(), "bmp");
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(saved.size(), QSize(400, 300));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), picture) << "one to one, lossless";
    // The decoder's own picture, without the side bars and the control bar.
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              flash.engine().currentFrame().convertToFormat(QImage::Format_RGB32));
  }
  EXPECT_EQ(state.LastFileName, dir.filePath("shot.bmp"));
  EXPECT_EQ(state.FilterIndex, 1);

  // The user picks the JPEG filter; it is remembered and offered next time.
  dialogs.saveNames = {dir.filePath("shot")};
  dialogs.saveFilter = "*.jpeg";
  ASSERT_TRUE(run()) << dialogs.texts().join('\n').toStdString();
  EXPECT_EQ(state.FilterIndex, 2);
  EXPECT_EQ(state.LastFileName, dir.filePath("shot.jpeg"));
  {
    QImageReader reader(dir.filePath("shot.jpeg"));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(saved.size(), QSize(400, 300));
    EXPECT_LT(MeanDifference(saved, picture), 6.0) << "the same picture, lossily";
    EXPECT_GT(colourCount(saved), 30);
  }
  dialogs.saveFilter.clear();
  dialogs.saveNames = {dir.filePath("again")};
  ASSERT_TRUE(run());
  EXPECT_EQ(dialogs.asked.back().extra, "*.jpeg");
  EXPECT_TRUE(QFile::exists(dir.filePath("again.jpeg")));
  EXPECT_EQ(Entries(dir.path()), (QStringList{"again.jpeg", "shot.bmp", "shot.jpeg"}));
  EXPECT_TRUE(dialogs.shown.empty());
}

// The question comes after the extension rule, for the name that is
// written, every time; No keeps the old picture.
TEST_F(SnapshotOfAPlayer, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  const QString target = dir.filePath("shot.bmp");
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
  const struct {
    const char *typed;
    bool replace;
  } rows[] = {{"shot", false}, {"shot.bmp", false}, {"shot", true}, {"shot.bmp", true}};
  int asked = 0;
  for (const auto &r : rows) {
    SCOPED_TRACE(r.typed);
    dialogs.saveNames = {dir.filePath(r.typed)};
    dialogs.yes = r.replace;
    ASSERT_TRUE(run()) << dialogs.texts().join('\n').toStdString();
    ASSERT_EQ(dialogs.questions.size(), ++asked) << "asked for every existing final name";
    EXPECT_TRUE(dialogs.questions.back().contains("\"" + target + "\""))
        << dialogs.questions.back().toStdString();
    if (!r.replace) {
      EXPECT_EQ(ov::test::FileBytes(target), QByteArray("old"));
    } else {
      EXPECT_EQ(QImageReader(target).read().size(), QSize(400, 300));
      ASSERT_EQ(::truncate(QFile::encodeName(target).constData(), 0), 0);
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "a replaced picture keeps its permissions";
  EXPECT_EQ(Entries(dir.path()), QStringList{"shot.bmp"});

  // A new name is not asked about.
  dialogs.saveNames = {dir.filePath("new")};
  ASSERT_TRUE(run());
  EXPECT_EQ(dialogs.questions.size(), asked);
}

// What a snapshot does to whatever has the name it is saved under, with the
// user saying Yes whenever asked.
class SnapshotOverHostileFile : public SnapshotOfAPlayer,
                                public ::testing::WithParamInterface<ov::test::THostileCase> {};

TEST_P(SnapshotOverHostileFile, ReplacesOnlyAFileAndWritesThroughALink) {
  using ov::test::THostile;
  const THostile kind = GetParam().Kind;
  const QString target = dir.filePath("shot.bmp");
  const ov::test::TPlaced placed = ov::test::PlaceHostile(kind, target, "old picture");
  if (!placed.Skip.isEmpty())
    GTEST_SKIP() << placed.Skip.toStdString();
  const ov::test::TIdentity before = ov::test::IdentityOf(target);
  const std::vector<std::string> entries = ov::test::FolderEntries(dir.path());
  dialogs.saveNames = {target};
  dialogs.yes = true;

  const char *refusal = nullptr;
  switch (kind) {
  case THostile::Fifo:
    refusal = "it is a FIFO, not a regular file";
    break;
  case THostile::LinkToZero:
  case THostile::LinkToRandom:
  case THostile::CharDevice:
    refusal = "it is a device, not a regular file";
    break;
  case THostile::Folder:
    refusal = "it is a folder, not a regular file";
    break;
  case THostile::ReadOnly:
    refusal = "it is read-only";
    break;
  case THostile::LinkToFile:
  case THostile::Cut:
  case THostile::Garbage:
  case THostile::OverSized:
    break;
  }
  ov::test::ReturnsWithoutBlocking([&] { EXPECT_EQ(run(), refusal == nullptr); }, target);
  EXPECT_EQ(ov::test::FolderEntries(dir.path()), entries) << "a temporary file was left";
  if (refusal) {
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QLatin1String(refusal)))
        << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(ov::test::IdentityOf(target), before) << "what was refused was touched";
  } else if (kind == THostile::LinkToFile) {
    EXPECT_EQ(ov::test::IdentityOf(target), before) << "the link itself stays";
    EXPECT_EQ(QImageReader(placed.LinkTarget).read().size(), QSize(400, 300));
  } else {
    EXPECT_EQ(QImageReader(target).read().size(), QSize(400, 300));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, SnapshotOverHostileFile,
                         ::testing::ValuesIn(ov::test::AllHostileCases()),
                         [](const ::testing::TestParamInfo<ov::test::THostileCase> &c) {
                           return ov::test::HostileCaseName(c.param);
                         });

TEST_F(SnapshotOfAPlayer, CancelWritesNothing) {
  dialogs.saveNames.clear();
  state.LastFileName = "earlier.bmp";
  ASSERT_TRUE(run());
  EXPECT_EQ(dialogs.asked.size(), 1u);
  EXPECT_TRUE(Entries(dir.path()).isEmpty());
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(state.LastFileName, "earlier.bmp");
  EXPECT_EQ(state.FilterIndex, 1);
}

TEST_F(SnapshotOfAPlayer, AFailedSaveSaysWhyAndLeavesNoFile) {
  // A folder nobody may write to; root may write anywhere a mode forbids, so
  // there the kernel's own read-only tree stands in.
  const QString locked = dir.filePath("locked");
  ASSERT_TRUE(QDir().mkdir(locked));
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  QString unwritable = locked;
  if (::access(QFile::encodeName(locked).constData(), W_OK) == 0)
    unwritable = "/sys";
  ASSERT_TRUE(QDir().mkdir(dir.filePath("taken.bmp")));
  {
    QFile f(dir.filePath("plain"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const struct {
    QString typed, shown, cause;
  } cases[] = {
      {unwritable + "/shot", unwritable + "/shot.bmp", "Permission denied"},
      {dir.filePath("missing/shot"), dir.filePath("missing/shot.bmp"), "No such file or directory"},
      {dir.filePath("plain/shot"), dir.filePath("plain/shot.bmp"), "Not a directory"},
      {dir.filePath("taken"), dir.filePath("taken.bmp"), "it is a folder, not a regular file"},
  };
  const QStringList before = Entries(dir.path());
  for (const auto &c : cases) {
    dialogs.shown.clear();
    dialogs.saveNames = {c.typed};
    EXPECT_FALSE(run()) << c.typed.toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1u) << c.typed.toStdString();
    EXPECT_EQ(dialogs.shown[0].icon, desktop::MessageIcon::Error);
    const QString text = dialogs.shown[0].text;
    EXPECT_TRUE(text.contains("\"" + c.shown + "\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(c.cause)) << text.toStdString();
    EXPECT_EQ(Entries(dir.path()), before) << c.typed.toStdString();
    EXPECT_TRUE(Entries(locked).isEmpty());
    EXPECT_TRUE(Entries(dir.filePath("taken.bmp")).isEmpty());
  }
  ::chmod(QFile::encodeName(locked).constData(), 0755);
}

TEST_F(SnapshotOfAPlayer, NamesThatAreNotValidTextAreWrittenByteForByte) {
  const QByteArray bytes = QFile::encodeName(dir.path()) + "/\xe9t\xe9";
  dialogs.saveNames = {desktop::PathFromBytes(bytes)};
  ASSERT_TRUE(run()) << dialogs.texts().join('\n').toStdString();
  struct stat st {};
  EXPECT_EQ(::stat((bytes + ".bmp").constData(), &st), 0);
  EXPECT_GT(st.st_size, 400 * 300 * 3);
  EXPECT_EQ(Entries(dir.path()), QStringList{desktop::PathFromBytes("\xe9t\xe9.bmp")});
  ::unlink((bytes + ".bmp").constData()); // QTemporaryDir cannot name it
}

TEST_F(SnapshotOfAPlayer, APlayerWithNoRoomAboveTheBarHasNothingToSave) {
  flash.resize(480, ui::kControlBarHeight);
  dialogs.saveNames = {dir.filePath("shot")};
  EXPECT_FALSE(run());
  EXPECT_TRUE(dialogs.asked.empty()) << "no name is asked for a picture that cannot be saved";
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

} // namespace
