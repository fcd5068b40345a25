#include "StreamUrl.h"

#include <gtest/gtest.h>

namespace {

TEST(IsStreamUrl, HttpAndHttpsInLowerCaseAtTheFirstCharacterOnly) {
  struct Row {
    const char *target;
    bool stream;
  };
  for (const Row &r :
       {Row{"http://host/a.flv", true}, Row{"https://host/a.flv", true}, Row{"http://", true},
        Row{"https://", true}, Row{"HTTP://host/a.flv", false}, Row{"Https://host/a.flv", false},
        Row{" http://host/a.flv", false}, Row{" https://host/a.flv", false},
        Row{"/v/https://a.flv", false}, Row{"httpss://host/a.flv", false},
        Row{"https:/host/a.flv", false}, Row{"ftp://host/a.flv", false}, Row{"", false}})
    EXPECT_EQ(desktop::IsStreamUrl(QString::fromUtf8(r.target)), r.stream) << r.target;
}

TEST(RedactUrl, DropsThePasswordOnlyAndKeepsEveryOtherCharacter) {
  struct Row {
    const char *target, *shown;
    bool password;
  };
  for (const Row &r : {
           Row{"http://user:secret@host/a.flv", "http://user@host/a.flv", true},
           Row{"https://user:s%40c:r%2Fet@host:8443/a.flv?x=1", "https://user@host:8443/a.flv?x=1",
               true},
           Row{"http://:secret@host/a.flv", "http://@host/a.flv", true},
           Row{"http://user:@host/a.flv", "http://user@host/a.flv", true},
           // The last '@' before the path ends the user information.
           Row{"http://u:p@ss@host/a.flv", "http://u@host/a.flv", true},
           // No password: a user alone, a port, '@' or ':' past the host.
           Row{"http://user@host:8080/a.flv", "http://user@host:8080/a.flv", false},
           Row{"http://host:8080/a@b:c.flv", "http://host:8080/a@b:c.flv", false},
           Row{"http://host/a.flv?u=x:y@z", "http://host/a.flv?u=x:y@z", false},
           Row{"http://[::1]:8080/a.flv", "http://[::1]:8080/a.flv", false},
           Row{"http://host/%E4%BD%A0 a.flv", "http://host/%E4%BD%A0 a.flv", false},
           // Local files are never changed, whatever they hold.
           Row{"/v/user:secret@host/a.flv", "/v/user:secret@host/a.flv", false},
           Row{"a:b@c", "a:b@c", false},
           Row{"", "", false},
       }) {
    const QString target = QString::fromUtf8(r.target);
    EXPECT_EQ(desktop::RedactUrl(target), QString::fromUtf8(r.shown)) << r.target;
    EXPECT_EQ(desktop::UrlHasPassword(target), r.password) << r.target;
  }
}

TEST(RedactUrl, EveryUrlInRunningText) {
  EXPECT_EQ(desktop::RedactUrlsIn(
                "Opening 'https://u:pw@h/a.flv' for reading; see http://x:y@g:81/b and a:b@c"),
            "Opening 'https://u@h/a.flv' for reading; see http://x@g:81/b and a:b@c");
  EXPECT_EQ(desktop::RedactUrlsIn("[http @ 0x1] redirect to https://a:b@h2/x?y=1:2@3 ok"),
            "[http @ 0x1] redirect to https://a@h2/x?y=1:2@3 ok");
  EXPECT_EQ(desktop::RedactUrlsIn("://a:b@c and x:// nothing"), "://a:b@c and x:// nothing");
}

} // namespace
