#include "Favorites.h"

#include "AppPaths.h"

#include <QAction>
#include <QMenu>

namespace lists {

namespace {

QAction *AppendItem(QMenu *Menu, const QString &Path, const QString &Title,
                    const TListMenuClicks &Clicks) {
  return AddListMenuItem(int(Menu->actions().size()), Menu, Path, Title, Clicks);
}

} // namespace

TSaveFavorite SaveFavoritesMenu(QMenu *MenuPop4, const QString &FileName, const QString &Path,
                                const QString &Title, const TListMenuClicks &Clicks) {
  const TSaveFavorite saved = SaveFavorites(FileName, Path, Title);
  if (saved.Added) {
    if (saved.First)
      AppendItem(MenuPop4, QStringLiteral("-"), QString(), Clicks);
    AppendItem(MenuPop4, Path, Title, Clicks);
  }
  return saved;
}

void LoadFavoritesMenu(QMenu *MenuPop4, const QString &FileName, const TListMenuClicks &Clicks) {
  const std::optional<std::vector<TListEntry>> entries = LoadFavorites(FileName);
  if (!entries || entries->empty())
    return;
  AppendItem(MenuPop4, QStringLiteral("-"), QString(), Clicks);
  for (const TListEntry &e : *entries)
    AppendItem(MenuPop4, e.Path, e.Title, Clicks);
}

void FavoriteClickExecute(QObject *Sender, const TOpenMedia &OpenMedia) {
  const auto *item = qobject_cast<const QAction *>(Sender);
  if (!IsListItem(item))
    return;
  // An untitled entry is a history-style item: its caption is the path.
  const QString target = ListItemHint(item).isEmpty() ? ListItemCaption(item) : ListItemHint(item);
  if (target.isEmpty())
    return;
  OpenMedia(target, !IsStreamUrl(target));
}

void RebuildFavoritesMenu(QMenu *MenuPop4, const QString &FileName,
                          const std::vector<TListEntry> &Rows, const TListMenuClicks &Clicks) {
  RebuildFavorites(FileName, Rows);
  while (MenuPop4->actions().size() > kFixedFavoritesItems)
    DestroyMenuItem(MenuPop4, int(MenuPop4->actions().size()) - 1);
  if (Rows.empty())
    return;
  AppendItem(MenuPop4, QStringLiteral("-"), QString(), Clicks);
  for (const TListEntry &row : Rows)
    AppendItem(MenuPop4, row.Path, row.Title, Clicks);
}

} // namespace lists
