#pragma once

#include <QPixmap>
#include <QString>

// The skin's pictures live in the resource system under :/skin/, each drawn
// twice: name.png at its layout size and name@2x.png at twice that. QIcon
// finds such twins by itself, but QPixmap and QImage load exactly the file
// they are given, so every skin picture is loaded through here.
namespace ov::skin {

// The picture at `path` (":/skin/frame.png") for a screen of the given device
// pixel ratio: above 1 the @2x twin, with its devicePixelRatio set to 2, so
// painting it at its 1x size fills the same logical area sharply. Code that
// cuts a picture into pieces (insets, sub-rectangles) multiplies its
// coordinates by the pixmap's devicePixelRatio. Without a twin the 1x picture
// is given; an unknown path gives a null pixmap and a warning.
QPixmap Picture(const QString &path, qreal devicePixelRatio);

// The same at the application's device pixel ratio (the highest of its
// screens); a widget on a known screen passes its own devicePixelRatioF().
QPixmap Picture(const QString &path);

// The @2x twin's path of a 1x path: ":/skin/frame.png" -> ":/skin/frame@2x.png".
QString TwinPath(const QString &path);

} // namespace ov::skin
