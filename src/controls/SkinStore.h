#pragma once

// The skin store: one picture and four insets that cut it, and any window, into
// nine pieces (four corners, four edges, the centre). It paints the eight border
// pieces, stretched, as a window's frame, and can turn a dialog into a borderless
// window whose controls make room for that frame.

#include "ControlTypes.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>

class QPainter;
class QWidget;

namespace ov {

// Rectangle of piece 0 to 8 of a W x H area cut by the insets: 0 to 3 the corners
// top-left, top-right, bottom-left, bottom-right; 4 to 7 the edges top, left,
// right, bottom; 8 the centre. Any other number leaves R untouched.
void PieceRect(int W, int H, int IL, int IR, int IT, int IB, int Index, TRect &R);

class TSinPaintStor : public QObject {
  Q_OBJECT
public:
  explicit TSinPaintStor(QObject *AOwner = nullptr);
  ~TSinPaintStor() override;

  // The store's own picture; setting copies the given one in.
  const QImage &BackImage() const { return FBackImage; }
  void setBackImage(const QImage &Value);

  // The insets by index: 0 left, 1 right, 2 top, 3 bottom. Other indexes read 0
  // and write nothing.
  int Inset(int Index) const;
  void setInset(int Index, int Value);
  int IL() const { return Inset(0); }
  int IR() const { return Inset(1); }
  int IT() const { return Inset(2); }
  int IB() const { return Inset(3); }
  void setIL(int v) { setInset(0, v); }
  void setIR(int v) { setInset(1, v); }
  void setIT(int v) { setInset(2, v); }
  void setIB(int v) { setInset(3, v); }

  // Piece Index of BackImage; other numbers leave R untouched.
  void ImagePieceRect(int Index, TRect &R) const;
  // Piece Index on a window of the form's outer size.
  void FormPieceRect(const QWidget *Form, int Index, TRect &R) const;
  void FormPieceRect(QSize FormSize, int Index, TRect &R) const;

  // Composes the frame off-screen: a Size bitmap filled with Color, border pieces
  // 0 to 7 of the picture stretched (plain pixel replication) onto it; the centre
  // keeps the colour.
  QImage RenderFrame(QSize Size, const QColor &Color) const;
  // Paints the frame on the form in one block. Call it from the form's paint
  // event (Qt only lets a widget be painted there).
  void PaintFrame(QWidget *Form) const;
  void PaintFrame(QWidget *Form, QPainter &Canvas) const;

  // Makes a bordered window borderless and moves the controls it holds right by
  // IL and down by IT; a window without a border is left alone.
  void ApplyToForm(QWidget *Form) const;

private:
  QImage FBackImage;
  int FInsets[4] = {0, 0, 0, 0};
};

} // namespace ov
