#include "uPlayList.h"

#include "PathBytes.h"

#include "uXMLInfoMgr.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace lists {

QString PlayListTitle(const QString &Path) {
  return QFileInfo(Path).fileName();
}

std::vector<bool> AddToPlayListFile(const QString &FileName,
                                    const std::vector<TPlayListEntry> &Entries) {
  tXMLInfoMgr mgr(FileName);
  // The duplicate check by exact text, against the file and what this call
  // added before: a set keeps a drop of thousands of files linear.
  QSet<QString> known;
  const IXMLProfileSettingsTypePtr &root = mgr.Root();
  for (int i = 0, n = root->Count(); i < n; ++i)
    known.insert(root->Profile(i)->Filename());
  std::vector<bool> added;
  added.reserve(Entries.size());
  for (const TPlayListEntry &e : Entries) {
    const bool isNew = !known.contains(e.Path);
    if (isNew) {
      mgr.AddProfile(e.Path, e.Title, false);
      known.insert(e.Path);
    }
    added.push_back(isNew);
  }
  mgr.Save();
  return added;
}

std::optional<std::vector<TPlayListEntry>> LoadPlayListFile(const QString &FileName) {
  if (!QFileInfo::exists(FileName))
    return std::nullopt;
  tXMLInfoMgr mgr(FileName);
  const IXMLProfileSettingsTypePtr &root = mgr.Root();
  std::vector<TPlayListEntry> entries;
  entries.reserve(size_t(root->Count()));
  for (int i = 0, n = root->Count(); i < n; ++i) {
    const IXMLProfileTypePtr p = root->Profile(i);
    entries.push_back({p->Filename(), p->Title()});
  }
  if (!entries.empty()) {
    root->SetMaxID(int(entries.size()) - 1);
    mgr.Save();
  }
  return entries;
}

void SavePlayListFile(const QString &FileName, const std::vector<TPlayListEntry> &Rows) {
  if (Rows.empty()) {
    QFile file(FileName);
    if (file.exists() && !file.remove())
      throw EListFileError(FileName,
                           QStringLiteral("can't be deleted: %1").arg(file.errorString()));
    return;
  }
  tXMLInfoMgr mgr(FileName, tXMLInfoMgr::TReplace{});
  QSet<QString> written;
  for (const TPlayListEntry &row : Rows) {
    if (written.contains(row.Path))
      continue;
    mgr.AddProfile(row.Path, row.Title, false);
    written.insert(row.Path);
  }
  mgr.Root()->SetMaxID(int(Rows.size()) - 1);
  mgr.Save();
}

int NextPlayListIndex(int PlayIndex, int Count) {
  if (PlayIndex >= 0 && PlayIndex < Count - 1)
    return PlayIndex + 1;
  if (PlayIndex == Count - 1 && Count > 0)
    return 0;
  return -1;
}

bool IsPlayListDrop(const QString &Path) {
  // Through the name's own bytes: a name that is not valid text is still a file.
  struct stat st {};
  return ::stat(desktop::PathToBytes(Path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
         Path.toUpper().endsWith(QLatin1String(".FLV"));
}

} // namespace lists
