#pragma once

// TfrmAddFavorites: the small skinned dialog of Add to Favorites, which asks
// for the name the media now loaded is kept under. It only asks; the window
// saves what it returns.

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
namespace ov {
class TSkinDialog;
}

class TfrmAddFavorites : public QDialog {
  Q_OBJECT
public:
  // The dialog for Media (a path or a stream URL), skinned with Skin and
  // centred over Owner; the box proposes a name for it.
  TfrmAddFavorites(const ov::TSkinDialog &Skin, const QString &Media, QWidget *Owner = nullptr);

  // Shows the dialog modally and frees it: the trimmed name when the user
  // confirmed one, nothing when they cancelled.
  static std::optional<QString> Execute(const ov::TSkinDialog &Skin, QWidget *Owner,
                                        const QString &Media);

  // The proposed name: the whole URL of a stream, the file name (with its
  // extension, without its directory) of a file.
  static QString ProposedName(const QString &Media);

  // The name as it is saved: the box's text, trimmed.
  QString Title() const;

  QLabel *RzLabel1 = nullptr;
  QLineEdit *RzEdit1 = nullptr;
  QPushButton *btnOK = nullptr;
  QPushButton *btnCancel = nullptr;

  static constexpr int kClientWidth = 376;
  static constexpr int kClientHeight = 94;

  // Closes with OK when there is a name; otherwise says so and stays.
  void btnOKClick();

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;
  void showEvent(QShowEvent *Event) override;
};
