#include "DialogLook.h"

#include <QDialog>
#include <QKeyEvent>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ov {

namespace {

const QColor kFormColour(45, 45, 45);
const QColor kLabelColour(255, 128, 0);

// The keyboard focus shows in the label's orange, as the hot frame does.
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

void ApplyFormLook(QDialog *Form, int Pixels) {
  QPalette pal = Form->palette();
  pal.setColor(QPalette::Window, kFormColour);
  Form->setPalette(pal);
  Form->setAutoFillBackground(true);
  QFont f = QApplication::font();
  f.setPixelSize(Pixels);
  Form->setFont(f);
}

void ApplyLabelLook(QLabel *Label) {
  QFont bold = Label->font();
  bold.setBold(true);
  bold.setPixelSize(13);
  Label->setFont(bold);
  QPalette pal = Label->palette();
  pal.setColor(QPalette::WindowText, kLabelColour);
  pal.setColor(QPalette::Window, kFormColour);
  Label->setPalette(pal);
}

void ApplyEditLook(QLineEdit *Edit) {
  Edit->setStyleSheet(QString::fromLatin1(kEditStyle));
}

void ApplyButtonLook(QPushButton *Button) {
  Button->setStyleSheet(QString::fromLatin1(kButtonStyle));
  Button->setCursor(Qt::PointingHandCursor);
}

void ApplyDialogButtons(std::initializer_list<QPushButton *> Buttons) {
  for (QPushButton *b : Buttons) {
    ApplyButtonLook(b);
    b->setAutoDefault(true);
    b->setDefault(false);
  }
}

bool OneBoxDialogKey(QDialog *Dialog, QObject *Watched, QEvent *Event, const QLineEdit *Box,
                     const QPushButton *OK, const std::function<void()> &OkClick) {
  if (Event->type() != QEvent::KeyPress)
    return false;
  const int key = static_cast<const QKeyEvent *>(Event)->key();
  if (key == Qt::Key_Escape) {
    Dialog->reject();
    return true;
  }
  if (Watched == Box && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    if (OK->isEnabled())
      OkClick();
    return true;
  }
  return false;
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

} // namespace ov
