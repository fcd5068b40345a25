#pragma once

// The history's entries and the rules that keep "History.xml" (oldest first,
// at most 8 entries while the program runs, trimmed to the newest 7 at
// start-up). The File menu is a view of these entries (History.h); nothing is
// read back from menu positions.

#include "ListFiles.h"

#include <QString>

#include <vector>

namespace lists {

// Entries the history holds while the program runs.
constexpr int kMaxHistoryEntries = 8;

class THistoryList {
public:
  // Start-up: when HistoryFile exists, keeps its newest 7 entries (removing
  // the older ones from the file), gives each kept entry the position it had
  // before the trim as "ID", sets "MaxID" to the new count less one and
  // saves. The kept entries become the list, also when the save then fails.
  // A missing file stays missing (false); a file without entries is left
  // untouched. Throws EListFileError when the file can't be read or written;
  // a file that can't be read is left as it was and the list stays empty.
  bool Load(const QString &HistoryFile);

  struct TRecord {
    bool Added = false;         // Path became the newest entry
    bool DroppedOldest = false; // and the list's oldest entry went to make room
  };
  // After a successful open: appends Path to the history file FileName
  // (created when missing) unless an entry with exactly that text is there
  // already; a ninth entry drops the oldest. The file is rewritten either
  // way. The list changes in step with the file, after the file was saved.
  TRecord Record(const QString &FileName, const QString &Path);

  // Deletes HistoryFile and forgets every entry. When the file exists but
  // can't be deleted, throws and the list stays as it was.
  void Clear(const QString &HistoryFile);

  // Path (and the always empty title) of each entry, oldest first: the order
  // of the File menu.
  const std::vector<TListEntry> &Entries() const { return FEntries; }
  int Count() const { return int(FEntries.size()); }

private:
  std::vector<TListEntry> FEntries;
};

} // namespace lists
