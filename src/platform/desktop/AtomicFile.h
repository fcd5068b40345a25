#pragma once

// The user's files on disk, read and replaced by one set of rules, whatever
// the file holds (settings, preferences, lists, the desktop entry and
// mimeapps.list, snapshots):
//
// - Reading takes regular files only (through links), opened without waiting
//   and held to a size fitting the file's kind, so a FIFO, a device or a
//   sparse giant in a file's place never blocks, grows memory or aborts.
// - Replacing writes a temporary file beside the target, every byte checked,
//   flushes it to the disk, renames it over the target and flushes the folder:
//   a crash, a full disk or a power cut leaves the old file or the new one
//   whole. A link to a regular file is written through (the link stays and its
//   target is replaced); anything but a regular file is refused, and so is a
//   read-only file, which the user keeps as it is.
//
// Names travel as bytes (PathBytes.h), so a folder whose name is not valid
// text still works.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace desktop {

// --- Reading ---------------------------------------------------------------

struct TReadResult {
  enum class TStatus {
    Read,    // Data holds the file
    Missing, // no file has the name (a link that leads nowhere counts as none)
    Refused, // something is there that is no file of this kind: Cause says what
    Failed,  // a regular file that could not be read: Cause says why
  };
  TStatus Status = TStatus::Missing;
  QByteArray Data;
  // Why it was refused or failed, without the file's name: "it is a FIFO",
  // "it is 5000000 bytes long, more than 4194304", "Permission denied".
  QString Cause;
  // The errno of a failed step; 0 for a refusal.
  int Error = 0;
  // Refused for its size alone: a regular file larger than its kind can be.
  bool TooLarge = false;
  bool Ok() const { return Status == TStatus::Read; }
};

enum class TOverLimit {
  Refuse, // a file above MaxBytes is refused before a byte is read
  Prefix, // only its first MaxBytes are read (formats whose tail never counts)
};

// Reads the whole regular file at Path (through links), at most MaxBytes.
TReadResult ReadRegularFile(const QString &Path, std::int64_t MaxBytes,
                            TOverLimit OverLimit = TOverLimit::Refuse);

// What a path is, for messages: "a folder", "a FIFO", "a device", "a socket".
QString FileKindText(mode_t Mode);

// --- Replacing -------------------------------------------------------------

struct TReplaceResult {
  enum class TFault {
    None,
    NotRegular, // a folder, FIFO, device or socket has the name: it stays
    ReadOnly,   // the user made the file read-only: it stays as it was
    Io,         // a step failed (no space, no permission on the folder, ...)
    Exists,     // KeepExisting: a file has the name, or came to have it meanwhile
  };
  TFault Fault = TFault::None;
  int Error = 0;
  // Without the file's name: "it is a FIFO, not a regular file",
  // "it is read-only", "No space left on device".
  QString Cause;
  bool Ok() const { return Fault == TFault::None; }
  explicit operator bool() const { return Ok(); }
  // "Cannot write \"<path>\": <cause>", for callers without a form of their own.
  QString Message(const QString &Path) const;
};

struct TReplaceOptions {
  // Creates the target's missing folders first (mkdir -p, mode 0755).
  bool MakeFolders = false;
  // The mode the new file gets. Unset: the replaced file's own, or 0666 less
  // the umask for a new file.
  std::optional<mode_t> Mode;
  // The file must be new: one that has the name, or gets it while the new
  // one is written, is never replaced.
  bool KeepExisting = false;
};

// Replaces the file at Path with Data as described at the top; Path itself
// names the file (a link is followed, up to 40 hops). Never throws. The
// temporary file is "<name>.tmp-<pid>-<n>" beside the file written, and is
// gone again after any failure.
TReplaceResult ReplaceFileAtomically(const QString &Path, const QByteArray &Data,
                                     const TReplaceOptions &Options = {});

// The same for a file too large to hold in memory, or one another library
// writes by its name (a muxer): Fill gets the temporary file, created empty
// with its mode set, as a descriptor and by name, and writes the whole file;
// it returns nothing when done, or why not, and the temporary file then goes
// (Fault Io with that cause). Only a file Fill finished is put on the disk
// and named.
using TFillFile = std::function<std::optional<QString>(int Fd, const QByteArray &TempName)>;
TReplaceResult ReplaceFileWith(const QString &Path, const TFillFile &Fill,
                               const TReplaceOptions &Options = {});

// The calls that put the bytes on the disk; tests replace them to see the
// order of the steps or to make one fail (a full disk). An empty function
// puts the real call back.
struct TFileWriteHooks {
  std::function<ssize_t(int Fd, const char *Data, size_t Size)> Write;
  std::function<int(int Fd)> Sync;
};
void SetFileWriteHooksForTest(TFileWriteHooks Hooks);

// --- Keeping and tidying ---------------------------------------------------

// Moves what has the name (a damaged file, or a link to one) to a free name
// beside it: "<name>.broken", then "<name>.broken-2", "-3", ...; an existing
// name is never replaced. The new path, or nothing when the move failed
// (Cause then says why).
std::optional<QString> SetFileAside(const QString &Path, QString *Cause = nullptr);

// Removes the temporaries that an earlier run of ours left in Folder beside
// the files named (killed between writing and renaming): "<name>.tmp-<pid>-<n>"
// for one of FileNames, whose process no longer runs. Another running
// program's temporaries stay. Returns how many went.
int RemoveStaleTemporaries(const QString &Folder, const QStringList &FileNames);

} // namespace desktop
