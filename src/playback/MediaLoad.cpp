#include "MediaLoad.h"

#include "MediaItem.h"

QString EscapeTarget(const QString &Target) {
  QString s = Target;
  s.replace(QStringLiteral("%"), QStringLiteral("%25"));
  s.replace(QStringLiteral("+"), QStringLiteral("%2B"));
  s.replace(QStringLiteral(" "), QStringLiteral("+"));
  s.replace(QStringLiteral("&"), QStringLiteral("%26"));
  return s;
}

void BuildLoadOptions(TPlayParam &Param, const QString &Target, const TFLVItem &Item,
                      bool AutoReplay) {
  Param.Clear();
  Param.AddString(QStringLiteral("targetClip"), EscapeTarget(Target));
  Param.AddBool(QStringLiteral("pauseAtFirstFrame"), false);
  Param.AddBool(QStringLiteral("fscEvent"), true);
  Param.AddBool(QStringLiteral("autoLoad"), true);
  Param.AddColor(QStringLiteral("panelColor"), kPanelColor);
  Param.AddBool(QStringLiteral("keepAspect"), true);
  Param.AddFloat(QStringLiteral("bufferTime"), 10);
  Param.AddBool(QStringLiteral("autoRewind"), AutoReplay);
  Param.AddInt(QStringLiteral("minWidth"), 240);
  if (!Item.IsUrl) {
    Param.AddInt(QStringLiteral("videoWidth"), Item.Info.Width);
    Param.AddInt(QStringLiteral("videoHeight"), Item.Info.Height);
  }
}
