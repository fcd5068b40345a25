#include "Preferences.h"

#include "AppLog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

#include <cmath>

namespace app {

namespace {
// Larger files are not ours: a few hundred entries take some tens of KiB.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
constexpr int kMaxPathChars = 4096;
} // namespace

TPreferences ReadPreferences(const QString &Path) {
  TPreferences p;
  QFile f(Path);
  if (!f.exists())
    return p;
  if (f.size() > kMaxFileBytes || !f.open(QIODevice::ReadOnly)) {
    qCWarning(lcApp) << "the preferences file cannot be read; the defaults hold:" << Path;
    return p;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    qCWarning(lcApp) << "the preferences file is damaged; the defaults hold:" << Path;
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

bool WritePreferences(const QString &Path, const TPreferences &Prefs) {
  QJsonArray positions;
  for (const TResumeList::TEntry &e : Prefs.Positions.Entries())
    positions.append(QJsonObject{{QStringLiteral("target"), e.Target},
                                 {QStringLiteral("positionMs"), double(e.PositionMs)}});
  const QJsonObject o{{QStringLiteral("volume"), std::clamp(Prefs.Volume, 0.0, 1.0)},
                      {QStringLiteral("muted"), Prefs.Muted},
                      {QStringLiteral("lastFolder"), Prefs.LastFolder},
                      {QStringLiteral("positions"), positions}};
  QSaveFile f(Path);
  if (!f.open(QIODevice::WriteOnly)) {
    qCWarning(lcApp) << "the preferences file cannot be written:" << Path;
    return false;
  }
  f.write(QJsonDocument(o).toJson(QJsonDocument::Indented));
  if (!f.commit()) {
    qCWarning(lcApp) << "the preferences file cannot be written:" << Path;
    return false;
  }
  return true;
}

} // namespace app
