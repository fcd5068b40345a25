#pragma once

// Every dialog and message box the program shows goes through this one seam,
// so tests can answer them without a person and without blocking.

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QWidget;

namespace desktop {

// None: a plain box with no icon at all.
enum class MessageIcon { Information, Warning, Error, None };

class IUserDialogs {
public:
  virtual ~IUserDialogs() = default;
  virtual void ShowMessage(QWidget *parent, MessageIcon icon, const QString &caption,
                           const QString &text) = 0;
  // Empty result (or list) when the user cancels. One existing file; a name
  // typed without an extension gets defaultSuffix (none when it is empty).
  virtual QString GetOpenFileName(QWidget *parent, const QString &title, const QString &filter,
                                  const QString &defaultSuffix) = 0;
  virtual QStringList GetOpenFileNames(QWidget *parent, const QString &title,
                                       const QString &filter) = 0;
  // selectedFilter is in and out: the filter shown first, then the one chosen.
  // It does not ask about replacing an existing file: the caller knows the
  // final name (an extension it adds) and asks itself (AskYesNo).
  virtual QString GetSaveFileName(QWidget *parent, const QString &title, const QString &filter,
                                  QString *selectedFilter) = 0;
  // A folder to put results in, starting at `start`; empty when cancelled.
  // Fakes that do not answer it cancel.
  virtual QString GetExistingDirectory(QWidget *parent, const QString &title,
                                       const QString &start) {
    (void)parent, (void)title, (void)start;
    return {};
  }
  // A question with Yes and No, No the default; true for Yes. Dialogs that
  // answer no questions (most test fakes) say No, so nothing is replaced or
  // lost that was not meant to be.
  virtual bool AskYesNo(QWidget *parent, const QString &caption, const QString &text) {
    (void)parent, (void)caption, (void)text;
    return false;
  }
};

// Where the real file dialogs start: the folder of the last file chosen in
// any of them (kept from run to run by the caller), or, for the next dialog
// only, a path given for it (a save dialog's last name).
void SetDialogFolder(const QString &folder);
QString DialogFolder();
void SetNextDialogPath(const QString &path);
// The start path of a dialog about to open; it uses up a next path.
QString TakeDialogStartPath();
// A file chosen in a dialog: its folder is where the next one starts.
void NoteDialogChoice(const QString &file);

// The filters the real file dialogs are given for a filter text
// ("FLV File(*.flv);;All File(*.*)"): each keeps its text as the name shown
// and matches what that text means on a desktop where a name need not have a
// dot: "*.*" matches every name. The dialogs show only the names.
QStringList DialogNameFilters(const QString &filter);
// The entry of `filter` that DialogNameFilters turned into `shown`, or
// `shown` itself.
QString FilterFromDialog(const QString &filter, const QString &shown);

// The dialogs in use: the real Qt ones unless a test installed its own.
IUserDialogs &Dialogs();
// Installs replacement dialogs (not owned); nullptr goes back to the real ones.
void SetDialogs(IUserDialogs *dialogs);

// The application's title: the executable's file name without its directory,
// cut before its first dot, the first letter kept as it is and every letter
// after it in lower case ("orlanview" gives "orlanview", "OrlanView" "Orlanview").
QString ApplicationTitleFor(const QString &executablePath);
QString ApplicationTitle();

// The one dispatcher of handlers: runs fn and shows whatever exception escapes
// in the application's standard error box. Returns false when fn threw.
bool RunGuarded(const std::function<void()> &fn);
void ShowException(const std::exception &e);

} // namespace desktop
