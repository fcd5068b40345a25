#pragma once

// The pure half of loading media: how the target is escaped for the FlashVars
// transport and which options items a load sends, in their order.

#include "AppPaths.h"
#include "PlayerOptionsText.h"
#include "UiConstants.h"

#include <QString>

class TFLVItem;

// Four passes, each over the whole text and case-sensitive, in this order:
// "%" -> "%25", "+" -> "%2B", " " -> "+", "&" -> "%26". The order keeps each
// pass from touching what an earlier one produced.
QString EscapeTarget(const QString &Target);

// Fills `Param` (cleared first) with the items a load sends for Target.
void BuildLoadOptions(TPlayParam &Param, const QString &Target, const TFLVItem &Item,
                      bool AutoReplay);

// The file dialog of Open File and of adding files to the playlist.
inline constexpr char kOpenFileTitle[] = "Open FLV File";
inline constexpr char kOpenFileFilter[] = "FLV File(*.flv);;All File(*.*)";

// The panel colour the player is loaded with.
inline constexpr syscolor::TColor kPanelColor = ui::kPanelFaceColor;
