#include "uPlayParam.h"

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
    {"StringNotEscaped", [](TPlayParam &p) { p.AddString("targetClip", "a*b||c d&e%"); },
     "playerOpts=targetClip*a*b||c d&e%*s||"},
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
