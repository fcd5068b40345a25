#pragma once

// The FLV information window: a small borderless, translucent, stay-on-top
// panel over the main window with the values of the current item's record. A
// left click anywhere on it or Escape hides it; a right click offers Copy.

#include "FlvInfoText.h"
#include "MediaItem.h"

#include <QWidget>

#include <vector>

class QFrame;
class QLabel;
class QMenu;

class TfrmFlvInfo : public QWidget {
  Q_OBJECT

public:
  static constexpr int kClientWidth = 225;
  static constexpr int kClientHeight = 252;

  // The owner's one information window, created on first use; it is shown
  // non-modally and filled from item (which must outlive the window's next
  // show). A window already visible keeps what it shows.
  static TfrmFlvInfo *ShowFor(QWidget *owner, const TFLVItem &item);
  // The owner's window if it was ever created.
  static TfrmFlvInfo *InstanceOf(QWidget *owner);

  explicit TfrmFlvInfo(QWidget *owner);

  // Every row as the window shows it, one "caption value" line each, with the
  // section headings between them.
  QString RowsText() const;
  QMenu *PopupMenu() const { return FPopup; }

  // The panels: top (version, duration), video and audio, and the two small
  // section captions over the seams.
  QFrame *pnlTop, *pnlVideo, *pnlAudio, *lblVideo, *lblAudio;
  QLabel *lblFlvVer, *lblDuration, *lblVideoCodecId, *lblVCodecName, *lblDimensition, *lblFramerate,
      *lblVDatarate, *lblAudioCodecId, *lblACodecName, *lblASamplerate, *lblADataRate,
      *lbSampleBits, *lbChannelsName, *lblADelay;

protected:
  void showEvent(QShowEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  bool event(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

private:
  void FormCreate();
  void FormShow();
  void FormClick();
  void FormKeyDown(QKeyEvent *event);
  QLabel *valueLabel(const char *name) const;

  struct Row {
    info::Section section;
    QLabel *caption, *value;
  };
  std::vector<Row> FRows; // in the window's order
  const TFLVItem *FItem = nullptr;
  QMenu *FPopup = nullptr;
  bool FPressed = false; // a left press began on the window
};
