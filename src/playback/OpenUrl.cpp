#include "OpenUrl.h"

#include "SkinDialog.h"
#include "UserDialogs.h"
#include "uMediaLoad.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace playback {

QString ChooseMediaFile(QWidget *Owner, desktop::IUserDialogs &Dialogs) {
  return Dialogs.GetOpenFileName(Owner, QString::fromLatin1(kOpenFileTitle),
                                 QString::fromLatin1(kOpenFileFilter), QStringLiteral("flv"));
}

QString TrimBlanks(const QString &Text) {
  const auto blank = [](QChar c) {
    return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
  };
  qsizetype begin = 0, end = Text.size();
  while (begin < end && blank(Text.at(begin)))
    ++begin;
  while (end > begin && blank(Text.at(end - 1)))
    --end;
  return Text.mid(begin, end - begin);
}

} // namespace playback

namespace {

// The dialog's dark grey (45, 45, 45) and the label's orange (255, 128, 0).
const QColor kFormColour(45, 45, 45);
const QColor kLabelColour(255, 128, 0);
constexpr int kButtonHeight = 25;

// Buttons that light up under the mouse, as the dialog's designed buttons
// do, and show the keyboard focus in the label's orange.
constexpr char kButtonStyle[] =
    "QPushButton { color: #101010; border: 1px solid #161616; border-radius: 2px;"
    " padding: 0 1px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #f6f6f6, stop:1 #d2d2d2); }"
    "QPushButton:focus { border-color: #ff8000; }"
    "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #fff4e6, stop:1 #ffc68c); border-color: #ff8000; }"
    "QPushButton:pressed { background: #f0a868; }"
    "QPushButton:disabled { color: #7c7c7c; background: #a8a8a8; border-color: #303030; }";
constexpr char kEditStyle[] =
    "QLineEdit { color: black; background: white; border: 1px solid #828282;"
    " selection-color: white; selection-background-color: #3a6ea5; padding: 0 2px; }"
    "QLineEdit:focus { border-color: #ff8000; }";

} // namespace

TfrmInputUrl::TfrmInputUrl(const ov::TSkinDialog &Skin, QWidget *Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("frmInputUrl"));
  setWindowTitle(QString());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kFormColour);
  setPalette(pal);
  setAutoFillBackground(true);
  QFont f = QApplication::font();
  f.setPixelSize(11);
  setFont(f);
  // The skin's frame comes around the designed client area.
  const ov::TSinPaintStor &stor = *Skin.SStor();
  resize(kClientWidth + stor.IL() + stor.IR(), kClientHeight + stor.IT() + stor.IB());

  // Created in their tab order: OK, Cancel, the box.
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(210, 55, 74, kButtonHeight);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(294, 55, 74, kButtonHeight);
  cboURL = new QLineEdit(this);
  cboURL->setObjectName(QStringLiteral("cboURL"));
  cboURL->setGeometry(8, 27, 361, 21);
  cboURL->setStyleSheet(QString::fromLatin1(kEditStyle));
  setTabOrder(btnOK, btnCancel);
  setTabOrder(btnCancel, cboURL);
  for (QPushButton *b : {btnOK, btnCancel}) {
    b->setStyleSheet(QString::fromLatin1(kButtonStyle));
    b->setCursor(Qt::PointingHandCursor);
    // Enter on a focused button presses it; Enter in the box is the box's own.
    b->setAutoDefault(true);
    b->setDefault(false);
  }

  RzLabel1 = new QLabel(QStringLiteral("Input FLV's stream actual URL"), this);
  RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
  RzLabel1->setGeometry(8, 4, 259, 17);
  QFont bold = f;
  bold.setBold(true);
  bold.setPixelSize(13);
  RzLabel1->setFont(bold);
  QPalette labelPal = RzLabel1->palette();
  labelPal.setColor(QPalette::WindowText, kLabelColour);
  labelPal.setColor(QPalette::Window, kFormColour);
  RzLabel1->setPalette(labelPal);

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
  // OK starts disabled, so the focus starts on the next control of the tab
  // order that can take it.
  btnCancel->setFocus(Qt::OtherFocusReason);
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
  if (Event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(Watched, Event);
  const auto *key = static_cast<QKeyEvent *>(Event);
  if (key->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  if (Watched == cboURL && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
    if (btnOK->isEnabled())
      btnOKClick();
    // Never on to the dialog, which would press a default button instead.
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}
