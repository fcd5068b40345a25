#include "FlvAmf0.h"

#include <bit>
#include <cstring>

namespace flvlib {

const char *Amf0ErrorText(Amf0Error e) {
  switch (e) {
  case Amf0Error::None:
    return "no error";
  case Amf0Error::Truncated:
    return "value runs past the end of the data";
  case Amf0Error::BadType:
    return "unknown or misplaced type marker";
  case Amf0Error::TooDeep:
    return "objects nested too deeply";
  }
  return "unknown error";
}

const Amf0Value *Amf0Value::find(std::string_view name) const {
  for (size_t i = 0; i < names.size() && i < items.size(); ++i)
    if (names[i] == name)
      return &items[i];
  return nullptr;
}

namespace {

class Parser {
public:
  explicit Parser(std::span<const uint8_t> data) : d_(data) {}

  // out null: walk over the value and keep nothing.
  bool value(Amf0Value *out, int depth) {
    uint8_t marker;
    if (!u8(marker))
      return false;
    const auto type = static_cast<Amf0Type>(marker);
    if (out)
      out->type = type;
    switch (type) {
    case Amf0Type::Number:
      return number(out ? &out->number : nullptr);
    case Amf0Type::Boolean: {
      uint8_t b;
      if (!u8(b))
        return false;
      if (out)
        out->boolean = b != 0;
      return true;
    }
    case Amf0Type::String:
      return string16(out ? &out->text : nullptr);
    case Amf0Type::LongString:
    case Amf0Type::XmlDocument:
      return string32(out ? &out->text : nullptr);
    case Amf0Type::Null:
    case Amf0Type::Undefined:
    case Amf0Type::Unsupported:
      return true;
    case Amf0Type::Reference: {
      uint32_t r;
      if (!u16(r))
        return false;
      if (out)
        out->reference = static_cast<uint16_t>(r);
      return true;
    }
    case Amf0Type::Date: {
      uint32_t tz;
      if (!number(out ? &out->number : nullptr) || !u16(tz))
        return false;
      if (out)
        out->timezone = static_cast<int16_t>(static_cast<uint16_t>(tz));
      return true;
    }
    case Amf0Type::Object:
      return properties(out, depth);
    case Amf0Type::TypedObject:
      if (!string16(out ? &out->text : nullptr))
        return false;
      return properties(out, depth);
    case Amf0Type::EcmaArray: {
      uint32_t count; // a hint only; the end marker ends the array
      if (!u32(count))
        return false;
      return properties(out, depth);
    }
    case Amf0Type::StrictArray: {
      uint32_t count;
      if (!u32(count))
        return false;
      if (depth + 1 > kAmf0MaxDepth)
        return fail(Amf0Error::TooDeep);
      // Every element takes at least one byte: the count cannot make us
      // reserve more than the data could hold.
      if (out)
        out->items.reserve(std::min<size_t>(count, remaining()));
      for (uint32_t i = 0; i < count; ++i) {
        Amf0Value *item = nullptr;
        if (out)
          item = &out->items.emplace_back();
        if (!value(item, depth + 1))
          return false;
      }
      return true;
    }
    case Amf0Type::ObjectEnd:
    case Amf0Type::MovieClip:
    case Amf0Type::RecordSet:
    case Amf0Type::AvmPlus:
    default:
      return fail(Amf0Error::BadType);
    }
  }

  // Name/value pairs up to the empty name and the object end marker.
  bool properties(Amf0Value *out, int depth) {
    if (depth + 1 > kAmf0MaxDepth)
      return fail(Amf0Error::TooDeep);
    for (;;) {
      std::string name;
      if (!string16(out ? &name : nullptr))
        return false;
      if (lastLen_ == 0) {
        if (remaining() == 0)
          return fail(Amf0Error::Truncated);
        if (d_[pos_] == static_cast<uint8_t>(Amf0Type::ObjectEnd)) {
          ++pos_;
          return true;
        }
        // Some writers use an empty name for a real property; a value after
        // it is read like any other.
      }
      Amf0Value *item = nullptr;
      if (out) {
        out->names.push_back(std::move(name));
        item = &out->items.emplace_back();
      }
      if (!value(item, depth + 1))
        return false;
    }
  }

  bool string16(std::string *out) {
    uint32_t len;
    return u16(len) && bytes(len, out);
  }
  bool string32(std::string *out) {
    uint32_t len;
    return u32(len) && bytes(len, out);
  }

  bool number(double *out) {
    uint32_t hi, lo;
    if (!u32(hi) || !u32(lo))
      return false;
    if (out)
      *out = std::bit_cast<double>((uint64_t(hi) << 32) | lo);
    return true;
  }

  bool u8(uint8_t &v) {
    if (remaining() < 1)
      return fail(Amf0Error::Truncated);
    v = d_[pos_++];
    return true;
  }
  bool u16(uint32_t &v) {
    if (remaining() < 2)
      return fail(Amf0Error::Truncated);
    v = (uint32_t(d_[pos_]) << 8) | d_[pos_ + 1];
    pos_ += 2;
    return true;
  }
  bool u32(uint32_t &v) {
    if (remaining() < 4)
      return fail(Amf0Error::Truncated);
    v = (uint32_t(d_[pos_]) << 24) | (uint32_t(d_[pos_ + 1]) << 16) |
        (uint32_t(d_[pos_ + 2]) << 8) | d_[pos_ + 3];
    pos_ += 4;
    return true;
  }
  bool bytes(uint32_t len, std::string *out) {
    lastLen_ = len;
    if (remaining() < len)
      return fail(Amf0Error::Truncated);
    if (out)
      out->assign(reinterpret_cast<const char *>(d_.data() + pos_), len);
    pos_ += len;
    return true;
  }

  bool fail(Amf0Error e) {
    if (error_ == Amf0Error::None)
      error_ = e;
    return false;
  }
  size_t remaining() const { return d_.size() - pos_; }
  size_t pos() const { return pos_; }
  Amf0Error error() const { return error_; }

  // Reads the name and marker of the next property of an object or array;
  // false at its end or on an error.
  bool nextProperty(std::string_view &name, bool &atEnd) {
    uint32_t len;
    atEnd = false;
    if (!u16(len))
      return false;
    if (remaining() < len)
      return fail(Amf0Error::Truncated);
    name = std::string_view(reinterpret_cast<const char *>(d_.data() + pos_), len);
    pos_ += len;
    if (len == 0 && remaining() > 0 && d_[pos_] == static_cast<uint8_t>(Amf0Type::ObjectEnd)) {
      ++pos_;
      atEnd = true;
      return false;
    }
    return true;
  }
  uint8_t peekMarker() const { return remaining() ? d_[pos_] : 0xFF; }

private:
  std::span<const uint8_t> d_;
  size_t pos_ = 0;
  uint32_t lastLen_ = 0;
  Amf0Error error_ = Amf0Error::None;
};

} // namespace

Amf0Result ParseAmf0(std::span<const uint8_t> data) {
  Amf0Result r;
  Parser p(data);
  while (p.remaining() > 0) {
    Amf0Value &v = r.values.emplace_back();
    if (!p.value(&v, 0))
      break;
    r.consumed = p.pos();
  }
  r.error = p.error();
  return r;
}

MetaData ParseOnMetaData(std::span<const uint8_t> scriptPayload) {
  MetaData m;
  Parser p(scriptPayload);
  Amf0Value name;
  if (!p.value(&name, 0) || (name.type != Amf0Type::String && name.type != Amf0Type::LongString) ||
      name.text != "onMetaData") {
    m.error = p.error();
    return m;
  }
  const uint8_t marker = p.peekMarker();
  uint8_t skipped;
  p.u8(skipped);
  if (marker == static_cast<uint8_t>(Amf0Type::EcmaArray)) {
    uint32_t count;
    if (!p.u32(count)) {
      m.error = p.error();
      return m;
    }
  } else if (marker != static_cast<uint8_t>(Amf0Type::Object)) {
    m.error = marker == 0xFF ? Amf0Error::Truncated : Amf0Error::BadType;
    return m;
  }
  m.found = true;
  std::string_view key;
  bool atEnd = false;
  while (p.nextProperty(key, atEnd)) {
    const uint8_t t = p.peekMarker();
    MetaData::Number *num = nullptr;
    if (key == "duration")
      num = &m.duration;
    else if (key == "width")
      num = &m.width;
    else if (key == "height")
      num = &m.height;
    else if (key == "videodatarate")
      num = &m.videoDataRate;
    else if (key == "audiodatarate")
      num = &m.audioDataRate;
    else if (key == "framerate")
      num = &m.frameRate;
    else if (key == "audiosamplerate")
      num = &m.audioSampleRate;
    else if (key == "audiosamplesize")
      num = &m.audioSampleSize;
    else if (key == "videocodecid")
      num = &m.videoCodecId;
    else if (key == "audiocodecid")
      num = &m.audioCodecId;
    else if (key == "audiodelay")
      num = &m.audioDelay;
    const bool isStereo = key == "stereo";
    if ((num || isStereo) && (t == uint8_t(Amf0Type::Number) || t == uint8_t(Amf0Type::Boolean))) {
      Amf0Value v;
      if (!p.value(&v, 1))
        break;
      const double d = v.type == Amf0Type::Number ? v.number : (v.boolean ? 1.0 : 0.0);
      if (isStereo) {
        m.stereoPresent = true;
        m.stereo = v.type == Amf0Type::Boolean ? v.boolean : d != 0;
      } else if (v.type == Amf0Type::Number) {
        // The first of a duplicated name counts, as in an object lookup.
        if (!num->present)
          *num = {true, d};
      }
      continue;
    }
    if (!p.value(nullptr, 1))
      break;
  }
  m.error = p.error();
  return m;
}

} // namespace flvlib
