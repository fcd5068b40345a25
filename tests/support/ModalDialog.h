#pragma once

// Answering a modal dialog that a handler opens and waits for: Answer runs
// on it once it is up, from inside its own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace ovtest {

template <class D> void WhenModal(std::function<void(D *)> Answer) {
  auto *timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, Answer] {
    auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
    if (!dialog && ++*tries < 400)
      return;
    timer->stop();
    timer->deleteLater();
    if (dialog)
      Answer(dialog);
  });
  timer->start(5);
}

} // namespace ovtest
