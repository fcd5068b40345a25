#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct ArgsCase {
  const char *name;
  QStringList args;
  QString expected;
};

class CommandLineArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLineArgs, GiveTheMediaPath) {
  EXPECT_EQ(CommandLineMediaPath(GetParam().args), GetParam().expected);
}

const ArgsCase kArgs[] = {
    {"None", {}, ""},
    {"One", {"/v/a.flv"}, "/v/a.flv"},
    {"TwoOpenNothing", {"/v/a.flv", "/v/b.flv"}, ""},
    {"BlanksInsideQuotesTrimmed", {"   /v/my clip.flv  "}, "/v/my clip.flv"},
    {"ControlCharactersTrimmed", {"\t\n/v/a.flv\r\x01"}, "/v/a.flv"},
    {"InnerBlanksKept", {" a  b "}, "a  b"},
    {"UrlKeptAsIs", {"http://host/a.flv"}, "http://host/a.flv"},
    {"OnlyBlanks", {"  \t "}, ""},
    {"Unicode", {QString::fromUtf8(" /v/vidéo ☃.flv ")}, QString::fromUtf8("/v/vidéo ☃.flv")},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandLineArgs, ::testing::ValuesIn(kArgs),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
