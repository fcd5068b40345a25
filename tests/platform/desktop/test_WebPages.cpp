#include "WebPages.h"

#include "ScriptedDialogs.h"
#include "UserDialogs.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

struct Row {
  int code;
  const char *text; // empty: nothing is shown
};

TEST(ShellError, EachCodeShowsItsTextAndOthersNothing) {
  const Row rows[] = {
      {0, "系统内存、资源不足!"},
      {1, ""},
      {2, "文件不存在!"},
      {3, "路径不存在!"},
      {4, ""},
      {5, "未找到文件!"},
      {8, "资源不足完成操作!"},
      {11, "可执行文件已损坏!"},
      {12, ""},
      {25, ""},
      {26, "已存在另外一个版本!"},
      {27, "文件不存在!"},
      {28, "启动DDE失败!"},
      {29, "启动DDE失败!"},
      {30, "启动DDE失败!"},
      {31, "未找到对应文件!"},
      {32, "未找到动态连接库dll!"},
      {33, ""},
      {42, ""},
      {-1, ""},
  };
  ovtest::ScriptedDialogs rec;
  desktop::SetDialogs(&rec);
  for (const Row &r : rows) {
    rec.shown.clear();
    desktop::ReportShellError(nullptr, r.code);
    const QString expected = QString::fromUtf8(r.text);
    if (expected.isEmpty()) {
      EXPECT_TRUE(rec.shown.empty()) << "code " << r.code;
    } else {
      ASSERT_EQ(rec.shown.size(), 1u) << "code " << r.code;
      EXPECT_EQ(rec.shown[0].icon, desktop::MessageIcon::Error) << "code " << r.code;
      EXPECT_EQ(rec.shown[0].text, expected) << "code " << r.code;
      EXPECT_EQ(rec.shown[0].caption, desktop::ApplicationTitle());
    }
  }
  desktop::SetDialogs(nullptr);
}

QString g_opened;
bool g_answer = true;
bool FakeOpen(const QString &url) {
  g_opened = url;
  return g_answer;
}

TEST(WebPages, OpenGoesThroughTheOpenerAndAnswersWithACode) {
  desktop::SetUrlOpener(&FakeOpen);
  const QString url = desktop::WebPageUrl(QStringLiteral("/help/how-to-play-flv-files/"));
  EXPECT_TRUE(url.startsWith(QStringLiteral("http://") + desktop::WebHost() + u'/'));
  g_answer = true;
  EXPECT_GT(desktop::ShellOpen(url), 32);
  EXPECT_EQ(g_opened, url);
  g_answer = false;
  EXPECT_EQ(desktop::ShellOpen(url), 31);
  desktop::SetUrlOpener(nullptr);
}

} // namespace
