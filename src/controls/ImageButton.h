#pragma once

// A button drawn entirely from images, one per state (normal, hot, down,
// disabled), with an optional caption and an optional popup menu that drops
// down under it.

#include "ControlTypes.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QMenu;

namespace ov {

class TSinImgBtn : public QWidget {
  Q_OBJECT
public:
  enum : std::uint8_t { stNormal = 0, stHot = 1, stDown = 2, stDisabled = 3 };

  explicit TSinImgBtn(QWidget *AOwner = nullptr);
  ~TSinImgBtn() override;

  // The state images by index (0 normal .. 3 disabled); the button keeps its
  // own copies.
  const QImage &Image(int Index) const;
  void setImage(int Index, const QImage &Value);
  const QImage &ImageNormal() const { return Image(0); }
  const QImage &ImageHot() const { return Image(1); }
  const QImage &ImageDown() const { return Image(2); }
  const QImage &ImageDisabled() const { return Image(3); }
  void setImageNormal(const QImage &v) { setImage(0, v); }
  void setImageHot(const QImage &v) { setImage(1, v); }
  void setImageDown(const QImage &v) { setImage(2, v); }
  void setImageDisabled(const QImage &v) { setImage(3, v); }

  QString Caption() const { return FCaption; }
  void setCaption(const QString &Value);
  bool ShowCaption() const { return FShowCaption; }
  void setShowCaption(bool Value);
  QMenu *PopUpMenu() const { return FPopUpMenu; }
  void setPopUpMenu(QMenu *Value) { FPopUpMenu = Value; }
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool Value);

  // 0 normal, 1 hot, 2 down, 3 disabled: also the index of the image drawn.
  std::uint8_t State() const { return FState; }

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;

  // Shows the popup menu at a screen point and returns when it has closed; the
  // default runs the menu's own loop. Tests replace it.
  using TPopupFunc = std::function<void(QMenu *Menu, QPoint ScreenPos)>;
  TPopupFunc PopupFunc;

  // Paints the button as it would appear, onto a transparent image.
  QImage RenderImage() const;
  void PaintTo(QPainter &Canvas) const;

  // A click: state down, the popup menu if any, then OnClick. Called by a left
  // press and release inside the button, before the release itself.
  virtual void Click();

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void enterEvent(QEnterEvent *e) override;
  void leaveEvent(QEvent *e) override;
  void changeEvent(QEvent *e) override;

private:
  void SetState(std::uint8_t Value);
  void DropPendingMouseInput();

  QImage FImages[4];
  QString FCaption;
  bool FShowCaption = false;
  QMenu *FPopUpMenu = nullptr;
  std::uint8_t FState = stNormal;
  bool FLeftPressedInside = false;
  bool FInPopup = false;
};

} // namespace ov
