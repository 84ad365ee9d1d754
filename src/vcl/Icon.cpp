/*
 * Plugs the icon codec into TImageGraphic; loading shows the image nearest 32 x 32.
 */
#include "Icon.h"

#include "IcoCodec.h"

TIcon::TIcon(QObject *parent) : TImageGraphic(parent) {}

QImage TIcon::Decode(const QByteArray &data, QString *error)
{
    return kiv::decodeIco(data, error);
}

QByteArray TIcon::Encode(const QImage &image)
{
    return kiv::encodeIco(image);
}

#include "moc_Icon.cpp"
