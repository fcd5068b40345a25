#include "DesktopAssociation.h"

#include "AtomicFile.h"
#include "DesktopLog.h"
#include "PathBytes.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

namespace {

const QString kDesktopEntryGroup = QStringLiteral("Desktop Entry");
const QString kDefaultsGroup = QStringLiteral("Default Applications");
const QString kRemovedGroup = QStringLiteral("Removed Associations");

QString ErrnoText(int err) {
  return QString::fromLocal8Bit(std::strerror(err));
}

bool IsHeader(const QByteArray &trimmed) {
  return trimmed.size() >= 2 && trimmed.startsWith('[') && trimmed.endsWith(']');
}

} // namespace

EAssociationError::EAssociationError(const QString &fileName, const QString &message)
    : std::runtime_error(message.toStdString()), m_fileName(fileName) {}

// --- KeyFile ----------------------------------------------------------------

KeyFile KeyFile::Parse(const QByteArray &bytes) {
  KeyFile kf;
  if (bytes.isEmpty())
    return kf;
  QList<QByteArray> raw = bytes.split('\n');
  kf.m_finalNewline = bytes.endsWith('\n');
  if (kf.m_finalNewline)
    raw.removeLast();
  kf.m_crlf = !raw.isEmpty() && raw.front().endsWith('\r');
  QString group;
  for (QByteArray text : raw) {
    Line line;
    line.cr = text.endsWith('\r');
    if (line.cr)
      text.chop(1);
    line.text = text;
    const QByteArray trimmed = text.trimmed();
    if (IsHeader(trimmed)) {
      group = QString::fromUtf8(trimmed.mid(1, trimmed.size() - 2));
      line.header = true;
    } else if (!trimmed.isEmpty() && !trimmed.startsWith('#')) {
      const qsizetype eq = text.indexOf('=');
      if (eq > 0) {
        line.key = QString::fromUtf8(text.left(eq).trimmed());
        qsizetype start = eq + 1;
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
          ++start;
        line.valueStart = start;
        line.value = QString::fromUtf8(text.mid(start));
      }
    }
    line.group = group;
    kf.m_lines.append(line);
  }
  return kf;
}

QByteArray KeyFile::Serialize() const {
  QByteArray out;
  for (qsizetype i = 0; i < m_lines.size(); ++i) {
    out += m_lines[i].text;
    if (m_lines[i].cr)
      out += '\r';
    if (i + 1 < m_lines.size() || m_finalNewline)
      out += '\n';
  }
  return out;
}

bool KeyFile::HasGroup(const QString &group) const {
  return std::any_of(m_lines.begin(), m_lines.end(),
                     [&](const Line &l) { return l.header && l.group == group; });
}

qsizetype KeyFile::FindKey(const QString &group, const QString &key) const {
  for (qsizetype i = 0; i < m_lines.size(); ++i)
    if (!m_lines[i].header && m_lines[i].group == group && m_lines[i].key == key)
      return i;
  return -1;
}

std::optional<QString> KeyFile::Value(const QString &group, const QString &key) const {
  const qsizetype i = FindKey(group, key);
  if (i < 0)
    return std::nullopt;
  return m_lines[i].value;
}

KeyFile::Line KeyFile::KeyLine(const QString &group, const QString &key,
                               const QString &value) const {
  Line l;
  l.text = key.toUtf8() + '=';
  l.valueStart = l.text.size();
  l.text += value.toUtf8();
  l.cr = m_crlf;
  l.group = group;
  l.key = key;
  l.value = value;
  return l;
}

void KeyFile::SetValue(const QString &group, const QString &key, const QString &value) {
  if (const qsizetype i = FindKey(group, key); i >= 0) {
    Line &l = m_lines[i];
    l.text = l.text.left(l.valueStart) + value.toUtf8();
    l.value = value;
    return;
  }
  // The new key goes after the group's last header or key line, so comments
  // and blanks that lead into the next group stay in front of it.
  qsizetype lastInGroup = -1;
  for (qsizetype i = 0; i < m_lines.size(); ++i) {
    const Line &l = m_lines[i];
    if (l.group == group && (l.header || !l.key.isEmpty()))
      lastInGroup = i;
  }
  if (lastInGroup < 0) {
    if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty()) {
      Line blank;
      blank.group = m_lines.last().group;
      blank.cr = m_crlf;
      m_lines.append(blank);
    }
    Line header;
    header.text = '[' + group.toUtf8() + ']';
    header.cr = m_crlf;
    header.group = group;
    header.header = true;
    m_lines.append(header);
    lastInGroup = m_lines.size() - 1;
  }
  m_lines.insert(lastInGroup + 1, KeyLine(group, key, value));
}

bool KeyFile::RemoveKey(const QString &group, const QString &key) {
  const qsizetype i = FindKey(group, key);
  if (i < 0)
    return false;
  m_lines.removeAt(i);
  return true;
}

bool KeyFile::RemoveGroupIfEmpty(const QString &group) {
  qsizetype header = -1;
  for (qsizetype i = 0; i < m_lines.size(); ++i) {
    const Line &l = m_lines[i];
    if (l.group != group)
      continue;
    if (l.header && header < 0)
      header = i;
    else if (!l.header && !l.text.trimmed().isEmpty())
      return false;
  }
  if (header < 0)
    return false;
  qsizetype end = header + 1;
  while (end < m_lines.size() && !m_lines[end].header)
    ++end;
  qsizetype begin = header;
  if (begin > 0 && m_lines[begin - 1].text.trimmed().isEmpty())
    --begin;
  m_lines.remove(begin, end - begin);
  return true;
}

// --- Values -----------------------------------------------------------------

QString EscapeValue(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\\')
      out += QLatin1String("\\\\");
    else if (c == u'\n')
      out += QLatin1String("\\n");
    else if (c == u'\t')
      out += QLatin1String("\\t");
    else if (c == u'\r')
      out += QLatin1String("\\r");
    else if (c == u' ' && i == 0)
      out += QLatin1String("\\s");
    else
      out += c;
  }
  return out;
}

QString UnescapeValue(const QString &raw) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw[i];
    if (c != u'\\' || i + 1 == raw.size()) {
      out += c;
      continue;
    }
    const QChar n = raw[++i];
    if (n == u's')
      out += u' ';
    else if (n == u'n')
      out += u'\n';
    else if (n == u't')
      out += u'\t';
    else if (n == u'r')
      out += u'\r';
    else if (n == u'\\')
      out += u'\\';
    else
      out += c, out += n; // list escapes ("\;") belong to the list's reader
  }
  return out;
}

QStringList SplitList(const QString &raw) {
  QStringList items;
  QString item;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw[i];
    if (c == u'\\' && i + 1 < raw.size() && raw[i + 1] == u';') {
      item += u';';
      ++i;
    } else if (c == u';') {
      if (!item.isEmpty())
        items << item;
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.isEmpty())
    items << item;
  return items;
}

QString RemoveListItem(const QString &raw, const QString &item) {
  qsizetype begin = 0;
  QString current;
  for (qsizetype i = 0; i <= raw.size(); ++i) {
    if (i < raw.size() && raw[i] == u'\\' && i + 1 < raw.size() && raw[i + 1] == u';') {
      current += u';';
      ++i;
      continue;
    }
    if (i < raw.size() && raw[i] != u';') {
      current += raw[i];
      continue;
    }
    if (current == item && !item.isEmpty())
      return raw.left(begin) + raw.mid(std::min(i + 1, raw.size()));
    current.clear();
    begin = i + 1;
  }
  return raw;
}

QString JoinList(const QStringList &items) {
  QString out;
  for (QString item : items)
    out += item.replace(u';', QLatin1String("\\;")) + u';';
  return out;
}

// --- Exec -------------------------------------------------------------------

namespace {

bool IsReservedInExec(QChar c) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  return reserved.contains(c);
}

bool IsEscapedInQuotes(QChar c) {
  return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

} // namespace

QString QuoteExecArgument(const QString &arg) {
  const bool quote = arg.isEmpty() || std::any_of(arg.begin(), arg.end(), IsReservedInExec);
  QString out;
  if (quote)
    out += u'"';
  for (const QChar c : arg) {
    if (c == u'%')
      out += QLatin1String("%%");
    else if (quote && IsEscapedInQuotes(c))
      out += u'\\', out += c;
    else
      out += c;
  }
  if (quote)
    out += u'"';
  return out;
}

QString ExecLineFor(const QString &exePath) {
  return QuoteExecArgument(exePath) + QLatin1String(" %f");
}

std::optional<QStringList> SplitExecLine(const QString &exec) {
  QStringList args;
  QString arg;
  bool inArg = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (c == u' ') {
      if (inArg)
        args << arg;
      arg.clear();
      inArg = false;
    } else if (c == u'"') {
      inArg = true;
      for (++i;; ++i) {
        if (i >= exec.size())
          return std::nullopt; // unclosed quote
        const QChar q = exec[i];
        if (q == u'"')
          break;
        if (q == u'\\') {
          if (i + 1 >= exec.size() || !IsEscapedInQuotes(exec[i + 1]))
            return std::nullopt;
          arg += exec[++i];
        } else if (q == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%') {
          arg += u'%';
          ++i;
        } else {
          arg += q;
        }
      }
    } else if (IsReservedInExec(c)) {
      return std::nullopt; // reserved characters stand only inside quotes
    } else if (c == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%') {
      inArg = true;
      arg += u'%';
      ++i;
    } else {
      inArg = true;
      arg += c;
    }
  }
  if (inArg)
    args << arg;
  return args;
}

// --- Places -----------------------------------------------------------------

namespace {

QString HomeDirectory() {
  const QByteArray home = qgetenv("HOME");
  return home.startsWith('/') ? PathFromBytes(home) : QDir::homePath();
}

QString XdgDir(const char *variable, const char *fallbackBelowHome) {
  const QByteArray value = qgetenv(variable);
  // The XDG base directory rules ignore relative values.
  if (value.startsWith('/'))
    return PathFromBytes(value);
  return HomeDirectory() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

} // namespace

QString XdgDataHome() {
  return XdgDir("XDG_DATA_HOME", ".local/share");
}

QString XdgConfigHome() {
  return XdgDir("XDG_CONFIG_HOME", ".config");
}

QString ApplicationsDirectory() {
  return XdgDataHome() + QLatin1String("/applications");
}

QString DesktopEntryPath(const QString &desktopId) {
  return ApplicationsDirectory() + u'/' + desktopId;
}

QString MimeAppsListPath() {
  return XdgConfigHome() + QLatin1String("/mimeapps.list");
}

QStringList MimeTypesForExtension(const QString &ext) {
  const QMimeDatabase db;
  const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("file") + ext);
  if (types.isEmpty())
    return {};
  QStringList aliases = types.first().aliases();
  aliases.sort();
  return QStringList{types.first().name()} + aliases;
}

// --- Files ------------------------------------------------------------------

std::optional<QByteArray> ReadExistingFile(const QString &path, qint64 maxBytes) {
  TReadResult r = ReadRegularFile(path, maxBytes);
  switch (r.Status) {
  case TReadResult::TStatus::Read:
    return std::move(r.Data);
  case TReadResult::TStatus::Missing:
    return std::nullopt;
  case TReadResult::TStatus::Refused:
  case TReadResult::TStatus::Failed:
    break;
  }
  throw EAssociationError(path, QStringLiteral("Cannot read \"%1\": %2").arg(path, r.Cause));
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes) {
  TReplaceOptions options;
  options.MakeFolders = true;
  const TReplaceResult r = ReplaceFileAtomically(path, bytes, options);
  if (!r)
    throw EAssociationError(path, r.Message(path));
}

// --- Desktop entries --------------------------------------------------------

QByteArray DesktopEntryText(const DesktopEntryFields &f) {
  QString text = QLatin1Char('[') + kDesktopEntryGroup + QLatin1String("]\n");
  const auto add = [&](const char *key, const QString &value) {
    text += QLatin1String(key) + u'=' + value + u'\n';
  };
  add("Type", QStringLiteral("Application"));
  add("Name", EscapeValue(f.name));
  add("Comment", EscapeValue(f.comment));
  if (!f.icon.isEmpty())
    add("Icon", EscapeValue(f.icon));
  add("Exec", EscapeValue(f.exec));
  add("MimeType", JoinList(f.mimeTypes));
  if (f.noDisplay)
    add("NoDisplay", QStringLiteral("true"));
  add("Terminal", QStringLiteral("false"));
  return text.toUtf8();
}

void WriteDesktopEntry(const QString &desktopId, const DesktopEntryFields &fields) {
  WriteFileAtomically(DesktopEntryPath(desktopId), DesktopEntryText(fields));
}

bool RemoveDesktopEntry(const QString &desktopId) {
  const QString path = DesktopEntryPath(desktopId);
  if (::unlink(PathToBytes(path).constData()) == 0 || errno == ENOENT || errno == ENOTDIR)
    return true;
  qCWarning(lcDesktop) << "cannot remove" << path << ErrnoText(errno);
  return false;
}

std::optional<QString> DesktopEntryExec(const QString &desktopId) {
  std::optional<QByteArray> bytes;
  try {
    bytes = ReadExistingFile(DesktopEntryPath(desktopId), kMaxDesktopEntryBytes);
  } catch (const EAssociationError &e) {
    qCWarning(lcDesktop) << e.what();
    return std::nullopt;
  }
  if (!bytes)
    return std::nullopt;
  const std::optional<QString> raw = KeyFile::Parse(*bytes).Value(kDesktopEntryGroup, "Exec");
  if (!raw)
    return std::nullopt;
  return UnescapeValue(*raw);
}

// --- Default applications ---------------------------------------------------

void ApplyDefaultApplication(KeyFile &mimeApps, const QStringList &mimeTypes,
                             const QString &desktopId) {
  // Every change is textual: the ids that were there stay behind ours
  // character for character, so taking ours out again gives back the line as
  // it was.
  for (const QString &type : mimeTypes) {
    const QString raw = mimeApps.Value(kDefaultsGroup, type).value_or(QString());
    const QStringList ids = SplitList(raw);
    if (!ids.contains(desktopId))
      mimeApps.SetValue(kDefaultsGroup, type,
                        ids.isEmpty() ? desktopId + u';' : desktopId + u';' + raw);
    else if (ids.first() != desktopId)
      mimeApps.SetValue(kDefaultsGroup, type, desktopId + u';' + RemoveListItem(raw, desktopId));

    if (const std::optional<QString> removed = mimeApps.Value(kRemovedGroup, type)) {
      if (SplitList(*removed).contains(desktopId)) {
        const QString rest = RemoveListItem(*removed, desktopId);
        if (SplitList(rest).isEmpty())
          mimeApps.RemoveKey(kRemovedGroup, type);
        else
          mimeApps.SetValue(kRemovedGroup, type, rest);
      }
    }
  }
}

bool RemoveDefaultApplication(KeyFile &mimeApps, const QStringList &mimeTypes,
                              const QString &desktopId) {
  bool changed = false;
  for (const QString &type : mimeTypes) {
    const std::optional<QString> raw = mimeApps.Value(kDefaultsGroup, type);
    if (!raw || !SplitList(*raw).contains(desktopId))
      continue;
    changed = true;
    const QString prefix = desktopId + u';';
    const QString rest =
        raw->startsWith(prefix) ? raw->mid(prefix.size()) : RemoveListItem(*raw, desktopId);
    if (SplitList(rest).isEmpty())
      mimeApps.RemoveKey(kDefaultsGroup, type);
    else
      mimeApps.SetValue(kDefaultsGroup, type, rest);
  }
  if (changed)
    mimeApps.RemoveGroupIfEmpty(kDefaultsGroup);
  return changed;
}

QString DefaultApplicationIn(const KeyFile &mimeApps, const QString &mimeType) {
  const QStringList ids = SplitList(mimeApps.Value(kDefaultsGroup, mimeType).value_or(QString()));
  return ids.isEmpty() ? QString() : ids.first();
}

void SetDefaultApplication(const QStringList &mimeTypes, const QString &desktopId) {
  const QString path = MimeAppsListPath();
  const std::optional<QByteArray> bytes = ReadExistingFile(path, kMaxMimeAppsBytes);
  KeyFile kf = KeyFile::Parse(bytes.value_or(QByteArray()));
  ApplyDefaultApplication(kf, mimeTypes, desktopId);
  const QByteArray text = kf.Serialize();
  if (!bytes || text != *bytes)
    WriteFileAtomically(path, text);
}

void UnsetDefaultApplication(const QStringList &mimeTypes, const QString &desktopId) {
  const QString path = MimeAppsListPath();
  const std::optional<QByteArray> bytes = ReadExistingFile(path, kMaxMimeAppsBytes);
  if (!bytes)
    return;
  KeyFile kf = KeyFile::Parse(*bytes);
  if (!RemoveDefaultApplication(kf, mimeTypes, desktopId))
    return;
  const QByteArray text = kf.Serialize();
  if (!text.trimmed().isEmpty()) {
    WriteFileAtomically(path, text);
  } else if (::unlink(PathToBytes(path).constData()) != 0 && errno != ENOENT) {
    throw EAssociationError(path,
                            QStringLiteral("Cannot remove \"%1\": %2").arg(path, ErrnoText(errno)));
  }
}

QString DefaultApplication(const QString &mimeType) {
  try {
    const std::optional<QByteArray> bytes = ReadExistingFile(MimeAppsListPath(), kMaxMimeAppsBytes);
    return bytes ? DefaultApplicationIn(KeyFile::Parse(*bytes), mimeType) : QString();
  } catch (const EAssociationError &e) {
    qCWarning(lcDesktop) << e.what();
    return {};
  }
}

void NotifyAssociationsChanged() {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (tool.isEmpty()) {
    qCDebug(lcDesktop) << "update-desktop-database is not installed; nothing to tell";
    return;
  }
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(tool, {QStringLiteral("-q"), ApplicationsDirectory()});
  // A small directory takes milliseconds; the bound keeps a hung tool from
  // freezing the window.
  if (!p.waitForFinished(10000)) {
    qCWarning(lcDesktop) << "update-desktop-database did not finish";
    p.kill();
    p.waitForFinished(1000);
  } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qCWarning(lcDesktop) << "update-desktop-database failed with" << p.exitCode();
  }
}

} // namespace desktop
