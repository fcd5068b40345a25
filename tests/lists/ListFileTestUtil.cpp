#include "ListFileTestUtil.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>

#include <gtest/gtest.h>

namespace listtest {

namespace {

std::optional<QString> Attr(const QDomElement &E, const QString &Name) {
  if (!E.hasAttribute(Name))
    return std::nullopt;
  return E.attribute(Name);
}

} // namespace

ListState ParseList(const QByteArray &Data) {
  QDomDocument doc;
  QString message;
  int line = 0;
  int column = 0;
  ListState state;
  if (!doc.setContent(Data, &message, &line, &column)) {
    ADD_FAILURE() << "not well-formed (" << line << ":" << column << "): " << message.toStdString()
                  << "\n"
                  << Data.toStdString();
    return state;
  }
  const QDomElement root = doc.documentElement();
  EXPECT_EQ(root.tagName(), QStringLiteral("ProfileSettings"));
  state.MaxID = Attr(root, QStringLiteral("MaxID"));
  for (QDomElement e = root.firstChildElement(QStringLiteral("Profile")); !e.isNull();
       e = e.nextSiblingElement(QStringLiteral("Profile")))
    state.Entries.push_back({Attr(e, QStringLiteral("ID")), e.attribute(QStringLiteral("filename")),
                             Attr(e, QStringLiteral("title"))});
  return state;
}

ListState History(std::optional<int> MaxID, const std::vector<std::pair<int, QString>> &Entries) {
  ListState state;
  if (MaxID)
    state.MaxID = QString::number(*MaxID);
  for (const auto &[id, path] : Entries)
    state.Entries.push_back({QString::number(id), path, std::nullopt});
  return state;
}

QByteArray ReadBytes(const QString &Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "can't read " << Path.toStdString();
    return {};
  }
  return file.readAll();
}

void WriteBytes(const QString &Path, const QByteArray &Data) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Path.toStdString();
  ASSERT_EQ(file.write(Data), Data.size());
}

std::vector<QString> DirEntries(const QString &Dir) {
  std::vector<QString> names;
  for (const QString &name : QDir(Dir).entryList(
           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
    names.push_back(name);
  return names;
}

void PrintTo(const Entry &E, std::ostream *Os) {
  *Os << "(" << (E.ID ? E.ID->toStdString() : "<no ID>") << ", \"" << E.Filename.toStdString()
      << "\", " << (E.Title ? "\"" + E.Title->toStdString() + "\"" : "<no title>") << ")";
}

void PrintTo(const ListState &S, std::ostream *Os) {
  *Os << "MaxID " << (S.MaxID ? S.MaxID->toStdString() : "<absent>") << ", entries [";
  for (size_t i = 0; i < S.Entries.size(); ++i) {
    *Os << (i ? ", " : "");
    PrintTo(S.Entries[i], Os);
  }
  *Os << "]";
}

} // namespace listtest

void PrintTo(const QString &S, std::ostream *Os) {
  *Os << '"' << S.toStdString() << '"';
}
