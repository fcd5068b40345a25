// The preferences file over whatever a disk or a user puts in its place: a
// damaged file is kept aside and said once, anything but a file is never
// waited for or replaced, and a failed save leaves the old file.

#include "HostileFiles.h"
#include "Preferences.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ov::test::THostile;

const QByteArray kGood = R"({"volume": 0.25, "muted": true, "lastFolder": "/v", "positions": []})"
                         "\n";

class PreferencesOverHostileFile : public ov::test::THostileFileTest {
protected:
  void SetUp() override { Place(QString::fromLatin1(app::kPreferencesFileName), kGood); }
};

bool IsNoFile(THostile Kind) {
  return Kind == THostile::Fifo || Kind == THostile::LinkToZero || Kind == THostile::LinkToRandom ||
         Kind == THostile::CharDevice || Kind == THostile::Folder;
}

TEST_P(PreferencesOverHostileFile, ReadingKeepsADamagedFileAsideAndNeverBlocks) {
  const THostile kind = Kind();
  const ov::test::TIdentity before = ov::test::IdentityOf(Path);
  app::TPreferences p;
  QString notice;
  ov::test::ReturnsWithoutBlocking([&] { p = app::ReadPreferences(Path, &notice); }, Path);
  const bool damaged =
      kind == THostile::Cut || kind == THostile::Garbage || kind == THostile::OverSized;
  if (damaged) {
    EXPECT_EQ(p.Volume, 1.0) << "the defaults";
    EXPECT_EQ(ov::test::IdentityOf(Path + ".broken"), before) << "the user's file, kept aside";
    EXPECT_EQ(ov::test::IdentityOf(Path), ov::test::TIdentity{});
    EXPECT_TRUE(notice.contains(Path + ".broken")) << notice.toStdString();
    // Once: the next start finds no damaged file and says nothing.
    QString again;
    app::ReadPreferences(Path, &again);
    EXPECT_TRUE(again.isEmpty());
  } else {
    EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
    EXPECT_EQ(ov::test::IdentityOf(Path), before);
    EXPECT_EQ(p.Volume, IsNoFile(kind) ? 1.0 : 0.25);
    EXPECT_EQ(p.Muted, !IsNoFile(kind));
  }
}

TEST_P(PreferencesOverHostileFile, SavingReplacesOnlyAFile) {
  const THostile kind = Kind();
  const ov::test::TIdentity before = ov::test::IdentityOf(Path);
  const std::vector<std::string> entries = ov::test::FolderEntries(Dir.path());
  app::TPreferences p;
  p.Volume = 0.5;
  const desktop::TReplaceResult r = app::WritePreferences(Path, p);
  const bool refused = IsNoFile(kind) || kind == THostile::ReadOnly;
  EXPECT_EQ(r.Ok(), !refused) << r.Cause.toStdString();
  EXPECT_EQ(ov::test::FolderEntries(Dir.path()), entries) << "a temporary file was left";
  if (refused) {
    EXPECT_EQ(ov::test::IdentityOf(Path), before);
    EXPECT_TRUE(r.Message(Path).contains(Path));
  } else {
    const QString file = Placed.LinkTarget.isEmpty() ? Path : Placed.LinkTarget;
    EXPECT_EQ(app::ReadPreferences(file).Volume, 0.5);
    if (kind == THostile::LinkToFile) {
      EXPECT_EQ(ov::test::IdentityOf(Path), before) << "the link itself stays";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferencesOverHostileFile,
                         ::testing::ValuesIn(ov::test::AllHostileCases()),
                         [](const ::testing::TestParamInfo<ov::test::THostileCase> &c) {
                           return ov::test::HostileCaseName(c.param);
                         });

} // namespace
