#pragma once

#include <QString>

class QWidget;

// The maker's web pages and how a failure to open one is told to the user.
namespace desktop {

// The one host of the help, support and home pages (the OV_WEB_HOST build setting).
QString WebHost();
// "http://" + WebHost() + path.
QString WebPageUrl(const QString &path);

// Opens an address in the desktop's browser. The answer follows the codes the
// program reports failures with: above 32 is success, 31 means nothing could
// open it.
int ShellOpen(const QString &url);
// Replaceable so tests open nothing; nullptr goes back to the desktop's opener.
using UrlOpener = bool (*)(const QString &url);
void SetUrlOpener(UrlOpener opener);

// The message for a failed open's code, empty for success and unlisted codes.
QString ShellErrorText(int code);
// Shows ShellErrorText(code), when there is one, in an error box captioned with
// the application's title, through the dialogs seam.
void ReportShellError(QWidget *parent, int code);

} // namespace desktop
