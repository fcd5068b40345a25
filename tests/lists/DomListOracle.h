#pragma once

// The list file binding as it stood on a DOM parser and writer, kept for the
// tests only: what the compact document must read, refuse and write, byte for
// byte.

#include "ListFileXml.h"

namespace domoracle {

// As LoadProfileSettings and NewProfileSettings were: a QDomDocument behind
// the same interface, with the same errors.
IXMLProfileSettingsTypePtr LoadProfileSettings(const QByteArray &Data, const QString &FileName);
IXMLProfileSettingsTypePtr NewProfileSettings(const QString &FileName);

} // namespace domoracle
