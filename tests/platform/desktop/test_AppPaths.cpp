#include "AppPaths.h"

#include <gtest/gtest.h>

namespace {

TEST(DataDirectory, CanBePointedElsewhereAndBack) {
  const QString usual = DataDirectory();
  SetDataDirectory(QStringLiteral("/tmp/elsewhere"));
  EXPECT_EQ(DataFilePath(QStringLiteral("History.xml")),
            QStringLiteral("/tmp/elsewhere/History.xml"));
  SetDataDirectory(QString());
  EXPECT_EQ(DataDirectory(), usual);
}

} // namespace
