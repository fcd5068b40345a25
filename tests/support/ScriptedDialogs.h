#pragma once

// The dialogs seam as a test drives it: every message box is recorded, every
// file dialog is recorded and answered from a script, one answer per dialog in
// turn. A dialog with no answer left, or an empty one, is cancelled.

#include "UserDialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <ostream>
#include <vector>

namespace ovtest {

class ScriptedDialogs : public desktop::IUserDialogs {
public:
  struct Shown {
    QWidget *parent;
    desktop::MessageIcon icon;
    QString caption, text;
  };
  enum class Kind { OpenFile, OpenFiles, SaveFile };
  // A file dialog as it was asked for. extra: the open dialog's default
  // suffix, or the filter a save dialog showed first; empty for OpenFiles.
  struct Asked {
    Kind kind;
    QString title, filter, extra;
    bool operator==(const Asked &) const = default;
    friend void PrintTo(const Asked &a, std::ostream *os) {
      *os << "{" << int(a.kind) << ", \"" << a.title.toStdString() << "\", \""
          << a.filter.toStdString() << "\", \"" << a.extra.toStdString() << "\"}";
    }
  };

  void ShowMessage(QWidget *parent, desktop::MessageIcon icon, const QString &caption,
                   const QString &text) override {
    shown.push_back({parent, icon, caption, text});
  }
  QString GetOpenFileName(QWidget *, const QString &title, const QString &filter,
                          const QString &defaultSuffix) override {
    asked.push_back({Kind::OpenFile, title, filter, defaultSuffix});
    return takeOpen().value(0);
  }
  QStringList GetOpenFileNames(QWidget *, const QString &title, const QString &filter) override {
    asked.push_back({Kind::OpenFiles, title, filter, QString()});
    return takeOpen();
  }
  QString GetSaveFileName(QWidget *, const QString &title, const QString &filter,
                          QString *selectedFilter) override {
    asked.push_back({Kind::SaveFile, title, filter, selectedFilter ? *selectedFilter : QString()});
    if (selectedFilter && !saveFilter.isEmpty())
      *selectedFilter = saveFilter;
    if (saveNames.empty())
      return {};
    const QString name = saveNames.front();
    saveNames.pop_front();
    return name;
  }

  QString GetExistingDirectory(QWidget *, const QString &title, const QString &start) override {
    folderAsked.push_back({title, start});
    if (folderNames.empty())
      return {};
    const QString name = folderNames.front();
    folderNames.pop_front();
    return name;
  }
  bool AskYesNo(QWidget *, const QString &, const QString &text) override {
    questions << text;
    return yes;
  }

  // The texts of the messages shown, in order.
  QStringList texts() const {
    QStringList out;
    for (const Shown &s : shown)
      out << s.text;
    return out;
  }

  std::vector<Shown> shown;
  std::vector<Asked> asked;
  std::deque<QStringList> openNames; // per open dialog; a single-file one takes the first
  std::deque<QString> saveNames;     // per save dialog
  QString saveFilter;                // the filter picked in a save dialog; empty: the one shown
  std::deque<QString> folderNames;   // per folder dialog
  std::vector<std::pair<QString, QString>> folderAsked; // each folder dialog's title and start
  QStringList questions;                                // the yes-or-no questions asked, in order
  bool yes = false;                                     // the answer to each of them

private:
  QStringList takeOpen() {
    if (openNames.empty())
      return {};
    QStringList names = openNames.front();
    openNames.pop_front();
    return names;
  }
};

} // namespace ovtest
