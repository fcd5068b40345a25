#pragma once

// A dialogs seam for tests: every message is recorded, every file dialog is
// cancelled.

#include "UserDialogs.h"

#include <vector>

namespace ovtest {

struct RecordingMessages : desktop::IUserDialogs {
  void ShowMessage(QWidget *parent, desktop::MessageIcon icon, const QString &caption,
                   const QString &text) override {
    shown.push_back({parent, icon, caption, text});
  }
  QString GetOpenFileName(QWidget *, const QString &, const QString &, const QString &) override {
    return {};
  }
  QStringList GetOpenFileNames(QWidget *, const QString &, const QString &) override { return {}; }
  QString GetSaveFileName(QWidget *, const QString &, const QString &, QString *) override {
    return {};
  }
  struct Shown {
    QWidget *parent;
    desktop::MessageIcon icon;
    QString caption, text;
  };
  std::vector<Shown> shown;
};

} // namespace ovtest
