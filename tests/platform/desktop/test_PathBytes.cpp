#include "PathBytes.h"
#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using desktop::HasEscapedBytes;
using desktop::PathFromBytes;
using desktop::PathToBytes;

namespace {

struct Case {
  const char *name;
  QByteArray bytes;
  bool escaped;
};

class PathBytesRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(PathBytesRoundTrip, KeepsEveryByte) {
  const Case &c = GetParam();
  const QString text = PathFromBytes(c.bytes);
  EXPECT_EQ(PathToBytes(text), c.bytes);
  EXPECT_EQ(HasEscapedBytes(text), c.escaped);
  if (!c.escaped) {
    EXPECT_EQ(text, QString::fromUtf8(c.bytes)) << "valid text must read as today";
  }
}

INSTANTIATE_TEST_SUITE_P(Names, PathBytesRoundTrip,
                         ::testing::Values(Case{"Ascii", "/home/a/clip.flv", false},
                                           Case{"Utf8", "/v/\xe4\xb8\xad\xe6\x96\x87.flv", false},
                                           Case{"Emoji", "/v/\xf0\x9f\x8e\xac.flv", false},
                                           Case{"Latin1", "/v/caf\xe9.flv", true},
                                           Case{"Gbk", "/v/\xd6\xd0\xce\xc4.flv", true},
                                           Case{"TruncatedSequence", "/v/\xe4\xb8", true},
                                           Case{"Overlong", "/v/\xc0\xaf", true},
                                           Case{"EncodedSurrogate", "/v/\xed\xa0\x80", true},
                                           Case{"AboveUnicode", "/v/\xf4\x90\x80\x80", true},
                                           Case{"LoneContinuation", "\x80\xbf", true}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(PathBytes, EscapesAreLoneLowSurrogates) {
  const QString s = PathFromBytes("a\xe9");
  ASSERT_EQ(s.size(), 2);
  EXPECT_EQ(s[1].unicode(), 0xDCE9);
}

TEST(PathBytes, PairedSurrogatesAreText) {
  // U+1F3AC written as a pair ends with a low surrogate in the escape range's
  // neighbourhood; it must encode as the emoji, not as a raw byte.
  const QString s = QString::fromUtf8("\xf0\x9f\x8e\xac");
  EXPECT_FALSE(HasEscapedBytes(s));
  EXPECT_EQ(PathToBytes(s), QByteArray("\xf0\x9f\x8e\xac"));
}

} // namespace

namespace {

class RecoverPath : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QByteArray make(const QByteArray &relative, bool folder = false) {
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + relative;
    if (folder) {
      EXPECT_EQ(::mkdir(path.constData(), 0755), 0);
    } else {
      const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
      EXPECT_GE(fd, 0);
      ::close(fd);
    }
    return path;
  }
  ov::test::TempDir dir;
};

TEST_F(RecoverPath, GivesBackTheBytesOfANameQtDecodedWithReplacements) {
  make("caf\xe9", true);
  const QByteArray file = make("caf\xe9/\xd6\xd0\xce\xc4.flv");
  // What Qt's dialog hands back: every byte that is not UTF-8 became U+FFFD.
  const QString fromDialog = QFile::decodeName(file);
  ASSERT_TRUE(fromDialog.contains(QChar::ReplacementCharacter));
  EXPECT_EQ(desktop::PathToBytes(desktop::RecoverPathBytes(fromDialog)), file);
}

TEST_F(RecoverPath, LeavesTextNamesAndUndecidableOnesAsTheyAre) {
  const QByteArray plain = make("plain.flv");
  EXPECT_EQ(desktop::RecoverPathBytes(QFile::decodeName(plain)), QFile::decodeName(plain));
  // Two entries that decode alike: no guess.
  make("a\xe9.flv");
  const QByteArray twin = make("a\xe8.flv");
  const QString ambiguous = QFile::decodeName(twin);
  EXPECT_EQ(desktop::RecoverPathBytes(ambiguous), ambiguous);
  const QString missing = QFile::decodeName(QFile::encodeName(dir.path()) + "/gone\xff.flv");
  EXPECT_EQ(desktop::RecoverPathBytes(missing), missing);
}

} // namespace
