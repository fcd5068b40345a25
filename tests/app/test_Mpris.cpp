#include "Mpris.h"

#include "PathBytes.h"

#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

struct UriCase {
  const char *name;
  const char *uri;
  bool taken;
  const char *target; // the program's own form when taken
  bool isFile;
};

class MprisUri : public ::testing::TestWithParam<UriCase> {};

TEST_P(MprisUri, TakesOnlyLocalFilesAndStreamsInTheProgramsForm) {
  const UriCase &c = GetParam();
  const std::optional<app::TMprisTarget> t = app::MprisUriTarget(QString::fromUtf8(c.uri));
  ASSERT_EQ(t.has_value(), c.taken) << c.uri;
  if (!c.taken)
    return;
  EXPECT_EQ(t->Target, QString::fromUtf8(c.target));
  EXPECT_EQ(t->IsFile, c.isFile);
}

INSTANTIATE_TEST_SUITE_P(
    Uris, MprisUri,
    ::testing::Values(
        UriCase{"File", "file:///home/u/clip.flv", true, "/home/u/clip.flv", true},
        UriCase{"FileEscaped", "file:///home/u/a%20b%C3%A9.flv", true, "/home/u/a bé.flv", true},
        UriCase{"FileLocalhost", "file://localhost/tmp/x.flv", true, "/tmp/x.flv", true},
        UriCase{"FileDotDot", "file:///tmp/a/../x.flv", true, "/tmp/x.flv", true},
        UriCase{"FileUpperScheme", "FILE:///tmp/x.flv", true, "/tmp/x.flv", true},
        UriCase{"Http", "http://example.com/live.flv?x=1", true, "http://example.com/live.flv?x=1",
                false},
        UriCase{"HttpUpperScheme", "HTTP://example.com/a.flv", true, "http://example.com/a.flv",
                false},
        UriCase{"FileOtherHost", "file://server/share/x.flv", false, "", false},
        UriCase{"FileQuery", "file:///tmp/x.flv?a", false, "", false},
        UriCase{"FileNul", "file:///tmp/x%00.flv", false, "", false},
        UriCase{"FileNoPath", "file://", false, "", false},
        UriCase{"HttpNoHost", "http:///x.flv", false, "", false},
        UriCase{"Https", "https://example.com/a.flv", true, "https://example.com/a.flv", false},
        UriCase{"HttpsUpperScheme", "HTTPS://example.com/a.flv", true, "https://example.com/a.flv",
                false},
        UriCase{"HttpsNoHost", "https:///x.flv", false, "", false},
        UriCase{"Ftp", "ftp://example.com/a.flv", false, "", false},
        UriCase{"Smb", "smb://server/a.flv", false, "", false},
        UriCase{"Concat", "concat:/a.flv|/b.flv", false, "", false},
        UriCase{"BarePath", "/tmp/x.flv", false, "", false},
        UriCase{"Relative", "x.flv", false, "", false}, UriCase{"Empty", "", false, "", false},
        UriCase{"NotAUri", "http://exa mple.com/", false, "", false}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(MprisUri, NamesThatAreNotValidTextKeepTheirBytes) {
  for (const auto &[uri, bytes] : std::vector<std::pair<QString, QByteArray>>{
           {"file:///v/%FF%FE.flv", "/v/\xff\xfe.flv"},
           {"file:///v/caf%E9%20x.flv", "/v/caf\xe9 x.flv"},
           {"file:///v/%E4%BD%A0.flv", "/v/\xe4\xbd\xa0.flv"},
       }) {
    const std::optional<app::TMprisTarget> t = app::MprisUriTarget(uri);
    ASSERT_TRUE(t) << uri.toStdString();
    EXPECT_EQ(desktop::PathToBytes(t->Target), bytes) << uri.toStdString();
    // And the name goes back on the bus as the same URI.
    EXPECT_EQ(app::MprisMetadata(t->Target, 0, "/x").value("xesam:url").toString(), uri);
  }
}

TEST(MprisUri, RefusesAbsurdLengths) {
  EXPECT_FALSE(app::MprisUriTarget("file:///" + QString(9000, 'a')).has_value());
}

TEST(MprisMetadata, NamesTheTrackItsLengthInMicrosecondsAndItsUrl) {
  const QVariantMap file = app::MprisMetadata("/home/u/a b.flv", 10025, "/org/orlanview/track/3");
  EXPECT_EQ(file.value("xesam:title").toString(), "a b.flv");
  EXPECT_EQ(file.value("xesam:url").toString(), "file:///home/u/a%20b.flv");
  EXPECT_EQ(file.value("mpris:length").toLongLong(), 10025000);
  EXPECT_EQ(file.value("mpris:trackid").value<QDBusObjectPath>().path(), "/org/orlanview/track/3");

  // A live stream has no length; its title is its URL.
  const QVariantMap stream = app::MprisMetadata("http://h/live", 0, "/org/orlanview/track/4");
  EXPECT_EQ(stream.value("xesam:title").toString(), "http://h/live");
  EXPECT_EQ(stream.value("xesam:url").toString(), "http://h/live");
  EXPECT_FALSE(stream.contains("mpris:length"));

  // Every program on the bus can read the metadata: no password in it.
  const QVariantMap secret =
      app::MprisMetadata("https://user:secret@h/live", 0, "/org/orlanview/track/5");
  EXPECT_EQ(secret.value("xesam:title").toString(), "https://user@h/live");
  EXPECT_EQ(secret.value("xesam:url").toString(), "https://user@h/live");

  EXPECT_TRUE(app::MprisMetadata(QString(), 5000, "/x").isEmpty()) << "idle: no track";
}

} // namespace
