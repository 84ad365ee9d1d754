// Loading and saving graphics: files, the graphics' own data and their part of a picture's
// "Data" property. (The rest of TGraphic and TBitmap lives in Graphics.cpp and Bitmap.cpp.)
#include "Graphics.h"

#include "BmpCodec.h"
#include "Filer.h"
#include "GIFImage.h"
#include "GraphicFormats.h"
#include "IcoCodec.h"
#include "ImageCodecSupport.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "SafeSave.h"

#include <QFile>
#include "vcl/SafeSave.h"

// Moves graphics between files, raw byte arrays and a picture's streamed "Data" property, with
// every path going through the virtual pair LoadFromData and SaveToData. A file is read whole and
// handed to LoadFromData; saving serialises through SaveToData and writes with kiv::SaveFileBytes.
// ReadData first passes the bytes through GraphicPayload, which strips an optional 32-bit size
// prefix. The base class rejects every load with EInvalidGraphic and saves nothing, so a subclass
// has to override both. TBitmap decodes BMP itself and other detected formats into a bitmap, keeps
// the loaded BMP bytes to give back on save, and writes its Data with a size prefix.
void TGraphic::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(fileName));
    LoadFromData(file.readAll());
}

void TGraphic::SaveToFile(const QString &fileName)
{
    const QByteArray data = SaveToData();
    if (!kiv::SaveFileBytes(fileName, data))
        throw EFCreateError(QStringLiteral("Datei %1 kann nicht erstellt werden").arg(fileName));
}

void TGraphic::LoadFromData(const QByteArray &)
{
    throw EInvalidGraphic(QStringLiteral("%1 kann nicht geladen werden").arg(ClassName()));
}

QByteArray TGraphic::SaveToData()
{
    return {};
}

void TGraphic::ReadData(const QByteArray &data)
{
    LoadFromData(GraphicPayload(data));
}

QByteArray TGraphic::WriteData()
{
    return SaveToData();
}

QImage TGraphic::ToImage()
{
    return {};
}

void TGraphic::DefineProperties(TFiler *Filer)
{
    TPersistent::DefineProperties(Filer);
    // The last argument is !Empty(), so whether the Data property takes part depends on the
    // graphic holding a picture.
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](const QByteArray &data) { ReadData(data); },
        [this]() { return WriteData(); }, !Empty());
}

// ---------------------------------------------------------------------------------------------
namespace {

// Bit counts without a case, such as 2 or 15, give pfCustom.
TPixelFormat pixelFormatForBits(int bits)
{
    switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfCustom;
    }
}

// Pictures of other formats that land in a bitmap (the first frame of an animation).
QImage decodeOtherFormat(const QByteArray &data, QString *error)
{
    switch (DetectGraphicFormat(data)) {
    case TGraphicFormat::Jpeg: return kiv::decodeJpeg(data, error);
    case TGraphicFormat::Png: return kiv::decodePng(data, error);
    case TGraphicFormat::Icon: return kiv::decodeIco(data, error);
    case TGraphicFormat::Gif: {
        kiv::GifAnimation gif;
        return kiv::decodeGif(data, &gif, error) ? gif.frames.front().image : QImage();
    }
    default: return {};
    }
}

} // namespace

void TBitmap::LoadFromData(const QByteArray &data)
{
    QString error;
    // Empty data clears the picture instead of raising.
    if (data.isEmpty()) {
        SetImage(QImage());
        return;
    }
    kiv::BmpDetails details;
    QImage image;
    if (DetectGraphicFormat(data) == TGraphicFormat::Bitmap) {
        image = kiv::decodeBmp(data, &error, &details);
    } else {
        image = decodeOtherFormat(data, &error);
        // Other formats carry no BMP bit count, so 32 is reported when the decoded image has alpha
        // and 24 otherwise.
        details.bitCount = image.hasAlphaChannel() ? 32 : 24;
    }
    if (image.isNull())
        throw EInvalidGraphic(error.isEmpty() ? QStringLiteral("Bitmap ist ungültig") : error);
    SetImage(image);
    FPixelFormat = pixelFormatForBits(details.bitCount);
    // Only BMP input is kept for SaveToData; a picture read from another format is encoded as BMP
    // on save.
    if (DetectGraphicFormat(data) == TGraphicFormat::Bitmap)
        FSourceData = data;
}

QByteArray TBitmap::SaveToData()
{
    if (!FSourceData.isEmpty())
        return FSourceData;
    return kiv::encodeBmp(FImage);
}

void TBitmap::ReadData(const QByteArray &data)
{
    LoadFromData(GraphicPayload(data));
}

QByteArray TBitmap::WriteData()
{
    const QByteArray file = SaveToData();
    QByteArray out;
    // The prefix is the BMP file's byte count, e.g. the value 1078 followed by a 1078-byte file.
    kiv::putU32(out, quint32(file.size()));
    return out + file;
}
