/*
 * Reads and writes the project payload appended to an executable. AppendPayload writes each file
 * as a directory entry after the executable's last byte, then the "END" entry and the fixed-size
 * trailer that EncodeExeTrailer builds. A reader calls ReadExeTrailer for the directory offset,
 * then ReadPayloadDirectory to list the entries with the file offset of each data length, then
 * ReadPayloadData per entry, which reads that length again. Every length is checked against the
 * bytes that precede the trailer.
 */
#include "ExePayload.h"

#include "vcl/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <optional>

namespace {

// Its 11 bytes fill trailer offsets 0 to 10; the directory offset follows at 11.
const QByteArray TrailerMagic = QByteArrayLiteral("\x0A" "KIV3EXERES");
constexpr int ProjectNameField = 101; // length byte and up to 100 characters
const QByteArray EndName = QByteArrayLiteral("END");

QString FromWindows1252(const QByteArray &bytes)
{
    return kiv::DecodeAnsi(bytes);
}

// Windows-1252 bytes of `text`, or nothing when a character has no place in that code page.
std::optional<QByteArray> ToWindows1252(const QString &text)
{
    // The round trip detects characters that EncodeAnsi had to replace: when decoding the bytes
    // does not give `text` back, the text has no exact Windows-1252 form.
    const QByteArray bytes = kiv::EncodeAnsi(text);
    if (kiv::DecodeAnsi(bytes) != text)
        return std::nullopt;
    return bytes;
}

bool ReadInt32(QIODevice &file, qint32 &value)
{
    char bytes[4];
    if (file.read(bytes, 4) != 4)
        return false;
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

void PutInt32(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QString Missing(const QString &name)
{
    return QStringLiteral("Datei \"%1\" nicht gefunden!").arg(name);
}

} // namespace

namespace kiv {

bool ReadExeTrailer(QIODevice &file, TKivExeTrailer &trailer)
{
    const qint64 size = file.size();
    if (size < ExeTrailerSize || !file.seek(size - ExeTrailerSize))
        return false;
    const QByteArray bytes = file.read(ExeTrailerSize);
    if (bytes.size() != ExeTrailerSize || !bytes.startsWith(TrailerMagic))
        return false;
    const char *at = bytes.constData();
    trailer.DirectoryOffset = qFromLittleEndian<qint32>(at + 11);
    // The length byte can claim up to 255, but the name field holds 100 bytes, so a larger value
    // is cut to 100.
    const int nameLength = qMin(int(quint8(at[15])), ProjectNameField - 1);
    trailer.ProjectFile = FromWindows1252(QByteArray(at + 16, nameLength));
    // Window mode and position are 32-bit fields on disk; only their low byte is read.
    trailer.WinMode = quint8(at[116]);
    trailer.WinPos = quint8(at[120]);
    trailer.OnTop = at[124] != 0;
    trailer.OneInstance = at[125] != 0;
    return true;
}

QByteArray EncodeExeTrailer(const TKivExeTrailer &trailer)
{
    QByteArray bytes(ExeTrailerSize, '\0');
    char *at = bytes.data();
    memcpy(at, TrailerMagic.constData(), size_t(TrailerMagic.size()));
    qToLittleEndian<qint32>(qint32(trailer.DirectoryOffset), at + 11);
    // A name Windows-1252 cannot hold is written as empty, and a longer one is cut after 100
    // bytes.
    const QByteArray name = ToWindows1252(trailer.ProjectFile).value_or(QByteArray()).left(ProjectNameField - 1);
    at[15] = char(quint8(name.size()));
    memcpy(at + 16, name.constData(), size_t(name.size()));
    qToLittleEndian<qint32>(qint32(trailer.WinMode), at + 116);
    qToLittleEndian<qint32>(qint32(trailer.WinPos), at + 120);
    at[124] = trailer.OnTop ? 1 : 0;
    at[125] = trailer.OneInstance ? 1 : 0;
    return bytes;
}

bool ReadPayloadDirectory(QIODevice &file, qint64 directoryOffset, QList<TKivPayloadEntry> &entries)
{
    // end is the first trailer byte; no name or data may reach past it.
    const qint64 end = file.size() - ExeTrailerSize;
    if (directoryOffset < 0 || directoryOffset > end || !file.seek(directoryOffset))
        return false;
    while (true) {
        qint32 nameLength = 0;
        if (file.pos() + 4 > end || !ReadInt32(file, nameLength))
            return false;
        // Checking before the read keeps a corrupt length from requesting more bytes than lie
        // before the trailer.
        if (nameLength < 0 || nameLength > end - file.pos())
            return false;
        const QByteArray name = file.read(nameLength);
        if (name.size() != nameLength)
            return false;
        if (name == EndName)
            return true;
        TKivPayloadEntry entry;
        entry.Name = FromWindows1252(name);
        // The position of the data length, not of the data, is kept; ReadPayloadData reads the
        // length from there again.
        entry.LengthOffset = file.pos();
        qint32 dataLength = 0;
        if (file.pos() + 4 > end || !ReadInt32(file, dataLength))
            return false;
        if (dataLength < 0 || dataLength > end - file.pos())
            return false;
        entry.DataLength = dataLength;
        if (!file.seek(file.pos() + dataLength))
            return false;
        entries.append(entry);
    }
}

bool ReadPayloadData(QIODevice &file, const TKivPayloadEntry &entry, QByteArray &data)
{
    const qint64 end = file.size() - ExeTrailerSize;
    qint32 length = 0;
    if (entry.LengthOffset < 0 || entry.LengthOffset + 4 > end || !file.seek(entry.LengthOffset) ||
        !ReadInt32(file, length) || length < 0 || length > end - file.pos())
        return false;
    data = file.read(length);
    return data.size() == length;
}

bool AppendPayload(QIODevice &out, const QStringList &files, TKivExeTrailer trailer, QString &error)
{
    // The directory starts where the executable ends; the format stores this offset as a signed
    // 32-bit value.
    trailer.DirectoryOffset = out.size();
    if (trailer.DirectoryOffset > std::numeric_limits<qint32>::max()) {
        error = QStringLiteral("Das Programm ist zu groß für angehängte Projektdateien.");
        return false;
    }
    if (!out.seek(out.size()))
        return false;

    QSet<QString> names;
    // total follows the offset at which the next entry would end: each entry adds 8 bytes for its
    // two length fields plus name and data, so a 1000-byte file "a.kiv" at offset 2000000 brings
    // it to 2001013.
    qint64 total = trailer.DirectoryOffset;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = Missing(path);
            return false;
        }
        const QString name = QFileInfo(path).fileName();
        const std::optional<QByteArray> encodedName = ToWindows1252(name);
        // A file named "END" would be taken for the end marker on reading; the name is refused in
        // any letter case.
        if (!encodedName || name.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) {
            error = QStringLiteral("Dateiname \"%1\" ist nicht erlaubt!").arg(name);
            return false;
        }
        if (names.contains(name.toCaseFolded())) {
            error = QStringLiteral("Dateiname \"%1\" kommt mehrfach vor!").arg(name);
            return false;
        }
        names.insert(name.toCaseFolded());
        const QByteArray data = file.readAll();
        total += 8 + encodedName->size() + data.size();
        // A size mismatch means the file was not read whole.
        if (data.size() != file.size() || total > std::numeric_limits<qint32>::max()) {
            error = QStringLiteral("Datei \"%1\" kann nicht angehängt werden!").arg(path);
            return false;
        }
        QByteArray entry;
        PutInt32(entry, qint32(encodedName->size()));
        entry.append(*encodedName);
        PutInt32(entry, qint32(data.size()));
        if (out.write(entry) != entry.size() || out.write(data) != data.size())
            return false;
    }
    QByteArray end;
    PutInt32(end, qint32(EndName.size()));
    end.append(EndName);
    end.append(EncodeExeTrailer(trailer));
    return out.write(end) == end.size();
}

} // namespace kiv
