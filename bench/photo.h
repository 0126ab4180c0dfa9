#pragma once

#include <QImage>
#include <QRandomGenerator>
#include <QtMath>

#include <algorithm>

namespace bench {

// A landscape made up as a photo would show it: a sky lighter towards the horizon, a sun, two
// rows of hills with grass of many shades, and sensor noise, so that its colours are as many
// and as smooth as a real photo's.
inline QImage generatedPhoto(int width, int height, quint32 seed = 7) {
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    const double sunX = 0.72 * width;
    const double sunY = 0.28 * height;
    const double sunR = 0.07 * height;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double v = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double far = 0.55 + 0.06 * qSin(u * 9.0) + 0.03 * qSin(u * 23.0 + 1.0);
            const double near = 0.72 + 0.08 * qSin(u * 5.0 + 2.0) + 0.02 * qSin(u * 41.0);
            double r, g, b;
            if (v > near) { // grass in the light, darker with depth and in stripes
                const double shade = 0.55 + 0.35 * qSin(u * 60.0 + v * 30.0) * qSin(v * 90.0);
                r = 60 + 50 * shade;
                g = 120 + 70 * shade - 40 * (v - near);
                b = 40 + 20 * shade;
            } else if (v > far) { // hills farther away, bluer
                const double shade = (v - far) / std::max(0.01, near - far);
                r = 70 + 40 * shade;
                g = 110 + 40 * shade;
                b = 120 - 40 * shade;
            } else { // sky from deep blue to pale at the horizon, and the sun
                const double t = v / std::max(0.01, far);
                r = 70 + 150 * t;
                g = 130 + 100 * t;
                b = 220 + 25 * t;
                const double d = qSqrt((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY));
                if (d < sunR) {
                    r = 255, g = 240, b = 190;
                } else if (d < 3 * sunR) {
                    const double glow = 1 - (d - sunR) / (2 * sunR);
                    r += (255 - r) * glow * 0.6, g += (240 - g) * glow * 0.5;
                }
            }
            const int noise = int(random.bounded(13)) - 6;
            const auto c = [noise](double value) { return std::clamp(int(value) + noise, 0, 255); };
            line[x] = qRgb(c(r), c(g), c(b));
        }
    }
    return image;
}

} // namespace bench
