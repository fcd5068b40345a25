// The compact document against the DOM binding it replaced: for every file of
// a table of ordinary and odd list files, and for thousands of small damages
// to two of them, both must load or refuse alike (same message, same kind of
// fault), read the same entries, and write the same bytes, before and after
// the changes the program makes. Both routes of the compact document (the
// direct one for its own files and the general one through QXmlStreamReader
// and QXmlStreamWriter) are held to the same bytes.

#include "DomListOracle.h"
#include "ListFileTestUtil.h"
#include "ListFileXml.h"
#include "PathBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

const QString kName = QStringLiteral("/data/PlayList.xml");

// Everything a binding says about its list, errors as their text.
std::string Describe(const IXMLProfileSettingsTypePtr &Root) {
  std::ostringstream out;
  const auto guarded = [&](const std::function<std::string()> &Read) {
    try {
      return Read();
    } catch (const std::exception &e) {
      return std::string("error: ") + e.what();
    }
  };
  out << "count " << Root->Count() << "\n";
  out << "MaxID " << guarded([&] { return std::to_string(Root->MaxID()); }) << "\n";
  for (int i = 0; i < Root->Count(); ++i) {
    const IXMLProfileTypePtr p = Root->Profile(i);
    out << i << ": ID " << guarded([&] { return std::to_string(p->ID()); }) << " | "
        << p->Filename().toStdString() << " | " << p->Title().toStdString() << " | bytes "
        << desktop::PathToBytes(p->Filename()).toHex().toStdString() << "\n";
  }
  out << "bytes:\n" << guarded([&] { return Root->XML().toStdString(); });
  return out.str();
}

// What loading gives: the description, or the refusal with its kind.
std::string Load(const std::function<IXMLProfileSettingsTypePtr()> &Make,
                 IXMLProfileSettingsTypePtr *Root) {
  try {
    *Root = Make();
    return Describe(*Root);
  } catch (const EListFileError &e) {
    return "refused (" + std::to_string(int(e.Fault())) + "): " + e.what();
  }
}

// The changes the program makes to a loaded list: the start's renumbering,
// a delete, an add with text that needs escaping, a name that is not text
// and back.
const std::vector<std::pair<const char *, std::function<void(IXMLProfileSettingsType &)>>>
    kChanges = {
        {"renumber", [](IXMLProfileSettingsType &R) { R.SetMaxID(R.Count() - 1); }},
        {"delete the first",
         [](IXMLProfileSettingsType &R) {
           if (R.Count() > 0)
             R.Delete(0);
         }},
        {"add",
         [](IXMLProfileSettingsType &R) {
           const IXMLProfileTypePtr p = R.Add();
           p->SetID(41);
           p->SetFilename(QString::fromUtf8("/v/a&b<c>\"d\"'e'\tf\ng\rh caf\u00e9 \u89c6 "
                                            "\U0001F3AC \u007f\u0085\u00a0.flv"));
           p->SetTitle(QStringLiteral("t"));
         }},
        {"a name that is not text",
         [](IXMLProfileSettingsType &R) {
           R.Profile(R.Count() - 1)->SetFilename(desktop::PathFromBytes("/v/caf\xE9.flv"));
         }},
        {"back to text",
         [](IXMLProfileSettingsType &R) {
           R.Profile(R.Count() - 1)->SetFilename(QStringLiteral("/v/plain.flv"));
           R.Profile(R.Count() - 1)->SetTitle(QString());
         }},
};

// Holds the compact document, by each route, against the DOM on one file.
void Compare(const QByteArray &File, bool WithChanges) {
  IXMLProfileSettingsTypePtr dom;
  const std::string expected =
      Load([&] { return domoracle::LoadProfileSettings(File, kName); }, &dom);
  for (TListCodec codec : {TListCodec::Auto, TListCodec::General}) {
    SCOPED_TRACE(codec == TListCodec::Auto ? "read by the automatic route"
                                           : "read by the general route");
    std::shared_ptr<TXMLProfileDocument> doc;
    IXMLProfileSettingsTypePtr root;
    const std::string got = Load(
        [&] {
          doc = TXMLProfileDocument::Parse(File, kName, codec);
          return std::make_shared<TXMLProfileSettingsType>(doc);
        },
        &root);
    ASSERT_EQ(got, expected);
    if (!root)
      continue;
    IXMLProfileSettingsTypePtr domCopy = domoracle::LoadProfileSettings(File, kName);
    const std::vector<std::pair<const char *, std::function<void(IXMLProfileSettingsType &)>>> none;
    for (const auto &[name, change] : WithChanges ? kChanges : none) {
      SCOPED_TRACE(name);
      change(*domCopy);
      change(*root);
      ASSERT_EQ(Describe(root), Describe(domCopy));
      // Both writers, whatever route read the file.
      try {
        EXPECT_EQ(doc->XML(TListCodec::General), domCopy->XML());
      } catch (const EListFileError &) {
        EXPECT_THROW(domCopy->XML(), EListFileError);
      }
    }
  }
}

struct FileCase {
  const char *Name;
  QByteArray File;
  bool Direct; // the program's own shape: read and written by the direct route
};

QByteArray Nested(int Depth, const QByteArray &Inner = {}) {
  QByteArray out = "<ProfileSettings>";
  for (int i = 1; i < Depth; ++i)
    out += "<n>";
  out += Inner;
  for (int i = 1; i < Depth; ++i)
    out += "</n>";
  return out + "</ProfileSettings>";
}

QByteArray Utf16(const QString &Text) {
  QByteArray out("\xff\xfe", 2);
  out.append(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
  return out;
}

const QByteArray kDecl = "<?xml version=\"1.0\"?>\n";

const std::vector<FileCase> &Files() {
  static const std::vector<FileCase> files = {
      // Files of the program's own shape.
      {"as written",
       kDecl + "<ProfileSettings MaxID=\"2\">\n"
               " <Profile ID=\"0\" filename=\"/v/a.flv\" title=\"a.flv\"/>\n"
               " <Profile ID=\"1\" filename=\"/v/b.flv\"/>\n"
               " <Profile ID=\"2\" filename=\"http://h/c.flv\" title=\"C\"/>\n"
               "</ProfileSettings>\n",
       true},
      {"empty root", kDecl + "<ProfileSettings/>\n", true},
      {"empty root with MaxID", kDecl + "<ProfileSettings MaxID=\"41\"/>", true},
      {"no declaration",
       "<ProfileSettings MaxID=\"0\"><Profile ID=\"0\" filename=\"/a\"/>"
       "</ProfileSettings>",
       true},
      {"declaration says UTF-8, single quotes",
       "<?xml version='1.0' encoding='utf-8' ?><ProfileSettings MaxID='0'>"
       "<Profile ID='0' filename='/v/\"q\".flv' title='\"q\".flv'/></ProfileSettings>",
       true},
      {"entities and character references",
       kDecl + "<ProfileSettings MaxID=\"0\"><Profile ID=\"0\" filename=\"/v/a &amp; b &lt;c&gt; "
               "&quot;d&quot; &apos;e&apos; caf&#233; &#x1F3AC; tab&#9;lf&#10;cr&#13;.flv\" "
               "title=\"&#xe9;\"/></ProfileSettings>",
       true},
      {"non-ASCII text",
       kDecl + "<ProfileSettings MaxID=\"1\"><Profile ID=\"0\" filename=\""
               "/home/\xe7\x94\xa8\xe6\x88\xb7/caf\xc3\xa9 \xf0\x9f\x8e\xac.flv\""
               " title=\"caf\xc3\xa9 \xf0\x9f\x8e\xac.flv\"/><Profile ID=\"1\" "
               "filename=\"/\xc2\x80\xc2\x9f\xc2\xa0\xc3\xbf\" title=\"x\"/>"
               "</ProfileSettings>",
       true},
      {"empty title and empty filename",
       kDecl + "<ProfileSettings MaxID=\"1\"><Profile ID=\"0\" filename=\"/a\" title=\"\"/>"
               "<Profile ID=\"1\" filename=\"\"/></ProfileSettings>",
       true},
      {"attributes in other orders",
       kDecl + "<ProfileSettings MaxID=\"1\"><Profile title=\"T\" filename=\"/a\" ID=\"0\"/>"
               "<Profile filename=\"/b\" ID=\"1\"/></ProfileSettings>",
       true},
      {"whitespace of every kind",
       "<?xml version=\"1.0\"?>\r\n\t<ProfileSettings\r\n MaxID = \"1\" >\r\n\t\t<Profile\tID=\"0\""
       "\n filename =\t'/a' />  <Profile ID=\"1\" filename=\"/b\"  ></Profile>\r\n"
       "</ProfileSettings >\n\n",
       true},
      {"IDs out of order, repeated and negative",
       kDecl + "<ProfileSettings MaxID=\"3\"><Profile ID=\"9\" filename=\"/a\"/><Profile ID=\"2\" "
               "filename=\"/a\"/><Profile ID=\"2\" filename=\"/b\"/><Profile ID=\"-5\" "
               "filename=\"/c\"/></ProfileSettings>",
       true},
      {"IDs at the ends of 32 bits",
       kDecl + "<ProfileSettings MaxID=\"2147483647\"><Profile ID=\"2147483647\" filename=\"/a\"/>"
               "<Profile ID=\"-2147483648\" filename=\"/b\"/></ProfileSettings>",
       true},
      {"entries without ID or filename, MaxID absent",
       kDecl + "<ProfileSettings><Profile filename=\"/a\"/><Profile ID=\"1\"/><Profile/>"
               "</ProfileSettings>",
       true},
      {"MaxID that is no number",
       kDecl + "<ProfileSettings MaxID=\" x \"><Profile ID=\"0\" "
               "filename=\"/a\"/></ProfileSettings>",
       true},

      // Files of other shapes: kept as read, written as a DOM writer writes them.
      {"IDs that are numbers written otherwise",
       kDecl + "<ProfileSettings MaxID=\"007\"><Profile ID=\"007\" filename=\"/a\"/><Profile "
               "ID=\"+4\" filename=\"/b\"/><Profile ID=\"-0\" filename=\"/c\"/><Profile ID=\" 1\" "
               "filename=\"/d\"/><Profile ID=\"\" filename=\"/e\"/><Profile ID=\"x\" "
               "filename=\"/f\"/><Profile ID=\"2147483648\" filename=\"/g\"/></ProfileSettings>",
       false},
      {"comments, instructions and other nodes between entries",
       kDecl + "<!-- before -->\n<?tool a=\"1\"?>\n<ProfileSettings MaxID=\"1\" owner=\"me\" "
               "a=\"z\">\n  <!-- kept by hand -->\n  <Profile ID=\"0\" filename=\"/a.flv\"/>\n"
               "  <Note lang=\"en\">keep <b>this</b> &amp; that</Note>\n  <?tool setting?>\n"
               "  <Profile ID=\"1\" filename=\"/b.flv\" extra=\"x\" Extra=\"y\" _u=\"1\"/>\n"
               "  <![CDATA[ <raw> & ]]>\n  <![CDATA[   ]]>\n  text between\n"
               "  <Profile ID=\"2\" filename=\"/c\"><child a=\"1\"/>inner</Profile>\n"
               "  <!-- last -->\n</ProfileSettings>\n<!-- after -->\n<?after?>\n",
       false},
      {"text that is only no-break spaces is dropped",
       kDecl + "<ProfileSettings MaxID=\"0\">&#160;<Profile ID=\"0\" filename=\"/a\"/>"
               "\xc2\xa0</ProfileSettings>",
       false},
      {"nested elements named like the format's",
       kDecl + "<ProfileSettings MaxID=\"0\"><Group><Profile title=\"t\" z=\"1\" ID=\"5\" "
               "filename=\"/n\"/><ProfileSettings x=\"1\" MaxID=\"3\"/></Group><Profile ID=\"0\" "
               "filename=\"/a\"/></ProfileSettings>",
       false},
      {"namespace prefixes",
       kDecl + "<ProfileSettings MaxID=\"0\" xmlns:x=\"urn:x\" y:a=\"1\">"
               "<x:Profile ID=\"1\" filename=\"/x\"/><Profile ID=\"0\" "
               "x:filename=\"/p\" filename=\"/a\"/></ProfileSettings>",
       false},
      {"document type with an internal subset",
       kDecl + "<!DOCTYPE ProfileSettings [<!ENTITY dir \"/media/films\">\n<!ENTITY t "
               "\"T&#233;\">]>\n<ProfileSettings MaxID=\"0\"><Profile ID=\"0\" "
               "filename=\"&dir;/a.flv\" title=\"&t;\"/><Note>&dir;</Note></ProfileSettings>\n",
       false},
      {"document type with a system id",
       kDecl + "<!DOCTYPE ProfileSettings SYSTEM \"list.dtd\">\n<ProfileSettings/>", false},
      {"document type with a public id",
       kDecl + "<!DOCTYPE ProfileSettings PUBLIC \"-//x//y\" \"list.dtd\" [<!ENTITY a \"b\">]>"
               "<ProfileSettings/>",
       false},
      {"a comment before the document type",
       "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE ProfileSettings><ProfileSettings/>", false},
      {"standalone and version 1.1 declarations",
       "<?xml version=\"1.0\" standalone=\"yes\"?><ProfileSettings/>", false},
      {"other encoding: ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
       "<ProfileSettings MaxID=\"0\"><Profile ID=\"0\" "
       "filename=\"/caf\xe9.flv\"/></ProfileSettings>",
       false},
      {"other encoding: UTF-16 with byte order mark",
       Utf16(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?><ProfileSettings "
                               "MaxID=\"0\"><Profile ID=\"0\" filename=\"/caf\u00e9.flv\"/>"
                               "</ProfileSettings>")),
       false},
      {"UTF-8 byte order mark",
       "\xef\xbb\xbf<?xml version=\"1.0\"?><ProfileSettings MaxID=\"0\"><Profile ID=\"0\" "
       "filename=\"/a\"/></ProfileSettings>",
       false},
      {"literal tabs and line breaks in values (normalised to blanks)",
       kDecl + "<ProfileSettings MaxID=\"0\"><Profile ID=\"0\" filename=\"/a\tb\nc\r\nd\rE\" "
               "title=\"x\"/></ProfileSettings>",
       false},
      {"the bytes of names that are not text",
       kDecl + "<ProfileSettings MaxID=\"1\"><Profile ID=\"0\" filename=\"/v/caf\xef\xbf\xbd.flv\""
               " filenameBytes=\"2f762f636166e92e666c76\" title=\"caf\xef\xbf\xbd.flv\" "
               "titleBytes=\"636166e92e666c76\"/><Profile ID=\"1\" filename=\"/v/edited.flv\" "
               "filenameBytes=\"2f762f636166e92e666c76\"/></ProfileSettings>",
       false},
      {"a long text",
       kDecl + "<ProfileSettings MaxID=\"0\"><Profile ID=\"0\" filename=\"/" +
           QByteArray(200000, 'x') + "\" title=\"" + QByteArray(70000, 'y') +
           "\"/></ProfileSettings>",
       true},
      {"an entity reference the reader leaves alone",
       "<!DOCTYPE ProfileSettings SYSTEM \"x.dtd\"><ProfileSettings>&undeclared;"
       "</ProfileSettings>",
       false},

      // Files that are refused.
      {"empty file", "", false},
      {"plain text", "History", false},
      {"unclosed root", kDecl + "<ProfileSettings>\n <Profile ID=\"0\"/>\n", false},
      {"mismatched tag", kDecl + "<ProfileSettings>\n<Profile></Profiles>", false},
      {"unquoted attribute", "<ProfileSettings MaxID=3/>", false},
      {"wrong root", kDecl + "<Settings MaxID=\"0\"/>", false},
      {"wrong root that breaks later", kDecl + "<Settings><a></Settings>", false},
      {"two roots", "<ProfileSettings/><ProfileSettings/>", false},
      {"text after the root", "<ProfileSettings/>x", false},
      {"text before the root", "x<ProfileSettings/>", false},
      {"a control character in a value",
       kDecl + "<ProfileSettings><Profile filename=\"/a\x01\"/></ProfileSettings>", false},
      {"a reference to a character XML can't carry",
       kDecl + "<ProfileSettings><Profile filename=\"/a&#1;&#xFFFE;\"/></ProfileSettings>", false},
      {"U+FFFE in the text",
       kDecl + "<ProfileSettings><Profile filename=\"/\xef\xbf\xbe\"/>"
               "</ProfileSettings>",
       false},
      {"bytes that are not UTF-8",
       kDecl + "<ProfileSettings><Profile filename=\"/caf\xe9\"/>"
               "</ProfileSettings>",
       false},
      {"an overlong UTF-8 form",
       kDecl + "<ProfileSettings><Profile filename=\"/\xc0\xaf\"/>"
               "</ProfileSettings>",
       false},
      {"an encoded surrogate",
       kDecl + "<ProfileSettings><Profile filename=\"/\xed\xa0\x80\"/>"
               "</ProfileSettings>",
       false},
      {"an undeclared entity",
       kDecl + "<ProfileSettings><Profile filename=\"&nope;\"/>"
               "</ProfileSettings>",
       false},
      {"a repeated attribute",
       kDecl + "<ProfileSettings><Profile ID=\"0\" ID=\"1\"/>"
               "</ProfileSettings>",
       false},
      {"two document types", "<!DOCTYPE a><!DOCTYPE b><ProfileSettings/>", false},
      {"nested 64 deep (the most a list may nest)", Nested(64), false},
      {"nested 65 deep", Nested(65), false},
      {"nested too deep, broken after", Nested(70).chopped(5), false},
      {"broken, then nested too deep", "<ProfileSettings><a b=1>" + Nested(70), false},
      {"another root, then nested too deep",
       "<Settings>" + Nested(70).mid(17).chopped(18) + "</Settings>", false},
  };
  return files;
}

void PrintTo(const FileCase &C, std::ostream *Os) {
  *Os << C.Name;
}

class ListFileLikeTheDom : public ::testing::TestWithParam<FileCase> {};

TEST_P(ListFileLikeTheDom, ReadsRefusesAndWritesTheSame) {
  Compare(GetParam().File, true);
}

TEST_P(ListFileLikeTheDom, TheProgramsOwnFilesTakeTheDirectRoute) {
  const FileCase &c = GetParam();
  const auto doc = TXMLProfileDocument::Parse(c.File, kName, TListCodec::DirectOnly);
  EXPECT_EQ(doc != nullptr, c.Direct);
  if (!doc)
    return;
  // What the direct route read, it writes directly, and what it writes it
  // reads again directly (the start's renumbering in between).
  doc->SetMaxID(doc->Count() - 1);
  const QByteArray written = doc->XML(TListCodec::DirectOnly);
  ASSERT_FALSE(written.isEmpty());
  EXPECT_EQ(written, doc->XML(TListCodec::General));
  const auto again = TXMLProfileDocument::Parse(written, kName, TListCodec::DirectOnly);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->XML(), written);
}

INSTANTIATE_TEST_SUITE_P(Table, ListFileLikeTheDom, ::testing::ValuesIn(Files()),
                         [](const auto &p) {
                           std::string name;
                           for (const char ch : std::string(p.param.Name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// Every small damage to two files (a byte taken out, put in or replaced by
// one that matters to XML, or the file cut short there): each must be read,
// refused and written back exactly as the DOM did. This is where the direct
// route has to give way to the general one at the first byte it does not
// expect.
TEST(ListFileDamage, EveryDamageIsReadAndRefusedLikeTheDom) {
  const QByteArray seeds[] = {
      kDecl + "<ProfileSettings MaxID=\"2\">\n <Profile ID=\"0\" filename=\"/v/a &amp; b.flv\" "
              "title=\"a &amp; b.flv\"/>\n <Profile ID=\"10\" filename='/v/caf&#233;.flv'/>\n"
              " <Profile ID=\"2\" filename=\"/\xc3\xa9.flv\" title=\"\xc3\xa9\"></Profile>\n"
              "</ProfileSettings>\n",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE ProfileSettings [<!ENTITY d \"/m\">]>"
      "<!--c--><ProfileSettings MaxID=\"1\" x=\"y\"><Profile ID=\"0\" filename=\"&d;/a\" z=\"1\">"
      "<n>t</n></Profile><![CDATA[c]]><?p d?></ProfileSettings>",
  };
  const char kBytes[] = {'<', '>', '&', '"', '\'', ' ', '\n',   '/',    '=',
                         '!', '?', ';', '#', 'a',  '0', '\x01', '\xc3', '\xff'};
  int cases = 0;
  for (const QByteArray &seed : seeds) {
    for (qsizetype at = 0; at <= seed.size(); ++at) {
      std::vector<QByteArray> damaged{seed.left(at)};
      if (at < seed.size())
        damaged.push_back(seed.left(at) + seed.mid(at + 1));
      for (char b : kBytes) {
        damaged.push_back(seed.left(at) + b + seed.mid(at));
        if (at < seed.size() && seed[at] != b)
          damaged.push_back(seed.left(at) + b + seed.mid(at + 1));
      }
      for (const QByteArray &file : damaged) {
        SCOPED_TRACE(file.toStdString());
        Compare(file, false);
        ++cases;
        if (::testing::Test::HasFatalFailure())
          return;
      }
    }
  }
  EXPECT_GT(cases, 10000);
}

// Where the compact document is stricter than the DOM was, on purpose: the
// depth check used to read with namespace processing on, so an undeclared
// prefix ended its scan early and a tree of any depth was built after all.
TEST(ListFileDepth, AnUndeclaredPrefixNoLongerHidesADepthBeyondTheLimit) {
  const QByteArray file = Nested(70, "").replace("<n>", "<x:n>").replace("</n>", "</x:n>");
  IXMLProfileSettingsTypePtr dom;
  EXPECT_EQ(
      Load([&] { return domoracle::LoadProfileSettings(file, kName); }, &dom).rfind("count", 0), 0u)
      << "the DOM built the tree";
  try {
    TXMLProfileDocument::Parse(file, kName);
    ADD_FAILURE() << "a file nested 70 deep was read";
  } catch (const EListFileError &e) {
    EXPECT_EQ(e.Fault(), TListFileFault::Broken);
    EXPECT_NE(std::string(e.what()).find("nest deeper than 64 levels"), std::string::npos);
  }
}

// An entry taken before its deletion does not turn into another entry.
TEST(ListFileEntry, AnEntryKeepsToItselfThroughDeletesAndAdds) {
  auto root = LoadProfileSettings(kDecl + "<ProfileSettings MaxID=\"2\"><Profile ID=\"0\" "
                                          "filename=\"/a\"/><Profile ID=\"1\" filename=\"/b\"/>"
                                          "<Profile ID=\"2\" filename=\"/c\"/></ProfileSettings>",
                                  kName);
  const IXMLProfileTypePtr b = root->Profile(1);
  const IXMLProfileTypePtr c = root->Profile(2);
  root->Delete(0);
  root->Add()->SetFilename(QStringLiteral("/d"));
  EXPECT_EQ(b->Filename(), QStringLiteral("/b"));
  c->SetTitle(QStringLiteral("C"));
  EXPECT_EQ(root->Profile(1)->Title(), QStringLiteral("C"));
  root->Delete(0);
  EXPECT_THROW(b->Filename(), std::out_of_range);
  EXPECT_THROW(b->SetID(3), std::out_of_range);
  EXPECT_EQ(c->Filename(), QStringLiteral("/c"));
}

} // namespace
