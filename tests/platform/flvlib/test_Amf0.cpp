// The AMF0 parser on its own: every type into a value tree, and every way
// the bytes can end early or nest too deep.

#include "FlvAmf0.h"
#include "FlvWriter.h"

#include <gtest/gtest.h>

using namespace ov::test;
using flvlib::Amf0Error;
using flvlib::Amf0Type;
using flvlib::ParseAmf0;

namespace {

TEST(Amf0, EveryTypeIntoTheTree) {
  const Bytes typed =
      Bytes{0x10} + amf0::name("Point") + amf0::properties({{"x", amf0::number(3)}});
  const Bytes data = amf0::number(-2.5) + amf0::boolean(true) + amf0::string("onMetaData") +
                     amf0::longString("long text") + amf0::null() + amf0::undefined() +
                     amf0::reference(7) + amf0::date(1.5e12, -60) +
                     amf0::object({{"a", amf0::number(1)}, {"", amf0::string("empty name")}}) +
                     amf0::ecmaArray({{"k", amf0::boolean(false)}}, 1000) +
                     amf0::strictArray({amf0::number(1), amf0::string("two")}) + typed +
                     Bytes{0x0F, 0, 0, 0, 2, '<', '>'} + Bytes{0x0D};
  const auto r = ParseAmf0(data);
  ASSERT_EQ(r.error, Amf0Error::None);
  EXPECT_EQ(r.consumed, data.size());
  ASSERT_EQ(r.values.size(), 14u);
  const auto &v = r.values;
  EXPECT_EQ(v[0].type, Amf0Type::Number);
  EXPECT_EQ(v[0].number, -2.5);
  EXPECT_TRUE(v[1].boolean);
  EXPECT_EQ(v[2].text, "onMetaData");
  EXPECT_EQ(v[3].type, Amf0Type::LongString);
  EXPECT_EQ(v[3].text, "long text");
  EXPECT_EQ(v[4].type, Amf0Type::Null);
  EXPECT_EQ(v[5].type, Amf0Type::Undefined);
  EXPECT_EQ(v[6].reference, 7);
  EXPECT_EQ(v[7].number, 1.5e12);
  EXPECT_EQ(v[7].timezone, -60);
  ASSERT_EQ(v[8].type, Amf0Type::Object);
  ASSERT_NE(v[8].find("a"), nullptr);
  EXPECT_EQ(v[8].find("a")->number, 1);
  ASSERT_NE(v[8].find(""), nullptr); // an empty name with a value after it is a property
  EXPECT_EQ(v[8].find("")->text, "empty name");
  EXPECT_EQ(v[8].find("b"), nullptr);
  ASSERT_EQ(v[9].names.size(), 1u); // the count field is only a hint
  EXPECT_FALSE(v[9].find("k")->boolean);
  ASSERT_EQ(v[10].items.size(), 2u);
  EXPECT_EQ(v[10].items[1].text, "two");
  EXPECT_EQ(v[11].type, Amf0Type::TypedObject);
  EXPECT_EQ(v[11].text, "Point");
  EXPECT_EQ(v[11].find("x")->number, 3);
  EXPECT_EQ(v[12].type, Amf0Type::XmlDocument);
  EXPECT_EQ(v[12].text, "<>");
  EXPECT_EQ(v[13].type, Amf0Type::Unsupported);
}

TEST(Amf0, EveryCutIsTruncatedNeverAnOverread) {
  const Bytes full = amf0::string("onMetaData") +
                     amf0::ecmaArray({{"duration", amf0::number(1)},
                                      {"list", amf0::strictArray({amf0::longString("abc")})},
                                      {"when", amf0::date(0)}});
  const size_t name = amf0::string("onMetaData").size();
  for (size_t n = 1; n < full.size(); ++n) {
    if (n == name)
      continue; // a whole first value: nothing is cut
    // A copy of exactly n bytes, so a sanitizer sees any read past it.
    const Bytes cut(full.begin(), full.begin() + long(n));
    const auto r = ParseAmf0(cut);
    EXPECT_EQ(r.error, Amf0Error::Truncated) << "cut at " << n;
    EXPECT_LE(r.consumed, n);
  }
  EXPECT_EQ(ParseAmf0(full).error, Amf0Error::None);
}

TEST(Amf0, LengthsAndCountsBeyondTheData) {
  const struct {
    const char *name;
    Bytes data;
  } cases[] = {
      {"string length", {0x02, 0xFF, 0xFF, 'a'}},
      {"long string length", {0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
      {"strict array count", {0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x05}},
      {"ecma array without end", {0x08, 0, 0, 0, 1, 0, 1, 'k', 0x05}},
      {"property name length", {0x03, 0xFF, 0xFF}},
      {"date without zone", {0x0B, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"number", {0x00, 1, 2, 3}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ParseAmf0(c.data).error, Amf0Error::Truncated) << c.name;
}

TEST(Amf0, MarkersThatAreNoValue) {
  for (uint8_t marker : {0x04, 0x09, 0x0E, 0x11, 0x12, 0xFF}) {
    const Bytes data = amf0::number(1) + Bytes{marker, 0, 0, 0, 0};
    const auto r = ParseAmf0(data);
    EXPECT_EQ(r.error, Amf0Error::BadType) << int(marker);
    EXPECT_EQ(r.consumed, 9u) << "the value before it stands";
  }
}

TEST(Amf0, NestingIsBounded) {
  EXPECT_EQ(ParseAmf0(amf0::nested(flvlib::kAmf0MaxDepth)).error, Amf0Error::None);
  EXPECT_EQ(ParseAmf0(amf0::nested(flvlib::kAmf0MaxDepth + 1)).error, Amf0Error::TooDeep);
  Bytes arrays = amf0::number(0);
  for (int i = 0; i < 500; ++i)
    arrays = amf0::strictArray({arrays});
  EXPECT_EQ(ParseAmf0(arrays).error, Amf0Error::TooDeep);
}

TEST(Amf0, OnMetaDataTakesNumbersOnly) {
  const Bytes data = amf0::onMetaData(
      {{"width", amf0::string("320")},
       {"height", amf0::number(240)},
       {"height", amf0::number(999)},
       {"stereo", amf0::boolean(true)},
       {"keyframes", amf0::object({{"times", amf0::strictArray({amf0::number(0)})}})},
       {"duration", amf0::number(12.5)}});
  const auto m = flvlib::ParseOnMetaData(data);
  ASSERT_TRUE(m.found);
  EXPECT_EQ(m.error, Amf0Error::None);
  EXPECT_FALSE(m.width.present);
  EXPECT_TRUE(m.height.present);
  EXPECT_EQ(m.height.value, 240); // the first of a repeated name
  EXPECT_TRUE(m.stereoPresent && m.stereo);
  EXPECT_EQ(m.duration.value, 12.5);
}

TEST(Amf0, OnMetaDataNeedsItsNameAndAnObject) {
  EXPECT_FALSE(flvlib::ParseOnMetaData(amf0::string("onCuePoint") + amf0::object({})).found);
  EXPECT_FALSE(flvlib::ParseOnMetaData(amf0::string("onMetaData") + amf0::number(1)).found);
  EXPECT_FALSE(flvlib::ParseOnMetaData(amf0::string("onMetaData")).found);
  EXPECT_FALSE(flvlib::ParseOnMetaData(amf0::number(1)).found);
  EXPECT_FALSE(flvlib::ParseOnMetaData({}).found);
  EXPECT_TRUE(flvlib::ParseOnMetaData(amf0::longString("onMetaData") + amf0::object({})).found);
}

} // namespace
