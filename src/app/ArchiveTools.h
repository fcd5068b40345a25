#pragma once

// The commands for people who keep FLV archives: "Convert to MP4..." and
// "Save Repaired Copy...". Both run on a thread of their own, at a lower
// priority than playing, with a small progress window that can cancel them;
// the window plays on meanwhile.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace media {
class Mp4Converter;
struct ConversionResult;
} // namespace media

namespace ov {
class TSkinDialog;
}

namespace app {

// "About 1:05 left", "Less than a second left", or nothing while it cannot
// be told yet (secondsLeft < 0).
QString TimeLeftText(double secondsLeft);

// The progress window: what is being done, how much of it, the time left,
// and Cancel (its close button cancels too).
class TArchiveProgress : public QDialog {
  Q_OBJECT
public:
  TArchiveProgress(const ov::TSkinDialog *Skin, QWidget *Owner, const QString &Caption);
  void SetStep(const QString &What, double Part, double SecondsLeft);

  QLabel *lblWhat = nullptr;
  QProgressBar *Bar = nullptr;
  QLabel *lblLeft = nullptr;
  QPushButton *btnCancel = nullptr;

signals:
  void cancelled();

protected:
  void reject() override;
};

class TArchiveTools : public QObject {
  Q_OBJECT
public:
  TArchiveTools(QWidget *Window, const ov::TSkinDialog *Skin);
  ~TArchiveTools() override; // cancels what runs and waits for it

  // Converts Sources (none: asks for the files) into a folder the user picks,
  // each source's own by default.
  void ConvertToMp4(QStringList Sources);
  // Writes a repaired copy of Source (empty: asks for the file) under a name
  // the user picks; the source is never touched.
  void SaveRepairedCopy(QString Source);

  bool Busy() const;
  TArchiveProgress *Progress() const { return FProgress; }

signals:
  // Everything that was started has ended (done, failed or cancelled).
  void finished();

private:
  void Say(const QString &Text, bool Error = false);
  void StartProgress(const QString &Caption);
  void EndProgress();
  void RepairDone(const QString &Target, bool Ok, bool Cancelled, const QString &Text);

  QWidget *FWindow;
  const ov::TSkinDialog *FSkin;
  std::unique_ptr<media::Mp4Converter> FConverter;
  QPointer<TArchiveProgress> FProgress;
  QStringList FConverted;
  QString FFolder;
  // The repair's thread and what it shares with the window.
  std::thread FRepair;
  std::atomic<bool> FRepairCancel{false};
  bool FRepairing = false;
};

} // namespace app
