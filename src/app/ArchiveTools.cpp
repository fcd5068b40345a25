#include "ArchiveTools.h"

#include "AppLog.h"
#include "AtomicFile.h"
#include "FlvRepair.h"
#include "FlvSource.h"
#include "Mp4Convert.h"
#include "PathBytes.h"
#include "SkinDialog.h"
#include "StreamUrl.h"
#include "UserDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

constexpr const char *kFlvFilter = "Flash Video (*.flv);;All File(*.*)";
// How much lower than the player the repair runs (nice steps).
constexpr int kNiceSteps = 10;

QString Name(const QString &Path) {
  return QFileInfo(Path).fileName();
}

// Writes the repaired copy under a temporary name beside the target, puts it
// on the disk and only then gives it the target's name.
struct RepairOutcome {
  bool ok = false;
  bool cancelled = false;
  QString text;
};

RepairOutcome WriteRepairedFile(const QString &Source, const QString &Target,
                                const std::atomic<bool> &Cancel,
                                const std::function<void(double)> &Progress) {
  RepairOutcome out;
  const QByteArray src = desktop::PathToBytes(Source);
  auto source = flvlib::FileSource::open(src.constData());
  if (!source) {
    out.text = QStringLiteral("\"%1\" cannot be read.").arg(Name(Source));
    return out;
  }
  flvlib::RepairResult r;
  int writeError = 0;
  // The user's answer to "Replace it?" was asked before; the one writer of
  // the user's files puts the copy on the disk before it takes the name.
  const desktop::TReplaceResult written =
      desktop::ReplaceFileWith(Target, [&](int Fd, const QByteArray &) -> std::optional<QString> {
        r = flvlib::WriteRepairedFlv(
            *source,
            [&](const uint8_t *p, size_t n) {
              if (Cancel)
                return false;
              while (n > 0) {
                const ssize_t w = ::write(Fd, p, n);
                if (w < 0 && errno == EINTR)
                  continue;
                if (w <= 0) {
                  writeError = w < 0 ? errno : ENOSPC;
                  return false;
                }
                p += w;
                n -= size_t(w);
              }
              return true;
            },
            [&](uint64_t done, uint64_t total) {
              if (Progress && total > 0)
                Progress(double(done) / double(total));
            });
        if (r.ok)
          return std::nullopt;
        return writeError ? QString::fromLocal8Bit(std::strerror(writeError))
                          : QString::fromStdString(r.error);
      });
  if (!written) {
    out.cancelled = bool(Cancel);
    if (!out.cancelled)
      out.text =
          r.ok || writeError
              ? QStringLiteral("\"%1\" cannot be written: %2")
                    .arg(QDir::toNativeSeparators(Target), written.Cause)
              : QStringLiteral("\"%1\" cannot be repaired: %2").arg(Name(Source), written.Cause);
    return out;
  }
  out.ok = true;
  QStringList mended;
  if (r.tailCut)
    mended << QStringLiteral("the broken end cut at the last whole tag");
  if (r.timestampJumps)
    mended << QStringLiteral("%1 jump(s) in the time stamps closed").arg(r.timestampJumps);
  if (r.resyncs)
    mended << QStringLiteral("%1 run(s) of damaged bytes skipped").arg(r.resyncs);
  out.text = QStringLiteral("A repaired copy of \"%1\" was saved as \"%2\": %3 key frames indexed, "
                            "%4 s long%5.")
                 .arg(Name(Source), QDir::toNativeSeparators(Target))
                 .arg(r.keyframes)
                 .arg(r.durationSec, 0, 'f', 1)
                 .arg(mended.isEmpty() ? QString() : QStringLiteral("; ") + mended.join(", "));
  return out;
}

} // namespace

QString TimeLeftText(double SecondsLeft) {
  if (SecondsLeft < 0 || !std::isfinite(SecondsLeft))
    return {};
  if (SecondsLeft < 1)
    return QStringLiteral("Less than a second left");
  const auto s = qint64(std::llround(SecondsLeft));
  const QString time =
      s >= 3600 ? QStringLiteral("%1:%2:%3")
                      .arg(s / 3600)
                      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(s % 60, 2, 10, QLatin1Char('0'))
                : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("About %1 left").arg(time);
}

TArchiveProgress::TArchiveProgress(const ov::TSkinDialog *Skin, QWidget *Owner,
                                   const QString &Caption)
    : QDialog(Owner) {
  setWindowTitle(Caption);
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(380, 150);
  auto *box = new QVBoxLayout(this);
  lblWhat = new QLabel(this);
  lblWhat->setTextFormat(Qt::PlainText);
  lblWhat->setMinimumWidth(340);
  Bar = new QProgressBar(this);
  Bar->setRange(0, 1000);
  lblLeft = new QLabel(this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto *row = new QHBoxLayout;
  row->addWidget(lblLeft, 1);
  row->addWidget(btnCancel);
  box->addWidget(lblWhat);
  box->addWidget(Bar);
  box->addLayout(row);
  connect(btnCancel, &QPushButton::clicked, this, &TArchiveProgress::reject);
  if (Skin)
    Skin->Apply(this);
}

void TArchiveProgress::SetStep(const QString &What, double Part, double SecondsLeft) {
  lblWhat->setText(What);
  Bar->setValue(int(std::lround(std::clamp(Part, 0.0, 1.0) * 1000)));
  lblLeft->setText(TimeLeftText(SecondsLeft));
}

void TArchiveProgress::reject() {
  emit cancelled();
  btnCancel->setEnabled(false);
  lblLeft->setText(QStringLiteral("Cancelling..."));
}

TArchiveTools::TArchiveTools(QWidget *Window, const ov::TSkinDialog *Skin)
    : QObject(Window), FWindow(Window), FSkin(Skin),
      FConverter(std::make_unique<media::Mp4Converter>()) {
  media::Mp4Converter *c = FConverter.get();
  connect(c, &media::Mp4Converter::progress, this,
          [this](int Index, int Count, const QString &Source, double Part, double Left) {
            if (FProgress)
              FProgress->SetStep(QStringLiteral("Converting \"%1\" (%2 of %3)")
                                     .arg(Name(Source))
                                     .arg(Index + 1)
                                     .arg(Count),
                                 Part, Left);
          });
  connect(c, &media::Mp4Converter::fileFinished, this,
          [this](int, const QString &, const media::ConversionResult &R) {
            if (R.ok)
              FConverted << R.output;
          });
  connect(
      c, &media::Mp4Converter::finished, this, [this](const QStringList &Failures, bool Cancelled) {
        EndProgress();
        QString text;
        if (!FConverted.isEmpty())
          text =
              FConverted.size() == 1
                  ? QStringLiteral("Converted to \"%1\".")
                        .arg(QDir::toNativeSeparators(FConverted[0]))
                  : QStringLiteral("Converted %1 files into \"%2\".")
                        .arg(FConverted.size())
                        .arg(QDir::toNativeSeparators(
                            FFolder.isEmpty() ? QFileInfo(FConverted[0]).absolutePath() : FFolder));
        if (Cancelled)
          text += (text.isEmpty() ? QString() : QStringLiteral("\n")) +
                  QStringLiteral("The conversion was cancelled; the file it was converting "
                                 "was left out.");
        if (!Failures.isEmpty())
          text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                  QStringLiteral("These could not be converted:\n") + Failures.join('\n');
        if (!text.isEmpty())
          Say(text, !Failures.isEmpty());
        emit finished();
      });
}

TArchiveTools::~TArchiveTools() {
  FRepairCancel = true;
  if (FRepair.joinable())
    FRepair.join();
  FConverter.reset(); // cancels and waits
}

bool TArchiveTools::Busy() const {
  return FRepairing || FConverter->running();
}

void TArchiveTools::Say(const QString &Text, bool Error) {
  desktop::Dialogs().ShowMessage(
      FWindow, Error ? desktop::MessageIcon::Warning : desktop::MessageIcon::Information,
      desktop::ApplicationTitle(), Text);
}

void TArchiveTools::StartProgress(const QString &Caption) {
  FProgress = new TArchiveProgress(FSkin, FWindow, Caption);
  connect(FProgress, &TArchiveProgress::cancelled, this, [this] {
    FConverter->cancel();
    FRepairCancel = true;
  });
  FProgress->show();
}

void TArchiveTools::EndProgress() {
  // Done, not rejected: closing it would ask for a cancel again.
  if (FProgress) {
    FProgress->disconnect(this);
    FProgress->accept();
    FProgress->deleteLater();
  }
  FProgress = nullptr;
}

void TArchiveTools::ConvertToMp4(QStringList Sources) {
  if (Busy()) {
    Say(QStringLiteral("Wait until the file being worked on is done, or cancel it."));
    return;
  }
  desktop::IUserDialogs &d = desktop::Dialogs();
  if (Sources.isEmpty())
    Sources = d.GetOpenFileNames(FWindow, QStringLiteral("Convert to MP4"),
                                 QString::fromLatin1(kFlvFilter));
  QStringList local, refused;
  for (const QString &s : Sources)
    (desktop::IsStreamUrl(s) ? refused : local) << s;
  if (!refused.isEmpty())
    Say(QStringLiteral("Only files can be converted, not streams:\n") +
            desktop::RedactUrlsIn(refused.join('\n')),
        true);
  if (local.isEmpty())
    return;
  const QString folder = d.GetExistingDirectory(FWindow, QStringLiteral("Put the MP4 files in"),
                                                QFileInfo(local[0]).absolutePath());
  if (folder.isEmpty())
    return;
  // The sources' own folders unless another was picked.
  bool own = true;
  for (const QString &s : local)
    own = own && QFileInfo(s).absolutePath() == QFileInfo(folder).absoluteFilePath();
  FFolder = own ? QString() : folder;
  FConverted.clear();
  StartProgress(QStringLiteral("Convert to MP4"));
  qCInfo(lcApp) << "converting" << local.size() << "file(s) to MP4 into" << folder;
  FConverter->start(local, FFolder);
}

void TArchiveTools::SaveRepairedCopy(QString Source) {
  if (Busy()) {
    Say(QStringLiteral("Wait until the file being worked on is done, or cancel it."));
    return;
  }
  desktop::IUserDialogs &d = desktop::Dialogs();
  if (Source.isEmpty() || desktop::IsStreamUrl(Source))
    Source = d.GetOpenFileName(FWindow, QStringLiteral("Save Repaired Copy"),
                               QString::fromLatin1(kFlvFilter), QStringLiteral("flv"));
  if (Source.isEmpty())
    return;
  QString target = d.GetSaveFileName(FWindow, QStringLiteral("Save Repaired Copy"),
                                     QString::fromLatin1(kFlvFilter), nullptr);
  if (target.isEmpty())
    return;
  if (QFileInfo(target).suffix().isEmpty())
    target += QStringLiteral(".flv");
  const QFileInfo t(target), s(Source);
  if (t.exists() && (t.canonicalFilePath() == s.canonicalFilePath())) {
    Say(QStringLiteral("The repaired copy cannot take the place of \"%1\": choose another name.")
            .arg(s.fileName()),
        true);
    return;
  }
  struct stat st {};
  const QByteArray bytes = desktop::PathToBytes(target);
  if (::stat(bytes.constData(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      Say(QStringLiteral("\"%1\" is not a regular file; nothing was saved.")
              .arg(QDir::toNativeSeparators(target)),
          true);
      return;
    }
    if (!d.AskYesNo(
            FWindow, desktop::ApplicationTitle(),
            QStringLiteral("\"%1\" exists. Replace it?").arg(QDir::toNativeSeparators(target))))
      return;
  }
  FRepairing = true;
  FRepairCancel = false;
  StartProgress(QStringLiteral("Save Repaired Copy"));
  FProgress->SetStep(QStringLiteral("Repairing \"%1\"").arg(s.fileName()), 0, -1);
  if (FRepair.joinable())
    FRepair.join();
  FRepair = std::thread([this, Source, target] {
    pthread_setname_np(pthread_self(), "ov-repair");
    setpriority(PRIO_PROCESS, pid_t(gettid()), kNiceSteps);
    const QString name = Name(Source);
    const RepairOutcome out =
        WriteRepairedFile(Source, target, FRepairCancel, [this, name](double p) {
          QMetaObject::invokeMethod(
              this,
              [this, name, p] {
                if (FProgress)
                  FProgress->SetStep(QStringLiteral("Repairing \"%1\"").arg(name), p, -1);
              },
              Qt::QueuedConnection);
        });
    QMetaObject::invokeMethod(
        this, [this, target, out] { RepairDone(target, out.ok, out.cancelled, out.text); },
        Qt::QueuedConnection);
  });
}

void TArchiveTools::RepairDone(const QString &Target, bool Ok, bool Cancelled,
                               const QString &Text) {
  if (FRepair.joinable())
    FRepair.join();
  FRepairing = false;
  EndProgress();
  qCInfo(lcApp).noquote() << "repaired copy" << Target << (Ok ? "saved" : "not saved");
  if (!Cancelled)
    Say(Text, !Ok);
  emit finished();
}

} // namespace app
