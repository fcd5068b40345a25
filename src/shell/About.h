#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;

// The About box: a small borderless window over the background picture with
// the program's version, a copyright line and the home page's address. A
// click anywhere or Esc closes it; a click on the address opens the page and
// closes it.
class TfrmAbout : public QDialog {
  Q_OBJECT
public:
  // The box has no owner; centreOver is only where it is shown.
  explicit TfrmAbout(QWidget *centreOver = nullptr);

  // Components, in the order they are created (later ones lie above).
  QWidget *imgBack = nullptr;
  QLabel *lblVersion = nullptr;
  QLabel *Label1 = nullptr;
  QLabel *lblHome = nullptr;
  QWidget *shpLeft = nullptr, *shpTop = nullptr, *shpBottom = nullptr, *shpRight = nullptr;

  void FormCreate(QObject *Sender);
  void FormShow(QObject *Sender);
  void imgBackClick(QObject *Sender);
  void lblHomeClick(QObject *Sender);

  static constexpr int kWidth = 347;
  static constexpr int kHeight = 220;
  static QColor FaceColor();
  static QColor BorderColor();
  // The home page: the scheme and the web host only.
  static QString HomeAddress();
  // Where the background picture comes from.
  static QString BackgroundPath();

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QPointer<QWidget> FCentreOver;
};

namespace shell {

// The About command: the box without an owner, modal, freed when it closes.
void actAboutExecute(QWidget *mainWindow);

} // namespace shell
