#pragma once
// Single-byte Windows-1252 text, the encoding of every text in project files unless the stream
// marks it wide or UTF-8. The five bytes 1252 leaves undefined map to the control characters of
// the same code, so every byte sequence decodes and encodes back unchanged.
#include <QByteArray>
#include <QString>

QString AnsiToString(const char *data, qsizetype length);
inline QString AnsiToString(const QByteArray &bytes)
{
    return AnsiToString(bytes.constData(), bytes.size());
}
// Encodes text as Windows-1252; characters without a 1252 code become "?" and clear *exact.
QByteArray StringToAnsi(const QString &text, bool *exact = nullptr);
// Whether every character of the text has a Windows-1252 code.
bool IsAnsiText(const QString &text);
// The 1252 byte of one character, or -1.
int AnsiCodeOf(char16_t c);
