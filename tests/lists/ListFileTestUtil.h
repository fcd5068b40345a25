#pragma once

// What a profile list file holds, read with a plain DOM parse that shares no
// code with the binding under test.

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>
#include <vector>

namespace listtest {

struct Entry {
  std::optional<QString> ID; // the attribute's text, absent as nullopt
  QString Filename;
  std::optional<QString> Title;
  bool operator==(const Entry &) const = default;
};

struct ListState {
  std::optional<QString> MaxID;
  std::vector<Entry> Entries;
  bool operator==(const ListState &) const = default;
};

// Parses Data; a parse failure or a wrong root fails the current test.
ListState ParseList(const QByteArray &Data);

// Entries with an ID and a filename only, as the history writes them.
ListState History(std::optional<int> MaxID, const std::vector<std::pair<int, QString>> &Entries);

QByteArray ReadBytes(const QString &Path);
void WriteBytes(const QString &Path, const QByteArray &Data);

// The names in a directory, to see that nothing (a temporary file) was left.
std::vector<QString> DirEntries(const QString &Dir);

void PrintTo(const Entry &E, std::ostream *Os);
void PrintTo(const ListState &S, std::ostream *Os);

} // namespace listtest

// gtest prints QStrings in failures through this.
void PrintTo(const QString &S, std::ostream *Os);
