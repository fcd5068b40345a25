#include "CommandLine.h"

QString TrimControls(const QString &text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin).unicode() <= u' ')
    ++begin;
  while (end > begin && text.at(end - 1).unicode() <= u' ')
    --end;
  return text.mid(begin, end - begin);
}

QString CommandLineMediaPath(const QStringList &arguments) {
  return arguments.size() == 1 ? TrimControls(arguments.front()) : QString();
}
