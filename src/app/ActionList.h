#pragma once

// Commands of the main window. A TAction is a QAction that also carries the
// tag, category and group the handlers tell commands apart by, and runs its
// handler only while it is enabled; an action without a handler shows
// disabled. The check mark belongs to the handler: triggering never toggles
// it by itself.

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class TAction : public QAction {
  Q_OBJECT
public:
  using Handler = std::function<void(QObject *sender)>;

  TAction(const QString &name, const QString &caption, const QString &category,
          const QKeySequence &shortcut, int tag, int groupIndex, bool checked, QObject *parent);

  int Tag() const { return FTag; }
  QString Category() const { return FCategory; }
  int GroupIndex() const { return FGroupIndex; }

  // Assigning a handler enables the action; removing it disables the action.
  void SetOnExecute(Handler handler);
  bool HasHandler() const { return static_cast<bool>(FOnExecute); }

  // Runs the handler through the error dispatcher, only while enabled.
  // Returns whether the handler ran.
  bool Execute(QObject *sender = nullptr);

  // The checked state as the handlers and menus see it.
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked) {
    setCheckable(true);
    setChecked(checked);
  }

private:
  int FTag;
  QString FCategory;
  int FGroupIndex;
  Handler FOnExecute;
};

// The window's action list: every command by name, in table order.
class TActionList {
public:
  void Add(TAction *action) { FActions.append(action); }
  const QList<TAction *> &Actions() const { return FActions; }
  TAction *Find(const QString &name) const;

private:
  QList<TAction *> FActions; // owned by the window through Qt parenting
};
