#include "model/canvas.h"

qint64 cellCountFor(qint64 width, qint64 height) {
    return (width >= 1 && height >= 1) ? width * height : 1;
}

Result<qint32> widthFromVariant(const QVariant &width) {
    bool ok = false;
    qint32 value = 0;
    if (width.typeId() == QMetaType::QString) {
        value = width.toString().trimmed().toInt(&ok);
    } else {
        const qlonglong wide = width.toLongLong(&ok);
        ok = ok && wide >= INT32_MIN && wide <= INT32_MAX;
        value = static_cast<qint32>(wide);
    }
    if (!ok)
        return Failure{QStringLiteral("幅「%1」は整数ではありません。").arg(width.toString())};
    return value;
}

Result<> Canvas::rebuild(const QVariant &width, qint32 height) {
    const Result<qint32> w = widthFromVariant(width);
    if (!w)
        return w.failure();
    if (w.value() < 0 || height < 0)
        return Failure{
            QStringLiteral("画像の大きさ %1 × %2 は負の値です。").arg(w.value()).arg(height)};
    const qint64 count = cellCountFor(w.value(), height);
    if (!fitsCanvas(w.value(), height))
        return Failure{tooManyCells(w.value(), height)};
    const Color first = m_cells.first();
    m_width = w.value();
    m_height = height;
    m_cells.fill(first, static_cast<qsizetype>(count));
    return {};
}

Result<Canvas> Canvas::sized(const QVariant &width, qint32 height, Color fill, Color background) {
    Canvas canvas;
    canvas.m_cells[0] = fill;
    canvas.m_background = background;
    if (Result<> rebuilt = canvas.rebuild(width, height); !rebuilt)
        return rebuilt.failure();
    return canvas;
}
