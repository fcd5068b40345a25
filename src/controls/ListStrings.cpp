// The list control's string list: the items with their objects, telling the
// owning control of every change so its selection and rows follow.

#include "ListStrings.h"

#include "ListControl.h"

#include <stdexcept>

namespace ov {

void TIListControlString::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

QString TIListControlString::Strings(int Index) const {
  CheckIndex(Index);
  return FStrings[Index];
}

QObject *TIListControlString::Objects(int Index) const {
  CheckIndex(Index);
  return FObjects[Index];
}

void TIListControlString::Put(int Index, const QString &S) {
  CheckIndex(Index);
  FStrings[Index] = S;
  if (FListBox)
    FListBox->ItemChanged(Index);
}

int TIListControlString::AddObject(const QString &S, QObject *Obj) {
  FStrings.append(S);
  FObjects.append(Obj);
  if (FListBox)
    FListBox->ItemAdded();
  return Count() - 1;
}

void TIListControlString::InsertObject(int Index, const QString &S, QObject *Obj) {
  if (Index < 0 || Index > Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  if (Index == Count() && !FMoving) {
    // Inserting at the end is appending: the control must hear of the new row.
    AddObject(S, Obj);
    return;
  }
  FStrings.insert(Index, S);
  FObjects.insert(Index, Obj);
  if (!FMoving && FListBox)
    FListBox->ItemInserted(Index);
}

void TIListControlString::Delete(int Index) {
  CheckIndex(Index);
  FStrings.removeAt(Index);
  FObjects.removeAt(Index);
  if (!FMoving && FListBox)
    FListBox->ItemDeleted(Index);
}

void TIListControlString::Clear() {
  FStrings.clear();
  FObjects.clear();
  if (FListBox)
    FListBox->ClearItems();
}

void TIListControlString::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex)
    return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  FMoving = true;
  FStrings.move(CurIndex, NewIndex);
  FObjects.move(CurIndex, NewIndex);
  FMoving = false;
  if (FListBox)
    FListBox->ItemMoved(CurIndex, NewIndex);
}

void TIListControlString::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  FStrings.swapItemsAt(Index1, Index2);
  FObjects.swapItemsAt(Index1, Index2);
}

void TIListControlString::SetTextStr(const QString &Text) {
  QStringList lines = Text.split(QStringLiteral("\n"));
  for (QString &l : lines)
    if (l.endsWith(QLatin1Char('\r')))
      l.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  Assign(lines);
  if (FListBox)
    FListBox->SetTopIndex(0);
}

QString TIListControlString::Text() const {
  QString s;
  for (const QString &l : FStrings)
    s += l + QStringLiteral("\n");
  return s;
}

void TIListControlString::Assign(const QStringList &Strings) {
  Clear();
  FStrings.reserve(Strings.size());
  FObjects.reserve(Strings.size());
  for (const QString &s : Strings)
    Add(s);
}

} // namespace ov
