#pragma once
// Texts in project files are single-byte Windows-1252. These two functions are the one place
// where such bytes turn into QString and back.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kiv {

// Decodes Windows-1252 bytes. Every byte maps to one character, so decoding then encoding
// gives back the same bytes.
QString DecodeAnsi(QByteArrayView bytes);

// Encodes to Windows-1252; characters the code page lacks are replaced by the encoder.
QByteArray EncodeAnsi(QStringView text);

} // namespace kiv
