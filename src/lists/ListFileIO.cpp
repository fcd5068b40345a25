#include "ListFileIO.h"

#include "AtomicFile.h"
#include "ListFileXml.h"
#include "ListFiles.h"
#include "PathBytes.h"

#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lists {

namespace {

QString ErrnoText(int Error) {
  return QString::fromLocal8Bit(std::strerror(Error));
}

TListNotice &Notice() {
  static TListNotice notice;
  return notice;
}

// What was said during this run.
QSet<QString> &Said() {
  static QSet<QString> said;
  return said;
}

// Whether the file holds Data already: the size first, so a list that
// changed is not read again.
bool HoldsAlready(const QByteArray &Path, const QString &FileName, const QByteArray &Data) {
  struct stat st {};
  if (::stat(Path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != Data.size())
    return false;
  const desktop::TReadResult old = desktop::ReadRegularFile(FileName, kMaxListFileBytes);
  return old.Ok() && old.Data == Data;
}

} // namespace

bool ListFileExists(const QString &FileName) {
  struct stat st {};
  return ::lstat(desktop::PathToBytes(FileName).constData(), &st) == 0;
}

std::optional<QByteArray> ReadListFile(const QString &FileName) {
  desktop::TReadResult r = desktop::ReadRegularFile(FileName, kMaxListFileBytes);
  switch (r.Status) {
  case desktop::TReadResult::TStatus::Read:
    return std::move(r.Data);
  case desktop::TReadResult::TStatus::Missing:
    return std::nullopt;
  case desktop::TReadResult::TStatus::Refused:
  case desktop::TReadResult::TStatus::Failed:
    break;
  }
  throw EListFileError(FileName, QStringLiteral("can't be read: ") + r.Cause, TListFileFault::Read);
}

void WriteListFile(const QString &FileName, const QByteArray &Data, bool Private) {
  const QByteArray path = desktop::PathToBytes(FileName);
  // A rewrite keeps the permissions the user gave the old file; one that
  // holds a secret is for the user's eyes only, whatever the old file allowed.
  struct stat old {};
  const bool exists = ::stat(path.constData(), &old) == 0 && S_ISREG(old.st_mode);
  const bool tooOpen = Private && exists && (old.st_mode & 077) != 0;
  if (!tooOpen && HoldsAlready(path, FileName, Data))
    return;
  desktop::TReplaceOptions options;
  if (Private)
    options.Mode = exists ? mode_t(old.st_mode & 0600) : mode_t(0600);
  const desktop::TReplaceResult r = desktop::ReplaceFileAtomically(FileName, Data, options);
  if (r.Fault == desktop::TReplaceResult::TFault::ReadOnly) {
    SayOnce(ListFileErrorText(FileName, QStringLiteral("it is read-only, so it is kept "
                                                       "as it is; changes to the list "
                                                       "last until the program ends.")));
    return;
  }
  if (!r)
    throw EListFileError(FileName, QStringLiteral("can't be written: ") + r.Cause,
                         TListFileFault::Write);
}

void RemoveListFile(const QString &FileName) {
  const QByteArray path = desktop::PathToBytes(FileName);
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
      ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    // A link (a dotfiles layout) stays where the user put it: the list it
    // leads to is emptied instead.
    WriteListFile(FileName, NewProfileSettings(FileName)->XML());
    return;
  }
  if (::unlink(path.constData()) == 0 || errno == ENOENT)
    return;
  const int error = errno;
  throw EListFileError(FileName, QStringLiteral("can't be deleted: %1").arg(ErrnoText(error)),
                       TListFileFault::Write);
}

void SetListNotice(TListNotice Notice_) {
  Notice() = std::move(Notice_);
  Said().clear();
}

void SayOnce(const QString &Text) {
  if (Said().contains(Text))
    return;
  Said().insert(Text);
  qCWarning(lcLists).noquote() << Text;
  if (const TListNotice &notice = Notice())
    notice(Text);
}

bool SetUnloadedListAside(const QString &FileName, bool &Unloaded) {
  if (!Unloaded)
    return true;
  struct stat st {};
  const QByteArray path = desktop::PathToBytes(FileName);
  if (::lstat(path.constData(), &st) != 0) {
    // Gone since the start: nothing of the user's to keep.
    Unloaded = false;
    return true;
  }
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    return false; // a folder, FIFO or device is not ours to move
  QString cause;
  const std::optional<QString> aside = desktop::SetFileAside(FileName, &cause);
  if (!aside)
    throw EListFileError(FileName,
                         QStringLiteral("could not be read at the start, and can't be kept aside "
                                        "to save the list anew: ") +
                             cause,
                         TListFileFault::Write);
  Unloaded = false;
  SayOnce(ListFileErrorText(FileName, QStringLiteral("could not be read at the start; it is kept "
                                                     "as \"%1\" and the list is saved anew.")
                                          .arg(DisplayPath(*aside))));
  return true;
}

} // namespace lists
