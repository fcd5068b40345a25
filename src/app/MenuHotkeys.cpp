#include "MenuHotkeys.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace app {

namespace {

// The characters a menu accelerator may be.
bool IsHotkeyChar(QChar c) {
  const char16_t u = c.toUpper().unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z');
}

bool IsSeparatorCaption(const QString &Caption) {
  return Caption.isEmpty() || Caption == QLatin1String("-");
}

// The caption without its "&" marks ("&&" stays one "&"), and where each
// character of it stood in the original.
QString StripHotkey(const QString &Caption) {
  QString out;
  for (qsizetype i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == u'&' && i + 1 < Caption.size())
      ++i;
    out.append(Caption[i]);
  }
  return out;
}

// Marks the first character of `Caption` that is in `Free` and takes it
// from there; returns the caption unchanged when none is free.
QString MarkFirstFree(const QString &Caption, QString &Free) {
  const QString plain = StripHotkey(Caption);
  for (qsizetype i = 0; i < plain.size(); ++i) {
    const QChar up = plain[i].toUpper();
    if (!IsHotkeyChar(up) || !Free.contains(up))
      continue;
    Free.remove(up);
    QString marked = plain;
    marked.replace(QLatin1String("&"), QLatin1String("&&"));
    // Where character i lands after the doubling of earlier "&".
    const qsizetype at = i + plain.left(i).count(u'&');
    marked.insert(at, u'&');
    return marked;
  }
  return Caption;
}

} // namespace

QChar CaptionHotkey(const QString &Caption) {
  for (qsizetype i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != u'&')
      continue;
    if (Caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    return Caption[i + 1].toUpper();
  }
  return {};
}

QStringList AddMissingHotkeys(const QStringList &Captions) {
  QString free = QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  std::vector<bool> needs(Captions.size(), false);
  for (qsizetype i = 0; i < Captions.size(); ++i) {
    if (IsSeparatorCaption(Captions[i]))
      continue;
    const QChar key = CaptionHotkey(Captions[i]);
    if (!key.isNull() && free.contains(key))
      free.remove(key);
    else
      needs[i] = true; // none, a duplicate, or one no key can type
  }
  QStringList out = Captions;
  for (qsizetype i = 0; i < out.size(); ++i)
    if (needs[i])
      out[i] = MarkFirstFree(out[i], free);
  return out;
}

void AddMissingHotkeys(QMenu *Menu) {
  if (!Menu)
    return;
  const QList<QAction *> items = Menu->actions();
  QStringList captions;
  for (const QAction *a : items)
    captions.append(a->isSeparator() || !a->isVisible() ? QString() : a->text());
  const QStringList marked = AddMissingHotkeys(captions);
  for (qsizetype i = 0; i < items.size(); ++i) {
    QAction *a = items[i];
    if (marked[i] == captions[i])
      continue;
    const QList<QObject *> shownIn = a->associatedObjects();
    const auto menus = std::count_if(shownIn.begin(), shownIn.end(), [](const QObject *o) {
      return qobject_cast<const QMenu *>(o) != nullptr;
    });
    // Once it stands in for an action in one menu, it does in the others.
    const char *const proxied = "ov_menu_item_stands_in";
    if (a->parent() == Menu || (menus <= 1 && !a->property(proxied).toBool())) {
      a->setText(marked[i]);
      continue;
    }
    // A shared action: this menu's own item stands for it.
    a->setProperty(proxied, true);
    auto *item = new QAction(marked[i], Menu);
    item->setObjectName(a->objectName());
    item->setShortcut(a->shortcut());
    // The action's own shortcut serves the window; this one only labels
    // the item and acts while the menu itself has the keys.
    item->setShortcutContext(Qt::WidgetShortcut);
    const auto follow = [item, a] {
      item->setCheckable(a->isCheckable());
      item->setChecked(a->isChecked());
      item->setEnabled(a->isEnabled());
      item->setVisible(a->isVisible());
    };
    follow();
    QObject::connect(a, &QAction::changed, item, follow);
    QObject::connect(item, &QAction::triggered, a, [a, follow] {
      a->trigger();
      follow();
    });
    Menu->insertAction(a, item);
    Menu->removeAction(a);
  }
}

} // namespace app
