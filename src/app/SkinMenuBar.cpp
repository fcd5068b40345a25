#include "SkinMenuBar.h"

#include "ActionList.h"
#include "ImageButton.h"
#include "ImagePanel.h"
#include "SkinFrame.h"
#include "WebPages.h"
#include "XPMenuStyle.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace app {

int SenderTag(const QObject *Sender) {
  if (!Sender)
    return 0;
  if (const auto *a = qobject_cast<const TAction *>(Sender))
    return a->Tag();
  return Sender->property("Tag").toInt();
}

TSkinMenuBar::TSkinMenuBar(QWidget *Parent, const std::array<QMenu *, 5> &Menus)
    : QObject(Parent), FMenus(Menus) {
  PopupFunc = [](QMenu *Menu, QPoint ScreenPos) {
    // The click that closes the menu must not fall through to what lies under
    // it (often another menu-bar button, which would drop its menu at once).
    const bool hadNoReplay = Menu->testAttribute(Qt::WA_NoMouseReplay);
    Menu->setAttribute(Qt::WA_NoMouseReplay, true);
    Menu->exec(ScreenPos);
    Menu->setAttribute(Qt::WA_NoMouseReplay, hadNoReplay);
  };

  MenuPanel = new TImgPaintControl(Parent);
  MenuPanel->setObjectName(QStringLiteral("MenuPanel"));
  MenuPanel->setFixedHeight(kMenuPanelHeight);
  // Seen only while the skin's picture is missing.
  MenuPanel->setColor(QColor(45, 45, 45));
  MenuPanel->setStretch(true);
  MenuPanel->Loaded();

  for (std::size_t i = 0; i < kMenuButtons.size(); ++i) {
    const TMenuButtonRow &button = kMenuButtons[i];
    auto *b = new TSinImgBtn(MenuPanel);
    b->setObjectName(QString::fromLatin1(button.Name));
    b->setProperty("Tag", button.Tag);
    b->setGeometry(button.Left, kMenuButtonTop, button.Width, kMenuButtonHeight);
    b->OnClick = [this](QObject *s) { MenuClickExecute(s); };
    FButtons[i] = b;
  }
  SinFIle = FButtons[0];
  SinView = FButtons[1];
  SInControl = FButtons[2];
  SinFavourite = FButtons[3];
  SinHelp = FButtons[4];
  const auto toggle = [this](const char *name) {
    auto *b = new TSinImgBtn(MenuPanel);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(QRect(QPoint(0, kMenuButtonTop), kPlayListToggleSize));
    return b;
  };
  PLRight = toggle("PLRight");
  PLLeft = toggle("PLLeft");
  LoadPictures();
}

TSkinMenuBar::~TSkinMenuBar() = default;

void TSkinMenuBar::LoadPictures() {
  const qreal dpr = MenuPanel->devicePixelRatioF();
  MenuPanel->setImage(LoadSkinPicture(QStringLiteral(":/skin/menubar.png"), dpr));
  for (std::size_t i = 0; i < kMenuButtons.size(); ++i) {
    const auto pic = [&](const char *state) {
      return LoadSkinPicture(QStringLiteral(":/skin/menu_%1_%2.png")
                                 .arg(QLatin1String(kMenuButtons[i].Picture), QLatin1String(state)),
                             dpr);
    };
    FButtons[i]->setImageNormal(pic("normal"));
    FButtons[i]->setImageHot(pic("hot"));
    FButtons[i]->setImageDown(pic("down"));
  }
  for (const auto &[button, picture] : {std::pair{PLLeft, "left"}, std::pair{PLRight, "right"}}) {
    const auto pic = [&](const char *state) {
      return LoadSkinPicture(
          QStringLiteral(":/skin/pl_%1_%2.png").arg(QLatin1String(picture), QLatin1String(state)),
          dpr);
    };
    button->setImageNormal(pic("normal"));
    button->setImageHot(pic("hot"));
    button->setImageDown(pic("down"));
  }
}

TSinImgBtn *TSkinMenuBar::ButtonOfTag(int Tag) const {
  return Tag >= 1 && Tag <= int(FButtons.size()) ? FButtons[std::size_t(Tag - 1)] : nullptr;
}

QPoint TSkinMenuBar::DropPoint(const QWidget *Button) {
  return Button->mapToGlobal(QPoint(0, Button->height() + 1));
}

void TSkinMenuBar::MenuClickExecute(QObject *Sender) {
  const auto *button = qobject_cast<const QWidget *>(Sender);
  if (!button)
    return;
  const int tag = SenderTag(Sender);
  if (tag < 1 || tag > int(FMenus.size()))
    return;
  QMenu *menu = FMenus[std::size_t(tag - 1)];
  if (menu && PopupFunc)
    PopupFunc(menu, DropPoint(button));
}

void TSkinMenuBar::MenuClickActionExecute(QObject *Sender) {
  // Keyboard tags count from 0, the buttons' from 1.
  if (TSinImgBtn *b = ButtonOfTag(SenderTag(Sender) + 1); b && Sender)
    MenuClickExecute(b);
}

TWindowMenu::TWindowMenu(QWidget *Window, QAction *Restore, QAction *Maximize)
    : QObject(Window), FWindow(Window), FRestore(Restore), FMaximize(Maximize) {
  FWindow->installEventFilter(this);
  UpdateEntries();
}

TWindowMenu::~TWindowMenu() = default;

void TWindowMenu::SysMenuExExecute(QObject *Sender) {
  if (qobject_cast<const QAction *>(Sender))
    WMSysCommand(SenderTag(Sender));
}

void TWindowMenu::WMSysCommand(int Command) {
  switch (Command) {
  case SC_RESTORE:
    FWindow->showNormal();
    break;
  case SC_MINIMIZE:
    FWindow->showMinimized();
    break;
  case SC_MAXIMIZE:
    FWindow->showMaximized();
    break;
  case SC_CLOSE:
    FWindow->close();
    break;
  default:
    return;
  }
  UpdateEntries();
}

void TWindowMenu::UpdateEntries() {
  // A minimised window keeps its maximised flag, so minimising changes neither.
  const bool maximized = FWindow->windowState().testFlag(Qt::WindowMaximized);
  if (FRestore)
    FRestore->setEnabled(maximized);
  if (FMaximize)
    FMaximize->setEnabled(!maximized);
}

bool TWindowMenu::eventFilter(QObject *Watched, QEvent *Event) {
  if (Watched == FWindow && Event->type() == QEvent::WindowStateChange)
    UpdateEntries();
  return QObject::eventFilter(Watched, Event);
}

void StyleMenus(std::initializer_list<QMenu *> Menus) {
  for (QMenu *m : Menus)
    if (m)
      ov::ApplyMenuStyle(m);
}

void XPMenuPopExecute(QObject *Sender) {
  if (auto *m = qobject_cast<QMenu *>(Sender))
    ov::ApplyMenuStyle(m);
}

void actContentExecute(QWidget *Parent) {
  // Reported like the support page: F1 on a desktop without a browser must
  // say why nothing happens.
  desktop::OpenWebPage(Parent, desktop::WebPageUrl(QString::fromUtf16(kHelpContentPath)));
}

void actSupportedForumExecute(QWidget *Parent) {
  desktop::OpenWebPage(Parent, desktop::WebPageUrl(QString::fromUtf16(kSupportPath)));
}

} // namespace app
