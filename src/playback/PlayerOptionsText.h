#pragma once

#include <QString>

#include "SystemColors.h"

#include <cstdint>

// Builds the player options text the control bar reads from FlashVars:
// "playerOpts=" followed by items "name*value*type||" in the order appended.
// A string value may hold "*" and "|", which the items are made of: AddString
// writes them as "%2A" and "%7C", in the "%XX" form the control bar decodes a
// target with, so a file named "a||b.flv" stays one value. A value without
// them is copied unchanged; the rest of the target's escaping (EscapeTarget)
// is the caller's job.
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
  static QString EscapeItemText(const QString &Value);

  QString FOptions; // every item already ends in "||"
  QString FDecimalSeparator;
};
