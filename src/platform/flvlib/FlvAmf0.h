#pragma once

// AMF0, the encoding of FLV script tags, as a pure parser over bytes. Every
// length is checked against what remains and nesting is bounded, so any input
// ends in a value tree or an error, never an overread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace flvlib {

enum class Amf0Type : uint8_t {
  Number = 0,
  Boolean = 1,
  String = 2,
  Object = 3,
  MovieClip = 4, // reserved; never valid in a file
  Null = 5,
  Undefined = 6,
  Reference = 7,
  EcmaArray = 8,
  ObjectEnd = 9,
  StrictArray = 10,
  Date = 11,
  LongString = 12,
  Unsupported = 13,
  RecordSet = 14, // reserved
  XmlDocument = 15,
  TypedObject = 16,
  AvmPlus = 17, // switch to AMF3, which FLV metadata does not use
};

enum class Amf0Error {
  None,
  Truncated, // a value runs past the end of the data
  BadType,   // a type marker that is reserved, unknown or out of place
  TooDeep,   // objects nested deeper than kAmf0MaxDepth
};

const char *Amf0ErrorText(Amf0Error e);

// Objects and arrays nested deeper than this are refused: real metadata
// nests two or three levels (keyframes -> times -> numbers).
inline constexpr int kAmf0MaxDepth = 32;

struct Amf0Value {
  Amf0Type type = Amf0Type::Null;
  double number = 0;      // Number; Date in milliseconds since 1970
  bool boolean = false;   // Boolean
  int16_t timezone = 0;   // Date, minutes
  uint16_t reference = 0; // Reference: index of an earlier object
  std::string text;       // String, LongString, XmlDocument; TypedObject's class name
  // Object, EcmaArray, TypedObject: names[i] names items[i].
  // StrictArray: items only.
  std::vector<std::string> names;
  std::vector<Amf0Value> items;

  // The first property of that name, or null.
  const Amf0Value *find(std::string_view name) const;
};

struct Amf0Result {
  std::vector<Amf0Value> values; // complete values, and a partial last one on error
  Amf0Error error = Amf0Error::None;
  size_t consumed = 0; // bytes taken by the values read
};

// Reads values until the data ends or an error stops it.
Amf0Result ParseAmf0(std::span<const uint8_t> data);

// The values of an onMetaData script tag that the information record uses;
// anything of another type than expected is left out.
struct MetaData {
  bool found = false; // the tag is onMetaData with an object or array after it
  Amf0Error error = Amf0Error::None;
  struct Number {
    bool present = false;
    double value = 0;
  };
  Number duration, width, height, videoDataRate, audioDataRate, frameRate, audioSampleRate,
      audioSampleSize, videoCodecId, audioCodecId, audioDelay;
  bool stereoPresent = false;
  bool stereo = false;
};

// From the payload of a script tag. Nested values (the keyframe index and
// the like) are walked over without being stored, so a large index costs no
// memory.
MetaData ParseOnMetaData(std::span<const uint8_t> scriptPayload);

} // namespace flvlib
