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
// most kMaxListFileBytes is refused with EListFileError before a byte is
// read, and nothing here can block: a FIFO is never opened, and the file is
// opened without waiting.
std::optional<QByteArray> ReadListFile(const QString &FileName);

// Replaces the file with Data: written to a new file in the same directory,
// flushed to the disk, then renamed over the old one, so a crash or a power
// cut leaves the old or the new list whole and a failed write leaves the old
// one. Throws EListFileError when any step before the rename fails. A
// Private file (one holding a password) is readable by its owner only.
void WriteListFile(const QString &FileName, const QByteArray &Data, bool Private = false);

// Deletes the file when it exists; throws EListFileError when it can't.
void RemoveListFile(const QString &FileName);

// The call that flushes a written file to the disk (fsync); tests replace it
// to see the order of the steps or to make it fail. An empty function puts
// fsync back.
using TSyncFile = std::function<int(int Fd)>;
void SetSyncFileForTest(TSyncFile Sync);

} // namespace lists
