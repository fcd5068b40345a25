#pragma once

// The list files on disk, reached through the bytes of their names (a data
// directory whose name is not valid text still works) with POSIX calls.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace lists {

// Whether anything (a file, a folder, a link, a FIFO) has the name.
bool ListFileExists(const QString &FileName);

// The bytes of the list file, or nothing when no file has the name (a link
// that leads nowhere counts as no file). Anything but a regular file of at
// most kMaxListFileBytes is refused with EListFileError (TListFileFault::Read)
// before a byte is read, and nothing here can block (desktop::ReadRegularFile).
std::optional<QByteArray> ReadListFile(const QString &FileName);

// Replaces the file with Data through desktop::ReplaceFileAtomically: a
// crash or a full disk leaves the old or the new list whole, and a link to a
// list is written through. A file that holds Data already is not touched. A
// read-only file is kept as it is and said once (SayOnce); the call then
// returns as if saved, so the list on screen keeps the change. Any other
// failure throws EListFileError (TListFileFault::Write), the old file as it
// was. A Private file (one holding a password) is readable by its owner only.
void WriteListFile(const QString &FileName, const QByteArray &Data, bool Private = false);

// Deletes the file when it exists; throws EListFileError when it can't. A
// link to a list is kept, and the list it leads to is written empty.
void RemoveListFile(const QString &FileName);

// Where what the user is told once per run goes (the window shows it); it is
// logged either way. Installing one forgets what was said.
using TListNotice = std::function<void(const QString &Text)>;
void SetListNotice(TListNotice Notice);
// Says Text unless it was said already during this run.
void SayOnce(const QString &Text);

// For a list that failed to load at the start (Unloaded): before its first
// change reaches the file, moves the user's file (or the link in its place)
// aside beside itself (desktop::SetFileAside), says so once and clears
// Unloaded, so the list is saved normally from then on; a file gone since
// clears it too. False, with Unloaded left set, when a folder, FIFO or device
// has the name: it is not ours to move, and writing stays refused. Throws
// EListFileError when the move fails.
bool SetUnloadedListAside(const QString &FileName, bool &Unloaded);

} // namespace lists
