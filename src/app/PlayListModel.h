#pragma once

// The playlist's entries, one model that both the rows on screen and the
// path list are views of. The entry playing is followed through every change,
// so "next" always means the row after the one that plays.

#include "uPlayList.h"

#include <QStringList>

namespace app {

class TPlayListModel {
public:
  int Count() const { return int(FPaths.size()); }
  const QStringList &Paths() const { return FPaths; }
  const QStringList &Titles() const { return FTitles; }

  void Append(const lists::TPlayListEntry &Entry);
  void Clear();
  // Both rows must exist.
  void Exchange(int Index1, int Index2);
  void Delete(int Index);

  // The row that plays, -1 when none does (nothing started yet, or its row
  // was deleted).
  int Playing() const { return FPlaying; }
  void SetPlaying(int Index) { FPlaying = (Index >= 0 && Index < Count()) ? Index : -1; }
  // The row the end of the playing one starts: the next, the first after the
  // last, -1 when nothing plays.
  int Next() const { return lists::NextPlayListIndex(FPlaying, Count()); }

  std::vector<lists::TPlayListEntry> Rows() const;

private:
  QStringList FPaths;
  QStringList FTitles;
  int FPlaying = -1;
};

} // namespace app
