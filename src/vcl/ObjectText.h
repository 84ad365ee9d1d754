#pragma once
// The standard text form of component streams, both ways:
//
//   object Form1: TForm1            (inherited / inline; "object TClass" when unnamed;
//     Left = 192                     a child position as "object B: TButton [2]")
//     Caption = 'It''s'#13#10'ok'   strings: quoted runs, #n for other characters
//     Font.Style = [fsBold, fsItalic]
//     Lines.Strings = (              lists
//       'a'
//       'b')
//     Data = {                       binary as hexadecimal, 32 bytes a line
//       0A000000FF}
//     Items = <                      collections
//       item
//         Name = 'x'
//       end>
//     Ratio = 0.5   Scale = 1.5s   Price = 123400c   When = 45000.5d
//   end
//
// Strings of value type string/long string are written byte by byte (#n = the byte), wide and
// UTF-8 strings by character (#n = the UTF-16 code). Reading text back, a string whose #n codes
// are all below 256 and whose other characters have a Windows-1252 code becomes a single-byte
// string, anything else a wide string. Extended values always carry a "." or an exponent, so
// they read back as floats; currency is written as value times 10000 with "c", as the original
// framework does. Our text reads back into the same bytes except for wide strings that fit in
// single bytes (they come back as single-byte strings with the same characters) and UTF-8
// strings (they come back as strings of the same text).
#include <QByteArray>
#include <QList>
#include <QString>

// Ascii: every character outside printable ASCII as a #n code, as the original framework writes.
// Readable (for texts people edit): visible characters beyond ASCII (umlauts, the euro sign)
// stand as themselves and the result is UTF-8; it reads back into the same values.
enum class TTextFormChars { Ascii, Readable };

// Binary component stream ("TPF0" ...) to text. Raises EReadError (or another Exception) for a
// broken stream.
QByteArray ObjectBinaryToText(const QByteArray &binary, TTextFormChars chars = TTextFormChars::Ascii);
// Text form to binary component stream. Raises EParserError with the line for bad text.
QByteArray ObjectTextToBinary(const QString &text);
// A text of one or more objects one after another: each object as a stream of its own.
QList<QByteArray> ObjectTextToBinaries(const QString &text);
