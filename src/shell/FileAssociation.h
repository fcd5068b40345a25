#pragma once

// The `.flv` file association. The routines keep the names, parameters and
// order of steps of a classic file-type registration; on this desktop the
// file type is a desktop entry `<FileTypeId>.desktop` and the extension's
// handler is the default application for its MIME types (see
// DesktopAssociation.h). A write that fails throws desktop::EAssociationError
// naming the file; the steps after it are not done.

#include <QString>

namespace shell {

// The association's constants.
inline constexpr char16_t kFlvExt[] = u".flv";
inline constexpr char16_t kFileTypeId[] = u"Kelvane.support";
inline constexpr char16_t kFileTypeDescription[] = u"FLV Media File";
// The MIME type whose default decides whether the association is in place.
inline constexpr char16_t kFlvMimeType[] = u"video/x-flv";
// The icon file of ours that, beside the executable, names the files' icon;
// elsewhere the icon theme's name for it.
inline constexpr char16_t kIconFileName[] = u"orlanview.png";
inline constexpr char16_t kIconName[] = u"orlanview";

// Writes the association: the desktop entry (name and comment Description,
// IconSpec, the open command for ExePath), then the extension's MIME types
// get FileTypeId as their default application, then the desktop is told.
void RegisterFileType(const QString &Ext, const QString &FileTypeId, const QString &Description,
                      const QString &ExePath, const QString &IconSpec);
// Takes FileTypeId out of the extension's defaults, leaving every other line,
// then removes the desktop entry (a failure there is only logged) and tells
// the desktop.
void UnregisterFileType(const QString &Ext, const QString &FileTypeId);

// The icon the entry names for an executable: our icon file beside it when
// there is one, the theme's icon name otherwise (an installed program).
QString IconSpecFor(const QString &ExePath);
// The running executable's full path, byte for byte.
QString RunningExecutable();

// true registers the running executable (or ExePath), false removes, with
// the constants above.
void SetAssociation(bool Value);
void SetAssociation(bool Value, const QString &ExePath);

// Removes the temporaries a killed earlier run left beside our desktop entry
// and mimeapps.list (desktop::RemoveStaleTemporaries).
void RemoveStaleTemporaries();

// True exactly when our desktop entry exists with the open command of this
// executable (compared exactly, case included) and the default application
// for video/x-flv names it. Reads only.
bool IsAssociated();
bool IsAssociated(const QString &ExePath);

} // namespace shell
