#include "QuitSignals.h"

#include "AppLog.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

// The handler may only write a byte; the notifier reads it on the UI thread.
int g_pipe[2] = {-1, -1};

void OnSignal(int) {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &b, 1);
}

} // namespace

void QuitOnTerminationSignals(std::function<void()> onSignal) {
  if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
    qCWarning(lcApp) << "termination signals end the program without saving";
    return;
  }
  auto *notifier =
      new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [notifier, onSignal = std::move(onSignal)] {
                     char b;
                     [[maybe_unused]] const ssize_t n = ::read(g_pipe[1], &b, 1);
                     qCDebug(lcApp) << "termination signal: closing";
                     notifier->setEnabled(false);
                     if (onSignal)
                       onSignal();
                   });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(sig, &sa, nullptr);
}

} // namespace app
