#include "PlayerOptionsText.h"

#include "MediaLoad.h"
#include "PlayerOptions.h"
#include "ShockwaveFlash.h"
#include "TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct OptionsCase {
  const char *name;
  std::function<void(TPlayParam &)> build;
  const char *expected;
};

class PlayParamItems : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(PlayParamItems, GivesExactFlashVars) {
  TPlayParam p(QStringLiteral("."));
  GetParam().build(p);
  EXPECT_EQ(p.GetFlashVars().toStdString(), GetParam().expected);
}

const OptionsCase kCases[] = {
    {"Fresh", [](TPlayParam &) {}, "playerOpts="},
    {"BoolThenInt",
     [](TPlayParam &p) {
       p.AddBool("keepAspect", true);
       p.AddInt("minWidth", 240);
     },
     "playerOpts=keepAspect*true*b||minWidth*240*i||"},
    {"BoolFalse", [](TPlayParam &p) { p.AddBool("pauseAtFirstFrame", false); },
     "playerOpts=pauseAtFirstFrame*false*b||"},
    {"FloatWhole", [](TPlayParam &p) { p.AddFloat("bufferTime", 10); },
     "playerOpts=bufferTime*10.00*f||"},
    {"FloatNegative", [](TPlayParam &p) { p.AddFloat("x", -1.5); }, "playerOpts=x*-1.50*f||"},
    {"FloatRoundsUp", [](TPlayParam &p) { p.AddFloat("x", 2.999); }, "playerOpts=x*3.00*f||"},
    {"FloatNoGrouping", [](TPlayParam &p) { p.AddFloat("x", 1234567.125); },
     "playerOpts=x*1234567.13*f||"},
    {"IntNegative", [](TPlayParam &p) { p.AddInt("x", -20); }, "playerOpts=x*-20*i||"},
    {"IntZero", [](TPlayParam &p) { p.AddInt("x", 0); }, "playerOpts=x*0*i||"},
    {"IntExtremes",
     [](TPlayParam &p) {
       p.AddInt("lo", INT32_MIN);
       p.AddInt("hi", INT32_MAX);
     },
     "playerOpts=lo*-2147483648*i||hi*2147483647*i||"},
    {"StringEmpty", [](TPlayParam &p) { p.AddString("name", ""); }, "playerOpts=name**s||"},
    {"StringWithoutItemCharactersUnchanged",
     [](TPlayParam &p) { p.AddString("targetClip", "c d&e%+.flv"); },
     "playerOpts=targetClip*c d&e%+.flv*s||"},
    {"StringItemCharactersEscaped", [](TPlayParam &p) { p.AddString("targetClip", "a*b||c|"); },
     "playerOpts=targetClip*a%2Ab%7C%7Cc%7C*s||"},
    {"ColorFromLoadMovie", [](TPlayParam &p) { p.AddColor("panelColor", 15916748); },
     "playerOpts=panelColor*204,222,242*c||"},
    {"ColorPureRed", [](TPlayParam &p) { p.AddColor("c", 255); }, "playerOpts=c*255,0,0*c||"},
    {"ColorPureBlue", [](TPlayParam &p) { p.AddColor("c", 16711680); }, "playerOpts=c*0,0,255*c||"},
    {"ColorTopByteIgnored", [](TPlayParam &p) { p.AddColor("c", 0x7F010203); },
     "playerOpts=c*3,2,1*c||"},
    {"ClearEmpties",
     [](TPlayParam &p) {
       p.AddInt("x", 1);
       p.Clear();
     },
     "playerOpts="},
    {"ClearThenReuse",
     [](TPlayParam &p) {
       p.AddInt("x", 1);
       p.Clear();
       p.AddBool("y", true);
     },
     "playerOpts=y*true*b||"},
};

INSTANTIATE_TEST_SUITE_P(Table, PlayParamItems, ::testing::ValuesIn(kCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(PlayParam, GetFlashVarsLeavesOptionsUnchanged) {
  TPlayParam p(QStringLiteral("."));
  p.AddString("targetClip", "movie.flv");
  const QString first = p.GetFlashVars();
  EXPECT_EQ(p.GetFlashVars(), first);
  EXPECT_EQ(first, QStringLiteral("playerOpts=targetClip*movie.flv*s||"));
}

TEST(PlayParam, FloatUsesTheGivenDecimalSeparator) {
  TPlayParam p(QStringLiteral(","));
  p.AddFloat("bufferTime", 10);
  p.AddFloat("x", -1.5);
  EXPECT_EQ(p.GetFlashVars(), QStringLiteral("playerOpts=bufferTime*10,00*f||x*-1,50*f||"));
}

TEST(PlayParam, SystemColorBecomesItsFixedEquivalent) {
  TPlayParam p(QStringLiteral("."));
  p.AddColor("face", syscolor::Of(syscolor::BtnFace));
  p.AddColor("hilite", syscolor::Of(syscolor::Highlight));
  p.AddColor("unknown", static_cast<syscolor::TColor>(0x800000FF));
  EXPECT_EQ(p.GetFlashVars(), QStringLiteral("playerOpts=face*212,208,200*c||"
                                             "hilite*10,36,106*c||unknown*0,0,0*c||"));
}

} // namespace

namespace {

// Names the options text would otherwise read as items of its own.
const char *const kHostileNames[] = {
    "a||b.flv",         "x*s||minWidth*9999*i||.flv",       "star*.flv", "|lead and trail|.flv",
    "50% a+b&c||*.flv", "playerOpts=evil&targetClip=x.flv",
};

// The text a load sends for a target, as the control reads it back.
flash::ControlBarOptions sentAndRead(const QString &target) {
  TPlayParam p(QStringLiteral("."));
  p.AddString(QStringLiteral("targetClip"), EscapeTarget(target));
  p.AddBool(QStringLiteral("fscEvent"), true);
  p.AddInt(QStringLiteral("minWidth"), 240);
  return flash::optionsFromFlashVars(p.GetFlashVars());
}

} // namespace

TEST(PlayParamTarget, EveryNameReadsBackAsItselfAndAddsNoItem) {
  for (const char *n : kHostileNames) {
    const QString target = QStringLiteral("/v/") + QString::fromUtf8(n);
    const flash::ControlBarOptions o = sentAndRead(target);
    EXPECT_EQ(o.targetClip, target) << n;
    EXPECT_EQ(o.minWidth, 240) << n;
    EXPECT_TRUE(o.fscEvent) << n;
  }
}

TEST(PlayParamTarget, ANameWithoutItemCharactersKeepsTodaysText) {
  TPlayParam p(QStringLiteral("."));
  p.AddString(QStringLiteral("targetClip"), EscapeTarget(QStringLiteral("C:\\Video\\My clip.flv")));
  EXPECT_EQ(p.GetFlashVars().toStdString(), "playerOpts=targetClip*C:\\Video\\My+clip.flv*s||");
}

// The whole way: a real file under such a name, loaded into the control,
// plays as itself.
TEST(PlayParamTarget, AFileUnderSuchANamePlays) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char *n : {"a||b.flv", "x*s||minWidth*9999*i||.flv"}) {
    const QString path = dir.filePath(QString::fromUtf8(n));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(ov::test::fixture("h263_10s.flv")), path)) << n;
    TShockwaveFlash flash;
    flash.resize(320, 277);
    flash.setAudioOutputEnabled(false);
    flash.setEngineClock(std::make_shared<media::TestClock>());
    TPlayParam p(QStringLiteral("."));
    p.AddString(QStringLiteral("targetClip"), EscapeTarget(path));
    p.AddBool(QStringLiteral("pauseAtFirstFrame"), true);
    p.AddInt(QStringLiteral("minWidth"), 240);
    flash.setFlashVars(p.GetFlashVars());
    flash.setMovie(QStringLiteral("ControlBar.swf"));
    EXPECT_EQ(flash.options().targetClip, path) << n;
    EXPECT_EQ(flash.options().minWidth, 240) << n;
    // The engine's picture can be there before its report of the opening has
    // reached the control: both are waited for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return (flash.hasMediaInfo() && !flash.engine().currentFrame().isNull()) ||
                 !flash.errorText().isEmpty();
        },
        10000))
        << n;
    EXPECT_TRUE(flash.errorText().isEmpty()) << n << ": " << flash.errorText().toStdString();
    EXPECT_TRUE(flash.hasMediaInfo()) << n;
    EXPECT_EQ(flash.mediaInfo().videoSize, QSize(320, 240)) << n;
  }
}
