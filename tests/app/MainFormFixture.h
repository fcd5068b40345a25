#pragma once

// A main window on real files in a temporary data directory, with dialogs
// answered by the test and the player on the engine's test clock.

#include "AppPaths.h"
#include "MainForm.h"
#include "OpenFlow.h"
#include "PlayListController.h"
#include "PlayListPanel.h"
#include "ShockwaveEx.h"
#include "SinImagePaint.h"
#include "SinImgBtn.h"
#include "SkinFrame.h"
#include "SkinMenuBar.h"
#include "TestPaths.h"
#include "UserDialogs.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

class ScriptedDialogs : public desktop::IUserDialogs {
public:
  void ShowMessage(QWidget *, desktop::MessageIcon icon, const QString &caption,
                   const QString &text) override {
    messages.push_back({icon, caption, text});
  }
  QString GetOpenFileName(QWidget *, const QString &title, const QString &filter,
                          const QString &defaultSuffix) override {
    titles.append(title + u'|' + filter + u'|' + defaultSuffix);
    if (openNames.empty())
      return {};
    const QString r = openNames.front().value(0);
    openNames.pop_front();
    return r;
  }
  QStringList GetOpenFileNames(QWidget *, const QString &title, const QString &filter) override {
    titles.append(title + u'|' + filter);
    if (openNames.empty())
      return {};
    QStringList r = openNames.front();
    openNames.pop_front();
    return r;
  }
  QString GetSaveFileName(QWidget *, const QString &, const QString &, QString *) override {
    return {};
  }
  struct Message {
    desktop::MessageIcon icon;
    QString caption, text;
  };
  std::vector<Message> messages;
  std::deque<QStringList> openNames; // one answer per dialog, empty list = cancel
  QStringList titles;
};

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
