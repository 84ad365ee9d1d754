#pragma once
// PNG pictures through Qt's reader and writer, with the size limit checked before decoding.
#include "vcl/ImageCodecSupport.h"

namespace kiv {

QImage decodePng(QByteArrayView data, QString *error = nullptr);
QByteArray encodePng(const QImage &image);

inline bool looksLikePng(QByteArrayView data)
{
    return data.size() >= 8 && data.first(8) == QByteArrayView("\x89PNG\r\n\x1A\n", 8);
}

} // namespace kiv
