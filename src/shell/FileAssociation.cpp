#include "FileAssociation.h"

#include "AtomicFile.h"
#include "DesktopAssociation.h"
#include "PathBytes.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <climits>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

Q_LOGGING_CATEGORY(lcShell, "ov.shell")

QString DesktopId(const QString &FileTypeId) {
  return FileTypeId + QLatin1String(".desktop");
}

QStringList MimeTypesOf(const QString &Ext) {
  QStringList types = desktop::MimeTypesForExtension(Ext);
  // Without a MIME database the one name the extension is known by must do.
  if (types.isEmpty() && Ext == QString::fromUtf16(kFlvExt))
    types << QString::fromUtf16(kFlvMimeType);
  if (types.isEmpty())
    throw std::runtime_error(
        QStringLiteral("No file type is known for \"%1\" files.").arg(Ext).toStdString());
  return types;
}

} // namespace

void RegisterFileType(const QString &Ext, const QString &FileTypeId, const QString &Description,
                      const QString &ExePath, const QString &IconSpec) {
  // A desktop entry is UTF-8 text: a program whose path is not valid text
  // cannot be named in one, and writing a mangled path would start nothing.
  if (desktop::HasEscapedBytes(ExePath))
    throw std::runtime_error(
        QStringLiteral("The program's path \"%1\" is not valid text and cannot be named in a "
                       "desktop entry.")
            .arg(ExePath)
            .toStdString());
  // "%%" is the format's own escape for a percent sign, but launchers read
  // such an Exec line as a broken field code and refuse the whole entry.
  if (ExePath.contains(u'%'))
    throw std::runtime_error(
        QStringLiteral("The program's path \"%1\" holds a \"%\", which desktop launchers do not "
                       "accept in a desktop entry.")
            .arg(ExePath)
            .toStdString());
  const QStringList mimeTypes = MimeTypesOf(Ext);
  const QString id = DesktopId(FileTypeId);
  qCDebug(lcShell) << "associating" << mimeTypes << "with" << id << "for" << ExePath;

  // 3-6: the file type: description, icon and open command. It is written
  // first: a default naming an entry that could not be written would leave
  // the user's defaults changed for nothing.
  desktop::DesktopEntryFields entry;
  entry.name = Description;
  entry.comment = Description;
  entry.icon = IconSpec;
  entry.exec = desktop::ExecLineFor(ExePath);
  entry.mimeTypes = mimeTypes;
  desktop::WriteDesktopEntry(id, entry);
  // 1-2: the extension names the file type, and nothing hides it.
  desktop::SetDefaultApplication(mimeTypes, id);
  // 7: tell the desktop.
  desktop::NotifyAssociationsChanged();
}

void UnregisterFileType(const QString &Ext, const QString &FileTypeId) {
  const QString id = DesktopId(FileTypeId);
  qCDebug(lcShell) << "removing the association of" << Ext << "with" << id;
  desktop::UnsetDefaultApplication(MimeTypesOf(Ext), id);
  desktop::RemoveDesktopEntry(id);
  desktop::NotifyAssociationsChanged();
}

QString IconSpecFor(const QString &ExePath) {
  const qsizetype slash = ExePath.lastIndexOf(u'/');
  const QString icon = ExePath.left(slash + 1) + QString::fromUtf16(kIconFileName);
  struct stat st {};
  if (slash >= 0 && ::stat(desktop::PathToBytes(icon).constData(), &st) == 0 && S_ISREG(st.st_mode))
    return icon;
  return QString::fromUtf16(kIconName);
}

QString RunningExecutable() {
  // /proc keeps the name's bytes; Qt's own answer decodes them.
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  if (n > 0 && size_t(n) < sizeof buf)
    return desktop::PathFromBytes(QByteArray(buf, n));
  return QCoreApplication::applicationFilePath();
}

void SetAssociation(bool Value) {
  SetAssociation(Value, RunningExecutable());
}

void SetAssociation(bool Value, const QString &ExePath) {
  if (Value)
    RegisterFileType(QString::fromUtf16(kFlvExt), QString::fromUtf16(kFileTypeId),
                     QString::fromUtf16(kFileTypeDescription), ExePath, IconSpecFor(ExePath));
  else
    UnregisterFileType(QString::fromUtf16(kFlvExt), QString::fromUtf16(kFileTypeId));
}

void RemoveStaleTemporaries() {
  desktop::RemoveStaleTemporaries(desktop::ApplicationsDirectory(),
                                  {DesktopId(QString::fromUtf16(kFileTypeId))});
  desktop::RemoveStaleTemporaries(desktop::XdgConfigHome(), {QStringLiteral("mimeapps.list")});
}

bool IsAssociated() {
  return IsAssociated(RunningExecutable());
}

bool IsAssociated(const QString &ExePath) {
  const QString id = DesktopId(QString::fromUtf16(kFileTypeId));
  const std::optional<QString> exec = desktop::DesktopEntryExec(id);
  if (!exec || *exec != desktop::ExecLineFor(ExePath))
    return false;
  return desktop::DefaultApplication(QString::fromUtf16(kFlvMimeType)) == id;
}

} // namespace shell
