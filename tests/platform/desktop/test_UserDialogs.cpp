#include "ScriptedDialogs.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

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

namespace {

// What the real open dialog shows and matches for the program's own filter
// text, read off the dialog while it is open.
struct OpenDialogSeen {
  QStringList shown;
  QStringList matching;
};

OpenDialogSeen OpenAndRead(const QString &folder, const QString &filter, int pick) {
  OpenDialogSeen seen;
  desktop::SetNextDialogPath(folder);
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog)
      return;
    if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
      for (int i = 0; i < types->count(); ++i)
        seen.shown.append(types->itemText(i));
    }
    dialog->selectNameFilter(desktop::DialogNameFilters(filter).value(pick));
    if (auto *model = dialog->findChild<QFileSystemModel *>())
      seen.matching = model->nameFilters();
    dialog->reject();
  });
  desktop::Dialogs().GetOpenFileName(nullptr, QStringLiteral("Open"), filter,
                                     QStringLiteral("flv"));
  return seen;
}

TEST(FileDialogFilters, AllFilesMatchNamesWithoutADotAndKeepTheirText) {
  const QString filter = QStringLiteral("FLV File(*.flv);;All File(*.*)");
  const QStringList filters = desktop::DialogNameFilters(filter);
  ASSERT_EQ(filters.size(), 2);
  // Every name in a folder, through the patterns each filter ends with.
  const auto matches = [](const QString &entry, const QString &name) {
    const QString patterns = entry.mid(entry.lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
    for (const QString &p : patterns.split(QLatin1Char(' ')))
      if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
              .match(name)
              .hasMatch())
        return true;
    return false;
  };
  const struct {
    const char *name;
    bool flv, all;
  } rows[] = {{"clip.flv", true, true},
              {"README", false, true},
              {"a.b.c", false, true},
              {".hidden", false, true},
              {"clip.flv.part", false, true}};
  for (const auto &r : rows) {
    EXPECT_EQ(matches(filters[0], QString::fromLatin1(r.name)), r.flv) << r.name;
    EXPECT_EQ(matches(filters[1], QString::fromLatin1(r.name)), r.all) << r.name;
  }
  EXPECT_EQ(desktop::FilterFromDialog(filter, filters[1]), QStringLiteral("All File(*.*)"));
  EXPECT_EQ(desktop::FilterFromDialog(filter, filters[0]), QStringLiteral("FLV File(*.flv)"));
  EXPECT_EQ(desktop::DialogNameFilters(QStringLiteral("Any")), QStringList{QStringLiteral("Any")})
      << "a filter without patterns is left alone";
}

TEST(FileDialogFilters, TheRealOpenDialogShowsTheTextsAndMatchesEveryNameForAllFile) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString filter = QStringLiteral("FLV File(*.flv);;All File(*.*)");
  const OpenDialogSeen all = OpenAndRead(dir.path(), filter, 1);
  EXPECT_EQ(all.shown,
            QStringList({QStringLiteral("FLV File(*.flv)"), QStringLiteral("All File(*.*)")}));
  EXPECT_EQ(all.matching, QStringList{QStringLiteral("*")});
  const OpenDialogSeen flv = OpenAndRead(dir.path(), filter, 0);
  EXPECT_EQ(flv.matching, QStringList{QStringLiteral("*.flv")});
}

} // namespace
