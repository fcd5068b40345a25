#include "PlayerOptions.h"

#include <PathBytes.h>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

using namespace flash;

namespace {

struct ItemCase {
  const char *name;
  const char *text;
  bool valid;
  const char *itemName;
  const char *value;
  const char *type;
};

void PrintTo(const ItemCase &c, std::ostream *os) {
  *os << c.name;
}

class OptionItemGrammar : public ::testing::TestWithParam<ItemCase> {};

TEST_P(OptionItemGrammar, SplitsAtFirstAndLastStar) {
  const ItemCase &c = GetParam();
  const auto item = parseOptionItem(QString::fromUtf8(c.text));
  ASSERT_EQ(item.has_value(), c.valid);
  if (!c.valid)
    return;
  EXPECT_EQ(item->name.toStdString(), c.itemName);
  EXPECT_EQ(item->value.toStdString(), c.value);
  EXPECT_EQ(item->type.toStdString(), c.type);
}

const ItemCase kItems[] = {
    {"Plain", "minWidth*240*i", true, "minWidth", "240", "i"},
    {"ValueWithStars", "targetClip*/v/a*b*c.flv*s", true, "targetClip", "/v/a*b*c.flv", "s"},
    {"EmptyValue", "name**s", true, "name", "", "s"},
    {"ValueOnlyStars", "x*****s", true, "x", "***", "s"},
    {"ColourCommas", "panelColor*204,222,242*c", true, "panelColor", "204,222,242", "c"},
    {"NoStar", "justtext", false, "", "", ""},
    {"OneStar", "name*value", false, "", "", ""},
    {"EmptyName", "*value*s", false, "", "", ""},
    {"Empty", "", false, "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, OptionItemGrammar, ::testing::ValuesIn(kItems),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(OptionItemsText, ItemsEndInDoubleBarAndMalformedPiecesAreSkipped) {
  const auto items =
      parseOptionItems(QStringLiteral("a*1*i||garbage||b*x*y*s||||c*true*b||tail*9*i"));
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0].name, "a");
  EXPECT_EQ(items[1].value, "x*y");
  EXPECT_EQ(items[2].name, "c");
  // A last item whose terminator was lost still counts.
  EXPECT_EQ(items[3].name, "tail");
  EXPECT_TRUE(parseOptionItems(QString()).isEmpty());
}

TEST(FlashVarsText, FindsThePlayerOptsVariable) {
  EXPECT_EQ(flashVar(QStringLiteral("playerOpts=a*1*i||"), "playerOpts"), "a*1*i||");
  EXPECT_EQ(flashVar(QStringLiteral("x=1&playerOpts=a=b*1*i||&y=2"), "playerOpts"), "a=b*1*i||");
  EXPECT_EQ(flashVar(QStringLiteral("playerOptsX=1"), "playerOpts"), "");
  EXPECT_EQ(flashVar(QString(), "playerOpts"), "");
}

struct UnescapeCase {
  const char *name;
  const char *escaped;
  const char *plain;
};

void PrintTo(const UnescapeCase &c, std::ostream *os) {
  *os << c.name;
}

class TargetUnescaping : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(TargetUnescaping, InvertsTheHostEscaping) {
  EXPECT_EQ(unescapeTarget(QString::fromUtf8(GetParam().escaped)).toStdString(), GetParam().plain);
}

const UnescapeCase kUnescape[] = {
    {"Unchanged", "/home/u/clip.flv", "/home/u/clip.flv"},
    {"PlusIsBlank", "My+clip.flv", "My clip.flv"},
    {"EncodedPlus", "a%2Bb.flv", "a+b.flv"},
    {"EncodedPercent", "50%25.flv", "50%.flv"},
    {"EncodedAmpersand", "a%26b.flv", "a&b.flv"},
    {"AllFour", "50%25+a%2Bb%26c.flv", "50% a+b&c.flv"},
    {"PercentOfEncodedPlus", "%252B", "%2B"},
    {"LowerCaseHex", "a%2bb", "a+b"},
    {"Stars", "/v/a*b.flv", "/v/a*b.flv"},
    {"ItemCharacters", "/v/x%2As%7C%7CminWidth%2A9%2Ai%7C%7C.flv", "/v/x*s||minWidth*9*i||.flv"},
    {"Utf8Bytes", "caf%C3%A9.flv", "caf\xC3\xA9.flv"},
    {"RawNonAscii", "\xC3\xA9t\xC3\xA9+1.flv", "\xC3\xA9t\xC3\xA9 1.flv"},
    {"LonePercentKept", "100%", "100%"},
    {"BadHexKept", "%zz%4", "%zz%4"},
    {"Url", "http://127.0.0.1:8080/a+b.flv?x=1%26y=2", "http://127.0.0.1:8080/a b.flv?x=1&y=2"},
};

INSTANTIATE_TEST_SUITE_P(Table, TargetUnescaping, ::testing::ValuesIn(kUnescape),
                         [](const auto &row) { return std::string(row.param.name); });

struct ApplyCase {
  const char *name;
  const char *item;
  bool applied;
  std::function<bool(const ControlBarOptions &)> check;
};

void PrintTo(const ApplyCase &c, std::ostream *os) {
  *os << c.name;
}

class ApplyingItems : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyingItems, SetsTheOptionOrLeavesAllAlone) {
  const ApplyCase &c = GetParam();
  ControlBarOptions o;
  const auto item = parseOptionItem(QString::fromUtf8(c.item));
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(applyOption(o, *item), c.applied);
  EXPECT_TRUE(c.check(o));
}

const ControlBarOptions kDefaults;

const ApplyCase kApply[] = {
    {"TargetClip", "targetClip*My+clip%2B.flv*s", true,
     [](const auto &o) { return o.targetClip == "My clip+.flv"; }},
    {"PauseAtFirstFrame", "pauseAtFirstFrame*true*b", true,
     [](const auto &o) { return o.pauseAtFirstFrame; }},
    {"AutoLoadFalse", "autoLoad*false*b", true, [](const auto &o) { return !o.autoLoad; }},
    {"FscEvent", "fscEvent*true*b", true, [](const auto &o) { return o.fscEvent; }},
    {"PanelColor", "panelColor*10,20,30*c", true,
     [](const auto &o) { return o.panelColor == QColor(10, 20, 30); }},
    {"KeepAspectFalse", "keepAspect*false*b", true, [](const auto &o) { return !o.keepAspect; }},
    {"BufferTimePoint", "bufferTime*10.50*f", true,
     [](const auto &o) { return o.bufferTimeSec == 10.5; }},
    {"BufferTimeComma", "bufferTime*2,25*f", true,
     [](const auto &o) { return o.bufferTimeSec == 2.25; }},
    {"BufferTimeNegativeIsZero", "bufferTime*-1.00*f", true,
     [](const auto &o) { return o.bufferTimeSec == 0.0; }},
    {"AutoRewind", "autoRewind*true*b", true, [](const auto &o) { return o.autoRewind; }},
    {"MinWidth", "minWidth*240*i", true, [](const auto &o) { return o.minWidth == 240; }},
    {"VideoSize", "videoWidth*320*i", true, [](const auto &o) { return o.videoWidth == 320; }},
    {"VideoHeight", "videoHeight*240*i", true, [](const auto &o) { return o.videoHeight == 240; }},
    {"HideDelay", "hideDelay*8000*i", true, [](const auto &o) { return o.hideDelayMs == 8000; }},
    {"PlayerAutoHide", "playerAutoHide*true*b", true,
     [](const auto &o) { return o.playerAutoHide; }},
    {"AutoHideMouse", "autoHideMouse*true*b", true, [](const auto &o) { return o.autoHideMouse; }},
    {"PlayerOverMovie", "playerOverMovie*true*b", true,
     [](const auto &o) { return o.playerOverMovie; }},
    {"UnknownName", "volume*5*i", false,
     [](const auto &o) { return o.minWidth == kDefaults.minWidth; }},
    {"WrongTypeLetter", "minWidth*240*s", false, [](const auto &o) { return o.minWidth == 0; }},
    {"BoolNotABool", "autoRewind*yes*b", false, [](const auto &o) { return !o.autoRewind; }},
    {"IntNotAnInt", "minWidth*12px*i", false, [](const auto &o) { return o.minWidth == 0; }},
    {"FloatTwoSeparators", "bufferTime*1.000,5*f", false,
     [](const auto &o) { return o.bufferTimeSec == kDefaults.bufferTimeSec; }},
    {"ColourOutOfRange", "panelColor*256,0,0*c", false,
     [](const auto &o) { return o.panelColor == kDefaults.panelColor; }},
    {"ColourTwoParts", "panelColor*1,2*c", false,
     [](const auto &o) { return o.panelColor == kDefaults.panelColor; }},
    {"NameIsCaseSensitive", "AutoRewind*true*b", false,
     [](const auto &o) { return !o.autoRewind; }},
};

INSTANTIATE_TEST_SUITE_P(Table, ApplyingItems, ::testing::ValuesIn(kApply),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(OptionsFromFlashVars, ReadsWhatTheHostSendsForALocalFile) {
  const QString vars = QStringLiteral(
      "playerOpts=targetClip*/media/My+clip*1.flv*s||pauseAtFirstFrame*false*b||fscEvent*true*b||"
      "autoLoad*true*b||panelColor*204,222,242*c||keepAspect*true*b||bufferTime*10,00*f||"
      "autoRewind*false*b||minWidth*240*i||videoWidth*320*i||videoHeight*240*i||");
  const ControlBarOptions o = optionsFromFlashVars(vars);
  EXPECT_EQ(o.targetClip, "/media/My clip*1.flv");
  EXPECT_FALSE(o.pauseAtFirstFrame);
  EXPECT_TRUE(o.fscEvent);
  EXPECT_TRUE(o.autoLoad);
  EXPECT_EQ(o.panelColor, QColor(204, 222, 242));
  EXPECT_TRUE(o.keepAspect);
  EXPECT_DOUBLE_EQ(o.bufferTimeSec, 10.0);
  EXPECT_FALSE(o.autoRewind);
  EXPECT_EQ(o.minWidth, 240);
  EXPECT_EQ(o.videoWidth, 320);
  EXPECT_EQ(o.videoHeight, 240);
}

TEST(OptionsFromFlashVars, WithoutPlayerOptsGivesTheDefaults) {
  const ControlBarOptions o = optionsFromFlashVars(QStringLiteral("other=1"));
  EXPECT_TRUE(o.targetClip.isEmpty());
  EXPECT_EQ(o.fscEvent, kDefaults.fscEvent);
  EXPECT_EQ(o.minWidth, kDefaults.minWidth);
}

// A name that is not valid UTF-8 travels as escaped bytes and comes back with
// every byte, whether it arrives raw or percent-encoded.
TEST(TargetUnescapingBytes, KeepsANameThatIsNotUtf8) {
  const QByteArray bytes("/v/caf\xe9 \xff.flv");
  const QString name = desktop::PathFromBytes(bytes);
  EXPECT_EQ(desktop::PathToBytes(unescapeTarget(name)), bytes);
  EXPECT_EQ(desktop::PathToBytes(unescapeTarget(QStringLiteral("/v/caf%E9+%FF.flv"))), bytes);
}

} // namespace
