#pragma once

// The working part of the skinned-dialog protocol. The window that owns the
// dialog skin (its store, its close-button images and its logo) hands this
// helper to the dialogs it creates; a dialog applies it once, in its
// constructor, after it has its designed size and controls:
//
//   Skin.Apply(this);
//
// which makes the dialog borderless and moves its controls out of the frame,
// adds the skinned close button (Cancel), paints the frame and the logo, lets
// a drag on the dialog's free surface move it, centres it over its owner's
// window when it opens, and fixes its size.

#include "SkinStore.h"

#include <QImage>
#include <QObject>

#include <functional>

class QDialog;
class QPainter;
class QWidget;

namespace ov {

class TSinImgBtn;

class TSkinDialog : public QObject {
  Q_OBJECT
public:
  // The insets of the dialog store: the frame picture's border widths.
  static constexpr int kIL = 5;
  static constexpr int kIR = 5;
  static constexpr int kIT = 38;
  static constexpr int kIB = 6;
  // The close button: the main window's close button's size and top, and its
  // gap to the right edge.
  static constexpr int kCloseWidth = 19;
  static constexpr int kCloseHeight = 19;
  static constexpr int kCloseTop = 10;
  static constexpr int kCloseRightGap = 5;
  // Pointer travel, in pixels, after which a press on the free surface
  // becomes a move (the main window's caption waits as long).
  static constexpr int kDragStart = 2;
  // Object name of the close button a dialog gets.
  static constexpr const char *kCloseButtonName = "SinClose";

  // A store with the dialog insets and no pictures yet.
  explicit TSkinDialog(QObject *AOwner = nullptr);
  ~TSkinDialog() override;

  // The dialog store, owned by the helper; its insets start at 5, 5, 38, 6.
  TSinPaintStor *SStor() const { return FSStor; }

  // The close button's pictures in the order they are copied: normal, down,
  // hot (a disabled picture is never given).
  void setCloseImages(const QImage &Normal, const QImage &Down, const QImage &Hot);
  const QImage &CloseNormal() const { return FCloseNormal; }
  const QImage &CloseDown() const { return FCloseDown; }
  const QImage &CloseHot() const { return FCloseHot; }

  // The main window's logo, drawn at its own size at (IL, IB).
  void setLogo(const QImage &Value) { FLogo = Value; }
  const QImage &Logo() const { return FLogo; }

  // Asks the window system to move the dialog with the pointer, as a drag on
  // a caption would, and says whether it does. Where it cannot (no window
  // manager, a platform without it) the dialog follows the drag itself. The
  // default asks the dialog's QWindow; tests replace it.
  using TStartMoveFunc = std::function<bool(QWidget *Dialog)>;
  TStartMoveFunc StartSystemMove;

  // All of it: ApplyToForm of the store, the close button, the paint, moving
  // by the free surface, no sizing. The dialog keeps its own copy of the
  // pictures, so it may outlive the helper. Applying twice does nothing more.
  void Apply(QDialog *Dialog) const;

  // The steps one by one, for owners that wire them themselves.
  // Adds the close button at (width - 19 - 5, 10), 19 x 19, whose click
  // rejects the dialog, and returns it.
  TSinImgBtn *SkinDialog(QDialog *Dialog) const;
  // The frame of the store over the dialog's colour, then the logo.
  void DialogPaint(QWidget *Dialog, QPainter &Canvas) const;
  // Closes the window of the clicked button; a dialog ends with Cancel.
  static void DialogCloseClick(QObject *Sender);

  // Where a dialog of this size goes when it opens: its centre on the
  // owner's, then moved back inside Screen (when valid).
  static QPoint CentredOver(const QRect &Owner, QSize Dialog, const QRect &Screen);

  // Where the close button of a dialog of this width goes.
  static QRect CloseButtonRect(int DialogWidth);

private:
  TSinPaintStor *FSStor;
  QImage FCloseNormal;
  QImage FCloseDown;
  QImage FCloseHot;
  QImage FLogo;
};

// Resource paths of the dialog skin pictures.
inline constexpr const char *kSkinDialogFrame = ":/skin/dialog.png";
inline constexpr const char *kSkinCloseNormal = ":/skin/close_normal.png";
inline constexpr const char *kSkinCloseDown = ":/skin/close_down.png";
inline constexpr const char *kSkinCloseHot = ":/skin/close_hot.png";
inline constexpr const char *kSkinLogo = ":/skin/logo.png";

// The helper over the skin pictures of the application's resources. A
// picture that is missing stays a null image (and is logged): the dialog then
// shows its plain colour where the picture would be.
TSkinDialog *NewDefaultSkinDialog(QObject *AOwner = nullptr);

} // namespace ov
