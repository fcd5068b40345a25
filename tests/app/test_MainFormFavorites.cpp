// Favorites through the window: Add to Favorites names the media now loaded,
// the menu opens it after a restart, and Organize Favorites rebuilds menu and
// file only after OK with a change.

#include "MainFormFixture.h"
#include "ModalDialog.h"

#include "AddFavoritesDialog.h"
#include "ImageButton.h"
#include "ListFileManager.h"
#include "ListMenu.h"
#include "OrganizeFavoritesDialog.h"
#include "SkinDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

class FavoritesTest : public MainFormTest {
protected:
  // Below the two commands: "-" for a separator, an item as its caption.
  QStringList items() const {
    QStringList out;
    const QList<QAction *> all = form->MenuPop4->actions();
    for (qsizetype i = 2; i < all.size(); ++i)
      out << (all[i]->isSeparator() ? QStringLiteral("-") : lists::ListItemCaption(all[i]));
    return out;
  }
  void addFavorite(const QString &typed) {
    ovtest::WhenModal<TfrmAddFavorites>([typed](TfrmAddFavorites *d) {
      if (!typed.isNull())
        d->RzEdit1->setText(typed);
      QTest::keyClick(d->RzEdit1, Qt::Key_Return);
    });
    form->Add2Favorites->Execute();
  }
  void organize(std::function<void(TfrmOrganizeFavorites *)> act) {
    ovtest::WhenModal<TfrmOrganizeFavorites>(std::move(act));
    form->OrganizeFavorites->Execute();
  }
  QString favorites() const { return data("Favorites.xml"); }
};

TEST_F(FavoritesTest, AddNamesTheLoadedMediaAndTheMenuOpensItAfterARestart) {
  TfrmMain &w = make();
  const QString clip = fx("h263_mp3.flv");
  ASSERT_TRUE(w.OpenMedia(clip, true));
  addFavorite(QString()); // the proposed name
  addFavorite(QStringLiteral("  Same clip  "));
  addFavorite(QStringLiteral("Same clip")); // taken: refused without a word
  EXPECT_EQ(items(), QStringList({"-", "-", "h263_mp3.flv", "Same clip"}));
  EXPECT_TRUE(dialogs.shown.empty());
  // The ways out save nothing.
  const QByteArray before = readAll(favorites());
  for (auto close : std::initializer_list<std::function<void(TfrmAddFavorites *)>>{
           [](TfrmAddFavorites *d) { d->btnCancel->click(); },
           [](TfrmAddFavorites *d) { QTest::keyClick(d->RzEdit1, Qt::Key_Escape); },
           [](TfrmAddFavorites *d) {
             QTest::mouseClick(d->findChild<ov::TSinImgBtn *>(ov::TSkinDialog::kCloseButtonName),
                               Qt::LeftButton);
           }}) {
    ovtest::WhenModal<TfrmAddFavorites>([close](TfrmAddFavorites *d) {
      d->RzEdit1->setText(QStringLiteral("Never"));
      close(d);
    });
    w.Add2Favorites->Execute();
  }
  EXPECT_EQ(readAll(favorites()), before);

  form.reset();
  TfrmMain &again = make();
  EXPECT_EQ(items(), QStringList({"-", "-", "h263_mp3.flv", "Same clip"}));
  ASSERT_TRUE(idleLook());
  again.MenuPop4->actions().last()->trigger();
  EXPECT_TRUE(loadedLook());
  EXPECT_EQ(again.CurrentMedia(), clip);
  EXPECT_FALSE(QFileInfo::exists(data("History.xml")));
}

TEST_F(FavoritesTest, OrganizeRebuildsOnlyAfterOkWithAChange) {
  TfrmMain &w = make();
  ASSERT_TRUE(w.OpenMedia(fx("h263_mp3.flv"), true));
  for (const char *name : {"One", "Two", "Three"})
    addFavorite(QString::fromLatin1(name));
  const QStringList menu = items();
  const QByteArray before = readAll(favorites());
  const QDateTime written = QFileInfo(favorites()).lastModified();

  organize([](TfrmOrganizeFavorites *d) { d->btnOk->click(); });
  EXPECT_EQ(items(), menu);
  EXPECT_EQ(readAll(favorites()), before);
  EXPECT_EQ(QFileInfo(favorites()).lastModified(), written);

  // A rename given up still counts: the same rows come back, numbered anew,
  // under one separator.
  organize([](TfrmOrganizeFavorites *d) {
    d->lv->item(1)->setSelected(true);
    d->btnRename->click();
    QTest::keyClick(d->lv->viewport()->findChild<QLineEdit *>(), Qt::Key_Escape);
    d->btnOk->click();
  });
  EXPECT_EQ(items(), QStringList({"-", "One", "Two", "Three"}));
  tXMLInfoMgr mgr(favorites());
  ASSERT_EQ(mgr.Root()->Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(mgr.Root()->Profile(i)->ID(), i);
  EXPECT_EQ(mgr.Root()->MaxID(), 2);

  // Everything deleted: no file, the two commands alone.
  organize([](TfrmOrganizeFavorites *d) {
    QTest::keyClick(d->lv, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(d->lv, Qt::Key_Delete);
    d->btnOk->click();
  });
  EXPECT_FALSE(QFileInfo::exists(favorites()));
  EXPECT_EQ(w.MenuPop4->actions().size(), 2);
  addFavorite(QStringLiteral("Back"));
  EXPECT_EQ(items(), QStringList({"-", "Back"}));
}

TEST_F(FavoritesTest, TwoNamesForOnePathAndAnUntitledRowSurviveARestart) {
  TfrmMain &w = make();
  const QString clip = fx("h263_mp3.flv");
  ASSERT_TRUE(w.OpenMedia(clip, true));
  addFavorite(QStringLiteral("First"));
  addFavorite(QStringLiteral("Second"));
  addFavorite(QStringLiteral("Third"));
  organize([](TfrmOrganizeFavorites *d) {
    d->lv->item(2)->setSelected(true);
    d->btnRename->click();
    auto *box = d->lv->viewport()->findChild<QLineEdit *>();
    box->clear();
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    d->lv->clearSelection();
    d->lv->item(1)->setSelected(true);
    d->btnMoveUp->click();
    d->btnOk->click();
  });
  const QStringList rebuilt{"-", "Second", "First", clip};
  EXPECT_EQ(items(), rebuilt);
  form.reset();
  TfrmMain &again = make();
  EXPECT_EQ(items(), QStringList({"-"}) + rebuilt);
  // The untitled row opens its path as a history item does.
  again.MenuPop4->actions().last()->trigger();
  EXPECT_EQ(again.CurrentMedia(), clip);
}

} // namespace
