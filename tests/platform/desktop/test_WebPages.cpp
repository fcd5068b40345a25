#include "WebPages.h"

#include "UserDialogs.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

struct Recorder final : desktop::IUserDialogs {
  QStringList captions, texts;
  void ShowMessage(QWidget *, desktop::MessageIcon icon, const QString &caption,
                   const QString &text) override {
    EXPECT_EQ(icon, desktop::MessageIcon::Error);
    captions << caption;
    texts << text;
  }
  QString GetOpenFileName(QWidget *, const QString &, const QString &, const QString &) override {
    return {};
  }
  QStringList GetOpenFileNames(QWidget *, const QString &, const QString &) override { return {}; }
  QString GetSaveFileName(QWidget *, const QString &, const QString &, QString *) override {
    return {};
  }
};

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
  Recorder rec;
  desktop::SetDialogs(&rec);
  for (const Row &r : rows) {
    rec.texts.clear();
    rec.captions.clear();
    desktop::ReportShellError(nullptr, r.code);
    const QString expected = QString::fromUtf8(r.text);
    if (expected.isEmpty()) {
      EXPECT_TRUE(rec.texts.isEmpty()) << "code " << r.code;
    } else {
      ASSERT_EQ(rec.texts.size(), 1) << "code " << r.code;
      EXPECT_EQ(rec.texts[0], expected) << "code " << r.code;
      EXPECT_EQ(rec.captions[0], desktop::ApplicationTitle());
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
