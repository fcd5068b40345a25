#include "ActionList.h"

#include "UserDialogs.h"

TAction::TAction(const QString &name, const QString &caption, const QString &category,
                 const QKeySequence &shortcut, int tag, int groupIndex, bool checked,
                 QObject *parent)
    : QAction(caption, parent), FTag(tag), FCategory(category), FGroupIndex(groupIndex) {
  setObjectName(name);
  setShortcut(shortcut);
  // Only toggles show a mark; they are made checkable by SetChecked.
  if (checked)
    SetChecked(true);
  setEnabled(false);
  // A window-wide shortcut: it works wherever the focus is in the window.
  setShortcutContext(Qt::WindowShortcut);
  connect(this, &QAction::triggered, this, [this] {
    // Qt has already flipped the mark; the handler decides it, so undo that.
    if (isCheckable())
      setChecked(!isChecked());
    Execute(this);
  });
}

void TAction::SetOnExecute(Handler handler) {
  FOnExecute = std::move(handler);
  setEnabled(static_cast<bool>(FOnExecute));
}

bool TAction::Execute(QObject *sender) {
  if (!isEnabled() || !FOnExecute)
    return false;
  desktop::RunGuarded([&] { FOnExecute(sender ? sender : this); });
  return true;
}

TAction *TActionList::Find(const QString &name) const {
  for (TAction *a : FActions)
    if (a->objectName() == name)
      return a;
  return nullptr;
}
