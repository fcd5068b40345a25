#pragma once

// Where each of the last files played was left, and whether reopening one
// goes on from there: only a local file left more than ten seconds from its
// start and from its end; a stream never.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace app {

class TResumeList {
public:
  static constexpr int kMaxEntries = 300;
  // Closer than this to the start or the end, a file starts over.
  static constexpr int64_t kMarginMs = 10000;

  struct TEntry {
    QString Target;
    int64_t PositionMs = 0;
    bool operator==(const TEntry &) const = default;
  };

  // Notes where Target was left; a place near its start or end (or past it)
  // forgets it. The newest comes first; past kMaxEntries the oldest goes.
  // DurationMs 0 (unknown) keeps no end margin.
  void Remember(const QString &Target, int64_t PositionMs, int64_t DurationMs);
  void Forget(const QString &Target);
  // Where to go on from, when there is anywhere.
  std::optional<int64_t> ResumeAt(const QString &Target, int64_t DurationMs) const;

  const std::vector<TEntry> &Entries() const { return FEntries; }
  // From a stored list, newest first: entries that break the rules are left out.
  void Assign(const std::vector<TEntry> &Entries);

  static bool IsStream(const QString &Target);
  static bool Resumable(int64_t PositionMs, int64_t DurationMs);

private:
  std::vector<TEntry> FEntries; // newest first
};

} // namespace app
