#pragma once

#include <QString>
#include <QStringList>

// The command-line media path: the one parameter, with leading and trailing
// blanks and control characters removed; empty with none, or two and more.
// `arguments` are the parameters only, without the program's own name.
QString CommandLineMediaPath(const QStringList &arguments);

// Removes leading and trailing characters up to and including the blank.
QString TrimControls(const QString &text);
