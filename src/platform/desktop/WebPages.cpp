#include "WebPages.h"

#include "UserDialogs.h"

#include <QDesktopServices>
#include <QUrl>

#ifndef OV_WEB_HOST
#define OV_WEB_HOST "www.orlanview.org"
#endif

namespace desktop {

namespace {

bool DesktopOpen(const QString &url) {
  return QDesktopServices::openUrl(QUrl(url));
}

UrlOpener g_opener = nullptr;

constexpr int kOpened = 42;    // any value above 32 means success
constexpr int kNoHandler = 31; // nothing on this desktop opens the address

} // namespace

QString WebHost() {
  return QStringLiteral(OV_WEB_HOST);
}

QString WebPageUrl(const QString &path) {
  return QStringLiteral("http://") + WebHost() + path;
}

void SetUrlOpener(UrlOpener opener) {
  g_opener = opener;
}

int ShellOpen(const QString &url) {
  const bool ok = g_opener ? g_opener(url) : DesktopOpen(url);
  return ok ? kOpened : kNoHandler;
}

QString ShellErrorText(int code) {
  switch (code) {
  case 0:
    return QStringLiteral("系统内存、资源不足!");
  case 2:
  case 27:
    return QStringLiteral("文件不存在!");
  case 3:
    return QStringLiteral("路径不存在!");
  case 5:
    return QStringLiteral("未找到文件!");
  case 8:
    return QStringLiteral("资源不足完成操作!");
  case 11:
    return QStringLiteral("可执行文件已损坏!");
  case 26:
    return QStringLiteral("已存在另外一个版本!");
  case 28:
  case 29:
  case 30:
    return QStringLiteral("启动DDE失败!");
  case 31:
    return QStringLiteral("未找到对应文件!");
  case 32:
    return QStringLiteral("未找到动态连接库dll!");
  default:
    return {};
  }
}

void ReportShellError(QWidget *parent, int code) {
  const QString text = ShellErrorText(code);
  if (!text.isEmpty())
    Dialogs().ShowMessage(parent, MessageIcon::Error, ApplicationTitle(), text);
}

} // namespace desktop
