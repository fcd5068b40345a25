#pragma once

// Accelerator letters for menus that get them by themselves: an item whose
// caption has none gets the first letter or digit of its caption that no
// other item of the menu uses, marked with "&", the way the class library the
// menus were designed with does. Items keep the letters they have; of two
// items with the same letter the first keeps it and the second gets a new one.

#include <QStringList>

class QMenu;

namespace app {

// The accelerator character of a caption, upper case ("Open &URL" gives 'U'),
// or a null character. "&&" is a plain "&".
QChar CaptionHotkey(const QString &Caption);

// The captions of one menu's items, in menu order, with the missing letters
// added. Empty captions and "-" (separators) are left as they are and take no
// letter; a caption without a free character stays without.
QStringList AddMissingHotkeys(const QStringList &Captions);

// AddMissingHotkeys over a menu's items. An action in this menu only takes
// the new caption; one shared with other menus keeps its caption there, and
// here it is replaced by an item of this menu that shows its state, carries
// the new caption and runs it.
void AddMissingHotkeys(QMenu *Menu);

} // namespace app
