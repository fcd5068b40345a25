#pragma once

#include <QByteArray>
#include <QString>

// Linux keeps file names as bytes; old archives carry Latin-1 or GBK names that
// are not valid UTF-8. Qt's own decoding turns such bytes into U+FFFD and the
// name no longer opens. These two functions keep every byte: valid UTF-8 reads
// as the text it is, and each byte that is not part of a valid sequence becomes
// the lone low surrogate U+DC80 + (byte - 0x80), which no valid text contains.
// Every path that reaches the file system (the reader, the engine, the list
// files) goes through PathToBytes.
namespace desktop {

QString PathFromBytes(const QByteArray &bytes);
QByteArray PathToBytes(const QString &path);
// True when the name holds escaped bytes, i.e. it is not valid text.
bool HasEscapedBytes(const QString &path);

} // namespace desktop

namespace desktop {

// A name that came through Qt's own file dialog, which decodes file names as
// UTF-8 and turns bytes that are not into U+FFFD: each such part is looked up
// in its folder by the bytes of the entries there, and the one entry that
// decodes to it gives its bytes back. Names without U+FFFD, and parts that no
// entry or more than one matches, stay as they are.
QString RecoverPathBytes(const QString &decoded);

} // namespace desktop
