#pragma once

// The freedesktop's file-type association: a desktop entry in
// $XDG_DATA_HOME/applications names the program and its command line, and
// [Default Applications] in $XDG_CONFIG_HOME/mimeapps.list makes it the one
// file managers start for a MIME type. Everything here is Qt Core only; the
// pure parts (key files, escaping, the Exec line) take and return text so they
// are tested without touching the disk.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace desktop {

// A write (or a read that must succeed before a write) that failed; the
// message names the file and the cause.
class EAssociationError : public std::runtime_error {
public:
  EAssociationError(const QString &fileName, const QString &message);
  const QString &FileName() const { return m_fileName; }

private:
  QString m_fileName;
};

// --- Key files (desktop entries, mimeapps.list) ---------------------------

// A key file kept line by line, so rewriting one value leaves every other
// line, comment, group, duplicate and blank exactly as it was: a line's ending
// (LF or CRLF) and the spacing around its '=' stay when its value changes,
// and a new line takes the file's own ending. Values are the raw text after
// '=' and the blanks that follow it (no unescaping); keys compare exactly, as
// the format says. Of a group or key that appears twice, the first is the
// one read and changed; the others stay untouched.
class KeyFile {
public:
  static KeyFile Parse(const QByteArray &bytes);
  QByteArray Serialize() const;

  bool HasGroup(const QString &group) const;
  std::optional<QString> Value(const QString &group, const QString &key) const;
  // Replaces the value of the key's first line in place, or appends the key
  // to the group, creating the group at the end.
  void SetValue(const QString &group, const QString &key, const QString &value);
  // Removes the key's first line in the group (the one Value reads); true
  // when one was there.
  bool RemoveKey(const QString &group, const QString &key);
  // Removes a group that holds nothing but blank lines, with the blank line
  // that set it apart; true when it did.
  bool RemoveGroupIfEmpty(const QString &group);

private:
  struct Line {
    QByteArray text; // without its line ending
    bool cr = false; // ended in CRLF
    QString group;   // the group the line stands in ("" before the first header)
    QString key;     // empty unless a key line
    QString value;
    qsizetype valueStart = 0; // where the value begins in text
    bool header = false;
  };
  Line KeyLine(const QString &group, const QString &key, const QString &value) const;
  qsizetype FindKey(const QString &group, const QString &key) const;

  QList<Line> m_lines;
  bool m_finalNewline = true;
  bool m_crlf = false; // the file's own line ending, for new lines
};

// String values: '\\', newline, tab and carriage return are escaped as the
// desktop entry format has them (\\ \n \t \r, and \s for a leading space).
QString EscapeValue(const QString &text);
QString UnescapeValue(const QString &raw);

// A ';'-separated list value (MimeType, mimeapps.list entries); "\;" is a
// literal semicolon. Empty items are dropped.
QStringList SplitList(const QString &raw);
QString JoinList(const QStringList &items);
// The raw list without the first item equal to item and its ';', every other
// character as it was; raw itself when no item is equal.
QString RemoveListItem(const QString &raw, const QString &item);

// --- The Exec line ---------------------------------------------------------

// One argument of an Exec value as the desktop entry format wants it: left bare when
// it has no reserved character, otherwise in double quotes with '"', '`', '$'
// and '\\' escaped by a backslash; '%' is doubled in either case. The result
// is the unescaped value: EscapeValue is applied when it is written.
QString QuoteExecArgument(const QString &arg);
// The program and the field code for one local file ("%f").
QString ExecLineFor(const QString &exePath);
// Splits an (unescaped) Exec value into arguments the way a launcher does,
// field codes left as they stand and "%%" turned into '%'. nullopt for a
// value the desktop entry format does not allow (an unclosed quote, a bad escape).
std::optional<QStringList> SplitExecLine(const QString &exec);

// --- Where the files are ---------------------------------------------------

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
QString XdgDataHome();
// $XDG_CONFIG_HOME, or ~/.config likewise.
QString XdgConfigHome();
QString ApplicationsDirectory();
QString DesktopEntryPath(const QString &desktopId);
QString MimeAppsListPath();

// The MIME type the shared MIME database gives files with this extension,
// followed by its aliases (for ".flv": video/x-flv, then the older names).
QStringList MimeTypesForExtension(const QString &ext);

// --- Desktop entries -------------------------------------------------------

struct DesktopEntryFields {
  QString name;
  QString comment;
  QString icon;
  QString exec; // unescaped, as ExecLineFor gives it
  QStringList mimeTypes;
  // Kept out of the menus: the entry exists to be started for files.
  bool noDisplay = true;
};
QByteArray DesktopEntryText(const DesktopEntryFields &fields);

// Writes the entry atomically; throws EAssociationError.
void WriteDesktopEntry(const QString &desktopId, const DesktopEntryFields &fields);
// Removes the entry; a missing file is not an error, and a failure is only
// logged (the caller goes on, as with any removal). True when it is gone.
bool RemoveDesktopEntry(const QString &desktopId);
// The unescaped Exec of the entry's [Desktop Entry] group; nullopt when the
// entry is missing, unreadable or has none.
std::optional<QString> DesktopEntryExec(const QString &desktopId);

// --- Default applications (mimeapps.list) ----------------------------------

// Puts desktopId first in the default list of each type, keeping the ids that
// were there after it, and takes it out of [Removed Associations] for those
// types, where it would otherwise be hidden.
void ApplyDefaultApplication(KeyFile &mimeApps, const QStringList &mimeTypes,
                             const QString &desktopId);
// Takes desktopId out of the default list of each type; a line left empty is
// removed, and so is the group when nothing is left in it. Returns whether
// anything changed.
bool RemoveDefaultApplication(KeyFile &mimeApps, const QStringList &mimeTypes,
                              const QString &desktopId);
// The first id of the type's default list, empty when there is none.
QString DefaultApplicationIn(const KeyFile &mimeApps, const QString &mimeType);

// The same on $XDG_CONFIG_HOME/mimeapps.list, written atomically and only
// when something changes (a file left with nothing in it is removed); throw
// EAssociationError naming the file.
void SetDefaultApplication(const QStringList &mimeTypes, const QString &desktopId);
void UnsetDefaultApplication(const QStringList &mimeTypes, const QString &desktopId);
QString DefaultApplication(const QString &mimeType);

// Tells the desktop the entries changed: update-desktop-database on the
// applications directory when the tool is installed; nothing otherwise.
void NotifyAssociationsChanged();

// --- Files -----------------------------------------------------------------

// The most a desktop entry and mimeapps.list can be: real ones are a few KiB;
// anything larger is not one and is never read into memory.
inline constexpr qint64 kMaxDesktopEntryBytes = qint64(1) << 20;
inline constexpr qint64 kMaxMimeAppsBytes = qint64(4) << 20;

// The whole file through the reading guard (AtomicFile.h); nullopt when it
// does not exist. Throws EAssociationError when something else has the name
// or the file cannot be read.
std::optional<QByteArray> ReadExistingFile(const QString &path, qint64 maxBytes);
// ReplaceFileAtomically, creating the folder first; throws EAssociationError.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace desktop
