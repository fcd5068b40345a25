#include "Preferences.h"

#include "AtomicFile.h"

#include "AppLog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>

namespace app {

namespace {
// Larger files are not ours: a few hundred entries take some tens of KiB.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
constexpr int kMaxPathChars = 4096;
} // namespace

TPreferences ReadPreferences(const QString &Path, QString *Notice) {
  TPreferences p;
  const desktop::TReadResult r = desktop::ReadRegularFile(Path, kMaxFileBytes);
  if (r.Status == desktop::TReadResult::TStatus::Missing)
    return p;
  // A file that is there but holds no preferences of ours (cut, garbage, far
  // too large) would be overwritten by the defaults at exit: it is kept aside
  // for the user instead. Anything but a regular file is no such file and is
  // left where it is (the save at exit refuses it).
  bool damaged = r.TooLarge;
  QString cause = r.Cause;
  QJsonDocument doc;
  if (r.Ok()) {
    QJsonParseError error;
    doc = QJsonDocument::fromJson(r.Data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
      damaged = true;
      cause = error.error != QJsonParseError::NoError ? error.errorString()
                                                      : QStringLiteral("it holds no settings");
    }
  }
  if (damaged) {
    QString moveCause;
    const std::optional<QString> aside = desktop::SetFileAside(Path, &moveCause);
    const QString text =
        aside ? QStringLiteral("The preferences file \"%1\" is damaged (%2); it is kept as \"%3\" "
                               "and the defaults are used.")
                    .arg(Path, cause, *aside)
              : QStringLiteral("The preferences file \"%1\" is damaged (%2) and could not be kept "
                               "aside (%3); the defaults are used.")
                    .arg(Path, cause, moveCause);
    qCWarning(lcApp).noquote() << text;
    if (Notice)
      *Notice = text;
    return p;
  }
  if (!r.Ok()) {
    qCWarning(lcApp).noquote() << "the preferences file cannot be read; the defaults hold:" << Path
                               << r.Cause;
    return p;
  }
  const QJsonObject o = doc.object();
  if (const QJsonValue v = o.value(QLatin1String("volume"));
      v.isDouble() && std::isfinite(v.toDouble()))
    p.Volume = std::clamp(v.toDouble(), 0.0, 1.0);
  if (const QJsonValue v = o.value(QLatin1String("muted")); v.isBool())
    p.Muted = v.toBool();
  if (const QJsonValue v = o.value(QLatin1String("lastFolder"));
      v.isString() && v.toString().size() <= kMaxPathChars)
    p.LastFolder = v.toString();
  std::vector<TResumeList::TEntry> entries;
  for (const QJsonValue &v : o.value(QLatin1String("positions")).toArray()) {
    const QJsonObject e = v.toObject();
    const QJsonValue target = e.value(QLatin1String("target"));
    const QJsonValue ms = e.value(QLatin1String("positionMs"));
    if (!target.isString() || target.toString().size() > kMaxPathChars || !ms.isDouble())
      continue;
    const double d = ms.toDouble();
    if (!std::isfinite(d) || d < 0 || d > 1e12)
      continue;
    entries.push_back({target.toString(), int64_t(d)});
  }
  p.Positions.Assign(entries);
  return p;
}

desktop::TReplaceResult WritePreferences(const QString &Path, const TPreferences &Prefs) {
  QJsonArray positions;
  for (const TResumeList::TEntry &e : Prefs.Positions.Entries())
    positions.append(QJsonObject{{QStringLiteral("target"), e.Target},
                                 {QStringLiteral("positionMs"), double(e.PositionMs)}});
  const QJsonObject o{{QStringLiteral("volume"), std::clamp(Prefs.Volume, 0.0, 1.0)},
                      {QStringLiteral("muted"), Prefs.Muted},
                      {QStringLiteral("lastFolder"), Prefs.LastFolder},
                      {QStringLiteral("positions"), positions}};
  const desktop::TReplaceResult r =
      desktop::ReplaceFileAtomically(Path, QJsonDocument(o).toJson(QJsonDocument::Indented));
  if (!r)
    qCWarning(lcApp).noquote() << r.Message(Path);
  return r;
}

} // namespace app
