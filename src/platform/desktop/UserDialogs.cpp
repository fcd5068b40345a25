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

// The patterns inside a filter's last parentheses, as the dialogs read them.
QStringList FilterPatterns(const QString &entry) {
  const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
  if (open < 0 || !entry.endsWith(QLatin1Char(')')))
    return {};
  return entry.mid(open + 1, entry.size() - open - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void UseFilters(QFileDialog &dialog, const QString &filter) {
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(DialogNameFilters(filter));
}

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
    QFileDialog dialog(parent, title, TakeDialogStartPath());
    UseFilters(dialog, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
      return {};
    const QString file = RecoverPathBytes(dialog.selectedFiles().value(0));
    NoteDialogChoice(file);
    return file;
  }
  QString GetExistingDirectory(QWidget *parent, const QString &title,
                               const QString &start) override {
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
      return {};
    return RecoverPathBytes(dialog.selectedFiles().value(0));
  }
  QStringList GetOpenFileNames(QWidget *parent, const QString &title,
                               const QString &filter) override {
    QFileDialog dialog(parent, title, TakeDialogStartPath());
    UseFilters(dialog, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
      return {};
    QStringList files = dialog.selectedFiles();
    for (QString &f : files)
      f = RecoverPathBytes(f);
    if (!files.isEmpty())
      NoteDialogChoice(files.front());
    return files;
  }
  QString GetSaveFileName(QWidget *parent, const QString &title, const QString &filter,
                          QString *selectedFilter) override {
    QFileDialog dialog(parent, title, TakeDialogStartPath());
    UseFilters(dialog, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The caller asks about replacing, for the name it settles on.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (selectedFilter && !selectedFilter->isEmpty()) {
      const QStringList given = filter.split(QStringLiteral(";;"));
      const qsizetype at = given.indexOf(*selectedFilter);
      if (at >= 0)
        dialog.selectNameFilter(DialogNameFilters(filter).value(at));
    }
    if (dialog.exec() != QDialog::Accepted)
      return {};
    const QString file = dialog.selectedFiles().value(0);
    if (selectedFilter)
      *selectedFilter = FilterFromDialog(filter, dialog.selectedNameFilter());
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

QStringList DialogNameFilters(const QString &filter) {
  QStringList out;
  for (const QString &entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
    QStringList patterns = FilterPatterns(entry);
    if (patterns.isEmpty()) {
      out.append(entry);
      continue;
    }
    for (QString &p : patterns)
      if (p == QLatin1String("*.*"))
        p = QStringLiteral("*");
    // The name shown is the text before the last parentheses, which are the
    // patterns: the given text whole, then what it matches.
    out.append(entry + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
  }
  return out;
}

QString FilterFromDialog(const QString &filter, const QString &shown) {
  const QStringList given = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  const qsizetype at = DialogNameFilters(filter).indexOf(shown);
  return at >= 0 ? given.value(at) : shown;
}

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
