#include "MainFormFixture.h"

#include "PlayerControlHost.h"
#include "Preferences.h"
#include "Resume.h"

#include <QFile>

namespace {

using app::TResumeList;

struct ResumeCase {
  const char *name;
  QString target;
  int64_t leftAt, duration;
  std::optional<int64_t> resumesAt;
};

class ResumeRules : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(ResumeRules, DecideWhereAFileGoesOnFrom) {
  const ResumeCase &c = GetParam();
  TResumeList list;
  list.Remember(c.target, c.leftAt, c.duration);
  EXPECT_EQ(list.ResumeAt(c.target, c.duration), c.resumesAt);
  EXPECT_EQ(list.Entries().size(), c.resumesAt ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResumeRules,
    ::testing::Values(ResumeCase{"Middle", "/v/a.flv", 65000, 300000, 65000},
                      ResumeCase{"UnderTenSeconds", "/v/a.flv", 9000, 300000, std::nullopt},
                      ResumeCase{"ExactlyTenSeconds", "/v/a.flv", 10000, 300000, std::nullopt},
                      ResumeCase{"JustPastTen", "/v/a.flv", 10001, 300000, 10001},
                      ResumeCase{"NearTheEnd", "/v/a.flv", 291000, 300000, std::nullopt},
                      ResumeCase{"AtTheEnd", "/v/a.flv", 300000, 300000, std::nullopt},
                      ResumeCase{"ShortFile", "/v/a.flv", 12000, 20000, std::nullopt},
                      ResumeCase{"UnknownLength", "/v/a.flv", 50000, 0, 50000},
                      ResumeCase{"Stream", "http://h/live.flv", 65000, 300000, std::nullopt}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ResumeList, NewestFirstOldestDroppedAndAStartOverForgets) {
  TResumeList list;
  for (int i = 0; i < TResumeList::kMaxEntries + 5; ++i)
    list.Remember(QStringLiteral("/v/%1.flv").arg(i), 20000 + i, 600000);
  ASSERT_EQ(list.Entries().size(), size_t(TResumeList::kMaxEntries));
  EXPECT_EQ(list.Entries().front().Target,
            QStringLiteral("/v/%1.flv").arg(TResumeList::kMaxEntries + 4));
  // The first five were the oldest.
  EXPECT_FALSE(list.ResumeAt("/v/4.flv", 600000));
  EXPECT_TRUE(list.ResumeAt("/v/5.flv", 600000));
  // Played again and left near its start: forgotten, not kept at the old place.
  list.Remember("/v/5.flv", 3000, 600000);
  EXPECT_FALSE(list.ResumeAt("/v/5.flv", 600000));
  // Left again elsewhere: one entry, at the front.
  list.Remember("/v/6.flv", 40000, 600000);
  EXPECT_EQ(list.Entries().front(), (TResumeList::TEntry{"/v/6.flv", 40000}));
  EXPECT_EQ(std::count_if(list.Entries().begin(), list.Entries().end(),
                          [](const auto &e) { return e.Target == "/v/6.flv"; }),
            1);
}

TEST(PreferencesFile, RoundTripsAndChecksWhatItReads) {
  QTemporaryDir dir;
  const QString path = dir.filePath(app::kPreferencesFileName);
  // Missing: the defaults.
  EXPECT_EQ(app::ReadPreferences(path).Volume, 1.0);
  app::TPreferences p;
  p.Volume = 0.35;
  p.Muted = true;
  p.LastFolder = "/home/u/Videos";
  p.Positions.Remember("/v/a.flv", 42000, 100000);
  ASSERT_TRUE(app::WritePreferences(path, p));
  const app::TPreferences back = app::ReadPreferences(path);
  EXPECT_DOUBLE_EQ(back.Volume, 0.35);
  EXPECT_TRUE(back.Muted);
  EXPECT_EQ(back.LastFolder, "/home/u/Videos");
  EXPECT_EQ(back.Positions.Entries(), p.Positions.Entries());

  // Values that do not fit are dropped, one by one; the rest is kept.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(R"({"volume": 7, "muted": "yes", "lastFolder": 3, "positions": [
      {"target": "/v/ok.flv", "positionMs": 30000},
      {"target": "http://h/s.flv", "positionMs": 30000},
      {"target": "/v/neg.flv", "positionMs": -5},
      {"target": 12, "positionMs": 30000},
      {"target": "/v/ok.flv", "positionMs": 50000},
      "junk"]})");
  f.close();
  const app::TPreferences checked = app::ReadPreferences(path);
  EXPECT_DOUBLE_EQ(checked.Volume, 1.0);
  EXPECT_FALSE(checked.Muted);
  EXPECT_EQ(checked.LastFolder, QString());
  EXPECT_EQ(checked.Positions.Entries(), (std::vector<TResumeList::TEntry>{{"/v/ok.flv", 30000}}));
  // Not JSON at all: the defaults.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("\x01\x02 not json");
  f.close();
  EXPECT_TRUE(app::ReadPreferences(path).Positions.Entries().empty());
}

class ResumeForm : public MainFormTest {};

TEST_F(ResumeForm, AFileLeftInTheMiddleResumesThereAndTheSettingsFileStaysSevenBytes) {
  QTemporaryDir media;
  const QString a = media.filePath("a.flv");
  ASSERT_TRUE(QFile::copy(fx("resume_30s.flv"), a));
  {
    TfrmMain &w = make();
    clock->setLimit(clock->now());
    ASSERT_TRUE(w.OpenMedia(a, true));
    // The engine's own word that this file is open and seekable, not only
    // the control's.
    ASSERT_TRUE(waitFor(
        [&] { return w.flashPlayer->hasMediaInfo() && w.flashPlayer->engine().info().seekable; }));
    // The seek lands on the key frame at or before 16 s (one every 2 s from
    // 50 ms: 14.05 s), well past the ten seconds a resume needs.
    w.flashPlayer->seek(16000);
    ASSERT_TRUE(waitFor([&] { return w.flashPlayer->engine().positionMs() == 14050; }))
        << w.flashPlayer->engine().positionMs();
    form.reset(); // closing remembers where it was left, and the volume
  }
  EXPECT_EQ(QFileInfo(data("vevuredu.dat")).size(), 7);
  ASSERT_TRUE(QFile::exists(data(app::kPreferencesFileName)));
  {
    TfrmMain &w = make();
    clock->setLimit(clock->now());
    ASSERT_TRUE(w.OpenMedia(a, true));
    ASSERT_TRUE(waitFor([&] { return w.flashPlayer->osdText().startsWith("Resumed at 0:1"); }))
        << w.flashPlayer->osdText().toStdString();
    EXPECT_GE(w.flashPlayer->engine().positionMs(), 12000);
    // Home goes back to the very start.
    w.flashPlayer->setFocus();
    QTest::keyClick(w.flashPlayer, Qt::Key_Home);
    EXPECT_LT(w.flashPlayer->positionMs(), 1000);
    // Left near the start now: the next open starts from the start.
    form.reset();
  }
  TfrmMain &w = make();
  ASSERT_TRUE(w.Preferences().Positions.Entries().empty());
}

TEST_F(ResumeForm, VolumeAndMuteSurviveARestart) {
  {
    TfrmMain &w = make();
    w.flashPlayer->setSoundLevel(0.3, true);
    form.reset();
  }
  TfrmMain &w = make();
  EXPECT_DOUBLE_EQ(w.flashPlayer->volume(), 0.3);
  EXPECT_TRUE(w.flashPlayer->muted());
}

} // namespace
