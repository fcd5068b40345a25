#pragma once

// The playlist's file, "PlayList.xml", and the decisions of the playlist that
// need no window. The rows on screen and the paths beside them are the main
// window's; these functions read and write the file the way adding, loading
// and rewriting the playlist does.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace lists {

inline constexpr char kPlayListFileName[] = "PlayList.xml";

struct TPlayListEntry {
  QString Path;
  QString Title;
};

// The row text of a path: its file name without the directory.
QString PlayListTitle(const QString &Path);

// Appends the entries whose path the file does not hold yet (exact text), in
// order, in one read and one write; the file ends exactly as adding them one
// at a time would leave it. Returns, per entry, whether it was added.
std::vector<bool> AddToPlayListFile(const QString &FileName,
                                    const std::vector<TPlayListEntry> &Entries);

// Nothing when the file does not exist (none is created). Otherwise its
// entries in order; when there is at least one, "MaxID" becomes the count
// less one and the file is saved.
std::optional<std::vector<TPlayListEntry>> LoadPlayListFile(const QString &FileName);

// Rewrites the file from the rows: no rows leaves no file; otherwise one
// entry per row with the duplicate check (a second row for the same path is
// not written) and "MaxID" the number of rows less one. The old file is
// replaced in one step, never deleted first.
void SavePlayListFile(const QString &FileName, const std::vector<TPlayListEntry> &Rows);

// The entry the end of a media plays next: the one after PlayIndex, the first
// after the last; -1 for nothing (no entry played yet, or an index beyond the
// list after rows were removed).
int NextPlayListIndex(int PlayIndex, int Count);

// Whether a dropped path joins the playlist: an existing file (not a folder)
// whose extension is ".flv" in any letter case.
bool IsPlayListDrop(const QString &Path);

} // namespace lists
