#include "AtomicFile.h"

#include "DesktopLog.h"
#include "PathBytes.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDesktop, "ov.desktop")

namespace desktop {

namespace {

QString ErrnoText(int Error) {
  return QString::fromLocal8Bit(std::strerror(Error));
}

// Closes on every way out; Close() reports the close itself, where some file
// systems show a failed write.
class TFd {
public:
  explicit TFd(int Fd) : FFd(Fd) {}
  ~TFd() {
    if (FFd >= 0)
      ::close(FFd);
  }
  TFd(const TFd &) = delete;
  TFd &operator=(const TFd &) = delete;
  int get() const { return FFd; }
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

private:
  int FFd;
};

QByteArray FolderOf(const QByteArray &Path) {
  const qsizetype slash = Path.lastIndexOf('/');
  if (slash < 0)
    return QByteArrayLiteral(".");
  if (slash == 0)
    return QByteArrayLiteral("/");
  return Path.left(slash);
}

TFileWriteHooks &Hooks() {
  static TFileWriteHooks hooks;
  return hooks;
}

ssize_t WriteSome(int Fd, const char *Data, size_t Size) {
  const auto &write = Hooks().Write;
  return write ? write(Fd, Data, Size) : ::write(Fd, Data, Size);
}

int SyncFd(int Fd) {
  const auto &sync = Hooks().Sync;
  return sync ? sync(Fd) : ::fsync(Fd);
}

// mkdir -p on the raw bytes.
int MakeFolders(const QByteArray &Dir) {
  for (qsizetype i = 1; i <= Dir.size(); ++i) {
    if (i < Dir.size() && Dir[i] != '/')
      continue;
    const QByteArray part = Dir.left(i);
    if (::mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
      return errno;
  }
  struct stat st {};
  if (::stat(Dir.constData(), &st) != 0)
    return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The file a name stands for: links followed one by one, so a link that
// leads nowhere still names the place a new file goes.
struct TTarget {
  QByteArray Path;
  bool Exists = false;
  struct stat St {};
  int Error = 0;
};

TTarget ResolveTarget(const QByteArray &Name) {
  TTarget t;
  t.Path = Name;
  for (int hops = 0;; ++hops) {
    if (::lstat(t.Path.constData(), &t.St) != 0) {
      if (errno != ENOENT)
        t.Error = errno;
      return t;
    }
    if (!S_ISLNK(t.St.st_mode)) {
      t.Exists = true;
      return t;
    }
    if (hops >= 40) {
      t.Error = ELOOP;
      return t;
    }
    QByteArray link(qsizetype(t.St.st_size > 0 ? t.St.st_size : 4096), '\0');
    for (;;) {
      const ssize_t n = ::readlink(t.Path.constData(), link.data(), size_t(link.size()));
      if (n < 0) {
        t.Error = errno;
        return t;
      }
      if (n < link.size()) {
        link.truncate(n);
        break;
      }
      link.resize(link.size() * 2);
    }
    t.Path = link.startsWith('/') ? link : FolderOf(t.Path) + '/' + link;
  }
}

bool IsReadOnly(const QByteArray &Path, const struct stat &St) {
  // No write bit at all is the user's "leave this alone", which holds for
  // root too; otherwise the permissions of whoever runs us decide.
  if ((St.st_mode & 0222) == 0)
    return true;
  return ::faccessat(AT_FDCWD, Path.constData(), W_OK, AT_EACCESS) != 0 &&
         (errno == EACCES || errno == EPERM || errno == EROFS);
}

TReplaceResult Fault(TReplaceResult::TFault Kind, int Error, const QString &Cause) {
  TReplaceResult r;
  r.Fault = Kind;
  r.Error = Error;
  r.Cause = Cause;
  return r;
}

TReplaceResult IoFault(int Error) {
  return Fault(TReplaceResult::TFault::Io, Error, ErrnoText(Error));
}

} // namespace

QString FileKindText(mode_t Mode) {
  if (S_ISDIR(Mode))
    return QStringLiteral("a folder");
  if (S_ISFIFO(Mode))
    return QStringLiteral("a FIFO");
  if (S_ISCHR(Mode) || S_ISBLK(Mode))
    return QStringLiteral("a device");
  if (S_ISSOCK(Mode))
    return QStringLiteral("a socket");
  if (S_ISREG(Mode))
    return QStringLiteral("a file");
  return QStringLiteral("something other than a regular file");
}

// --- Reading -----------------------------------------------------------------

namespace {

using TStatus = TReadResult::TStatus;

TReadResult ReadFault(TStatus Status, int Error, const QString &Cause) {
  TReadResult r;
  r.Status = Status;
  r.Error = Error;
  r.Cause = Cause;
  return r;
}

// The same test on the name and on the opened descriptor, so a swap in
// between changes nothing.
std::optional<TReadResult> Refusal(const struct stat &St, std::int64_t MaxBytes,
                                   TOverLimit OverLimit) {
  if (!S_ISREG(St.st_mode))
    return ReadFault(TStatus::Refused, 0,
                     QStringLiteral("it is %1, not a regular file").arg(FileKindText(St.st_mode)));
  if (OverLimit == TOverLimit::Refuse && St.st_size > MaxBytes) {
    TReadResult r = ReadFault(TStatus::Refused, 0,
                              QStringLiteral("it is %1 bytes long, more than such a file can be "
                                             "(at most %2)")
                                  .arg(qint64(St.st_size))
                                  .arg(qint64(MaxBytes)));
    r.TooLarge = true;
    return r;
  }
  return std::nullopt;
}

} // namespace

TReadResult ReadRegularFile(const QString &Path, std::int64_t MaxBytes, TOverLimit OverLimit) {
  const QByteArray name = PathToBytes(Path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
      return ReadFault(TStatus::Missing, error, QString());
    return ReadFault(TStatus::Failed, error, ErrnoText(error));
  }
  if (auto refused = Refusal(st, MaxBytes, OverLimit))
    return *refused;
  // Never waits: a FIFO swapped in after the stat opens at once and is then
  // refused by its descriptor.
  TFd fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT)
      return ReadFault(TStatus::Missing, error, QString());
    return ReadFault(TStatus::Failed, error, ErrnoText(error));
  }
  if (::fstat(fd.get(), &st) != 0) {
    const int error = errno;
    return ReadFault(TStatus::Failed, error, ErrnoText(error));
  }
  if (auto refused = Refusal(st, MaxBytes, OverLimit))
    return *refused;

  // One byte beyond the limit tells a file that grew since the fstat.
  const qint64 limit = qint64(MaxBytes) + (OverLimit == TOverLimit::Refuse ? 1 : 0);
  QByteArray data;
  data.resize(qsizetype(std::min<qint64>(qint64(st.st_size), limit)));
  qsizetype done = 0;
  for (;;) {
    if (done == data.size()) {
      if (done >= limit)
        break;
      data.resize(qsizetype(std::min<qint64>(limit, qint64(done) + 4096)));
    }
    const ssize_t n = ::read(fd.get(), data.data() + done, size_t(data.size() - done));
    if (n < 0) {
      const int error = errno;
      if (error == EINTR)
        continue;
      return ReadFault(TStatus::Failed, error, ErrnoText(error));
    }
    if (n == 0)
      break;
    done += n;
  }
  data.truncate(done);
  if (OverLimit == TOverLimit::Refuse && done > MaxBytes) {
    TReadResult r = ReadFault(TStatus::Refused, 0,
                              QStringLiteral("it grew beyond the size such a file can be (at "
                                             "most %1 bytes)")
                                  .arg(qint64(MaxBytes)));
    r.TooLarge = true;
    return r;
  }
  TReadResult r;
  r.Status = TStatus::Read;
  r.Data = std::move(data);
  return r;
}

// --- Replacing ---------------------------------------------------------------

QString TReplaceResult::Message(const QString &Path) const {
  return QStringLiteral("Cannot write \"%1\": %2").arg(Path, Cause);
}

namespace {

// What one replacement does between making its temporary file and naming it:
// 0, an errno, or -1 with the cause set.
using TContent = std::function<int(int Fd, const QByteArray &TempName, QString *Cause)>;

// A new name that may not replace what has it; link() where the file system
// has no such rename, since link() never replaces either.
int RenameKeeping(const QByteArray &From, const QByteArray &To) {
  if (::renameat2(AT_FDCWD, From.constData(), AT_FDCWD, To.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  if (::link(From.constData(), To.constData()) != 0)
    return errno;
  ::unlink(From.constData());
  return 0;
}

TReplaceResult Replace(const QString &Path, const TReplaceOptions &Options,
                       const TContent &Content) {
  const QByteArray name = PathToBytes(Path);
  if (name.isEmpty() || name.endsWith('/'))
    return Fault(TReplaceResult::TFault::Io, EINVAL, QStringLiteral("this is not a file name"));
  if (Options.MakeFolders)
    if (const int error = MakeFolders(FolderOf(name)))
      return IoFault(error);

  const TTarget target = ResolveTarget(name);
  if (target.Error != 0)
    return IoFault(target.Error);
  if (target.Exists && Options.KeepExisting)
    return Fault(TReplaceResult::TFault::Exists, EEXIST, QStringLiteral("a file has that name"));
  if (target.Exists) {
    if (!S_ISREG(target.St.st_mode))
      return Fault(
          TReplaceResult::TFault::NotRegular, 0,
          QStringLiteral("it is %1, not a regular file").arg(FileKindText(target.St.st_mode)));
    if (IsReadOnly(target.Path, target.St))
      return Fault(TReplaceResult::TFault::ReadOnly, EACCES,
                   QStringLiteral("it is read-only, so it is kept as it is"));
  }

  // A name of our own beside the file; O_EXCL never takes over another's.
  QByteArray temp;
  int rawFd = -1;
  // A name near the file system's limit leaves no room for the suffix: such
  // a file gets a short temporary name in its folder.
  const QByteArray base = target.Path.mid(target.Path.lastIndexOf('/') + 1);
  const QByteArray stem =
      base.size() + 32 > NAME_MAX ? FolderOf(target.Path) + "/.ov" : target.Path;
  for (int attempt = 0; rawFd < 0; ++attempt) {
    temp = stem + QByteArrayLiteral(".tmp-") + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(attempt);
    rawFd = ::open(temp.constData(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (rawFd < 0 && (errno != EEXIST || attempt >= 100))
      return IoFault(errno);
  }
  TFd fd(rawFd);
  const auto failAndClean = [&](int Error) {
    if (fd.get() >= 0)
      fd.Close();
    if (::unlink(temp.constData()) != 0)
      qCWarning(lcDesktop) << "could not remove the temporary file" << temp << ErrnoText(errno);
    return IoFault(Error);
  };

  if (Options.Mode) {
    if (::fchmod(fd.get(), *Options.Mode) != 0)
      return failAndClean(errno);
  } else if (target.Exists) {
    // A rewrite keeps what the user gave the old file: its permissions and,
    // where we may, its owner.
    if (::fchmod(fd.get(), target.St.st_mode & 07777) != 0)
      return failAndClean(errno);
    if ((target.St.st_uid != ::geteuid() || target.St.st_gid != ::getegid()) &&
        ::fchown(fd.get(), target.St.st_uid, target.St.st_gid) != 0)
      qCDebug(lcDesktop) << "the owner of" << Path << "could not be kept:" << ErrnoText(errno);
  }

  QString cause;
  if (const int error = Content(fd.get(), temp, &cause); error != 0) {
    TReplaceResult r = failAndClean(error > 0 ? error : 0);
    if (error < 0)
      r.Cause = cause;
    return r;
  }
  if (SyncFd(fd.get()) != 0)
    return failAndClean(errno);
  if (!fd.Close())
    return failAndClean(errno);
  if (Options.KeepExisting) {
    if (const int error = RenameKeeping(temp, target.Path); error != 0) {
      TReplaceResult r = failAndClean(error);
      if (error == EEXIST)
        r.Fault = TReplaceResult::TFault::Exists, r.Cause = QStringLiteral("a file has that name");
      return r;
    }
  } else if (::rename(temp.constData(), target.Path.constData()) != 0) {
    return failAndClean(errno);
  }

  // The new name lives in the folder: flush it too, so a power cut after a
  // save keeps the new file. The file is in place already, so a failure here
  // is logged, not reported as a failed save.
  TFd dir(::open(FolderOf(target.Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || SyncFd(dir.get()) != 0)
    qCWarning(lcDesktop) << "could not flush the folder of" << Path
                         << "to the disk:" << ErrnoText(errno);
  return {};
}

} // namespace

TReplaceResult ReplaceFileAtomically(const QString &Path, const QByteArray &Data,
                                     const TReplaceOptions &Options) {
  return Replace(Path, Options, [&Data](int Fd, const QByteArray &, QString *) {
    for (qsizetype done = 0; done < Data.size();) {
      const ssize_t n = WriteSome(Fd, Data.constData() + done, size_t(Data.size() - done));
      if (n < 0) {
        if (errno == EINTR)
          continue;
        return errno;
      }
      if (n == 0)
        return ENOSPC;
      done += n;
    }
    return 0;
  });
}

TReplaceResult ReplaceFileWith(const QString &Path, const TFillFile &Fill,
                               const TReplaceOptions &Options) {
  return Replace(Path, Options, [&Fill](int Fd, const QByteArray &TempName, QString *Cause) {
    const std::optional<QString> why = Fill(Fd, TempName);
    if (!why)
      return 0;
    *Cause = *why;
    return -1;
  });
}

void SetFileWriteHooksForTest(TFileWriteHooks NewHooks) {
  Hooks() = std::move(NewHooks);
}

// --- Keeping and tidying -----------------------------------------------------

std::optional<QString> SetFileAside(const QString &Path, QString *Cause) {
  const QByteArray name = PathToBytes(Path);
  int error = 0;
  for (int n = 1; n <= 1000; ++n) {
    const QByteArray aside =
        name + QByteArrayLiteral(".broken") + (n > 1 ? '-' + QByteArray::number(n) : QByteArray());
    if (::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) == 0)
      return PathFromBytes(aside);
    error = errno;
    if (error == EEXIST)
      continue;
    if (error != EINVAL && error != ENOSYS)
      break;
    // A file system without the no-replace rename: a second name, then the
    // first one goes; link() never replaces either.
    if (::link(name.constData(), aside.constData()) == 0) {
      if (::unlink(name.constData()) == 0)
        return PathFromBytes(aside);
      error = errno;
      ::unlink(aside.constData());
      break;
    }
    error = errno;
    if (error != EEXIST)
      break;
  }
  if (Cause)
    *Cause = ErrnoText(error);
  return std::nullopt;
}

int RemoveStaleTemporaries(const QString &Folder, const QStringList &FileNames) {
  const QByteArray folder = PathToBytes(Folder);
  DIR *dir = ::opendir(folder.constData());
  if (!dir)
    return 0;
  QList<QByteArray> prefixes;
  for (const QString &f : FileNames)
    prefixes << PathToBytes(f) + QByteArrayLiteral(".tmp-");
  int removed = 0;
  while (const dirent *entry = ::readdir(dir)) {
    const QByteArray entryName(entry->d_name);
    for (const QByteArray &prefix : prefixes) {
      if (!entryName.startsWith(prefix))
        continue;
      // "<pid>-<n>", digits only.
      const QByteArray rest = entryName.mid(prefix.size());
      const qsizetype dash = rest.indexOf('-');
      const auto digits = [](const QByteArray &s) {
        return !s.isEmpty() && s.size() <= 10 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
      };
      if (dash < 0 || !digits(rest.left(dash)) || !digits(rest.mid(dash + 1)))
        continue;
      const qint64 pid = rest.left(dash).toLongLong();
      if (pid <= 0 || pid > INT32_MAX || pid == ::getpid())
        continue;
      if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
        continue; // its writer may still be at work
      const QByteArray path = folder + '/' + entryName;
      struct stat st {};
      if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        continue;
      if (::unlink(path.constData()) == 0) {
        ++removed;
        qCInfo(lcDesktop) << "removed a temporary file left by an earlier run:" << path;
      } else {
        qCWarning(lcDesktop) << "cannot remove the stale temporary file" << path
                             << ErrnoText(errno);
      }
    }
  }
  ::closedir(dir);
  return removed;
}

} // namespace desktop
