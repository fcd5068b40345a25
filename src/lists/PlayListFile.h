#pragma once

// The playlist's file, "PlayList.xml", and the decisions of the playlist that
// need no window. The rows on screen and the paths beside them are the main
// window's; these functions read and write the file the way adding, loading
// and rewriting the playlist does.

#include "ListFiles.h"
#include "ListRows.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace lists {

using TPlayListEntry = TListEntry;

// The row text of a path: its file name without the directory.
QString PlayListTitle(const QString &Path);

// What became of one entry given to be added.
enum class TAddOutcome {
  Added,
  AlreadyThere, // the file holds that path already (exact text): refused silently
  Refused,      // the path or title can't be stored in a list file; Reason says why
};
struct TAddResult {
  TAddOutcome Outcome = TAddOutcome::Added;
  QString Reason; // for Refused: why, fit for a message
  // True when the entry was added, so callers that only need that can test it.
  explicit operator bool() const { return Outcome == TAddOutcome::Added; }
};

// Appends the entries whose path the file does not hold yet (exact text), in
// order, in one read and one write; the file ends exactly as adding them one
// at a time would leave it, and the cost of the check does not grow with
// the square of the list. An entry that a list file can't hold is refused
// on its own and the others are added. Returns each entry's outcome. Throws
// (and adds nothing) only when the file can't be read or written.
std::vector<TAddResult> AddToPlayListFile(const QString &FileName,
                                          const std::vector<TPlayListEntry> &Entries);

// After the rows of the added entries are shown: when any entry was refused,
// throws one EListFileError (TListFileFault::Refused) naming each refused
// file and why, for the error box; otherwise does nothing.
void ThrowIfRefused(const QString &FileName, const std::vector<TPlayListEntry> &Entries,
                    const std::vector<TAddResult> &Results);

// Nothing when the file does not exist (none is created). Otherwise its
// entries in order, as compact rows; when there is at least one, "MaxID"
// becomes the count less one and the file is saved. A file that is there but
// can't be loaded throws EListFileError with IsLoadFailure() true and is
// left as it was.
std::optional<TListRows> LoadPlayListFile(const QString &FileName);

// Rewrites the file from the rows: no rows leaves no file; otherwise one
// entry per row with the duplicate check (a second row for the same path is
// not written) and "MaxID" the number of rows less one. The old file is
// replaced in one step, never deleted first. A file that is there but can't
// be loaded as a list is never replaced or deleted: the rows on screen are
// then not what the file held, so this throws EListFileError with
// IsLoadFailure() true and leaves the file exactly as it was.
void SavePlayListFile(const QString &FileName, const TListRows &Rows);

// The entry the end of a media plays next: the one after PlayIndex, the first
// after the last; -1 for nothing (no entry played yet, or an index beyond the
// list after rows were removed).
int NextPlayListIndex(int PlayIndex, int Count);

// Whether a dropped path joins the playlist: an existing file (not a folder)
// whose extension is ".flv" in any letter case. Names that are not valid
// text (escaped bytes) are looked up by their bytes.
bool IsPlayListDrop(const QString &Path);

} // namespace lists
