#include "AppPaths.h"

#include <gtest/gtest.h>

namespace {

TEST(IsStreamUrl, LowerCasePrefixAtTheFirstCharacterOnly) {
  EXPECT_TRUE(IsStreamUrl("http://host/a.flv"));
  EXPECT_TRUE(IsStreamUrl("http://"));
  EXPECT_FALSE(IsStreamUrl("HTTP://host/a.flv"));
  EXPECT_FALSE(IsStreamUrl(" http://host/a.flv"));
  EXPECT_FALSE(IsStreamUrl("https://host/a.flv"));
  EXPECT_FALSE(IsStreamUrl("/v/http://a.flv"));
  EXPECT_FALSE(IsStreamUrl(""));
}

TEST(DataDirectory, CanBePointedElsewhereAndBack) {
  const QString usual = DataDirectory();
  SetDataDirectory(QStringLiteral("/tmp/elsewhere"));
  EXPECT_EQ(DataFilePath(QStringLiteral("History.xml")),
            QStringLiteral("/tmp/elsewhere/History.xml"));
  SetDataDirectory(QString());
  EXPECT_EQ(DataDirectory(), usual);
}

} // namespace
