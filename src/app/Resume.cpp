#include "Resume.h"

#include <StreamUrl.h>

#include <algorithm>

namespace app {

bool TResumeList::IsStream(const QString &Target) {
  return desktop::IsStreamUrl(Target);
}

bool TResumeList::Resumable(int64_t PositionMs, int64_t DurationMs) {
  if (PositionMs <= kMarginMs)
    return false;
  return DurationMs <= 0 || PositionMs < DurationMs - kMarginMs;
}

void TResumeList::Forget(const QString &Target) {
  std::erase_if(FEntries, [&](const TEntry &e) { return e.Target == Target; });
}

void TResumeList::Remember(const QString &Target, int64_t PositionMs, int64_t DurationMs) {
  if (Target.isEmpty() || IsStream(Target))
    return;
  Forget(Target);
  if (!Resumable(PositionMs, DurationMs))
    return;
  FEntries.insert(FEntries.begin(), {Target, PositionMs});
  if (FEntries.size() > size_t(kMaxEntries))
    FEntries.resize(size_t(kMaxEntries));
}

std::optional<int64_t> TResumeList::ResumeAt(const QString &Target, int64_t DurationMs) const {
  if (IsStream(Target))
    return std::nullopt;
  for (const TEntry &e : FEntries)
    if (e.Target == Target)
      return Resumable(e.PositionMs, DurationMs) ? std::optional(e.PositionMs) : std::nullopt;
  return std::nullopt;
}

void TResumeList::Assign(const std::vector<TEntry> &Entries) {
  FEntries.clear();
  for (const TEntry &e : Entries) {
    if (FEntries.size() >= size_t(kMaxEntries))
      break;
    const bool seen = std::any_of(FEntries.begin(), FEntries.end(),
                                  [&](const TEntry &f) { return f.Target == e.Target; });
    if (!seen && !e.Target.isEmpty() && !IsStream(e.Target) && Resumable(e.PositionMs, 0))
      FEntries.push_back(e);
  }
}

} // namespace app
