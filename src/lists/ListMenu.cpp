#include "ListMenu.h"

#include <StreamUrl.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>

#include <stdexcept>

namespace lists {

namespace {

// Dynamic properties that carry what the click handlers need.
constexpr char kCaptionProperty[] = "ovListCaption";
constexpr char kHintProperty[] = "ovListHint";

} // namespace

QAction *AddListMenuItem(int Index, QMenu *Parent, const QString &Path, const QString &Title,
                         const TListMenuClicks &Clicks) {
  const QList<QAction *> items = Parent->actions();
  if (Index < -1 || Index > items.size() || (Index == -1 && !items.isEmpty()))
    throw std::out_of_range(
        QStringLiteral("Menu position %1 is out of range (the menu has %2 items)")
            .arg(Index)
            .arg(items.size())
            .toStdString());

  auto *item = new QAction(Parent);
  const bool favorite = !Title.isEmpty();
  const QString caption = favorite ? Title : Path;
  item->setProperty(kCaptionProperty, caption);
  item->setProperty(kHintProperty, favorite ? Path : QString());
  if (!favorite && Path == u"-") {
    item->setSeparator(true);
  } else {
    // What the menu shows leaves a URL's password out; the caption kept
    // above is what the click opens, password and all.
    item->setText(MenuText(favorite ? caption : desktop::RedactUrl(caption)));
    if (favorite)
      item->setStatusTip(desktop::RedactUrl(Path));
  }
  const TMenuClick click = favorite ? Clicks.FavoriteClick : Clicks.HistoryClick;
  if (click)
    QObject::connect(item, &QAction::triggered, item, [click, item] { click(item); });

  if (Index == items.size() - 1 || Index == items.size())
    Parent->addAction(item);
  else
    Parent->insertAction(items.at(Index), item);
  return item;
}

bool IsListItem(const QAction *Item) {
  return Item && Item->property(kCaptionProperty).isValid();
}

QString ListItemCaption(const QAction *Item) {
  return Item ? Item->property(kCaptionProperty).toString() : QString();
}

QString ListItemHint(const QAction *Item) {
  return Item ? Item->property(kHintProperty).toString() : QString();
}

QString MenuText(const QString &Caption) {
  return QString(Caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void DestroyMenuItem(QMenu *Menu, int Position) {
  const QList<QAction *> items = Menu->actions();
  if (Position < 0 || Position >= items.size())
    throw std::out_of_range(
        QStringLiteral("Menu position %1 is out of range (the menu has %2 items)")
            .arg(Position)
            .arg(items.size())
            .toStdString());
  QAction *item = items.at(Position);
  Menu->removeAction(item);
  if (item->parent() == Menu)
    delete item;
}

} // namespace lists
