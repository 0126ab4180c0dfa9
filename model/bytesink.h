#pragma once

#include <QByteArrayView>

#include <functional>

// Takes bytes in order, piece by piece; false when it could not take them.
using ByteSink = std::function<bool(QByteArrayView)>;
// Hands its bytes in order to the sink it is given; false when the sink refused a piece.
using ByteSource = std::function<bool(const ByteSink &)>;
