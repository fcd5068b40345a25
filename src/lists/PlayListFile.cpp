#include "PlayListFile.h"

#include "ListFileIO.h"
#include "ListFileManager.h"
#include "PathBytes.h"

#include <QElapsedTimer>

#include <sys/stat.h>

namespace lists {

QString PlayListTitle(const QString &Path) {
  // By the text, not QFileInfo, so a name with escaped bytes keeps them.
  return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::vector<TAddResult> AddToPlayListFile(const QString &FileName,
                                          const std::vector<TPlayListEntry> &Entries) {
  tXMLInfoMgr mgr(FileName);
  // The duplicate check by exact text, against the file and what this call
  // added before: a set over the rows keeps a drop of thousands of files
  // onto a list of a million linear, with no copy of the list's text.
  TListRows known = mgr.Document().Entries();
  TPathSet paths(known);
  for (int i = 0; i < known.Count(); ++i)
    paths.Insert(i);
  std::vector<TAddResult> results;
  results.reserve(Entries.size());
  for (const TPlayListEntry &e : Entries) {
    if (paths.Contains(e.Path)) {
      results.push_back({TAddOutcome::AlreadyThere, QString()});
      continue;
    }
    QString fault = ListTextFault(e.Path);
    if (fault.isEmpty() && !ListTextFault(e.Title).isEmpty())
      fault = QStringLiteral("its title: ") + ListTextFault(e.Title);
    if (!fault.isEmpty()) {
      qCWarning(lcLists).noquote()
          << "playlist entry refused:" << PrintableListText(e.Path) << fault;
      results.push_back({TAddOutcome::Refused, fault});
      continue;
    }
    mgr.AddProfile(e.Path, e.Title, false);
    known.Append(e.Path, QStringView());
    paths.Insert(known.Count() - 1);
    results.push_back({TAddOutcome::Added, QString()});
  }
  mgr.Save();
  return results;
}

void ThrowIfRefused(const QString &FileName, const std::vector<TPlayListEntry> &Entries,
                    const std::vector<TAddResult> &Results) {
  QStringList lines;
  for (size_t i = 0; i < Entries.size() && i < Results.size(); ++i)
    if (Results[i].Outcome == TAddOutcome::Refused)
      lines << QStringLiteral("\"%1\" was not added: %2")
                   .arg(PrintableListText(Entries[i].Path), Results[i].Reason);
  if (!lines.isEmpty())
    throw EListFileError(FileName, lines.join(QLatin1Char('\n')), TListFileFault::Refused);
}

std::optional<TListRows> LoadPlayListFile(const QString &FileName) {
  if (!ListFileExists(FileName))
    return std::nullopt;
  QElapsedTimer timer;
  timer.start();
  tXMLInfoMgr mgr(FileName);
  TXMLProfileDocument &doc = mgr.Document();
  // The rows share the document's text, which outlives the manager in them.
  TListRows entries = doc.Entries();
  // Written back only when the renumbering changes something: a list the
  // user keeps read-only, or formatted by hand, stays as it is.
  if (!entries.IsEmpty() && !HasMaxID(*mgr.Root(), entries.Count() - 1)) {
    doc.SetMaxID(entries.Count() - 1);
    mgr.Save();
  }
  qCDebug(lcLists) << "playlist read:" << entries.Count() << "entries in" << timer.elapsed()
                   << "ms";
  return entries;
}

void SavePlayListFile(const QString &FileName, const TListRows &Rows) {
  // A file that failed to load shows as an empty playlist, which must not win:
  // the rewrite refuses to replace what is not a list.
  ReplaceListFile(FileName, Rows, true);
}

int NextPlayListIndex(int PlayIndex, int Count) {
  if (PlayIndex >= 0 && PlayIndex < Count - 1)
    return PlayIndex + 1;
  if (PlayIndex == Count - 1 && Count > 0)
    return 0;
  return -1;
}

bool IsPlayListDrop(const QString &Path) {
  struct stat st {};
  return ::stat(desktop::PathToBytes(Path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
         Path.toUpper().endsWith(QLatin1String(".FLV"));
}

} // namespace lists
