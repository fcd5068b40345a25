#include "uXMLInfoMgr.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>

tXMLInfoMgr::tXMLInfoMgr(const QString &FileName) : FFileName(FileName) {
  if (QFileInfo::exists(FFileName)) {
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
      throw EListFileError(FFileName, QStringLiteral("can't be read: %1").arg(file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
      throw EListFileError(FFileName, QStringLiteral("can't be read: %1").arg(file.errorString()));
    FRoot = LoadProfileSettings(data, FFileName);
  } else {
    FRoot = NewProfileSettings(FFileName);
    Save();
  }
}

tXMLInfoMgr::tXMLInfoMgr(const QString &FileName, TReplace)
    : FFileName(FileName), FRoot(NewProfileSettings(FileName)) {}

tXMLInfoMgr::~tXMLInfoMgr() = default;

bool tXMLInfoMgr::AddProfile(const QString &Path, const QString &Title, bool CheckDuplicates) {
  if (CheckDuplicates) {
    for (int i = 0, n = FRoot->Count(); i < n; ++i)
      if (FRoot->Profile(i)->Filename() == Path)
        return false;
  }
  const IXMLProfileTypePtr entry = FRoot->Add();
  if (FRoot->Count() == 1) {
    FRoot->SetMaxID(0);
  } else {
    const int maxID = FRoot->MaxID();
    if (maxID == std::numeric_limits<int>::max())
      throw EListFileError(
          FFileName, QStringLiteral("\"MaxID\" is %1, so no further ID can be given").arg(maxID));
    FRoot->SetMaxID(maxID + 1);
  }
  entry->SetID(FRoot->MaxID());
  entry->SetFilename(Path);
  if (!Title.isEmpty())
    entry->SetTitle(Title);
  return true;
}

void tXMLInfoMgr::DeleteProfile(int Index) {
  if (Index >= 0 && Index < FRoot->Count())
    FRoot->Delete(Index);
}

void tXMLInfoMgr::Save() {
  const QByteArray data = FRoot->XML();
  QSaveFile file(FFileName);
  // Unbuffered, and every write checked: a buffered QSaveFile commits a file
  // cut short by a full disk as if all had gone well, because a short write
  // in its final flush raises no error.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw EListFileError(FFileName, QStringLiteral("can't be written: %1").arg(file.errorString()));
  for (qint64 done = 0; done < data.size();) {
    const qint64 written = file.write(data.constData() + done, data.size() - done);
    if (written <= 0) {
      const QString cause = file.errorString();
      file.cancelWriting();
      throw EListFileError(FFileName, QStringLiteral("can't be written: %1").arg(cause));
    }
    done += written;
  }
  if (!file.commit())
    throw EListFileError(FFileName, QStringLiteral("can't be written: %1").arg(file.errorString()));
}
