#pragma once
// Pictures whose every pixel tells where it came from, and a surface to draw them on.
#include "vcl/Graphics.h"
#include "vcl/Picture.h"

#include <QImage>
#include <memory>

namespace kivtest {

constexpr QRgb Background = 0xFF102030;

// Pixel (x, y) of a coded picture.
inline QRgb CodedPixel(int x, int y)
{
    return qRgb((x * 4) & 0xFF, (y * 4) & 0xFF, 0x80);
}

inline QImage CodedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, CodedPixel(x, y));
    return image;
}

// Puts a bitmap of the image into the picture.
inline void SetPictureImage(TPicture &picture, const QImage &image)
{
    TBitmap bitmap;
    bitmap.SetImage(image);
    picture.SetGraphic(&bitmap);
}

// A width x height surface filled with Background.
inline std::unique_ptr<TBitmap> Surface(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Background);
    bitmap->SetImage(image);
    return bitmap;
}

inline QRgb PixelAt(TBitmap &surface, int x, int y)
{
    return surface.Image().pixel(x, y) | 0xFF000000;
}

} // namespace kivtest
