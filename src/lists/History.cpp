#include "History.h"

#include "AppPaths.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace lists {

namespace {

// The history of one File menu and the items that show it, row for row. It
// lives as a child of the menu, so it goes with the window.
class THistoryMenu : public QObject {
public:
  explicit THistoryMenu(QMenu *Menu) : QObject(Menu), FMenu(Menu) {}

  THistoryList List;
  std::vector<QPointer<QAction>> Items;

  void AppendItem(const TListEntry &Entry, const TListMenuClicks &Clicks) {
    Items.push_back(AddListMenuItem(kFirstHistoryItem + int(Items.size()), FMenu, Entry.Path,
                                    QString(), Clicks));
  }

  void DestroyItem(size_t Row) {
    if (QAction *item = Items[Row]) {
      const qsizetype position = FMenu->actions().indexOf(item);
      if (position >= 0)
        DestroyMenuItem(FMenu, int(position));
    }
    Items.erase(Items.begin() + qsizetype(Row));
  }

  void DestroyItems() {
    while (!Items.empty())
      DestroyItem(Items.size() - 1);
  }

  // The items again from the list, for a start-up that ended part-way.
  void Show(const TListMenuClicks &Clicks) {
    DestroyItems();
    for (const TListEntry &e : List.Entries())
      AppendItem(e, Clicks);
  }

private:
  QMenu *FMenu;
};

THistoryMenu *FindHistory(const QObject *Menu) {
  if (!Menu)
    return nullptr;
  for (QObject *child : Menu->children())
    if (auto *h = dynamic_cast<THistoryMenu *>(child))
      return h;
  return nullptr;
}

THistoryMenu *HistoryOf(QMenu *Menu) {
  if (THistoryMenu *h = FindHistory(Menu))
    return h;
  return new THistoryMenu(Menu);
}

} // namespace

void LoadHistoryMenu(QMenu *MenuPop1, const QString &HistoryFile, const TListMenuClicks &Clicks) {
  THistoryMenu *history = HistoryOf(MenuPop1);
  try {
    history->List.Load(HistoryFile);
  } catch (...) {
    history->Show(Clicks);
    throw;
  }
  history->Show(Clicks);
}

void RecordListEntry(QMenu *MenuPop1, const QString &FileName, const QString &Path,
                     const TListMenuClicks &Clicks) {
  THistoryMenu *history = HistoryOf(MenuPop1);
  const THistoryList::TRecord record = history->List.Record(FileName, Path);
  if (record.Added) {
    history->AppendItem(history->List.Entries().back(), Clicks);
    if (record.DroppedOldest)
      history->DestroyItem(0);
  }
}

void HistoryClickExecute(QObject *Sender, const TOpenMedia &OpenMedia) {
  auto *item = qobject_cast<QAction *>(Sender);
  if (!IsListItem(item) || !OpenMedia)
    return;
  QString target = ListItemCaption(item);
  if (const THistoryMenu *history = FindHistory(item->parent())) {
    const auto &items = history->Items;
    const size_t row = size_t(std::find(items.begin(), items.end(), item) - items.begin());
    if (row < history->List.Entries().size())
      target = history->List.Entries()[row].Path;
  }
  OpenMedia(target, !IsStreamUrl(target));
}

void actClearHistoryExecute(QMenu *MenuPop1, const QString &HistoryFile) {
  THistoryMenu *history = HistoryOf(MenuPop1);
  history->List.Clear(HistoryFile);
  history->DestroyItems();
  // Items placed in the history's rows by other means go as well: everything
  // between the separator the history follows and "Clear History".
  const auto clearItem = [MenuPop1] {
    const auto items = MenuPop1->actions();
    return int(items.size()) > kFirstHistoryItem &&
           items[kFirstHistoryItem]->objectName() == QLatin1String(kClearHistoryItemName);
  };
  while (MenuPop1->actions().size() > kFixedFileMenuItems && !clearItem())
    DestroyMenuItem(MenuPop1, kFirstHistoryItem);
}

const THistoryList &MenuHistory(const QMenu *MenuPop1) {
  static const THistoryList kEmpty;
  const THistoryMenu *history = FindHistory(MenuPop1);
  return history ? history->List : kEmpty;
}

} // namespace lists
