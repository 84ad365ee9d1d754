/*
 * Turns Windows-1252 bytes into a QString and back, each direction through a Qt codec for that
 * code page.
 */
#include "vcl/Windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kiv {

QString DecodeAnsi(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

QByteArray EncodeAnsi(QStringView text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

} // namespace kiv
