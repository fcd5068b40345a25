#include "PlayerOptionsText.h"

#include "SystemColors.h"

#include <QLocale>

TPlayParam::TPlayParam(QString decimalSeparator) : FDecimalSeparator(std::move(decimalSeparator)) {}

QString TPlayParam::localeDecimalSeparator() {
  return QLocale::system().decimalPoint();
}

void TPlayParam::Clear() {
  FOptions.clear();
}

void TPlayParam::Append(const QString &Name, const QString &Value, char Type) {
  FOptions += Name;
  FOptions += u'*';
  FOptions += Value;
  FOptions += u'*';
  FOptions += QLatin1Char(Type);
  FOptions += QLatin1String("||");
}

void TPlayParam::AddBool(const QString &Name, bool Value) {
  Append(Name, Value ? QStringLiteral("true") : QStringLiteral("false"), 'b');
}

void TPlayParam::AddInt(const QString &Name, int32_t Value) {
  Append(Name, QString::number(Value), 'i');
}

void TPlayParam::AddFloat(const QString &Name, double Value) {
  // Fixed notation with two decimals, rounded; no grouping. asprintf always
  // writes a period, which is then swapped for the user's separator.
  QString text = QString::asprintf("%.2f", Value);
  text.replace(u'.', FDecimalSeparator);
  Append(Name, text, 'f');
}

QString TPlayParam::EscapeItemText(const QString &Value) {
  QString s = Value;
  s.replace(QLatin1Char('*'), QLatin1String("%2A"));
  s.replace(QLatin1Char('|'), QLatin1String("%7C"));
  return s;
}

void TPlayParam::AddString(const QString &Name, const QString &Value) {
  Append(Name, EscapeItemText(Value), 's');
}

void TPlayParam::AddColor(const QString &Name, syscolor::TColor Color) {
  const uint32_t rgb = syscolor::ColorToRGB(Color);
  Append(Name,
         QStringLiteral("%1,%2,%3").arg(rgb & 0xFF).arg((rgb >> 8) & 0xFF).arg((rgb >> 16) & 0xFF),
         'c');
}

QString TPlayParam::GetFlashVars() const {
  return QStringLiteral("playerOpts=") + FOptions;
}
