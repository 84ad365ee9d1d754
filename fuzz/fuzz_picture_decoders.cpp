// libFuzzer target: arbitrary bytes as picture files of every format and as a picture's
// "Data" property. Decoding may fail; it must never crash, hang or allocate without bound.
#include "vcl/BmpCodec.h"
#include "vcl/GifCodec.h"
#include "vcl/IcoCodec.h"
#include "vcl/JpegCodec.h"
#include "vcl/Picture.h"

#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureGuiApplication();

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    kiv::decodeBmp(bytes);
    kiv::decodeIconDib(bytes);
    kiv::decodeIco(bytes);
    kiv::decodeJpeg(bytes);
    kiv::GifAnimation gif;
    kiv::decodeGif(bytes, &gif);
    try {
        TPicture picture;
        picture.ReadData(bytes);
    } catch (const Exception &) {
    }
    return 0;
}
