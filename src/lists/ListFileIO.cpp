#include "ListFileIO.h"

#include "ListFiles.h"
#include "PathBytes.h"
#include "uHFLMgr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lists {

namespace {

TSyncFile &SyncFile() {
  static TSyncFile sync;
  return sync;
}

int Sync(int Fd) {
  const TSyncFile &sync = SyncFile();
  return sync ? sync(Fd) : ::fsync(Fd);
}

QString ErrnoText(int Error) {
  return QString::fromLocal8Bit(std::strerror(Error));
}

QString KindOf(mode_t Mode) {
  if (S_ISDIR(Mode))
    return QStringLiteral("a folder");
  if (S_ISFIFO(Mode))
    return QStringLiteral("a FIFO");
  if (S_ISCHR(Mode) || S_ISBLK(Mode))
    return QStringLiteral("a device");
  if (S_ISSOCK(Mode))
    return QStringLiteral("a socket");
  return QStringLiteral("something other than a regular file");
}

// Refuses what no list file can be; the same test on the path and on the
// opened descriptor, so a swap in between changes nothing.
void CheckListFile(const QString &FileName, const struct stat &St) {
  if (!S_ISREG(St.st_mode))
    throw EListFileError(
        FileName,
        QStringLiteral("can't be read: it is %1, not a list file").arg(KindOf(St.st_mode)),
        TListFileFault::Read);
  if (St.st_size > kMaxListFileBytes)
    throw EListFileError(
        FileName,
        QStringLiteral("can't be read: it is %1 bytes long, more than any list file "
                       "(at most %2)")
            .arg(qint64(St.st_size))
            .arg(kMaxListFileBytes),
        TListFileFault::Read);
}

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
  // Closes now and says whether the close went well: on some file systems the
  // close is where a failed write shows.
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

private:
  int FFd;
};

QByteArray DirectoryOf(const QByteArray &Path) {
  const qsizetype slash = Path.lastIndexOf('/');
  if (slash < 0)
    return QByteArrayLiteral(".");
  if (slash == 0)
    return QByteArrayLiteral("/");
  return Path.left(slash);
}

} // namespace

bool ListFileExists(const QString &FileName) {
  struct stat st {};
  return ::lstat(desktop::PathToBytes(FileName).constData(), &st) == 0;
}

std::optional<QByteArray> ReadListFile(const QString &FileName) {
  const QByteArray path = desktop::PathToBytes(FileName);
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) {
    const int error = errno;
    if (error == ENOENT)
      return std::nullopt;
    throw EListFileError(FileName, QStringLiteral("can't be read: %1").arg(ErrnoText(error)),
                         TListFileFault::Read);
  }
  CheckListFile(FileName, st);
  TFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    throw EListFileError(FileName, QStringLiteral("can't be read: %1").arg(ErrnoText(error)),
                         TListFileFault::Read);
  }
  if (::fstat(fd.get(), &st) != 0) {
    const int error = errno;
    throw EListFileError(FileName, QStringLiteral("can't be read: %1").arg(ErrnoText(error)),
                         TListFileFault::Read);
  }
  CheckListFile(FileName, st);
  QByteArray data;
  data.resize(qsizetype(st.st_size));
  qsizetype done = 0;
  for (;;) {
    if (done == data.size()) {
      // The file may have grown since fstat; read on, within the limit.
      if (data.size() > kMaxListFileBytes)
        throw EListFileError(
            FileName,
            QStringLiteral("can't be read: it grew beyond the size of any list file "
                           "(at most %1 bytes)")
                .arg(kMaxListFileBytes),
            TListFileFault::Read);
      data.resize(data.size() + 4096);
    }
    const ssize_t n = ::read(fd.get(), data.data() + done, size_t(data.size() - done));
    if (n < 0) {
      const int error = errno;
      if (error == EINTR)
        continue;
      throw EListFileError(FileName, QStringLiteral("can't be read: %1").arg(ErrnoText(error)),
                           TListFileFault::Read);
    }
    if (n == 0)
      break;
    done += n;
  }
  data.truncate(done);
  return data;
}

void WriteListFile(const QString &FileName, const QByteArray &Data, bool Private) {
  const QByteArray path = desktop::PathToBytes(FileName);
  const auto fail = [&](const QString &Step, int Error) {
    throw EListFileError(FileName,
                         QStringLiteral("can't be written: %1%2").arg(Step, ErrnoText(Error)),
                         TListFileFault::Write);
  };

  // A name of our own beside the file; O_EXCL never takes over someone else's.
  QByteArray temp;
  int rawFd = -1;
  for (int attempt = 0; rawFd < 0; ++attempt) {
    temp = path + QByteArrayLiteral(".tmp-") + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(attempt);
    rawFd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                   Private ? 0600 : 0666);
    if (rawFd < 0 && (errno != EEXIST || attempt >= 100))
      fail(QString(), errno);
  }
  TFd fd(rawFd);
  // A rewrite keeps the permissions the user gave the old file; one that
  // holds a secret is for the user's eyes only, whatever the old file allowed.
  struct stat old {};
  if (::stat(path.constData(), &old) == 0 && S_ISREG(old.st_mode))
    ::fchmod(fd.get(), Private ? old.st_mode & 0600 : old.st_mode & 07777);
  const auto failAndClean = [&](const QString &Step, int Error) {
    if (fd.get() >= 0)
      fd.Close();
    if (::unlink(temp.constData()) != 0)
      qCWarning(lcLists) << "could not remove the temporary file" << temp << ErrnoText(errno);
    fail(Step, Error);
  };

  for (qsizetype done = 0; done < Data.size();) {
    const ssize_t n = ::write(fd.get(), Data.constData() + done, size_t(Data.size() - done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      failAndClean(QString(), errno);
    }
    if (n == 0)
      failAndClean(QString(), ENOSPC);
    done += n;
  }
  if (Sync(fd.get()) != 0)
    failAndClean(QStringLiteral("flushing to the disk failed: "), errno);
  if (!fd.Close())
    failAndClean(QString(), errno);
  if (::rename(temp.constData(), path.constData()) != 0)
    failAndClean(QString(), errno);

  // The new name itself lives in the directory: flush it too, so a power cut
  // after a save keeps the new list. The file is in place already, so a
  // failure here is logged, not reported as a failed save.
  TFd dir(::open(DirectoryOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || Sync(dir.get()) != 0)
    qCWarning(lcLists) << "could not flush the folder of" << DisplayPath(FileName)
                       << "to the disk:" << ErrnoText(errno);
}

void RemoveListFile(const QString &FileName) {
  const QByteArray path = desktop::PathToBytes(FileName);
  if (::unlink(path.constData()) == 0 || errno == ENOENT)
    return;
  const int error = errno;
  throw EListFileError(FileName, QStringLiteral("can't be deleted: %1").arg(ErrnoText(error)),
                       TListFileFault::Write);
}

void SetSyncFileForTest(TSyncFile Sync) {
  SyncFile() = std::move(Sync);
}

} // namespace lists
