#include "HostileFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>

namespace ov::test {

namespace {

QByteArray Name(const QString &Path) {
  return QFile::encodeName(Path);
}

void Write(const QString &Path, const QByteArray &Data) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  ASSERT_EQ(f.write(Data), Data.size());
}

QString FolderOf(const QString &Path) {
  return Path.left(Path.lastIndexOf(u'/'));
}

// A device node beside the file as root, the machine's own otherwise.
QString DeviceFor(const QString &Path, const char *Device, unsigned Minor) {
  if (::geteuid() != 0)
    return QString::fromLatin1(Device);
  const QString node = FolderOf(Path) + QStringLiteral("/.device-") + QString::number(Minor);
  if (::mknod(Name(node).constData(), S_IFCHR | 0666, makedev(1, Minor)) != 0 && errno != EEXIST)
    return QString::fromLatin1(Device);
  return node;
}

} // namespace

std::vector<THostileCase> AllHostileCases() {
  return {{THostile::Fifo, "Fifo"},
          {THostile::LinkToFile, "LinkToFile"},
          {THostile::LinkToZero, "LinkToDevZero"},
          {THostile::LinkToRandom, "LinkToDevUrandom"},
          {THostile::CharDevice, "CharDevice"},
          {THostile::ReadOnly, "ReadOnly"},
          {THostile::Folder, "Folder"},
          {THostile::Cut, "Cut"},
          {THostile::Garbage, "BinaryGarbage"},
          {THostile::OverSized, "OverSized"}};
}

std::string HostileCaseName(const THostileCase &Case) {
  return Case.Name;
}

TPlaced PlaceHostile(THostile Kind, const QString &Path, const QByteArray &Good, off_t OverSize) {
  TPlaced placed;
  const QByteArray name = Name(Path);
  switch (Kind) {
  case THostile::Fifo:
    EXPECT_EQ(::mkfifo(name.constData(), 0600), 0);
    break;
  case THostile::LinkToFile: {
    const QString folder = FolderOf(Path) + QStringLiteral("/dotfiles");
    EXPECT_TRUE(QDir().mkpath(folder));
    placed.LinkTarget = folder + u'/' + Path.mid(Path.lastIndexOf(u'/') + 1);
    Write(placed.LinkTarget, Good);
    // Relative, as a dotfiles manager makes them.
    EXPECT_EQ(
        ::symlink(
            Name(QStringLiteral("dotfiles/") + Path.mid(Path.lastIndexOf(u'/') + 1)).constData(),
            name.constData()),
        0);
    break;
  }
  case THostile::LinkToZero:
    EXPECT_EQ(::symlink(Name(DeviceFor(Path, "/dev/zero", 5)).constData(), name.constData()), 0);
    break;
  case THostile::LinkToRandom:
    EXPECT_EQ(::symlink(Name(DeviceFor(Path, "/dev/urandom", 9)).constData(), name.constData()), 0);
    break;
  case THostile::CharDevice:
    if (::geteuid() != 0) {
      placed.Skip = QStringLiteral("a device node needs root");
      break;
    }
    if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      placed.Skip = QStringLiteral("device nodes cannot be made here: ") + std::strerror(errno);
    break;
  case THostile::ReadOnly:
    Write(Path, Good);
    EXPECT_EQ(::chmod(name.constData(), 0444), 0);
    break;
  case THostile::Folder:
    EXPECT_TRUE(QDir().mkpath(Path + QStringLiteral("/inside")));
    break;
  case THostile::Cut:
    Write(Path, Good.left(Good.size() / 2));
    break;
  case THostile::Garbage: {
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
      junk += char((i * 7919 + 13) & 0xFF);
    Write(Path, junk);
    break;
  }
  case THostile::OverSized:
    Write(Path, Good);
    EXPECT_EQ(::truncate(name.constData(), OverSize), 0);
    break;
  }
  return placed;
}

QByteArray FileBytes(const QString &Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll();
}

TIdentity IdentityOf(const QString &Path) {
  struct stat st {};
  if (::lstat(Name(Path).constData(), &st) != 0)
    return {};
  TIdentity id{st.st_mode, st.st_size, st.st_ino, {}};
  if (S_ISREG(st.st_mode) && st.st_size < (1 << 20))
    id.Content = FileBytes(Path);
  return id;
}

std::vector<std::string> FolderEntries(const QString &Folder) {
  std::vector<std::string> names;
  if (DIR *d = ::opendir(Name(Folder).constData())) {
    while (const dirent *e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.emplace_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ReturnsWithoutBlocking(const std::function<void()> &Call, const QString &Path) {
  auto done = std::async(std::launch::async, Call);
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the call blocked on " << Path.toStdString();
    const int fd = ::open(Name(Path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
      ::close(fd);
  }
  done.get();
}

pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

void THostileFileTest::Place(const QString &Name, const QByteArray &Good, off_t OverSize) {
  ASSERT_TRUE(Dir.isValid());
  Path = Dir.filePath(Name);
  Placed = PlaceHostile(GetParam().Kind, Path, Good, OverSize);
  if (!Placed.Skip.isEmpty())
    GTEST_SKIP() << Placed.Skip.toStdString();
}

} // namespace ov::test
