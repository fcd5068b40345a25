#include "MainActions.h"

#include "MenuHotkeys.h"

#include <QMenu>
#include <QWidget>

namespace app {

namespace {

using K = QKeyCombination;
constexpr auto CTRL = Qt::CTRL;
constexpr auto ALT = Qt::ALT;
const K None{};

const TActionRow kActions[] = {
    {"actOpenFile", "&Open File", "File", K(CTRL | Qt::Key_O), 0, 0, kCommand,
     &TMainActions::actOpenFile},
    {"actOpenUrl", "Open &URL", "File", K(CTRL | Qt::Key_U), 0, 0, kCommand,
     &TMainActions::actOpenUrl},
    {"actExit", "E&xit", "File", K(ALT | Qt::Key_X), 0, 0, kCommand, &TMainActions::actExit},
    {"actFLVInfo", "FLV &Info...", "View", None, 0, 0, kCommand, &TMainActions::actFLVInfo},
    {"actOriginal", "Ori&ginal Size (100%)", "View", K(CTRL | Qt::Key_G), 2, 5, kCommand,
     &TMainActions::actOriginal},
    {"actDouble", "&Double Size (200%)", "View", K(CTRL | Qt::Key_D), 3, 5, kCommand,
     &TMainActions::actDouble},
    {"actFixSize", "Fixed Size", "View", K(CTRL | Qt::Key_I), 1, 5, kCommand,
     &TMainActions::actFixSize},
    {"actFullScreen", "Full Screen", "View", K(ALT | Qt::Key_Return), 4, 5, kCommand,
     &TMainActions::actFullScreen},
    {"actAbout", "&About", "Help", None, 0, 0, kCommand, &TMainActions::actAbout},
    {"actAlignTop", "&Always on top", "View", K(CTRL | Qt::Key_T), 0, 0, kToggle,
     &TMainActions::actAlignTop},
    {"actUpdate", "&Update", "Help", None, 0, 0, kCommand, &TMainActions::actUpdate},
    {"actSupportedForum", "&Support", "Help", None, 0, 0, kCommand,
     &TMainActions::actSupportedForum},
    {"actPlay", "&Play", "Run", K(CTRL | Qt::Key_P), 0, 0, kCommand, &TMainActions::actPlay},
    {"actStop", "&Stop", "Run", K(CTRL | Qt::Key_S), 0, 0, kCommand, &TMainActions::actStop},
    {"actPause", "Paus&e", "Run", K(CTRL | Qt::Key_E), 0, 0, kCommand, &TMainActions::actPause},
    {"actAssociateFlvFile", "A&ssociate .flv Files", "File", None, 0, 0, kToggle,
     &TMainActions::actAssociateFlvFile},
    {"actContent", "&Content", "Help", K(Qt::Key_F1), 0, 0, kCommand, &TMainActions::actContent},
    {"actAutoReplay", "Auto &Replay", "Run", K(CTRL | Qt::Key_R), 0, 0, kToggle,
     &TMainActions::actAutoReplay},
    {"Add2Favorites", "&Add to Favorites", "Favorites", K(CTRL | Qt::Key_W), 0, 0, kCommand,
     &TMainActions::Add2Favorites},
    {"OrganizeFavorites", "&Organize Favorites", "Favorites", K(CTRL | Qt::Key_N), 0, 0, kCommand,
     &TMainActions::OrganizeFavorites},
    {"ActThumbnail", "Thu&mbnail", "Run", K(CTRL | Qt::Key_M), 0, 0, kCommand,
     &TMainActions::ActThumbnail},
    {"actAddPlayList", "Add Files to Pla&ylist", "View", K(CTRL | Qt::Key_Y), 0, 0, kCommand,
     &TMainActions::actAddPlayList},
    {"MenuClick", "MenuClick", "", None, 0, 0, kCommand, &TMainActions::MenuClick},
    {"SFormCreate", "SFormCreate", "", None, 0, 0, kCommand, &TMainActions::SFormCreate},
    {"SFormShow", "SFormShow", "", None, 0, 0, kCommand, &TMainActions::SFormShow},
    {"SFormDistory", "SFormDistory", "", None, 0, 0, kCommand, &TMainActions::SFormDistory},
    {"SFormReSize", "SFormReSize", "", None, 0, 0, kCommand, &TMainActions::SFormReSize},
    {"SFormPaint", "SFormPaint", "", None, 0, 0, kCommand, &TMainActions::SFormPaint},
    {"ReSetSinImage", "ReSetSinImage", "", None, 0, 0, kCommand, &TMainActions::ReSetSinImage},
    {"ClearImgState", "ClearImgState", "", None, 0, 0, kCommand, &TMainActions::ClearImgState},
    {"SFormMin", "SFormMin", "", None, 0, 0, kCommand, &TMainActions::SFormMin},
    {"ViewSizeControl", "ViewSizeControl", "", None, 0, 0, kCommand,
     &TMainActions::ViewSizeControl},
    {"SFormDoubleClick", "SFormDoubleClick", "", None, 0, 0, kCommand,
     &TMainActions::SFormDoubleClick},
    {"HistoryClick", "HistoryClick", "", None, 0, 0, kCommand, &TMainActions::HistoryClick},
    {"FavoriteClick", "FavoriteClick", "", None, 0, 0, kCommand, &TMainActions::FavoriteClick},
    {"actPlayList", "Display Play&list", "View", K(CTRL | Qt::Key_L), 0, 0, kToggleOn,
     &TMainActions::actPlayList},
    {"XPMenuPop", "XPMenuPop", "", None, 0, 0, kCommand, &TMainActions::XPMenuPop},
    {"ListControl", "ListControl", "", None, 0, 0, kCommand, &TMainActions::ListControl},
    {"ConfigSave", "ConfigSave", "", None, 0, 0, kCommand, &TMainActions::ConfigSave},
    {"ConfigLoad", "ConfigLoad", "", None, 0, 0, kCommand, &TMainActions::ConfigLoad},
    {"MFile", "MFile", "", K(ALT | Qt::Key_F), 0, 0, kCommand, &TMainActions::MFile},
    {"MView", "MView", "", K(ALT | Qt::Key_V), 1, 0, kCommand, &TMainActions::MView},
    {"MControl", "MControl", "", K(ALT | Qt::Key_C), 2, 0, kCommand, &TMainActions::MControl},
    {"MFavourites", "MFavourites", "", K(ALT | Qt::Key_A), 3, 0, kCommand,
     &TMainActions::MFavourites},
    {"MHelp", "MHelp", "", K(ALT | Qt::Key_H), 4, 0, kCommand, &TMainActions::MHelp},
    {"MenuClickAction", "MenuClickAction", "", None, 0, 0, kCommand,
     &TMainActions::MenuClickAction},
    {"actClearHistory", "Clear &History", "File", K(CTRL | Qt::Key_H), 0, 0, kCommand,
     &TMainActions::actClearHistory},
    {"SysMenuEx", "SysMenuEx", "", None, 0, 0, kCommand, &TMainActions::SysMenuEx},
    {"actConvertMp4", "Convert to &MP4...", "File", None, 0, 0, kCommand,
     &TMainActions::actConvertMp4},
    {"actSaveRepaired", "Save &Repaired Copy...", "File", None, 0, 0, kCommand,
     &TMainActions::actSaveRepaired},
    {"actKeyboardShortcuts", "Keyboard Shortcuts", "Help", None, 0, 0, kCommand,
     &TMainActions::actKeyboardShortcuts},
};

using M = TMainMenus;
// Shorthands for the three kinds of rows.
constexpr TMenuRow Bound(const char *menu, const char *item, const char *runs,
                         QAction *M::*field = nullptr) {
  return {menu, item, runs, nullptr, K(), 0, true, false, field};
}
constexpr TMenuRow Sep(const char *menu, const char *item, QAction *M::*field = nullptr) {
  return {menu, item, nullptr, nullptr, K(), 0, false, false, field};
}
constexpr TMenuRow Own(const char *menu, const char *item, const char *runs, const char *caption,
                       K key, int tag, bool enabled, QAction *M::*field = nullptr) {
  return {menu, item, runs, caption, key, tag, enabled, false, field};
}

const TMenuRow kMenus[] = {
    Bound("MenuPop1", "OpenFile1", "actOpenFile"),
    Bound("MenuPop1", "OpenURL1", "actOpenUrl"),
    Sep("MenuPop1", "N1", &M::N1),
    Bound("MenuPop1", "Clear1", "actClearHistory", &M::Clear1),
    Sep("MenuPop1", "N9"),
    Bound("MenuPop1", "ConvertMp41", "actConvertMp4"),
    Bound("MenuPop1", "SaveRepaired1", "actSaveRepaired"),
    Bound("MenuPop1", "Exit1", "actExit"),

    Bound("MenuPop2", "FLVInfo1", "actFLVInfo"),
    Sep("MenuPop2", "N2"),
    Bound("MenuPop2", "AddFilestoPlaylist1", "actAddPlayList"),
    Bound("MenuPop2", "DisplayPlaylist1", "actPlayList"),
    Sep("MenuPop2", "N3"),
    Bound("MenuPop2", "OriginalSize1001", "actOriginal"),
    Bound("MenuPop2", "DoubleSize2001", "actDouble"),
    Bound("MenuPop2", "FixedSize1", "actFixSize"),
    Bound("MenuPop2", "FullScreen1", "actFullScreen"),
    Sep("MenuPop2", "N7"),
    Bound("MenuPop2", "Alwaysontop1", "actAlignTop"),
    Bound("MenuPop2", "AssociateflvFiles1", "actAssociateFlvFile"),

    Bound("MenuPop3", "Play1", "actPlay"),
    Bound("MenuPop3", "Pause1", "actPause"),
    Bound("MenuPop3", "Stop1", "actStop"),
    Sep("MenuPop3", "N6"),
    Bound("MenuPop3", "humbnail1", "ActThumbnail"),
    Bound("MenuPop3", "AutoReplay1", "actAutoReplay"),

    Bound("MenuPop4", "AddtoFavorites1", "Add2Favorites"),
    Bound("MenuPop4", "OrganizeFavorites1", "OrganizeFavorites"),
    Sep("MenuPop4", "MenuItem3"),

    Bound("MenuPop5", "Content1", "actContent"),
    Bound("MenuPop5", "KeyboardShortcuts1", "actKeyboardShortcuts"),
    Bound("MenuPop5", "Update1", "actUpdate"),
    Bound("MenuPop5", "SupportForum1", "actSupportedForum"),
    Bound("MenuPop5", "About1", "actAbout"),

    Bound("ControlPop", "FullScreenS2", "actFullScreen"),
    Bound("ControlPop", "N10012", "actOriginal"),
    Bound("ControlPop", "AboutA2", "actDouble"),
    Bound("ControlPop", "FixSizeF2", "actFixSize"),
    Sep("ControlPop", "N5"),
    Bound("ControlPop", "MostTopM1", "actAlignTop"),
    Sep("ControlPop", "N4"),
    Bound("ControlPop", "OpenFileL2", "actOpenFile"),
    Bound("ControlPop", "OpenURLU2", "actOpenUrl"),
    Bound("ControlPop", "PlayList2", "actPlayList"),

    {"PlayListPop", "lstAddPlayList", "actAddPlayList", "Add", K(), kListAdd, true, true, nullptr},
    Sep("PlayListPop", "MenuItem1"),
    Own("PlayListPop", "lstDelete", "ListControl", "Delete", K(CTRL | Qt::Key_D), kListDelete,
        true),
    Own("PlayListPop", "lstClear", "ListControl", "Clear", K(CTRL | ALT | Qt::Key_C), kListClear,
        true),
    Sep("PlayListPop", "MenuItem2"),
    Own("PlayListPop", "lstMoveUp", "ListControl", "Move Up", K(CTRL | Qt::Key_Up), kListMoveUp,
        true),
    Own("PlayListPop", "lstMoveDown", "ListControl", "Move Down", K(CTRL | Qt::Key_Down),
        kListMoveDown, true),
    Sep("PlayListPop", "MenuItem3"),
    Own("PlayListPop", "lstConvertMp4", "actConvertMp4", "Convert to MP4...", K(), kListConvert,
        true),
    Own("PlayListPop", "lstSaveRepaired", "actSaveRepaired", "Save Repaired Copy...", K(),
        kListRepair, true),

    Own("SysPop", "Restor1", "SysMenuEx", "Restor(&R)", K(), SC_RESTORE, false, &M::Restor1),
    Own("SysPop", "MinimizeN1", "SysMenuEx", "Minimize(&N)", K(), SC_MINIMIZE, true,
        &M::MinimizeN1),
    Own("SysPop", "MaximizeX1", "SysMenuEx", "Maximize(&X)", K(), SC_MAXIMIZE, true,
        &M::MaximizeX1),
    Sep("SysPop", "N8"),
    Own("SysPop", "CloseC1", "SysMenuEx", "Close(&C)", K(), SC_CLOSE, true, &M::CloseC1),
};

QMenu *TMainMenus::*MenuField(const QString &name) {
  static const std::pair<const char *, QMenu * TMainMenus::*> menus[] = {
      {"MenuPop1", &M::MenuPop1},       {"MenuPop2", &M::MenuPop2}, {"MenuPop3", &M::MenuPop3},
      {"MenuPop4", &M::MenuPop4},       {"MenuPop5", &M::MenuPop5}, {"ControlPop", &M::ControlPop},
      {"PlayListPop", &M::PlayListPop}, {"SysPop", &M::SysPop}};
  for (const auto &[n, f] : menus)
    if (name == QLatin1String(n))
      return f;
  return nullptr;
}

} // namespace

std::span<const TActionRow> MainActionRows() {
  return kActions;
}

std::span<const TMenuRow> MainMenuRows() {
  return kMenus;
}

void BuildMainActions(QWidget *owner, TMainActions &a) {
  for (const TActionRow &r : kActions) {
    auto *action = new TAction(QString::fromLatin1(r.Name), QString::fromUtf8(r.Caption),
                               QString::fromLatin1(r.Category), QKeySequence(r.Key), r.Tag, r.Group,
                               false, owner);
    if (r.Check != kCommand)
      action->SetChecked(r.Check == kToggleOn);
    a.atlMain.Add(action);
    owner->addAction(action);
    a.*(r.Field) = action;
  }
}

void BuildMainMenus(QWidget *owner, const TMainActions &a, TMainMenus &m) {
  for (const TMenuRow &r : kMenus) {
    QMenu *TMainMenus::*menuField = MenuField(QString::fromLatin1(r.Menu));
    QMenu *&menu = m.*menuField;
    if (!menu) {
      menu = new QMenu(owner);
      menu->setObjectName(QString::fromLatin1(r.Menu));
    }
    QAction *item = nullptr;
    if (!r.Runs) {
      item = menu->addSeparator();
      item->setObjectName(QString::fromLatin1(r.Item));
    } else {
      TAction *runs = a.atlMain.Find(QString::fromLatin1(r.Runs));
      if (!r.Caption) {
        menu->addAction(runs);
        item = runs;
      } else {
        item = new QAction(QString::fromUtf8(r.Caption), menu);
        item->setObjectName(QString::fromLatin1(r.Item));
        item->setShortcut(r.Key == QKeyCombination() ? runs->shortcut() : QKeySequence(r.Key));
        item->setProperty("Tag", r.Tag);
        item->setEnabled(r.Enabled && runs->HasHandler());
        if (r.FollowsAction) {
          item->setEnabled(runs->isEnabled());
          QObject::connect(runs, &QAction::changed, item,
                           [item, runs] { item->setEnabled(runs->isEnabled()); });
        }
        QObject::connect(item, &QAction::triggered, runs, [item, runs] { runs->Execute(item); });
        menu->addAction(item);
      }
    }
    if (r.Field)
      m.*(r.Field) = item;
  }
  // File and Favorites get entries at run time and keep their captions as
  // they are; every other menu gets its missing accelerator letters.
  for (QMenu *menu : {m.MenuPop2, m.MenuPop3, m.MenuPop5, m.ControlPop, m.PlayListPop, m.SysPop})
    AddMissingHotkeys(menu);
}

} // namespace app
