#pragma once

// The playlist's entries, one model that both the rows on screen and the
// path list are views of. The entry playing is followed through every change,
// so "next" always means the row after the one that plays. The entries are
// compact rows (ListRows.h): a playlist of a million files costs some tens
// of megabytes here, not gigabytes.

#include "ListRows.h"
#include "PlayListFile.h"

#include <QStringList>

namespace app {

// FPlayList: the paths, row by row, read from the model's rows.
class TPlayListPaths {
public:
  explicit TPlayListPaths(const lists::TListRows &Rows) : FRows(Rows) {}
  TPlayListPaths(const TPlayListPaths &) = delete;
  TPlayListPaths &operator=(const TPlayListPaths &) = delete;

  qsizetype size() const { return FRows.Count(); }
  bool isEmpty() const { return FRows.IsEmpty(); }
  // Index must be a row.
  QString at(qsizetype Index) const { return FRows.Path(int(Index)); }
  QString operator[](qsizetype Index) const { return at(Index); }
  QStringList List() const;
  bool operator==(const QStringList &Other) const;

private:
  const lists::TListRows &FRows;
};

class TPlayListModel {
public:
  TPlayListModel() = default;
  TPlayListModel(const TPlayListModel &) = delete;
  TPlayListModel &operator=(const TPlayListModel &) = delete;

  int Count() const { return FRows.Count(); }
  const TPlayListPaths &Paths() const { return FPaths; }
  QString Path(int Index) const { return FRows.Path(Index); }
  QString Title(int Index) const { return FRows.Title(Index); }

  void Append(const lists::TPlayListEntry &Entry);
  // Appends every row; into an empty model without copying their text.
  void Append(const lists::TListRows &Rows);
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

  const lists::TListRows &Rows() const { return FRows; }

private:
  lists::TListRows FRows;
  TPlayListPaths FPaths{FRows};
  int FPlaying = -1;
};

} // namespace app
