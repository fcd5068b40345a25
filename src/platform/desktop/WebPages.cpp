#include "WebPages.h"

#include "UserDialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <utility>

#ifndef OV_WEB_HOST
#define OV_WEB_HOST "www.orlanview.org"
#endif

namespace desktop {

namespace {

Q_LOGGING_CATEGORY(lcWeb, "ov.desktop.web")

UrlOpener g_opener = nullptr;

constexpr int kOpened = 42;    // any value above 32 means success
constexpr int kNoHandler = 31; // nothing on this desktop opens the address
// An opener still running after this long has handed the address over: some
// run the browser in the foreground and end only with it.
constexpr int kOpenerPatienceMs = 5000;

// The desktop's opener, watched to its end: it starts whatever the desktop
// has, or says there is nothing ("no method available") and exits non-zero,
// which Qt's own opening would count as success. The address is one
// argument; no shell sees it.
void DesktopOpen(const QString &url, ShellOpenDone done) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    // No freedesktop opener: whatever else Qt knows of (a portal).
    done(QDesktopServices::openUrl(QUrl(url)) ? kOpened : kNoHandler);
    return;
  }
  auto *proc = new QProcess(QCoreApplication::instance());
  auto pending = std::make_shared<ShellOpenDone>(std::move(done));
  const auto finish = [pending](int code) {
    if (!*pending)
      return;
    const ShellOpenDone f = std::exchange(*pending, nullptr);
    f(code);
  };
  proc->setProgram(opener);
  proc->setArguments({url});
  proc->setStandardInputFile(QProcess::nullDevice());
  proc->setStandardOutputFile(QProcess::nullDevice());
  QObject::connect(proc, &QProcess::finished, proc,
                   [proc, finish](int exitCode, QProcess::ExitStatus status) {
                     const bool ok = status == QProcess::NormalExit && exitCode == 0;
                     if (!ok)
                       qCWarning(lcWeb).noquote()
                           << "xdg-open failed with" << exitCode << ":"
                           << QString::fromLocal8Bit(proc->readAllStandardError()).trimmed();
                     finish(ok ? kOpened : kNoHandler);
                     proc->deleteLater();
                   });
  QObject::connect(proc, &QProcess::errorOccurred, proc, [proc, finish](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart)
      return;
    qCWarning(lcWeb) << "xdg-open did not start:" << proc->errorString();
    finish(kNoHandler);
    proc->deleteLater();
  });
  QTimer::singleShot(kOpenerPatienceMs, proc, [proc, finish] {
    finish(kOpened);
    // A browser in the foreground must outlive this program: a process
    // object destroyed with the application would end it.
    proc->setParent(nullptr);
  });
  proc->start();
}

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

void ShellOpen(const QString &url, ShellOpenDone done) {
  if (!done)
    done = [](int) {};
  if (g_opener) {
    done(g_opener(url) ? kOpened : kNoHandler);
    return;
  }
  DesktopOpen(url, std::move(done));
}

void OpenWebPage(QWidget *parent, const QString &url) {
  // The answer may come after the window that asked has gone.
  ShellOpen(
      url, [owner = QPointer<QWidget>(parent)](int code) { ReportShellError(owner.data(), code); });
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
