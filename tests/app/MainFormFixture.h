#pragma once

// A main window on real files in a temporary data directory, with dialogs
// answered by the test and the player on the engine's test clock.

#include "AppPaths.h"
#include "ImageButton.h"
#include "ImagePanel.h"
#include "MainForm.h"
#include "OpenFlow.h"
#include "PlayListController.h"
#include "PlayListPanel.h"
#include "PlayerControlHost.h"
#include "ScriptedDialogs.h"
#include "SkinFrame.h"
#include "SkinMenuBar.h"
#include "TestPaths.h"
#include "UserDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

using ovtest::ScriptedDialogs;

// A file's bytes, or "<missing>" when it cannot be read, so a comparison
// with the file's old bytes also fails when it is gone.
inline QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class MainFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetDataDirectory(dir.path());
    desktop::SetDialogs(&dialogs);
  }
  void TearDown() override {
    form.reset();
    SetDataDirectory(QString());
    desktop::SetDialogs(nullptr);
  }
  TfrmMain &make(const QString &media = QString()) {
    form = std::make_unique<TfrmMain>(media);
    form->flashPlayer->setAudioOutputEnabled(false);
    form->flashPlayer->setEngineClock(clock);
    return *form;
  }
  static QString fx(const char *name) { return QString::fromStdString(ov::test::fixture(name)); }
  QString data(const QString &name) const { return dir.filePath(name); }
  template <class P> static bool waitFor(P pred, int ms = 10000) {
    return QTest::qWaitFor(pred, ms);
  }
  bool loadedLook() const {
    return form->flashPlayer->isVisibleTo(form.get()) &&
           !form->imgBackground->isVisibleTo(form.get());
  }
  bool idleLook() const {
    return !form->flashPlayer->isVisibleTo(form.get()) &&
           form->imgBackground->isVisibleTo(form.get());
  }

  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  std::shared_ptr<media::TestClock> clock = std::make_shared<media::TestClock>(1000.0);
  std::unique_ptr<TfrmMain> form;
};
