#include "History.h"

#include "AppPaths.h"
#include "uXMLInfoMgr.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace lists {

void LoadHistoryMenu(QMenu *MenuPop1, const QString &HistoryFile, const TListMenuClicks &Clicks) {
  if (!QFileInfo::exists(HistoryFile))
    return;
  tXMLInfoMgr mgr(HistoryFile);
  const IXMLProfileSettingsTypePtr &root = mgr.Root();
  if (root->Count() == 0)
    return;
  // From the last entry up, with Count read afresh: an entry is kept while
  // its position is above Count - 8, which keeps the newest 7 (not 8). Each
  // kept item goes in above the ones before it, so the menu ends in file order.
  for (int i = root->Count() - 1; i >= 0; --i) {
    if (i > root->Count() - kMaxHistoryEntries) {
      const IXMLProfileTypePtr entry = root->Profile(i);
      AddListMenuItem(kFirstHistoryItem, MenuPop1, entry->Filename(), QString(), Clicks);
      entry->SetID(i);
    } else {
      mgr.DeleteProfile(i);
    }
  }
  root->SetMaxID(root->Count() - 1);
  mgr.Save();
}

void RecordListEntry(QMenu *MenuPop1, const QString &FileName, const QString &Path,
                     const TListMenuClicks &Clicks) {
  tXMLInfoMgr mgr(FileName);
  if (mgr.AddProfile(Path, QString(), true)) {
    AddListMenuItem(int(MenuPop1->actions().size()) - 2, MenuPop1, Path, QString(), Clicks);
    if (mgr.Root()->Count() > kMaxHistoryEntries) {
      mgr.DeleteProfile(0);
      DestroyMenuItem(MenuPop1, kFirstHistoryItem);
    }
  }
  mgr.Save();
}

void HistoryClickExecute(QObject *Sender, const TOpenMedia &OpenMedia) {
  const auto *item = qobject_cast<const QAction *>(Sender);
  if (!IsListItem(item) || !OpenMedia)
    return;
  const QString target = ListItemCaption(item);
  OpenMedia(target, !IsStreamUrl(target));
}

void actClearHistoryExecute(QMenu *MenuPop1, const QString &HistoryFile) {
  if (QFileInfo::exists(HistoryFile)) {
    QFile file(HistoryFile);
    if (!file.remove())
      throw EListFileError(HistoryFile,
                           QStringLiteral("can't be deleted: %1").arg(file.errorString()));
  }
  while (MenuPop1->actions().size() > kFixedFileMenuItems)
    DestroyMenuItem(MenuPop1, kFirstHistoryItem);
}

} // namespace lists
