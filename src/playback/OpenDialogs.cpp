#include "OpenDialogs.h"

#include "DialogLook.h"
#include "MediaLoad.h"
#include "SkinDialog.h"
#include "UserDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace playback {

QString ChooseMediaFile(QWidget *Owner, desktop::IUserDialogs &Dialogs) {
  return Dialogs.GetOpenFileName(Owner, QString::fromLatin1(kOpenFileTitle),
                                 QString::fromLatin1(kOpenFileFilter), QStringLiteral("flv"));
}

QString TrimBlanks(const QString &Text) {
  return ov::TrimBlanks(Text);
}

} // namespace playback

TfrmInputUrl::TfrmInputUrl(const ov::TSkinDialog &Skin, QWidget *Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("frmInputUrl"));
  setWindowTitle(QString());
  ov::ApplyFormLook(this, 11);
  // The skin's frame comes around the designed client area.
  const ov::TSinPaintStor &stor = *Skin.SStor();
  resize(kClientWidth + stor.IL() + stor.IR(), kClientHeight + stor.IT() + stor.IB());

  // Created in their tab order: OK, Cancel, the box.
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(210, 55, 74, ov::kButtonHeight);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(294, 55, 74, ov::kButtonHeight);
  cboURL = new QLineEdit(this);
  cboURL->setObjectName(QStringLiteral("cboURL"));
  cboURL->setGeometry(8, 27, 361, 21);
  ov::ApplyEditLook(cboURL);
  setTabOrder(btnOK, btnCancel);
  setTabOrder(btnCancel, cboURL);
  ov::ApplyDialogButtons({btnOK, btnCancel});

  RzLabel1 = new QLabel(QStringLiteral("Input FLV's stream actual URL"), this);
  RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
  RzLabel1->setGeometry(8, 4, 259, 17);
  ov::ApplyLabelLook(RzLabel1);

  connect(btnOK, &QPushButton::clicked, this, &TfrmInputUrl::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cboURL, &QLineEdit::textChanged, this, &TfrmInputUrl::cboURLChange);
  for (QObject *o : {static_cast<QObject *>(this), static_cast<QObject *>(btnOK),
                     static_cast<QObject *>(btnCancel), static_cast<QObject *>(cboURL)})
    o->installEventFilter(this);

  FormCreate(Skin);
}

void TfrmInputUrl::FormCreate(const ov::TSkinDialog &Skin) {
  btnOK->setEnabled(false);
  Skin.Apply(this);
  // The address box, whatever the tab order: an address typed at once goes
  // where it belongs, and Enter does not cancel it.
  cboURL->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> TfrmInputUrl::Execute(const ov::TSkinDialog &Skin, QWidget *Owner) {
  TfrmInputUrl dialog(Skin, Owner);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.URL();
}

QString TfrmInputUrl::URL() const {
  return playback::TrimBlanks(cboURL->text());
}

void TfrmInputUrl::cboURLChange() {
  btnOK->setEnabled(!URL().isEmpty());
}

void TfrmInputUrl::btnOKClick() {
  // Only an enabled OK gets here; the check keeps a stray call from
  // confirming an empty address.
  if (btnOK->isEnabled())
    accept();
}

bool TfrmInputUrl::eventFilter(QObject *Watched, QEvent *Event) {
  return ov::OneBoxDialogKey(this, Watched, Event, cboURL, btnOK, [this] { btnOKClick(); }) ||
         QDialog::eventFilter(Watched, Event);
}
