#include "PlayerOptions.h"

#include <PathBytes.h>

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace flash {

std::optional<OptionItem> parseOptionItem(const QString &item) {
  const qsizetype first = item.indexOf(QLatin1Char('*'));
  const qsizetype last = item.lastIndexOf(QLatin1Char('*'));
  if (first < 0 || last == first)
    return std::nullopt;
  OptionItem out;
  out.name = item.left(first);
  out.value = item.mid(first + 1, last - first - 1);
  out.type = item.mid(last + 1);
  if (out.name.isEmpty())
    return std::nullopt;
  return out;
}

QList<OptionItem> parseOptionItems(const QString &text) {
  QList<OptionItem> items;
  const QStringList pieces = text.split(QStringLiteral("||"));
  for (const QString &piece : pieces) {
    if (auto item = parseOptionItem(piece))
      items.append(*item);
  }
  return items;
}

QString flashVar(const QString &flashVars, const QString &name) {
  const QStringList vars = flashVars.split(QLatin1Char('&'));
  for (const QString &var : vars) {
    const qsizetype eq = var.indexOf(QLatin1Char('='));
    if (eq >= 0 && var.left(eq) == name)
      return var.mid(eq + 1);
  }
  return {};
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace

QString unescapeTarget(const QString &escaped) {
  const QByteArray in = desktop::PathToBytes(escaped);
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      out.append(' ');
    } else if (c == '%' && i + 2 < in.size() && hexDigit(in[i + 1]) >= 0 &&
               hexDigit(in[i + 2]) >= 0) {
      out.append(static_cast<char>(hexDigit(in[i + 1]) * 16 + hexDigit(in[i + 2])));
      i += 2;
    } else {
      out.append(c);
    }
  }
  return desktop::PathFromBytes(out);
}

std::optional<double> parseFloatValue(const QString &value) {
  QString v = value.trimmed();
  if (v.count(QLatin1Char('.')) + v.count(QLatin1Char(',')) > 1)
    return std::nullopt;
  v.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double d = v.toDouble(&ok); // QString::toDouble always reads the C locale
  if (!ok || !std::isfinite(d))
    return std::nullopt;
  return d;
}

std::optional<bool> parseBoolValue(const QString &value) {
  const QString v = value.trimmed();
  if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    return true;
  if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
    return false;
  return std::nullopt;
}

std::optional<QColor> parseColorValue(const QString &value) {
  const QStringList parts = value.split(QLatin1Char(','));
  if (parts.size() != 3)
    return std::nullopt;
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    rgb[i] = parts[i].trimmed().toInt(&ok);
    if (!ok || rgb[i] < 0 || rgb[i] > 255)
      return std::nullopt;
  }
  return QColor(rgb[0], rgb[1], rgb[2]);
}

namespace {

std::optional<int> parseIntValue(const QString &value) {
  bool ok = false;
  const int i = value.trimmed().toInt(&ok);
  if (!ok)
    return std::nullopt;
  return i;
}

// The item's type letter must name the option's kind; a float option also
// takes an integer, which is a number all the same.
bool setBool(bool &field, const OptionItem &item) {
  if (item.type != QLatin1String("b"))
    return false;
  const auto v = parseBoolValue(item.value);
  if (v)
    field = *v;
  return v.has_value();
}

bool setInt(int &field, const OptionItem &item, int lowest) {
  if (item.type != QLatin1String("i"))
    return false;
  const auto v = parseIntValue(item.value);
  if (v)
    field = std::max(*v, lowest);
  return v.has_value();
}

bool setSeconds(double &field, const OptionItem &item) {
  if (item.type != QLatin1String("f") && item.type != QLatin1String("i"))
    return false;
  const auto v = parseFloatValue(item.value);
  if (v)
    field = std::max(*v, 0.0);
  return v.has_value();
}

} // namespace

bool applyOption(ControlBarOptions &o, const OptionItem &item) {
  const QString &n = item.name;
  if (n == QLatin1String("targetClip")) {
    if (item.type != QLatin1String("s"))
      return false;
    o.targetClip = unescapeTarget(item.value);
    return true;
  }
  if (n == QLatin1String("panelColor")) {
    if (item.type != QLatin1String("c"))
      return false;
    const auto c = parseColorValue(item.value);
    if (c)
      o.panelColor = *c;
    return c.has_value();
  }
  if (n == QLatin1String("bufferTime"))
    return setSeconds(o.bufferTimeSec, item);
  struct BoolOption {
    const char *name;
    bool ControlBarOptions::*field;
  };
  static const BoolOption bools[] = {
      {"pauseAtFirstFrame", &ControlBarOptions::pauseAtFirstFrame},
      {"autoLoad", &ControlBarOptions::autoLoad},
      {"fscEvent", &ControlBarOptions::fscEvent},
      {"keepAspect", &ControlBarOptions::keepAspect},
      {"autoRewind", &ControlBarOptions::autoRewind},
      {"playerAutoHide", &ControlBarOptions::playerAutoHide},
      {"autoHideMouse", &ControlBarOptions::autoHideMouse},
      {"playerOverMovie", &ControlBarOptions::playerOverMovie},
  };
  for (const BoolOption &b : bools) {
    if (n == QLatin1String(b.name))
      return setBool(o.*(b.field), item);
  }
  struct IntOption {
    const char *name;
    int ControlBarOptions::*field;
  };
  static const IntOption ints[] = {
      {"minWidth", &ControlBarOptions::minWidth},
      {"videoWidth", &ControlBarOptions::videoWidth},
      {"videoHeight", &ControlBarOptions::videoHeight},
      {"hideDelay", &ControlBarOptions::hideDelayMs},
  };
  for (const IntOption &i : ints) {
    if (n == QLatin1String(i.name))
      return setInt(o.*(i.field), item, 0);
  }
  return false;
}

ControlBarOptions optionsFromFlashVars(const QString &flashVars) {
  ControlBarOptions options;
  for (const OptionItem &item : parseOptionItems(flashVar(flashVars, QStringLiteral("playerOpts"))))
    applyOption(options, item);
  return options;
}

} // namespace flash
