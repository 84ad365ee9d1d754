#pragma once
// JPEG pictures through libjpeg: decoding from memory and encoding for pictures that were
// made or changed in the program. Errors inside the library come back as an error text,
// never as a crash or an exit.
#include "vcl/ImageCodecSupport.h"

namespace kiv {

struct JpegDetails
{
    bool grayscale = false;
    bool progressive = false;
};

// Always RGB32 (grey, YCbCr and CMYK files are converted).
QImage decodeJpeg(QByteArrayView data, QString *error = nullptr, JpegDetails *details = nullptr);

// Baseline JPEG of the image at the given quality (1..100).
QByteArray encodeJpeg(const QImage &image, int quality = 90, bool grayscale = false);

inline bool looksLikeJpeg(QByteArrayView data)
{
    return data.size() >= 3 && quint8(data[0]) == 0xFF && quint8(data[1]) == 0xD8 && quint8(data[2]) == 0xFF;
}

} // namespace kiv
