#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace ov::test {

// A temporary directory that also goes away when it holds names that are not
// valid UTF-8: Qt lists such names decoded and then cannot delete them, so
// they are removed by their bytes first.
class TempDir : public QTemporaryDir {
public:
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(QFile::encodeName(path()).toStdString(), ec);
  }
};

} // namespace ov::test
