#pragma once

#include <QString>

#include <functional>

class QWidget;

// The maker's web pages and how a failure to open one is told to the user.
namespace desktop {

// The one host of the help, support and home pages (the OV_WEB_HOST build setting).
QString WebHost();
// "http://" + WebHost() + path.
QString WebPageUrl(const QString &path);

// Opens an address in the desktop's browser, without waiting for it. `done`
// gets the answer once, at once or when the desktop's opener has ended, in
// the codes the program reports failures with: above 32 is success, 31 means
// nothing could open it (no opener, or one that failed: no browser).
using ShellOpenDone = std::function<void(int code)>;
void ShellOpen(const QString &url, ShellOpenDone done);
// ShellOpen, and a failure shown by ReportShellError over `parent` (or over
// nothing, should `parent` be gone by then).
void OpenWebPage(QWidget *parent, const QString &url);
// Replaceable so tests open nothing (the answer is at once: opened or not);
// nullptr goes back to the desktop's opener.
using UrlOpener = bool (*)(const QString &url);
void SetUrlOpener(UrlOpener opener);

// The message for a failed open's code, empty for success and unlisted codes.
QString ShellErrorText(int code);
// Shows ShellErrorText(code), when there is one, in an error box captioned with
// the application's title, through the dialogs seam.
void ReportShellError(QWidget *parent, int code);

} // namespace desktop
