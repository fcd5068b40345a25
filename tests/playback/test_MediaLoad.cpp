#include "MediaItem.h"
#include "MediaLoad.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeTarget, FourPassesInOrder) {
  const std::pair<const char *, const char *> rows[] = {
      {"50% a+b&c.flv", "50%25+a%2Bb%26c.flv"},
      {"/v/plain.flv", "/v/plain.flv"},
      {"", ""},
      {"%2B", "%252B"}, // an existing escape is escaped again
      {"a b", "a+b"},   // the blank's "+" is not turned into "%2B"
      {"+&", "%2B%26"}, // the "%" of the new escapes is left alone
      {"  ", "++"},
      {"100%%", "100%25%25"},
      {"C:\\Video\\My clip.flv", "C:\\Video\\My+clip.flv"},
      {"http://h/a.flv?x=1&y=2 3", "http://h/a.flv?x=1%26y=2+3"},
  };
  for (const auto &[in, out] : rows)
    EXPECT_EQ(EscapeTarget(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(BuildLoadOptions, LocalFileSendsElevenItemsInOrder) {
  TFLVItem item;
  item.Info.Width = 320;
  item.Info.Height = 240;
  TPlayParam p(QStringLiteral("."));
  p.AddInt("stale", 1);
  BuildLoadOptions(p, QStringLiteral("C:\\Video\\My clip.flv"), item, false);
  EXPECT_EQ(p.GetFlashVars(),
            QStringLiteral(
                "playerOpts=targetClip*C:\\Video\\My+clip.flv*s||pauseAtFirstFrame*false*b||"
                "fscEvent*true*b||autoLoad*true*b||panelColor*204,222,242*c||keepAspect*true*b||"
                "bufferTime*10.00*f||autoRewind*false*b||minWidth*240*i||"
                "videoWidth*320*i||videoHeight*240*i||"));
}

TEST(BuildLoadOptions, UrlSendsNoSizeAndAutoReplayIsPassed) {
  TFLVItem item;
  item.Info.Width = 320; // left from an earlier file; a URL sends no size
  item.AssignUrl("http://h/live.flv");
  TPlayParam p(QStringLiteral("."));
  BuildLoadOptions(p, QStringLiteral("http://h/live.flv"), item, true);
  EXPECT_TRUE(p.GetFlashVars().endsWith(QStringLiteral("autoRewind*true*b||minWidth*240*i||")))
      << p.GetFlashVars().toStdString();
  EXPECT_FALSE(p.GetFlashVars().contains(QStringLiteral("video")));
}

TEST(BuildLoadOptions, ZeroSizeIsStillSent) {
  TFLVItem item;
  TPlayParam p(QStringLiteral("."));
  BuildLoadOptions(p, QStringLiteral("a.flv"), item, false);
  EXPECT_TRUE(p.GetFlashVars().endsWith(QStringLiteral("videoWidth*0*i||videoHeight*0*i||")));
}

} // namespace
