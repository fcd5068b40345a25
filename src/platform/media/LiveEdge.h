#pragma once

// The pure decisions that keep a live stream near its live edge, apart from
// the threads so they can be tested as tables: when to play faster, when to
// jump ahead, and when to try the connection again after it dropped.

namespace media {

// Media buffered before a live stream starts and after a stall (seconds): a
// live stream is watched as it happens, not ten seconds late.
constexpr double kLiveBufferSec = 0.5;
// Buffered beyond this (seconds) a live stream plays faster ...
constexpr double kLiveCatchUpFromSec = 1.5;
// ... until it is down to this, which leaves room for the network's jitter.
constexpr double kLiveCatchUpUntilSec = 0.8;
// The faster speed: about the most that sound stretched at its own pitch
// bears without being noticed.
constexpr double kLiveCatchUpSpeed = 1.08;
// Buffered beyond this (seconds) it jumps to the newest key frame instead:
// catching up on that by speed would take a minute.
constexpr double kLiveJumpFromSec = 5.0;
// How often a dropped live stream is connected again before it is given up,
// and how long each attempt waits for an answer (seconds).
constexpr int kLiveReconnectTries = 4;
constexpr double kLiveReconnectTimeoutSec = 10.0;
// A live stream that sends nothing for this long (seconds) has dropped, even
// when its connection stays open: relays keep it open after the publisher
// went, and a network that lost the peer says nothing for minutes.
constexpr double kLiveSilenceSec = 15.0;

struct LiveDecision {
  double speed = 1.0; // media seconds per second, on top of the user's rate
  bool jump = false;  // to the newest key frame read
};

// What to do with aheadSec of media read but not played yet; catchingUp
// says whether it plays faster now (the speed holds until the lower bound).
LiveDecision decideLive(double aheadSec, bool catchingUp);

// The wait (seconds) before reconnect attempt `attempt` (1 for the first);
// negative once every attempt is used up. The waits grow, so a server that
// restarts gets time, and one that is gone is not hammered.
double reconnectDelaySec(int attempt);

} // namespace media
