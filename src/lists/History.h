#pragma once

// The history: media opened recently with Open File or Open URL, kept in
// "History.xml" (oldest first, at most 8 entries while the program runs,
// trimmed to the newest 7 at start-up) and shown in the File menu between its
// separator and "Clear &History":
//
//   0  Open File          (window action)
//   1  Open URL           (window action)
//   2  separator
//   3 .. 3+n-1            the n history items, oldest at the top
//   3+n  Clear History    (window action)
//   4+n  Exit             (window action)
//
// The entries live in a THistoryList (HistoryList.h) kept with the menu; the
// history items are its view, filled once at start-up and then changed only
// together with the list and the file.
//
// How the main window uses this: each of its handlers forwards in one line.
// FListClicks runs the window's internal actions with the item as sender:
//   { [this](QObject *s) { HistoryClick->Execute(s); },
//     [this](QObject *s) { FavoriteClick->Execute(s); } }
// and HistoryFile is DataFilePath("History.xml") (AppPaths.h).
//
//   void TfrmMain::AddListMenuItem(int Index, QMenu *Parent, const QString &Path,
//                                  const QString &Title)
//   { lists::AddListMenuItem(Index, Parent, Path, Title, FListClicks); }
//   void TfrmMain::LoadHistoryMenu()  // a creation step: after the command-line open,
//                                     // before the favorites menu
//   { lists::LoadHistoryMenu(MenuPop1, HistoryFile, FListClicks); }
//   void TfrmMain::RecordListEntry(const QString &FileName, const QString &Path)
//   { lists::RecordListEntry(MenuPop1, FileName, Path, FListClicks); }
//   void TfrmMain::HistoryClickExecute(QObject *Sender)
//   { lists::HistoryClickExecute(Sender, [this](const QString &t, bool f) { OpenMedia(t, f); }); }
//   void TfrmMain::actClearHistoryExecute(QObject *)
//   { lists::actClearHistoryExecute(MenuPop1, HistoryFile); }
//
// MenuPop1 holds its five fixed items before anything here runs; the ones
// that are window actions stay the window's (DestroyMenuItem never deletes
// them). Errors are EListFileError and reach the window's dispatcher.

#include "HistoryList.h"
#include "ListMenu.h"

#include <QString>

class QMenu;
class QObject;

namespace lists {

// Position of the first history item in the File menu.
constexpr int kFirstHistoryItem = 3;
// The File menu's own items before the history ends: Open File, Open URL,
// the separator; then "Clear History" (its item has this name) and what
// follows it. The item is the command itself, so it bears the command's name.
constexpr int kFixedFileMenuItems = 5;
constexpr const char *kClearHistoryItemName = "actClearHistory";

// Start-up: when HistoryFile exists, keeps its newest 7 entries (removing the
// older ones from the file), gives each kept entry the position it had before
// the trim as "ID", sets "MaxID" to the new count less one, saves, and fills
// the history items in file order. A missing file stays missing; a file
// without entries is left untouched. Throws when the file can't be read or
// written (then the menu keeps only the items added before the failure, as a
// failed creation step keeps what it had done).
void LoadHistoryMenu(QMenu *MenuPop1, const QString &HistoryFile, const TListMenuClicks &Clicks);

// After a successful Open File or Open URL: appends Path to the history file
// FileName (created when missing) unless an entry with exactly that text is
// there already, and shows it as the last history item. A ninth entry drops
// the oldest from the file and the menu. The file is rewritten either way.
void RecordListEntry(QMenu *MenuPop1, const QString &FileName, const QString &Path,
                     const TListMenuClicks &Clicks);

// Opens the entry of the history item Sender (for an item made by
// AddListMenuItem outside the history, its stored caption): as a stream when
// desktop::IsStreamUrl says it is one, as a local file otherwise. The
// history does not change. An action not made by AddListMenuItem opens nothing.
void HistoryClickExecute(QObject *Sender, const TOpenMedia &OpenMedia);

// Deletes HistoryFile and every history item; the five fixed items stay.
// When the file exists but can't be deleted, throws and changes nothing, so
// the menu never claims a history is gone that the next start would show.
void actClearHistoryExecute(QMenu *MenuPop1, const QString &HistoryFile);

// The history shown in MenuPop1 (empty before LoadHistoryMenu or
// RecordListEntry ran on it).
const THistoryList &MenuHistory(const QMenu *MenuPop1);

} // namespace lists
