// A minimal writer of uncompressed AVI files (RIFF, one video stream of
// 24-bit DIB frames), enough for the animation the stop window plays.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace bb::artwork {

// Writes the frames (all the same size) at `framesPerSecond`; false on I/O error.
bool writeAvi(const QString& path, const std::vector<QImage>& frames, int framesPerSecond);

} // namespace bb::artwork
