#include "AddFavoritesDialog.h"

#include "AppPaths.h"
#include "DialogLook.h"
#include "SkinDialog.h"
#include "UserDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmAddFavorites::TfrmAddFavorites(const ov::TSkinDialog &Skin, const QString &Media,
                                   QWidget *Owner)
    : QDialog(Owner) {
  setObjectName(QStringLiteral("frmAddFavorites"));
  setWindowTitle(QStringLiteral("Add to Favorites"));
  // 8 points at the designed 96 dots per inch.
  ov::ApplyFormLook(this, 11);
  const ov::TSinPaintStor &stor = *Skin.SStor();
  resize(kClientWidth + stor.IL() + stor.IR(), kClientHeight + stor.IT() + stor.IB());

  // Created in their tab order: the box, OK, Cancel.
  RzEdit1 = new QLineEdit(ProposedName(Media), this);
  RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
  RzEdit1->setGeometry(5, 27, 360, 21);
  ov::ApplyEditLook(RzEdit1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(203, 55, 74, ov::kButtonHeight);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(291, 55, 74, ov::kButtonHeight);
  setTabOrder(RzEdit1, btnOK);
  setTabOrder(btnOK, btnCancel);
  ov::ApplyDialogButtons({btnOK, btnCancel});

  RzLabel1 = new QLabel(QStringLiteral("Input the title name to favorite"), this);
  RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
  RzLabel1->setGeometry(8, 4, 313, 17);
  ov::ApplyLabelLook(RzLabel1);

  connect(btnOK, &QPushButton::clicked, this, &TfrmAddFavorites::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QObject *o : {static_cast<QObject *>(this), static_cast<QObject *>(RzEdit1),
                     static_cast<QObject *>(btnOK), static_cast<QObject *>(btnCancel)})
    o->installEventFilter(this);

  Skin.Apply(this);
  RzEdit1->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> TfrmAddFavorites::Execute(const ov::TSkinDialog &Skin, QWidget *Owner,
                                                 const QString &Media) {
  TfrmAddFavorites dialog(Skin, Media, Owner);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.Title();
}

QString TfrmAddFavorites::ProposedName(const QString &Media) {
  // The name is shown in the menu: a URL's password stays out of it.
  if (IsStreamUrl(Media))
    return desktop::RedactUrl(Media);
  return Media.mid(Media.lastIndexOf(u'/') + 1);
}

QString TfrmAddFavorites::Title() const {
  return ov::TrimBlanks(RzEdit1->text());
}

void TfrmAddFavorites::showEvent(QShowEvent *Event) {
  QDialog::showEvent(Event);
  // FormShow: the name is what the user changes, so the box has the focus,
  // its proposal selected to be typed over.
  RzEdit1->setFocus(Qt::OtherFocusReason);
  RzEdit1->selectAll();
}

void TfrmAddFavorites::btnOKClick() {
  if (!Title().isEmpty()) {
    accept();
    return;
  }
  desktop::Dialogs().ShowMessage(this, desktop::MessageIcon::Information,
                                 desktop::ApplicationTitle(),
                                 QStringLiteral("Please input the title name first!"));
  RzEdit1->setFocus(Qt::OtherFocusReason);
}

bool TfrmAddFavorites::eventFilter(QObject *Watched, QEvent *Event) {
  return ov::OneBoxDialogKey(this, Watched, Event, RzEdit1, btnOK, [this] { btnOKClick(); }) ||
         QDialog::eventFilter(Watched, Event);
}
