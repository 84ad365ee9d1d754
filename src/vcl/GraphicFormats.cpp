/*
 * Keeps one lazily built table of the graphic classes, each row holding a format tag, streamed
 * class names, file extensions and a factory, and answers lookups by format, name, extension or
 * class against it. DetectGraphicFormat recognises data by its leading signature, and
 * GraphicPayload uses it to decide whether a picture's Data bytes carry a 32-bit size in front.
 * RegisterFileFormat adds to the same table at run time, so later extension lookups see the new
 * entries. PictureClassFor does not use the table and tests its own fixed list of extensions. The
 * file also registers the classes by name, with a second name for the PNG class.
 */
#include "GraphicFormats.h"

#include "GIFImage.h"
#include "IcoCodec.h"
#include "Icon.h"
#include "ImageCodecSupport.h"
#include "JpegCodec.h"
#include "Jpeg.h"
#include "Metafile.h"
#include "PngCodec.h"
#include "PngImage.h"

#include <QList>

namespace {

struct FormatEntry
{
    TGraphicFormat format;
    TGraphicClass graphicClass;
    QStringList names;      // class names files use, first the one written
    QStringList extensions; // lower case, without dot
    // Returns a new, default-constructed object of the row's class; the caller receives it.
    TGraphic *(*create)();
};

template <class T>
TGraphic *create()
{
    return new T();
}

QList<FormatEntry> &formats()
{
    // A function-local static, built on the first call and not const, so RegisterFileFormat can
    // append extensions to its rows.
    static QList<FormatEntry> table = {
        {TGraphicFormat::Bitmap, &TBitmap::staticMetaObject, {"TBitmap"}, {"bmp", "dib"}, &create<TBitmap>},
        {TGraphicFormat::Jpeg, &TJPEGImage::staticMetaObject, {"TJPEGImage"}, {"jpg", "jpeg", "jpe", "jfif"},
         &create<TJPEGImage>},
        {TGraphicFormat::Gif, &TGIFImage::staticMetaObject, {"TGIFImage"}, {"gif"}, &create<TGIFImage>},
        {TGraphicFormat::Png, &TPngImage::staticMetaObject, {"TPngImage", "TPNGObject"}, {"png"}, &create<TPngImage>},
        {TGraphicFormat::Icon, &TIcon::staticMetaObject, {"TIcon"}, {"ico", "cur"}, &create<TIcon>},
        {TGraphicFormat::Metafile, &TMetafile::staticMetaObject, {"TMetafile"}, {"emf", "wmf"}, &create<TMetafile>},
    };
    return table;
}

const FormatEntry *entryFor(TGraphicClass graphicClass)
{
    for (const FormatEntry &e : formats())
        if (e.graphicClass == graphicClass)
            return &e;
    return nullptr;
}

QString normalExtension(QString extension)
{
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return extension.toLower();
}

} // namespace

TGraphicFormat DetectGraphicFormat(QByteArrayView data)
{
    // Needs at least the 14-byte BMP file header before the "BM" mark counts.
    if (data.size() >= 14 && data[0] == 'B' && data[1] == 'M')
        return TGraphicFormat::Bitmap;
    if (kiv::looksLikeJpeg(data))
        return TGraphicFormat::Jpeg;
    if (kiv::looksLikeGif(data))
        return TGraphicFormat::Gif;
    if (kiv::looksLikePng(data))
        return TGraphicFormat::Png;
    if (kiv::looksLikeIco(data))
        return TGraphicFormat::Icon;
    if (looksLikeMetafile(data))
        return TGraphicFormat::Metafile;
    return TGraphicFormat::Unknown;
}

QByteArray GraphicPayload(const QByteArray &data)
{
    if (data.size() < 4)
        return data;
    kiv::ByteCursor cursor(data);
    const quint32 size = cursor.u32();
    const qint64 rest = data.size() - 4;
    // Example: a 4-byte size of 100 followed by a 100-byte PNG gives size == rest, so the PNG
    // alone is returned. If the size is 50 instead, only the first 50 bytes after it are returned.
    // If it is 0 or larger than rest, everything after the size is returned.
    const bool formatAfterSize = DetectGraphicFormat(QByteArrayView(data).sliced(4)) != TGraphicFormat::Unknown;
    // A size that matches the rest exactly (or the whole, as metafiles count it) is a size,
    // even when its bytes happen to look like a signature ("BM" is a plausible size).
    if (formatAfterSize && (size == rest || size == quint64(data.size())))
        return data.mid(4);
    // Data that itself begins with a known signature is unprefixed and is returned whole.
    if (DetectGraphicFormat(data) != TGraphicFormat::Unknown)
        return data;
    if (formatAfterSize)
        return data.mid(4, size > 0 && size <= rest ? qsizetype(size) : qsizetype(rest));
    // Exactly four bytes of zero size give empty data; any other unrecognised bytes are returned
    // as they came.
    if (size == 0 && rest == 0)
        return {};
    return data;
}

TGraphicClass GraphicClassForFormat(TGraphicFormat format)
{
    for (const FormatEntry &e : formats())
        if (e.format == format)
            return e.graphicClass;
    return nullptr;
}

TGraphicClass GraphicClassByName(const QString &className)
{
    for (const FormatEntry &e : formats())
        for (const QString &name : e.names)
            if (name.compare(className, Qt::CaseInsensitive) == 0)
                return e.graphicClass;
    return nullptr;
}

TGraphicClass GraphicClassForExtension(const QString &extension)
{
    const QString ext = normalExtension(extension);
    // The first row whose list holds the extension wins, so an extension registered under two
    // classes answers with the earlier row.
    for (const FormatEntry &e : formats())
        if (e.extensions.contains(ext))
            return e.graphicClass;
    return nullptr;
}

TGraphic *NewGraphic(TGraphicClass graphicClass)
{
    const FormatEntry *e = entryFor(graphicClass);
    return e ? e->create() : nullptr;
}

void RegisterFileFormat(const QString &extension, const QString &, TGraphicClass graphicClass)
{
    for (FormatEntry &e : formats())
        if (e.graphicClass == graphicClass && !e.extensions.contains(normalExtension(extension)))
            e.extensions.append(normalExtension(extension));
}

TGraphicClass PictureClassFor(const QString &fileName)
{
    // Takes the later of the last '/' or '\\', so both separators work; with neither, -1 + 1 gives
    // 0 and the whole name is the base. Example: "C:\\pics\\a.GIF" gives base "a.GIF" and
    // extension "gif".
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const QString base = fileName.mid(slash + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    const QString ext = (dot >= 0 ? base.mid(dot + 1) : base).toLower();
    if (ext == QLatin1String("gif"))
        return &TGIFImage::staticMetaObject;
    if (ext == QLatin1String("bmp"))
        return &TBitmap::staticMetaObject;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return &TJPEGImage::staticMetaObject;
    if (ext == QLatin1String("png"))
        return &TPngImage::staticMetaObject;
    return nullptr;
}

// The graphic classes by name in the class registry, the PNG class under both names the
// picture packs used.
KIV_REGISTER_CLASSES(TBitmap, TJPEGImage, TGIFImage, TPngImage, TIcon, TMetafile)
static const bool pngAliasRegistered = (RegisterClassAlias(&TPngImage::staticMetaObject, QStringLiteral("TPNGObject")), true);
