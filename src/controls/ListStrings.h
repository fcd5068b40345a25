#pragma once

// The strings of a list box with an object each; every change is told to the
// owning control so its selection and rows follow.

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

namespace ov {

class TIListControl;

// The strings of a TIListBox; tells its control about every change.
class TIListControlString {
public:
  explicit TIListControlString(TIListControl *ListBox) : FListBox(ListBox) {}

  int Count() const { return int(FStrings.size()); }
  QString Strings(int Index) const;
  QString operator[](int Index) const { return Strings(Index); }
  QObject *Objects(int Index) const;
  const QStringList &List() const { return FStrings; }

  void Put(int Index, const QString &S);
  int Add(const QString &S) { return AddObject(S, nullptr); }
  int AddObject(const QString &S, QObject *Obj);
  void Insert(int Index, const QString &S) { InsertObject(Index, S, nullptr); }
  void InsertObject(int Index, const QString &S, QObject *Obj);
  void Delete(int Index);
  void Clear();
  void Move(int CurIndex, int NewIndex);
  // Not reported: the owner repaints after an exchange.
  void Exchange(int Index1, int Index2);
  // Lines separated by line breaks; the control goes back to its first row.
  void SetTextStr(const QString &Text);
  QString Text() const;
  void Assign(const QStringList &Strings);

private:
  void CheckIndex(int Index) const;

  QStringList FStrings;
  QList<QObject *> FObjects;
  bool FMoving = false;
  TIListControl *FListBox;
};

} // namespace ov
