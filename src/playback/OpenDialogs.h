#pragma once

// The two File commands that bring new media in: the file dialog of Open
// File, and TfrmInputUrl, the small skinned dialog of Open URL that asks for
// a stream address. Both only ask; the window opens and records what they
// return.

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
namespace desktop {
class IUserDialogs;
}
namespace ov {
class TSkinDialog;
}

namespace playback {

// The Open File dialog: "Open FLV File", the FLV filter first and every file
// second, "flv" added to a name typed without an extension, one existing
// file. Empty when the user cancels.
QString ChooseMediaFile(QWidget *Owner, desktop::IUserDialogs &Dialogs);

// Text without the blanks and control characters around it (also the
// Unicode spaces a copied address may bring along).
QString TrimBlanks(const QString &Text);

} // namespace playback

class TfrmInputUrl : public QDialog {
  Q_OBJECT
public:
  // The dialog as designed, skinned with Skin and centred over Owner.
  explicit TfrmInputUrl(const ov::TSkinDialog &Skin, QWidget *Owner = nullptr);

  // Shows the dialog modally and frees it; the trimmed address when the user
  // confirmed, nothing when they cancelled.
  static std::optional<QString> Execute(const ov::TSkinDialog &Skin, QWidget *Owner);

  // What the caller reads after OK: the text of the box, trimmed.
  QString URL() const;

  QLabel *RzLabel1 = nullptr;
  QPushButton *btnOK = nullptr;
  QPushButton *btnCancel = nullptr;
  QLineEdit *cboURL = nullptr;

  // The designed client area; the skin's frame goes around it.
  static constexpr int kClientWidth = 380;
  static constexpr int kClientHeight = 111;

  void cboURLChange();
  void btnOKClick();

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  void FormCreate(const ov::TSkinDialog &Skin);
};
