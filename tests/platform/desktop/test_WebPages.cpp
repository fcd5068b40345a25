#include "WebPages.h"

#include "ScriptedDialogs.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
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

int OpenAndWait(const QString &url) {
  int code = -1;
  desktop::ShellOpen(url, [&code](int c) { code = c; });
  QDeadlineTimer deadline(20000);
  while (code == -1 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return code;
}

TEST(WebPages, OpenGoesThroughTheOpenerAndAnswersWithACode) {
  desktop::SetUrlOpener(&FakeOpen);
  const QString url = desktop::WebPageUrl(QStringLiteral("/help/how-to-play-flv-files/"));
  EXPECT_TRUE(url.startsWith(QStringLiteral("http://") + desktop::WebHost() + u'/'));
  g_answer = true;
  EXPECT_GT(OpenAndWait(url), 32);
  EXPECT_EQ(g_opened, url);
  g_answer = false;
  EXPECT_EQ(OpenAndWait(url), 31);
  desktop::SetUrlOpener(nullptr);
}

// The desktop's own opener, stood in for by a script of that name first on
// the search path: what it does with the address and how it ends.
class DesktopOpener : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_path = qEnvironmentVariable("PATH");
    qputenv("PATH", (m_dir.path() + u':' + m_path).toLocal8Bit());
  }
  void TearDown() override { qputenv("PATH", m_path.toLocal8Bit()); }
  void Opener(const char *body) {
    QFile f(m_dir.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\n") + body + '\n');
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  QString Argument() const {
    QFile f(m_dir.filePath(QStringLiteral("arg")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QTemporaryDir m_dir;
  QString m_path;
};

TEST_F(DesktopOpener, ANonZeroExitIsNoAssociationAndIsReported) {
  // What xdg-open says on a desktop without a browser.
  Opener("echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3");
  const QString url = desktop::WebPageUrl(QStringLiteral("/help/how-to-play-flv-files/"));
  EXPECT_EQ(OpenAndWait(url), 31);

  ovtest::ScriptedDialogs rec;
  desktop::SetDialogs(&rec);
  bool answered = false;
  desktop::OpenWebPage(nullptr, url);
  desktop::ShellOpen(url, [&answered](int) { answered = true; });
  QDeadlineTimer deadline(20000);
  while ((!answered || rec.shown.empty()) && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  desktop::SetDialogs(nullptr);
  ASSERT_EQ(rec.shown.size(), 1u);
  EXPECT_EQ(rec.shown[0].text, QStringLiteral("未找到对应文件!"));
  EXPECT_EQ(rec.shown[0].icon, desktop::MessageIcon::Error);
}

TEST_F(DesktopOpener, AZeroExitIsSuccessAndTheAddressIsOneArgument) {
  const QString dir = m_dir.path();
  Opener(QByteArray("printf %s \"$*\" > '" + dir.toLocal8Bit() + "/arg'; exit 0").constData());
  // Characters a shell would act on arrive as they are.
  const QString url = QStringLiteral("http://h/a b;c$(x)&d.flv");
  EXPECT_GT(OpenAndWait(url), 32);
  EXPECT_EQ(Argument(), url);
}

} // namespace
