#include "PlayListController.h"

#include "AppPaths.h"
#include "ListBox.h"
#include "ListFileIO.h"
#include "ListFileXml.h"
#include "ListFiles.h"
#include "MediaLoad.h"
#include "PlayListFile.h"
#include "PlayListPanel.h"
#include "UserDialogs.h"

#include <QAction>
#include <QLoggingCategory>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace app {

TPlayListController::TPlayListController(TParts Parts) : P(std::move(Parts)) {}

int TPlayListController::PlayIndex() const {
  return P.Panel->Model().Playing();
}

const TPlayListPaths &TPlayListController::PlayList() const {
  return P.Panel->Paths();
}

void TPlayListController::AddFilesToPlayList(const QStringList &Paths) {
  const QString file = lists::PlayListFilePath();
  std::vector<lists::TPlayListEntry> entries;
  entries.reserve(size_t(Paths.size()));
  for (const QString &p : Paths)
    entries.push_back({p, lists::PlayListTitle(p)});
  lists::SetUnloadedListAside(file, FPlayListUnreadable);
  const auto added = lists::AddToPlayListFile(file, entries);
  std::vector<lists::TPlayListEntry> rows;
  for (size_t i = 0; i < entries.size(); ++i)
    if (added[i])
      rows.push_back(entries[i]);
  P.Panel->AppendRows(rows);
  // One message names every file the list could not hold; the rest are in.
  lists::ThrowIfRefused(file, entries, added);
}

void TPlayListController::AddFilesThenPlayIfIdle(const QStringList &Paths) {
  // Files the list could not hold are named after the others were added and
  // the last row started, as if those files had not been given.
  std::exception_ptr refused;
  try {
    AddFilesToPlayList(Paths);
  } catch (const EListFileError &e) {
    if (e.Fault() != TListFileFault::Refused)
      throw;
    refused = std::current_exception();
  }
  PlayLastRowIfIdle();
  if (refused)
    std::rethrow_exception(refused);
}

void TPlayListController::PlayLastRowIfIdle() {
  if (P.PlayerShown())
    return;
  ov::TIListBox *lv = P.Panel->Lv;
  const int last = lv->Items().Count() - 1;
  lv->SetItemIndex(last);
  lv->Refresh();
  PlayListEntry(last);
}

void TPlayListController::actAddPlayListExecute(QObject *) {
  const QStringList files = desktop::Dialogs().GetOpenFileNames(
      P.Window, QString::fromLatin1(kOpenFileTitle), QString::fromLatin1(kOpenFileFilter));
  if (files.isEmpty())
    return;
  AddFilesThenPlayIfIdle(files);
}

void TPlayListController::DropfilesMessage(const QStringList &Paths) {
  QStringList accepted;
  for (const QString &p : Paths)
    if (lists::IsPlayListDrop(p))
      accepted.append(p);
  if (accepted.isEmpty())
    return;
  AddFilesThenPlayIfIdle(accepted);
}

void TPlayListController::PlayListEntry(int Index) {
  if (Index < 0 || Index >= P.Panel->Count())
    return;
  FLastPlayIndex = PlayIndex();
  P.Panel->SetPlaying(Index);
  const QString target = P.Panel->Paths().at(Index);
  FOpeningEntry = true;
  P.OpenMedia(target, !IsStreamUrl(target));
  FOpeningEntry = false;
}

void TPlayListController::MediaOpening(const QString &) {
  FFromPlayList = FOpeningEntry;
  if (!FOpeningEntry)
    P.Panel->SetPlaying(-1);
}

void TPlayListController::OpenedAlone(const QString &Path) {
  FPlayListChanged = true;
  P.Panel->ClearRows();
  P.Panel->AppendRows({{Path, lists::PlayListTitle(Path)}});
  // The row is the file that plays; as a row of its own it would follow
  // itself at its end for ever.
  P.Panel->SetPlaying(0);
  FFromPlayList = false;
}

void TPlayListController::PlayNext() {
  const int next = P.Panel->Model().Next();
  if (next >= 0)
    PlayListEntry(next);
}

void TPlayListController::LoadPlayList() {
  FLastPlayIndex = -1;
  P.Panel->SetPlaying(-1);
  const auto entries = lists::LoadPlayListFile(lists::PlayListFilePath());
  if (entries)
    P.Panel->AppendRows(*entries);
}

void TPlayListController::SavePlayList() {
  if (!FPlayListChanged)
    return;
  if (!lists::SetUnloadedListAside(lists::PlayListFilePath(), FPlayListUnreadable)) {
    qCWarning(lcApp) << "the playlist file could not be read at start; it is left as it is";
    return;
  }
  lists::SavePlayListFile(lists::PlayListFilePath(), P.Panel->Model().Rows());
}

void TPlayListController::ListControlExecute(QObject *Sender) {
  FPlayListChanged = true;
  // The sender is one of the playlist menu's items, or nothing (the action
  // itself) when Open File only wants the new playlist stored.
  const auto *item = qobject_cast<const QAction *>(Sender);
  if (item && item != P.ListControl)
    P.Panel->RunListCommand(item->property("Tag").toInt());
  SavePlayList();
}

void TPlayListController::LvItemDlbClick(QObject *, int Index) {
  PlayListEntry(Index);
}

} // namespace app
