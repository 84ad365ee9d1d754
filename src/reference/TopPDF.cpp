#include "reference/TopPDF.h"

#include "common/TTools.h"
#include "vcl/Graphics.h"
#include "vcl/SafeSave.h"
#include "vcl/SysUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <thread>
#include <vector>

#include <zlib.h>

using namespace kiv;

namespace {

const char *const FontNames[] = {
    "Helvetica",   "Helvetica-Bold",   "Helvetica-Oblique",   "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",     "Courier-Oblique",     "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",       "Times-Italic",        "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};
constexpr int FontCount = int(std::size(FontNames));

// Fixed object numbers; the pictures follow the resources.
constexpr int InfoObject = 1;
constexpr int ContentObject = 2;
constexpr int LengthObject = 3;
constexpr int OutlinesObject = 4;
constexpr int FirstFontObject = 5;
constexpr int PagesObject = FirstFontObject + FontCount; // 19
constexpr int ResourcesObject = PagesObject + 1;         // 20

QByteArray num(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray ref(int object)
{
    return num(object) + " 0 R";
}

} // namespace

namespace pdf {

QByteArray TextString(const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (!ascii) {
        // Non-ASCII (or control) characters: PDF's own single-byte encoding is not
        // Windows-1252, so such texts go as UTF-16 with a byte-order mark.
        QByteArray hex("<FEFF");
        for (QChar c : text)
            hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        return hex + '>';
    }
    QByteArray literal("(");
    for (QChar c : text) {
        const char ch = char(c.unicode());
        if (ch == '\\' || ch == '(' || ch == ')')
            literal += '\\';
        literal += ch;
    }
    return literal + ')';
}

QByteArray RgbRows(const QImage &picture)
{
    QImage image = picture;
    if (image.hasAlphaChannel()) {
        // See-through parts show the white of the paper.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    // Straight from the 32-bit rows into the packed ones: pictures are large, and a converted
    // copy of the whole image in between costs as much as the packing itself.
    const qsizetype width = image.width();
    QByteArray rows(width * 3 * image.height(), Qt::Uninitialized);
    char *out = rows.data();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (qsizetype x = 0; x < width; ++x) {
            *out++ = char(qRed(line[x]));
            *out++ = char(qGreen(line[x]));
            *out++ = char(qBlue(line[x]));
        }
    }
    return rows;
}

namespace {

// One piece of a stream compressed on its own: raw deflate blocks at the default level, primed
// with the 32 KB before it so matches reach back as in one pass; all but the last end with a
// flush to a byte boundary, so the pieces join into one valid stream.
bool deflatePiece(const char *Data, qsizetype Begin, qsizetype End, bool Last, QByteArray &Out)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok = true;
    if (Begin > 0) {
        const qsizetype from = std::max<qsizetype>(0, Begin - 32768);
        ok = deflateSetDictionary(&stream, reinterpret_cast<const Bytef *>(Data + from), uInt(Begin - from)) == Z_OK;
    }
    Out.resize(qsizetype(deflateBound(&stream, uLong(End - Begin))) + 16);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data + Begin));
    stream.avail_in = uInt(End - Begin);
    stream.next_out = reinterpret_cast<Bytef *>(Out.data());
    stream.avail_out = uInt(Out.size());
    if (ok) {
        const int result = deflate(&stream, Last ? Z_FINISH : Z_SYNC_FLUSH);
        ok = Last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    }
    Out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return ok;
}

} // namespace

QByteArray Deflate(const QByteArray &data)
{
    // Large pictures are compressed in pieces on all cores; the result is one zlib stream at
    // the default level, as a single pass would write it in form.
    constexpr qsizetype pieceMinimum = 512 * 1024;
    const qsizetype size = data.size();
    const int cores = std::max(1, QThread::idealThreadCount());
    const int count = int(std::clamp<qsizetype>(size / pieceMinimum, 1, cores));
    std::vector<QByteArray> pieces(static_cast<size_t>(count));
    std::vector<uLong> checksums(static_cast<size_t>(count), 0);
    std::vector<char> done(static_cast<size_t>(count), 0);
    auto piece = [&](int i) {
        const qsizetype begin = size * i / count;
        const qsizetype end = size * (i + 1) / count;
        done[size_t(i)] = deflatePiece(data.constData(), begin, end, i == count - 1, pieces[size_t(i)]);
        checksums[size_t(i)] = adler32(adler32(0, nullptr, 0),
                                       reinterpret_cast<const Bytef *>(data.constData() + begin), uInt(end - begin));
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < count; ++i)
        helpers.emplace_back(piece, i);
    piece(0);
    for (std::thread &helper : helpers)
        helper.join();
    if (std::find(done.cbegin(), done.cend(), 0) != done.cend())
        throw EInOutError(QStringLiteral("Daten können nicht komprimiert werden"));

    uLong checksum = checksums[0];
    qsizetype packedSize = 2 + 4;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            checksum = adler32_combine(checksum, checksums[size_t(i)], z_off_t(size * (i + 1) / count - size * i / count));
        packedSize += pieces[size_t(i)].size();
    }
    QByteArray packed;
    packed.reserve(packedSize);
    packed.append("\x78\x9C", 2); // deflate, 32 KB window, default level
    for (const QByteArray &p : pieces)
        packed += p;
    for (int shift = 24; shift >= 0; shift -= 8)
        packed += char((checksum >> shift) & 0xFF);
    return packed;
}

} // namespace pdf

TPrintPDF::TPrintPDF(TComponent *AOwner) : TComponent(AOwner) {}

TPrintPDF::~TPrintPDF()
{
    RemovePictureFiles();
}

void TPrintPDF::WriteLine(const QByteArray &line)
{
    FOutput += line;
    FOutput += "\r\n";
}

void TPrintPDF::WriteObjectLine(const QByteArray &line)
{
    FObject += line;
    FObject += "\r\n";
}

void TPrintPDF::BeginObject(int number)
{
    FObject.clear();
    WriteObjectLine(num(number) + " 0 obj");
}

// Appends the object to the file; the new size is where the next object (or the table) begins.
void TPrintPDF::EndObject()
{
    WriteObjectLine("endobj");
    FOutput += FObject;
    FObject.clear();
    FOffsets.append(FOutput.size());
    ++FObjectCount;
}

void TPrintPDF::RemovePictureFiles()
{
    for (const QString &name : std::as_const(FPictureFiles))
        QFile::remove(name);
    FPictureFiles.clear();
}

void TPrintPDF::BeginDoc()
{
    RemovePictureFiles();
    FOutput.clear();
    FObject.clear();
    FContent.clear();
    FOffsets.clear();
    FObjectCount = 0;
    FPageNumber = 1;

    WriteLine("%PDF-1.4");
    FOffsets.append(FOutput.size());

    BeginObject(InfoObject);
    WriteObjectLine("<<");
    WriteObjectLine("/Producer " + pdf::TextString(FProducer));
    WriteObjectLine("/Author " + pdf::TextString(FAuthor));
    WriteObjectLine("/CreationDate (D:"
                    + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
                    + ")");
    WriteObjectLine("/Creator " + pdf::TextString(FCreator));
    WriteObjectLine("/Keywords " + pdf::TextString(FKeywords));
    WriteObjectLine("/Subject " + pdf::TextString(FSubject));
    WriteObjectLine("/Title " + pdf::TextString(FTitle));
    WriteObjectLine("/ModDate ()");
    WriteObjectLine(">>");
    EndObject();

    // The page content stays open until EndDoc; its length goes into its own object.
    BeginObject(ContentObject);
    WriteObjectLine("<< /Length " + ref(LengthObject));
    if (FCompress)
        WriteObjectLine("/Filter [/FlateDecode]");
    WriteObjectLine(" >>");
    WriteObjectLine("stream");
}

void TPrintPDF::DrawBitmap(int x, int y, TBitmap *bitmap)
{
    if (bitmap)
        DrawBitmap(x, y, bitmap->Image());
}

void TPrintPDF::DrawBitmap(int x, int y, const QImage &picture)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return;
    const int n = int(FPictureFiles.size()) + 1;
    const int width = picture.width();
    const int height = picture.height();
    FContent += "q\r\n";
    FContent += num(width) + " 0 0 " + num(height) + " " + num(x) + " "
                + num(qint64(FPageHeight) - y - height) + " cm\r\n";
    FContent += "/Im" + num(n) + " Do\r\n";
    FContent += "Q\r\n";

    QByteArray data = pdf::RgbRows(picture);
    if (FCompress)
        data = pdf::Deflate(data);
    QByteArray body;
    body.reserve(data.size() + 256);
    auto line = [&body](const QByteArray &text) { body += text + "\r\n"; };
    line("<< /Type /XObject");
    line("/Subtype /Image");
    line("/Width " + num(width));
    line("/Height " + num(height));
    line("/ColorSpace /DeviceRGB");
    line("/BitsPerComponent 8");
    line("/Length " + num(data.size()));
    line("/Name /Im" + num(n));
    if (FCompress)
        line("/Filter [/FlateDecode]");
    line(">>");
    line("stream");
    body += data;

    // A unique name of its own, never a fixed one another user could have put there.
    const QString name = TempFileName(QStringLiteral("~tmpim%1-").arg(n));
    QString reason;
    // A throw-away file, read back at the end: it need not wait for the disk.
    if (name.isEmpty() || !kiv::SaveFileBytes(ToLocalSeparators(name), body, &reason, kiv::TSaveSync::NoWait)) {
        if (!name.isEmpty())
            QFile::remove(name);
        throw EInOutError(QStringLiteral("Temporäre Datei für Bild %1 kann nicht geschrieben werden. %2")
                              .arg(n).arg(reason));
    }
    FPictureFiles.append(name);
}

void TPrintPDF::EndDoc()
{
    struct Cleanup
    {
        TPrintPDF *Self;
        ~Cleanup() { Self->RemovePictureFiles(); }
    } cleanup{this};
    if (FOffsets.isEmpty())
        throw EInvalidOperation(QStringLiteral("PDF-Ausgabe ohne BeginDoc beendet"));

    const int pictureCount = int(FPictureFiles.size());
    const QByteArray content = FCompress ? pdf::Deflate(FContent) : FContent;
    // The end-of-line before "endstream" is not part of the data (its length says where the
    // data ends), but readers expect it.
    FObject += content;
    FObject += "\r\nendstream\r\n";
    EndObject();

    BeginObject(LengthObject);
    WriteObjectLine(num(content.size()));
    EndObject();

    BeginObject(OutlinesObject);
    WriteObjectLine("<< /Type /Outlines");
    WriteObjectLine("/Count 0");
    WriteObjectLine(">>");
    EndObject();

    for (int k = 0; k < FontCount; ++k) {
        BeginObject(FirstFontObject + k);
        WriteObjectLine("<< /Type /Font");
        WriteObjectLine("/Subtype /Type1");
        WriteObjectLine("/Name /F" + num(k + 1));
        WriteObjectLine(QByteArray("/BaseFont /") + FontNames[k]);
        WriteObjectLine("/Encoding /WinAnsiEncoding");
        WriteObjectLine(">>");
        EndObject();
    }

    const int pageObject = ResourcesObject + pictureCount + 1;
    const int catalogObject = pageObject + 1;

    BeginObject(PagesObject);
    WriteObjectLine("<< /Type /Pages");
    WriteObjectLine("/Kids [");
    WriteObjectLine(ref(pageObject));
    WriteObjectLine("]");
    WriteObjectLine("/Count " + num(FPageNumber));
    WriteObjectLine(">>");
    EndObject();

    BeginObject(ResourcesObject);
    WriteObjectLine("<< /ProcSet [ /PDF /Text /ImageC]");
    WriteObjectLine("/XObject << ");
    for (int i = 1; i <= pictureCount; ++i)
        WriteObjectLine("/Im" + num(i) + " " + ref(ResourcesObject + i));
    WriteObjectLine(">>");
    WriteObjectLine("/Font << ");
    for (int k = 0; k < FontCount; ++k)
        WriteObjectLine("/F" + num(k + 1) + " " + ref(FirstFontObject + k) + " ");
    WriteObjectLine(">>");
    WriteObjectLine(">>");
    EndObject();

    // The prepared picture bodies are by far the largest part of the file: they go straight
    // into the file's bytes, which grow once for all of them.
    qint64 pictureBytes = 0;
    for (const QString &name : std::as_const(FPictureFiles))
        pictureBytes += QFileInfo(name).size();
    FOutput.reserve(FOutput.size() + pictureBytes + 4096);
    for (int i = 1; i <= pictureCount; ++i) {
        const QByteArray body = ReadFileData(FPictureFiles[i - 1]);
        if (body.isEmpty())
            throw EInOutError(QStringLiteral("Temporäre Datei für Bild %1 kann nicht gelesen werden").arg(i));
        BeginObject(ResourcesObject + i);
        FOutput += FObject;
        FObject.clear();
        FOutput += body;
        FObject += "\r\nendstream\r\n";
        EndObject();
    }

    BeginObject(pageObject);
    WriteObjectLine("<< /Type /Page");
    WriteObjectLine("/Parent " + ref(PagesObject));
    WriteObjectLine("/MediaBox [ 0 0 " + num(FPageWidth) + " " + num(FPageHeight) + "]");
    WriteObjectLine("/Contents " + ref(ContentObject));
    WriteObjectLine("/Resources " + ref(ResourcesObject));
    WriteObjectLine(">>");
    EndObject();

    BeginObject(catalogObject);
    WriteObjectLine("<< /Type /Catalog");
    WriteObjectLine("/Pages " + ref(PagesObject));
    WriteObjectLine("/Outlines " + ref(OutlinesObject));
    WriteObjectLine(">>");
    EndObject();

    const int objects = FObjectCount;
    WriteLine("xref");
    WriteLine("0 " + num(objects + 1));
    WriteLine("0000000000 65535 f");
    for (int i = 0; i < objects; ++i)
        WriteLine(num(FOffsets[i]).rightJustified(10, '0') + " 00000 n");
    WriteLine("trailer");
    WriteLine("<< /Size " + num(objects + 1));
    WriteLine("/Root " + ref(catalogObject));
    WriteLine("/Info " + ref(InfoObject));
    WriteLine(">>");
    WriteLine("startxref");
    WriteLine(num(FOffsets[objects]));
    WriteLine("%%EOF");

    QString reason;
    if (!WriteFileData(FFileName, FOutput, &reason))
        throw EFCreateError(QStringLiteral("Datei %1 kann nicht erstellt werden. %2").arg(FFileName, reason));
}

KIV_REGISTER_CLASSES(TPrintPDF)
