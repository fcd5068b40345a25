#pragma once

// The things a hostile disk or user puts where one of our files belongs, made
// the same way for every reader and writer of the program. Each test gives
// its own outcome per case; a case that needs root (a device node in the
// file's place) is skipped without it.
//
// The links to devices point at device nodes made inside the test's folder
// when root runs the test, so no writer can ever replace the machine's own
// /dev/zero; without root they point at /dev itself, which no rename can
// reach.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace ov::test {

enum class THostile {
  Fifo,         // a FIFO with the file's name
  LinkToFile,   // a link to a regular file elsewhere (a dotfiles layout)
  LinkToZero,   // a link to /dev/zero
  LinkToRandom, // a link to /dev/urandom
  CharDevice,   // a character device with the file's name (root only)
  ReadOnly,     // a good file, made read-only
  Folder,       // a folder with the file's name
  Cut,          // a good file cut in the middle
  Garbage,      // binary garbage
  OverSized,    // a file far beyond any real one (sparse)
};

struct THostileCase {
  THostile Kind;
  const char *Name;
};
// Every case, for INSTANTIATE_TEST_SUITE_P.
std::vector<THostileCase> AllHostileCases();
std::string HostileCaseName(const THostileCase &Case);

// What a made case is.
struct TPlaced {
  // Empty when made; otherwise why it cannot be made here (GTEST_SKIP).
  QString Skip;
  // The regular file a LinkToFile leads to.
  QString LinkTarget;
};

// Makes the case at Path from a good file's bytes; OverSize is the size of
// the OverSized file.
TPlaced PlaceHostile(THostile Kind, const QString &Path, const QByteArray &Good,
                     off_t OverSize = off_t(1) << 33);

// What a name is, to show that a refused file was neither replaced nor
// touched: type, size, inode, and the bytes of a regular file.
struct TIdentity {
  mode_t Mode = 0;
  off_t Size = 0;
  ino_t Inode = 0;
  QByteArray Content;
  bool operator==(const TIdentity &) const = default;
};
TIdentity IdentityOf(const QString &Path);

QByteArray FileBytes(const QString &Path);
// The names in a folder, sorted, to see that no temporary file was left.
std::vector<std::string> FolderEntries(const QString &Folder);

// Runs Call on another thread and fails the test (instead of hanging it)
// when it does not return within a generous bound; a reader blocked on a
// FIFO at Path is then let go.
void ReturnsWithoutBlocking(const std::function<void()> &Call, const QString &Path);

// A pid that no process has: a child that has been waited for.
pid_t DeadPid();

// A test over every case: Place() makes the case at Dir/Name and skips the
// test where the case cannot be made.
class THostileFileTest : public ::testing::TestWithParam<THostileCase> {
protected:
  void Place(const QString &Name, const QByteArray &Good, off_t OverSize = off_t(1) << 33);
  THostile Kind() const { return GetParam().Kind; }
  QTemporaryDir Dir;
  QString Path;
  TPlaced Placed;
};

} // namespace ov::test
