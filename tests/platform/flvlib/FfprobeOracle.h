#pragma once

// What ffprobe says about a file: the independent opinion the reader's
// values are checked against.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace ov::test {

struct ProbeFacts {
  bool ok = false;
  QString videoCodec, audioCodec; // ffprobe's codec names, empty when absent
  int width = 0, height = 0;
  double frameRate = 0;
  int sampleRate = 0, channels = 0, bitsPerSample = 0;
  double duration = 0;
  double audioFrame = 0; // duration of the first sound packet, seconds
};

inline double Rational(const QString &r) {
  const auto parts = r.split('/');
  if (parts.size() == 2 && parts[1].toDouble() != 0)
    return parts[0].toDouble() / parts[1].toDouble();
  return r.toDouble();
}

inline ProbeFacts Ffprobe(const std::string &path) {
  ProbeFacts f;
  QProcess p;
  // The first packet of each stream too, for the length of a sound frame.
  p.start("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-show_packets",
                      "-read_intervals", "%+#8", "-of", "json", QString::fromStdString(path)});
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    return f;
  const auto doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  for (const auto &sv : doc["streams"].toArray()) {
    const auto s = sv.toObject();
    if (s["codec_type"].toString() == "video") {
      f.videoCodec = s["codec_name"].toString();
      f.width = s["width"].toInt();
      f.height = s["height"].toInt();
      f.frameRate = Rational(s["avg_frame_rate"].toString());
    } else if (s["codec_type"].toString() == "audio") {
      f.audioCodec = s["codec_name"].toString();
      f.sampleRate = s["sample_rate"].toString().toInt();
      f.channels = s["channels"].toInt();
      f.bitsPerSample = s["bits_per_sample"].toInt();
    }
  }
  f.duration = doc["format"].toObject()["duration"].toString().toDouble();
  // FLV packets often carry no duration: the spacing of the first two
  // sound packets is the length of a sound frame.
  std::vector<double> audioTimes;
  for (const auto &pv : doc["packets"].toArray()) {
    const auto pk = pv.toObject();
    if (pk["codec_type"].toString() == "audio")
      audioTimes.push_back(pk["pts_time"].toString().toDouble());
  }
  if (audioTimes.size() >= 2)
    f.audioFrame = audioTimes[1] - audioTimes[0];
  f.ok = true;
  return f;
}

// The FLV codec numbers of ffprobe's codec names.
inline int FlvVideoId(const QString &name) {
  if (name == "flv1")
    return 2;
  if (name == "flashsv")
    return 3;
  if (name == "vp6f")
    return 4;
  if (name == "vp6a")
    return 5;
  if (name == "flashsv2")
    return 6;
  if (name == "h264")
    return 7;
  return -1;
}
inline int FlvAudioId(const QString &name, int sampleRate) {
  if (name == "adpcm_swf")
    return 1;
  if (name == "mp3")
    return sampleRate == 8000 ? 14 : 2;
  if (name == "pcm_s16le")
    return 3;
  if (name == "pcm_u8") // 8-bit PCM is the plain (platform-endian) id
    return 0;
  if (name == "nellymoser")
    return sampleRate == 16000 ? 4 : sampleRate == 8000 ? 5 : 6;
  if (name == "aac")
    return 10;
  if (name == "speex")
    return 11;
  return -1;
}

} // namespace ov::test
