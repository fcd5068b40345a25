#pragma once

#include <QString>

#include "SystemColors.h"

#include <cstdint>

// Builds the player options text the control bar reads from FlashVars:
// "playerOpts=" followed by items "name*value*type||" in the order appended.
// Nothing is escaped; escaping the media target is the caller's job.
class TPlayParam {
public:
  // The decimal separator of AddFloat; by default the user's numeric locale's.
  explicit TPlayParam(QString decimalSeparator = localeDecimalSeparator());

  void Clear();
  void AddBool(const QString &Name, bool Value);
  void AddInt(const QString &Name, int32_t Value);
  void AddFloat(const QString &Name, double Value);
  void AddString(const QString &Name, const QString &Value);
  void AddColor(const QString &Name, syscolor::TColor Color);
  QString GetFlashVars() const;

  static QString localeDecimalSeparator();

private:
  void Append(const QString &Name, const QString &Value, char Type);

  QString FOptions; // every item already ends in "||"
  QString FDecimalSeparator;
};
