#include "SettingsFile.h"

#include "HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

struct DecodeCase {
  const char *name;
  QByteArray bytes;
  int32_t width;
  uint8_t show, replay, top;
};

class SettingsDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SettingsDecode, ReadsFieldsLikeAPlainStream) {
  const DecodeCase &c = GetParam();
  const TSettingsData d = DecodeSettings(c.bytes);
  EXPECT_EQ(d.PlayListWidth, c.width);
  EXPECT_EQ(d.ShowPlayList, c.show);
  EXPECT_EQ(d.AutoReplay, c.replay);
  EXPECT_EQ(d.AlwaysOnTop, c.top);
}

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values)
    b.append(char(v));
  return b;
}

const DecodeCase kDecode[] = {
    {"Full", bytes({0x2C, 0x01, 0, 0, 1, 1, 1}), 300, 1, 1, 1},
    {"AllOff", bytes({136, 0, 0, 0, 0, 0, 0}), 136, 0, 0, 0},
    {"FiveBytesSwitchOff", bytes({200, 0, 0, 0, 0}), 200, 0, 0, 0},
    {"FiveBytesSwitchOnRepeats", bytes({200, 0, 0, 0, 1}), 200, 1, 1, 1},
    {"SixBytesLastRepeats", bytes({200, 0, 0, 0, 1, 0}), 200, 1, 0, 0},
    {"SwitchByteTwoKept", bytes({100, 0, 0, 0, 2, 0, 2}), 100, 2, 0, 2},
    {"Empty", QByteArray(), 0, 0, 0, 0},
    {"PartialWidthKeepsLowBytes", bytes({0x34, 0x12}), 0x1234, 0, 0, 0},
    {"NegativeWidth", bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0}), -1, 1, 0, 0},
    {"LongerFileIgnoresRest", bytes({10, 0, 0, 0, 1, 0, 1, 9, 9}), 10, 1, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingsDecode, ::testing::ValuesIn(kDecode),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(SettingsFile, EncodesSevenLittleEndianBytes) {
  EXPECT_EQ(EncodeSettings(300, true, false, true), bytes({0x2C, 0x01, 0, 0, 1, 0, 1}));
  EXPECT_EQ(EncodeSettings(-2, false, true, false), bytes({0xFE, 0xFF, 0xFF, 0xFF, 0, 1, 0}));
  const TSettingsData round = DecodeSettings(EncodeSettings(0x01020304, true, true, false));
  EXPECT_EQ(round.PlayListWidth, 0x01020304);
  EXPECT_EQ(round.AlwaysOnTop, 0);
}

TEST(SettingsFile, MissingFileGivesNothingAndWriteReplacesWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(kSettingsFileName);
  EXPECT_FALSE(ReadSettingsFile(path).has_value());
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789abcdef");
  }
  WriteSettingsFile(path, EncodeSettings(150, true, false, false));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes({150, 0, 0, 0, 1, 0, 0}));
  ASSERT_TRUE(ReadSettingsFile(path).has_value());
  EXPECT_EQ(ReadSettingsFile(path)->PlayListWidth, 150);
  // Nothing but the file itself is left in the directory.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(SettingsFile, FailedWriteNamesTheFileAndKeepsTheOldOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath("missing-dir/" + QString(kSettingsFileName));
  try {
    WriteSettingsFile(path, EncodeSettings(1, true, true, true));
    FAIL() << "writing into a missing directory must fail";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("vevuredu.dat"), std::string::npos) << e.what();
  }
}

} // namespace

namespace {

// A disk that takes only a few bytes: the file size limit makes every write
// past it fail as a full disk does.
class DiskAlmostFull {
public:
  explicit DiskAlmostFull(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = m_old;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~DiskAlmostFull() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    ::signal(SIGXFSZ, m_oldHandler);
  }

private:
  rlimit m_old{};
  sighandler_t m_oldHandler;
};

TEST(SettingsFile, AFullDiskKeepsTheOldFileAndSaysSo) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QString::fromLatin1(kSettingsFileName));
  const QByteArray old = EncodeSettings(136, true, false, false);
  WriteSettingsFile(path, old);
  bool threw = false;
  {
    DiskAlmostFull full(3);
    try {
      WriteSettingsFile(path, EncodeSettings(200, false, true, true));
    } catch (const std::runtime_error &e) {
      threw = true;
      EXPECT_NE(std::string(e.what()).find("vevuredu.dat"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(threw) << "a write the disk refused must not pass for success";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), old);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
            QStringList{QString::fromLatin1(kSettingsFileName)})
      << "no temporary file is left behind";
}

} // namespace

namespace {

using ov::test::THostile;

class SettingsOverHostileFile : public ::testing::TestWithParam<ov::test::THostileCase> {
protected:
  QTemporaryDir Dir;
  const QString Path = Dir.filePath(QString::fromLatin1(kSettingsFileName));
  const QByteArray Good = EncodeSettings(300, true, true, false);
};

bool IsNoFile(THostile Kind) {
  return Kind == THostile::Fifo || Kind == THostile::LinkToZero || Kind == THostile::LinkToRandom ||
         Kind == THostile::CharDevice || Kind == THostile::Folder;
}

// Reading takes the start of any regular file, the way the format is read,
// and refuses anything else without waiting.
TEST_P(SettingsOverHostileFile, ReadingNeverBlocks) {
  const THostile kind = GetParam().Kind;
  const ov::test::TPlaced placed = ov::test::PlaceHostile(kind, Path, Good);
  if (!placed.Skip.isEmpty())
    GTEST_SKIP() << placed.Skip.toStdString();
  ov::test::ReturnsWithoutBlocking(
      [&] {
        try {
          const std::optional<TSettingsData> s = ReadSettingsFile(Path);
          EXPECT_FALSE(IsNoFile(kind)) << "accepted";
          ASSERT_TRUE(s.has_value());
          const QByteArray expected = kind == THostile::Garbage ? ov::test::FileBytes(Path).left(7)
                                      : kind == THostile::Cut   ? Good.left(Good.size() / 2)
                                                                : Good;
          EXPECT_EQ(s->PlayListWidth, DecodeSettings(expected).PlayListWidth);
          EXPECT_EQ(s->AlwaysOnTop, DecodeSettings(expected).AlwaysOnTop);
        } catch (const std::runtime_error &e) {
          EXPECT_TRUE(IsNoFile(kind)) << e.what();
          EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos)
              << e.what();
        }
      },
      Path);
}

// The save replaces a file (through a link), and refuses a read-only file
// and anything that is not a file, leaving it as it was.
TEST_P(SettingsOverHostileFile, SavingReplacesOnlyAFile) {
  const THostile kind = GetParam().Kind;
  const ov::test::TPlaced placed = ov::test::PlaceHostile(kind, Path, Good);
  if (!placed.Skip.isEmpty())
    GTEST_SKIP() << placed.Skip.toStdString();
  const ov::test::TIdentity before = ov::test::IdentityOf(Path);
  const std::vector<std::string> entries = ov::test::FolderEntries(Dir.path());
  const QByteArray now = EncodeSettings(120, false, false, true);
  const bool refused = IsNoFile(kind) || kind == THostile::ReadOnly;
  try {
    WriteSettingsFile(Path, now);
    EXPECT_FALSE(refused) << "accepted";
  } catch (const std::runtime_error &e) {
    EXPECT_TRUE(refused) << e.what();
    EXPECT_NE(std::string(e.what()).find(kSettingsFileName), std::string::npos) << e.what();
  }
  EXPECT_EQ(ov::test::FolderEntries(Dir.path()), entries) << "a temporary file was left";
  if (refused) {
    EXPECT_EQ(ov::test::IdentityOf(Path), before);
  } else if (kind == THostile::LinkToFile) {
    EXPECT_EQ(ov::test::IdentityOf(Path), before) << "the link itself stays";
    EXPECT_EQ(ov::test::FileBytes(placed.LinkTarget), now);
  } else {
    EXPECT_EQ(ov::test::FileBytes(Path), now);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsOverHostileFile,
                         ::testing::ValuesIn(ov::test::AllHostileCases()),
                         [](const ::testing::TestParamInfo<ov::test::THostileCase> &c) {
                           return ov::test::HostileCaseName(c.param);
                         });

} // namespace
