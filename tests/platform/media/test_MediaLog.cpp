#include "FfmpegLibs.h"
#include "MediaLog.h"
#include "PlayerHarness.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

struct Logged {
  QtMsgType type;
  QString category;
  QString text;
};

// Collects what reaches Qt's log while it lives.
class LogCapture {
public:
  LogCapture() {
    s_self = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() {
    qInstallMessageHandler(m_previous);
    s_self = nullptr;
  }
  std::vector<Logged> lines() {
    std::lock_guard g(m_mutex);
    return m_lines;
  }
  bool has(QtMsgType type, const QString &category, const QString &part) {
    for (const Logged &l : lines())
      if (l.type == type && l.category == category && l.text.contains(part))
        return true;
    return false;
  }

private:
  static void handle(QtMsgType type, const QMessageLogContext &ctx, const QString &text) {
    std::lock_guard g(s_self->m_mutex);
    s_self->m_lines.push_back({type, QString::fromUtf8(ctx.category), text});
  }
  static inline LogCapture *s_self = nullptr;
  QtMessageHandler m_previous = nullptr;
  std::mutex m_mutex;
  std::vector<Logged> m_lines;
};

struct LevelCase {
  const char *name;
  int avLevel;
  QtMsgType type;
};

class FfmpegLogLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(FfmpegLogLevels, ReachOvMediaAtTheMatchingLevel) {
  media::MediaPlayer player; // starts loading FFmpeg, which routes its log
  ASSERT_TRUE(media::ffmpeg::waitUntilLoaded().isEmpty());
  QLoggingCategory::setFilterRules(QStringLiteral("ov.media.debug=true\nov.media.info=true"));
  const int oldLevel = av_log_get_level();
  av_log_set_level(AV_LOG_DEBUG);
  LogCapture log;
  // FFmpeg writes one line in pieces; it arrives as one.
  av_log(nullptr, GetParam().avLevel, "first half, ");
  av_log(nullptr, GetParam().avLevel, "second half %d\n", 42);
  av_log_set_level(oldLevel);
  QLoggingCategory::setFilterRules(QString());
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].type, GetParam().type);
  EXPECT_EQ(lines[0].category, QStringLiteral("ov.media"));
  EXPECT_EQ(lines[0].text, QStringLiteral("ffmpeg: first half, second half 42"));
}

INSTANTIATE_TEST_SUITE_P(Table, FfmpegLogLevels,
                         ::testing::Values(LevelCase{"Fatal", AV_LOG_FATAL, QtCriticalMsg},
                                           LevelCase{"Error", AV_LOG_ERROR, QtWarningMsg},
                                           LevelCase{"Warning", AV_LOG_WARNING, QtWarningMsg},
                                           LevelCase{"Info", AV_LOG_INFO, QtInfoMsg},
                                           LevelCase{"Verbose", AV_LOG_VERBOSE, QtDebugMsg}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(FfmpegLog, BelowFfmpegsLevelNothingIsFormatted) {
  media::MediaPlayer player;
  ASSERT_TRUE(media::ffmpeg::waitUntilLoaded().isEmpty());
  const int oldLevel = av_log_get_level();
  av_log_set_level(AV_LOG_ERROR);
  LogCapture log;
  av_log(nullptr, AV_LOG_INFO, "chatter\n");
  av_log_set_level(oldLevel);
  EXPECT_TRUE(log.lines().empty());
}

TEST(MediaLog, AFailedOpenIsLoggedUnderOvMedia) {
  LogCapture log;
  mediatest::Harness h;
  h.player.open(QStringLiteral("/nonexistent/dir/clip.flv"));
  ASSERT_TRUE(h.waitUntil([&] { return h.failed.count() > 0; }));
  EXPECT_TRUE(log.has(QtWarningMsg, QStringLiteral("ov.media"), QStringLiteral("open of")));
  EXPECT_TRUE(log.has(QtWarningMsg, QStringLiteral("ov.media"), QStringLiteral("File not found.")));
}

TEST(MediaLog, NoLineHoldsAUrlsPassword) {
  LogCapture log;
  // Every line, FFmpeg's own included, as when the user asks for them all.
  QLoggingCategory::setFilterRules(QStringLiteral("ov.media.debug=true\nov.media.info=true"));
  {
    mediatest::Harness h;
    ASSERT_TRUE(media::ffmpeg::waitUntilLoaded().isEmpty());
    const int oldLevel = av_log_get_level();
    av_log_set_level(AV_LOG_DEBUG);
    // Nothing listens on port 1: the open fails after FFmpeg named the URL.
    h.player.open(QStringLiteral("http://user:s3cret@127.0.0.1:1/clip.flv"));
    const bool failed = h.waitUntil([&] { return h.failed.count() > 0; });
    av_log_set_level(oldLevel);
    ASSERT_TRUE(failed);
  }
  QLoggingCategory::setFilterRules(QString());
  EXPECT_TRUE(log.has(QtWarningMsg, QStringLiteral("ov.media"),
                      QStringLiteral("http://user@127.0.0.1:1/clip.flv")));
  for (const Logged &l : log.lines())
    EXPECT_FALSE(l.text.contains(QLatin1String("s3cret"))) << l.text.toStdString();
}

} // namespace
