// The Organize Favorites dialog: its rows from the file, the commands by
// button, menu and key, renaming in place, drops, and what it returns.

#include "OrganizeFavoritesDialog.h"

#include "FavoritesList.h"
#include "ImageButton.h"
#include "ListFileTestUtil.h"
#include "ModalDialog.h"
#include "ScriptedDialogs.h"
#include "SkinDialog.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Messages = ovtest::ScriptedDialogs;

class OrganizeDialog : public ::testing::Test {
protected:
  void SetUp() override {
    desktop::SetDialogs(&messages);
    for (const char *name : {"A", "B", "C", "D", "E", "F"})
      lists::SaveFavorites(File, QStringLiteral("/v/") + name + ".flv", QString::fromLatin1(name));
  }
  void TearDown() override {
    dialog.reset();
    desktop::SetDialogs(nullptr);
  }
  TfrmOrganizeFavorites &open() {
    dialog = std::make_unique<TfrmOrganizeFavorites>(skin, File);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return *dialog;
  }
  QString captions() const {
    QString s;
    for (const lists::TSortRow &r : dialog->SortRows())
      s += r.Caption.isEmpty() ? QStringLiteral("_") : r.Caption;
    return s;
  }
  QString selected() const {
    QString s;
    for (const lists::TSortRow &r : dialog->SortRows())
      if (r.Selected)
        s += r.Caption;
    return s;
  }
  void select(std::initializer_list<int> rows) {
    dialog->lv->clearSelection();
    for (int r : rows)
      dialog->lv->item(r)->setSelected(true);
  }
  // The rename box, once the events it queued have run.
  QLineEdit *editor() const {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return dialog->lv->viewport()->findChild<QLineEdit *>();
  }
  void rename(int row, const QString &name) {
    select({row});
    QTest::mouseClick(dialog->btnRename, Qt::LeftButton);
    QLineEdit *box = editor();
    ASSERT_NE(box, nullptr);
    box->selectAll();
    if (name.isEmpty())
      QTest::keyClick(box, Qt::Key_Delete);
    else
      QTest::keyClicks(box, name);
    QTest::keyClick(box, Qt::Key_Return);
    // The box commits on the next turn of the event loop.
    EXPECT_EQ(editor(), nullptr);
  }
  QPoint rowCentre(int row) const {
    return dialog->lv->visualItemRect(dialog->lv->item(row)).center();
  }

  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("Favorites.xml"));
  Messages messages;
  ov::TSkinDialog skin;
  std::unique_ptr<TfrmOrganizeFavorites> dialog;
};

TEST_F(OrganizeDialog, ListsTheFileAsDesignedInsideTheFrame) {
  TfrmOrganizeFavorites &d = open();
  EXPECT_EQ(captions(), QStringLiteral("ABCDEF"));
  EXPECT_EQ(d.SortRows()[1], (lists::TSortRow{"B", "/v/B.flv", "1", false}));
  EXPECT_TRUE(d.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Organize  Favorites"));
  EXPECT_EQ(d.size(), QSize(391, 364));
  // The list two top insets below its designed place, the buttons one.
  EXPECT_EQ(d.lv->geometry(), QRect(10, 83, 289, 259));
  const std::pair<QPushButton *, QPoint> buttons[] = {
      {d.btnRename, {302, 46}},  {d.btnMoveUp, {302, 77}}, {d.btnMoveDown, {302, 112}},
      {d.btnDelete, {302, 147}}, {d.btnOk, {304, 248}},    {d.btnCancel, {304, 279}}};
  for (const auto &[b, at] : buttons) {
    EXPECT_EQ(b->geometry().topLeft(), at) << b->objectName().toStdString();
    EXPECT_EQ(b->width(), 74) << b->objectName().toStdString();
  }
  QStringList menu;
  for (const QAction *a : d.PopupMenu1->actions())
    menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(menu, QStringList({"Rename", "Delete", "-", "Move Up", "Move Down"}));
  EXPECT_NE(d.findChild<ov::TSinImgBtn *>(ov::TSkinDialog::kCloseButtonName), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), d.lv);
  EXPECT_EQ(d.lv->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_FALSE(d.Changed());
  EXPECT_EQ(d.DropIndex(), 0);
}

TEST_F(OrganizeDialog, MovesByButtonAndMenuAndDeletes) {
  TfrmOrganizeFavorites &d = open();
  // The first and the third selected: only the third can move up.
  select({0, 2});
  QTest::mouseClick(d.btnMoveUp, Qt::LeftButton);
  EXPECT_EQ(captions(), QStringLiteral("ACBDEF"));
  EXPECT_EQ(selected(), QStringLiteral("AC"));
  EXPECT_TRUE(d.Changed());
  select({4, 5});
  d.miMoveDown->trigger();
  // F can't move and stays selected; E passes it.
  EXPECT_EQ(captions(), QStringLiteral("ACBDFE"));
  EXPECT_EQ(selected(), QStringLiteral("FE"));
  select({1, 3});
  QTest::mouseClick(d.btnDelete, Qt::LeftButton);
  EXPECT_EQ(captions(), QStringLiteral("ABFE"));
  // The path and ID go with their name.
  EXPECT_EQ(d.SortRows()[2], (lists::TSortRow{"F", "/v/F.flv", "5", false}));
  EXPECT_EQ(d.Rows(),
            (std::vector<lists::TListEntry>{
                {"/v/A.flv", "A"}, {"/v/B.flv", "B"}, {"/v/F.flv", "F"}, {"/v/E.flv", "E"}}));
}

TEST_F(OrganizeDialog, DropsPlaceABlockAtTheDropRow) {
  TfrmOrganizeFavorites &d = open();
  // Below its start the block ends at the drop row...
  select({1, 2});
  ASSERT_TRUE(d.lvDragOver(rowCentre(4)));
  EXPECT_EQ(d.DropIndex(), 4);
  d.lvDragDrop();
  EXPECT_EQ(captions(), QStringLiteral("ADEBCF"));
  EXPECT_EQ(selected(), QStringLiteral("BC"));
  // ...above it, it begins there.
  select({3, 4});
  ASSERT_TRUE(d.lvDragOver(rowCentre(0)));
  d.lvDragDrop();
  EXPECT_EQ(captions(), QStringLiteral("BCADEF"));
  // Off the rows there is no drop, and the last row found stays the target.
  EXPECT_FALSE(d.lvDragOver(QPoint(5, d.lv->viewport()->height() - 2)));
  EXPECT_EQ(d.DropIndex(), 0);
  // Rows dropped inside their own span each move once; one that would leave
  // the list stays.
  select({0, 5});
  ASSERT_TRUE(d.lvDragOver(rowCentre(4)));
  d.lvDragDrop();
  EXPECT_EQ(captions(), QStringLiteral("BCADFE"));
}

TEST_F(OrganizeDialog, RenamesInPlaceAndRefusesAnotherRowsName) {
  TfrmOrganizeFavorites &d = open();
  rename(1, QStringLiteral("Bee"));
  EXPECT_EQ(captions(), QStringLiteral("ABeeCDEF"));
  EXPECT_TRUE(messages.shown.empty());
  // Another row's name: the old name comes back and the notice says why.
  rename(1, QStringLiteral("C"));
  EXPECT_EQ(captions(), QStringLiteral("ABeeCDEF"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].parent, &d);
  EXPECT_EQ(messages.shown[0].icon, desktop::MessageIcon::None);
  EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Notice"));
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("The name already exits , please rename it again if you will ."));
  // Other letters are another name; its own name is no clash.
  rename(1, QStringLiteral("c"));
  rename(1, QStringLiteral("c"));
  EXPECT_EQ(captions(), QStringLiteral("AcCDEF"));
  // An empty name is taken once, not twice.
  rename(0, QString());
  EXPECT_EQ(captions(), QStringLiteral("_cCDEF"));
  rename(2, QString());
  EXPECT_EQ(captions(), QStringLiteral("_cCDEF"));
  EXPECT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(d.Rows().front(), (lists::TListEntry{"/v/A.flv", ""}));
}

TEST_F(OrganizeDialog, KeysFollowTheMenusEnablingRule) {
  TfrmOrganizeFavorites &d = open();
  select({2});
  QTest::keyClick(d.lv, Qt::Key_Delete);
  EXPECT_EQ(captions(), QStringLiteral("ABDEF"));
  select({0});
  QTest::keyClick(d.lv, Qt::Key_Period, Qt::KeypadModifier);
  EXPECT_EQ(captions(), QStringLiteral("BDEF"));
  // F2 opens the box on the first selected row; Escape there ends only the rename.
  select({3, 1});
  QTest::keyClick(d.btnOk, Qt::Key_F2);
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->text(), QStringLiteral("D"));
  QTest::keyClick(editor(), Qt::Key_Escape);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(captions(), QStringLiteral("BDEF"));
  // A popup without a selection disables the commands, and the keys with them.
  d.lv->clearSelection();
  d.PopupMenu1Popup();
  EXPECT_FALSE(d.miRename->isEnabled());
  EXPECT_FALSE(d.miMoveUp->isEnabled());
  QTest::keyClick(d.lv, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(selected(), QStringLiteral("BDEF"));
  EXPECT_EQ(QApplication::focusWidget(), d.lv);
  QTest::keyClick(d.lv, Qt::Key_Delete);
  QTest::keyClick(d.lv, Qt::Key_F2);
  EXPECT_EQ(captions(), QStringLiteral("BDEF"));
  EXPECT_EQ(editor(), nullptr);
  // The next popup with a selection enables them again.
  d.PopupMenu1Popup();
  EXPECT_TRUE(d.miDelete->isEnabled());
  QTest::keyClick(d.lv, Qt::Key_Delete);
  EXPECT_EQ(captions(), QString());
  QTest::keyClick(d.btnRename, Qt::Key_Escape);
  EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(OrganizeDialog, ReturnsTheRowsOnlyAfterOkWithAChange) {
  struct Way {
    const char *name;
    std::function<void(TfrmOrganizeFavorites *)> act;
    bool rows;
  };
  const auto closeButton = [](TfrmOrganizeFavorites *d) {
    QTest::mouseClick(d->findChild<ov::TSinImgBtn *>(ov::TSkinDialog::kCloseButtonName),
                      Qt::LeftButton);
  };
  const Way ways[] = {
      {"OK alone", [](TfrmOrganizeFavorites *d) { d->btnOk->click(); }, false},
      {"a move, then Cancel",
       [](TfrmOrganizeFavorites *d) {
         d->btnMoveDown->click();
         d->btnCancel->click();
       },
       false},
      {"a move, then Escape",
       [](TfrmOrganizeFavorites *d) {
         d->btnMoveDown->click();
         QTest::keyClick(d->lv, Qt::Key_Escape);
       },
       false},
      {"a move, then the close button",
       [closeButton](TfrmOrganizeFavorites *d) {
         d->btnMoveDown->click();
         closeButton(d);
       },
       false},
      {"a command that changed nothing, then OK",
       [](TfrmOrganizeFavorites *d) {
         d->lv->clearSelection();
         d->btnMoveUp->click();
         d->btnOk->click();
       },
       true},
      {"a rename given up, then OK",
       [](TfrmOrganizeFavorites *d) {
         d->lv->item(0)->setSelected(true);
         d->btnRename->click();
         auto *box = d->lv->viewport()->findChild<QLineEdit *>();
         ASSERT_NE(box, nullptr);
         QTest::keyClick(box, Qt::Key_Escape);
         d->btnOk->click();
       },
       true},
  };
  const QByteArray before = listtest::ReadBytes(File);
  for (const Way &w : ways) {
    ovtest::WhenModal<TfrmOrganizeFavorites>(w.act);
    const auto rows = TfrmOrganizeFavorites::Execute(skin, nullptr, File);
    ASSERT_EQ(rows.has_value(), w.rows) << w.name;
    if (rows) {
      EXPECT_EQ(rows->size(), 6u) << w.name;
      EXPECT_EQ(rows->front(), (lists::TListEntry{"/v/A.flv", "A"})) << w.name;
    }
    // The dialog never writes.
    EXPECT_EQ(listtest::ReadBytes(File), before) << w.name;
  }
}

TEST_F(OrganizeDialog, AnUnreadableFileIsNeverShown) {
  listtest::WriteBytes(File, "<?xml version=\"1.0\"?><ProfileSettings>"
                             "<Profile ID=\"x\" filename=\"/v/a.flv\" title=\"A\"/>"
                             "</ProfileSettings>");
  EXPECT_ANY_THROW(TfrmOrganizeFavorites(skin, File));
  // Without a file the list is empty.
  QTemporaryDir other;
  TfrmOrganizeFavorites empty(skin, other.filePath(QStringLiteral("Favorites.xml")));
  EXPECT_EQ(empty.lv->count(), 0);
  EXPECT_FALSE(QFileInfo::exists(other.filePath(QStringLiteral("Favorites.xml"))));
}

} // namespace
