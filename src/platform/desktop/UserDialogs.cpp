#include "UserDialogs.h"

#include "PathBytes.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <stdexcept>

namespace desktop {
namespace {

QString g_folder;
QString g_nextPath;

class QtDialogs final : public IUserDialogs {
public:
  void ShowMessage(QWidget *parent, MessageIcon icon, const QString &caption,
                   const QString &text) override {
    const QMessageBox::Icon qtIcon = icon == MessageIcon::Error     ? QMessageBox::Critical
                                     : icon == MessageIcon::Warning ? QMessageBox::Warning
                                     : icon == MessageIcon::None    ? QMessageBox::NoIcon
                                                                    : QMessageBox::Information;
    QMessageBox box(qtIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
  }
  QString GetOpenFileName(QWidget *parent, const QString &title, const QString &filter,
                          const QString &defaultSuffix) override {
    // The static helper has no default suffix; the dialog itself has. The
    // file mode makes path and file existing ones, and a single name.
    QFileDialog dialog(parent, title, TakeDialogStartPath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
      return {};
    const QString file = RecoverPathBytes(dialog.selectedFiles().value(0));
    NoteDialogChoice(file);
    return file;
  }
  QStringList GetOpenFileNames(QWidget *parent, const QString &title,
                               const QString &filter) override {
    QStringList files = QFileDialog::getOpenFileNames(parent, title, TakeDialogStartPath(), filter);
    for (QString &f : files)
      f = RecoverPathBytes(f);
    if (!files.isEmpty())
      NoteDialogChoice(files.front());
    return files;
  }
  QString GetSaveFileName(QWidget *parent, const QString &title, const QString &filter,
                          QString *selectedFilter) override {
    const QString file =
        QFileDialog::getSaveFileName(parent, title, TakeDialogStartPath(), filter, selectedFilter,
                                     QFileDialog::DontConfirmOverwrite);
    if (!file.isEmpty())
      NoteDialogChoice(file);
    return file;
  }
  bool AskYesNo(QWidget *parent, const QString &caption, const QString &text) override {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  }
};

IUserDialogs *g_override = nullptr;

} // namespace

void SetDialogFolder(const QString &folder) {
  g_folder = folder;
}

QString DialogFolder() {
  return g_folder;
}

void SetNextDialogPath(const QString &path) {
  g_nextPath = path;
}

QString TakeDialogStartPath() {
  QString path = g_nextPath.isEmpty() ? g_folder : g_nextPath;
  g_nextPath.clear();
  return path;
}

void NoteDialogChoice(const QString &file) {
  if (!file.isEmpty())
    g_folder = QFileInfo(file).absolutePath();
}

IUserDialogs &Dialogs() {
  static QtDialogs real;
  return g_override ? *g_override : real;
}

void SetDialogs(IUserDialogs *dialogs) {
  g_override = dialogs;
}

QString ApplicationTitleFor(const QString &executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0)
    name.truncate(dot);
  if (name.isEmpty())
    return name;
  return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
  return ApplicationTitleFor(QCoreApplication::applicationFilePath());
}

void ShowException(const std::exception &e) {
  Dialogs().ShowMessage(QApplication::activeWindow(), MessageIcon::Error, ApplicationTitle(),
                        QString::fromUtf8(e.what()));
}

bool RunGuarded(const std::function<void()> &fn) {
  try {
    fn();
    return true;
  } catch (const std::exception &e) {
    ShowException(e);
  } catch (...) {
    const std::runtime_error unknown("An unexpected error occurred.");
    ShowException(unknown);
  }
  return false;
}

} // namespace desktop
