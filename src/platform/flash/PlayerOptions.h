#pragma once

// What the control bar reads from the host: the FlashVars text with its
// "playerOpts" variable, and single items sent later through "varValue".
// Pure text handling, no widgets, so every rule can be tested as a table.

#include "UiConstants.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace flash {

// One item "name*value*type": the name runs to the first "*", the type
// follows the last "*", and the value is everything in between, so a value
// may itself hold "*".
struct OptionItem {
  QString name;
  QString value;
  QString type;
};

// One item without its "||"; nothing when it lacks the two "*".
std::optional<OptionItem> parseOptionItem(const QString &item);
// Every item of an options text; items end in "||". A last item without its
// terminator still counts; empty and malformed pieces are skipped.
QList<OptionItem> parseOptionItems(const QString &text);

// The raw value of the variable `name` in a FlashVars text "a=1&b=2"; empty
// when it is missing. The value is returned as it stands, not decoded.
QString flashVar(const QString &flashVars, const QString &name);

// Inverts the host's escaping of the media target ("%" -> "%25", "+" -> "%2B",
// " " -> "+", "&" -> "%26", and "*" -> "%2A", "|" -> "%7C", the characters
// the items are made of): "+" is a blank and "%XX" a byte. The bytes are read
// as a file name (desktop::PathFromBytes), so a name that is not valid UTF-8
// keeps every byte. A "%" not followed by two hex digits stays as it is.
QString unescapeTarget(const QString &escaped);

// Reads a float item's value; both "." and "," are accepted as the decimal
// separator, since the host writes the one of its user's locale.
std::optional<double> parseFloatValue(const QString &value);
std::optional<bool> parseBoolValue(const QString &value);
std::optional<QColor> parseColorValue(const QString &value);

// Everything the bar's behaviour depends on, with the values it starts from
// when an item is missing.
struct ControlBarOptions {
  QString targetClip; // un-escaped
  bool pauseAtFirstFrame = false;
  bool autoLoad = true;
  bool fscEvent = false;
  QColor panelColor = QColor(ui::kPanelFace.red, ui::kPanelFace.green, ui::kPanelFace.blue);
  bool keepAspect = true;
  double bufferTimeSec = 3.0;
  bool autoRewind = false;
  int minWidth = 0;
  int videoWidth = 0;
  int videoHeight = 0;
  int hideDelayMs = 3000;
  bool playerAutoHide = false;
  bool autoHideMouse = false;
  bool playerOverMovie = false;
};

// Applies one item; false (and nothing changed) when the name is unknown or
// the value does not fit the option.
bool applyOption(ControlBarOptions &options, const OptionItem &item);

// The options of a whole FlashVars text, starting from the defaults.
ControlBarOptions optionsFromFlashVars(const QString &flashVars);

} // namespace flash
