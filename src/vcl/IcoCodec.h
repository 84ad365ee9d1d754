#pragma once
// Icon and cursor files (.ico, .cur): a directory of images, each a DIB with an AND mask or a
// PNG. Pictures use the image the system would pick for a standard 32 x 32 icon.
#include "vcl/ImageCodecSupport.h"

#include <vector>

namespace kiv {

struct IconImage
{
    QImage image; // RGB32 or premultiplied ARGB
    int bitCount = 0;
};

// Every readable image of the file in directory order; false when none could be read.
bool decodeIcoImages(QByteArrayView data, std::vector<IconImage> *images, QString *error = nullptr);

// The image closest to 32 x 32, the deepest of those.
QImage decodeIco(QByteArrayView data, QString *error = nullptr);

// An icon file holding the image (32-bit DIB up to 256 pixels, PNG above).
QByteArray encodeIco(const QImage &image);

inline bool looksLikeIco(QByteArrayView data)
{
    return data.size() >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0;
}

} // namespace kiv
