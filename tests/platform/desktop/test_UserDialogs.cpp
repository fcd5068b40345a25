#include "ScriptedDialogs.h"
#include "UserDialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ApplicationTitle, FromExecutableName) {
  const std::pair<const char *, const char *> rows[] = {
      // The first letter stays as it is; every one after it is lowered.
      {"/usr/bin/orlanview", "orlanview"}, {"/opt/x/ORLANVIEW", "Orlanview"},
      {"/opt/x/orlan.view.bin", "orlan"},  {"C:/Programs/FlvPlayer.exe", "Flvplayer"},
      {"relative/oRLAN", "orlan"},         {"/opt/.hidden", ""},
  };
  for (const auto &[path, title] : rows)
    EXPECT_EQ(desktop::ApplicationTitleFor(QString::fromLatin1(path)), QString::fromLatin1(title))
        << path;
}

using RecordingDialogs = ovtest::ScriptedDialogs;

TEST(RunGuarded, ShowsEscapedExceptionInTheErrorBoxAndGoesOn) {
  RecordingDialogs dialogs;
  desktop::SetDialogs(&dialogs);
  EXPECT_TRUE(desktop::RunGuarded([] {}));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(
      desktop::RunGuarded([] { throw std::runtime_error("Cannot read \"History.xml\": déjà"); }));
  EXPECT_FALSE(desktop::RunGuarded([] { throw 42; }));
  desktop::SetDialogs(nullptr);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].icon, desktop::MessageIcon::Error);
  EXPECT_EQ(dialogs.shown[0].caption, desktop::ApplicationTitle());
  EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8("Cannot read \"History.xml\": déjà"));
  EXPECT_FALSE(dialogs.shown[1].text.isEmpty());
}

} // namespace

namespace {

TEST(DialogPlaces, TheNextDialogStartsWhereTheLastChoiceWas) {
  desktop::SetDialogFolder(QStringLiteral("/v/kept"));
  EXPECT_EQ(desktop::TakeDialogStartPath(), QStringLiteral("/v/kept"));
  desktop::NoteDialogChoice(QStringLiteral("/v/other/clip.flv"));
  EXPECT_EQ(desktop::DialogFolder(), QStringLiteral("/v/other"));
  // A path for the next dialog only: a save dialog's last name.
  desktop::SetNextDialogPath(QStringLiteral("/v/shots/shot.bmp"));
  EXPECT_EQ(desktop::TakeDialogStartPath(), QStringLiteral("/v/shots/shot.bmp"));
  EXPECT_EQ(desktop::TakeDialogStartPath(), QStringLiteral("/v/other"));
  desktop::NoteDialogChoice(QString());
  EXPECT_EQ(desktop::DialogFolder(), QStringLiteral("/v/other")) << "a cancel changes nothing";
  desktop::SetDialogFolder(QString());
}

} // namespace
