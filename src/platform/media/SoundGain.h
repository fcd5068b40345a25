#pragma once

// The volume control, applied to the samples on their way to the device.

#include <QAudioFormat>

namespace media {

// The factor samples are multiplied by for a volume slider at volume (0..1,
// perceptual: half way sounds half as loud) and the mute switch.
double linearGain(double volume, bool muted);

// Multiplies bytes of interleaved samples (16-bit or float) by gain in place;
// 16-bit samples are clipped, not wrapped.
void applyGain(char *data, qint64 bytes, QAudioFormat::SampleFormat format, double gain);

} // namespace media
