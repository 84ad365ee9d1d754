/*
 * Holds at most one graphic that the picture owns. Every way of installing a graphic ends in
 * replaceGraphic: copying one given from outside, forcing a kind, loading file data, or reading
 * the streamed "Data" property. replaceGraphic frees the old graphic, adopts the new one, routes
 * its OnChange into Changed and then fires Changed. A new graphic is always built and loaded in a
 * unique_ptr first, so a load that throws leaves the current graphic in place. In the stream, the
 * format found from the data's signature takes precedence over the class name stored in front of
 * it.
 */
#include "Picture.h"

#include "Filer.h"
#include "GraphicFormats.h"
#include "Icon.h"
#include "ImageCodecSupport.h"
#include "Metafile.h"
#include "PngImage.h"
#include "RTLConsts.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

TPicture::TPicture(QObject *parent) : TPersistent(parent) {}

TPicture::~TPicture()
{
    delete FGraphic;
}

void TPicture::Changed()
{
    OnChange(this);
}

void TPicture::replaceGraphic(TGraphic *graphic)
{
    // Frees the old graphic before storing the new one, so passing the current FGraphic would
    // leave a dangling pointer; SetGraphic returns early for that case. Changed fires even when
    // the picture becomes empty.
    delete FGraphic;
    FGraphic = graphic;
    if (FGraphic) {
        FGraphic->setParent(this);
        FGraphic->OnChange = [this](TObject *) { Changed(); };
    }
    Changed();
}

void TPicture::SetGraphic(TGraphic *value)
{
    if (value == FGraphic)
        return;
    if (!value) {
        replaceGraphic(nullptr);
        return;
    }
    // The picture never keeps the caller's object: it builds a new graphic of the same class and
    // copies into it. If Assign throws, the unique_ptr frees the copy and the old graphic stays.
    std::unique_ptr<TGraphic> copy(NewGraphic(value->metaObject()));
    if (!copy) // a graphic class the picture does not know: keep what it shows
        copy = std::make_unique<TBitmap>();
    copy->Assign(value);
    replaceGraphic(copy.release());
}

template <class T>
T *TPicture::forceType()
{
    // qobject_cast also accepts subclasses of T, so an existing graphic of a derived kind is
    // returned unchanged. Any other graphic, or none, is replaced by a new empty T, which fires
    // Changed.
    if (auto *g = qobject_cast<T *>(FGraphic))
        return g;
    replaceGraphic(new T());
    return static_cast<T *>(FGraphic);
}

TBitmap *TPicture::Bitmap()
{
    return forceType<TBitmap>();
}

TIcon *TPicture::Icon()
{
    return forceType<TIcon>();
}

TMetafile *TPicture::Metafile()
{
    return forceType<TMetafile>();
}

void TPicture::LoadFromData(const QByteArray &data)
{
    // Only the signature is used here; an unknown format throws before the current graphic is
    // touched.
    const TGraphicClass cls = GraphicClassForFormat(DetectGraphicFormat(data));
    if (!cls)
        throw EInvalidGraphic(QStringLiteral("Unbekanntes Bildformat"));
    std::unique_ptr<TGraphic> graphic(NewGraphic(cls));
    graphic->LoadFromData(data);
    replaceGraphic(graphic.release());
}

void TPicture::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(fileName));
    const QByteArray data = file.readAll();
    // The signature decides: pictures copied from Windows often carry the wrong extension.
    TGraphicClass cls = GraphicClassForFormat(DetectGraphicFormat(data));
    // Example: PNG data in a file named "x.bmp" loads as the PNG class. The extension is used only
    // when the data has no known signature.
    const QString extension = QFileInfo(fileName).suffix();
    if (!cls)
        cls = GraphicClassForExtension(extension);
    if (!cls)
        throw EInvalidGraphic(QStringLiteral("Unbekannte Bilddateierweiterung (.%1)").arg(extension));
    std::unique_ptr<TGraphic> graphic(NewGraphic(cls));
    graphic->LoadFromData(data);
    replaceGraphic(graphic.release());
}

void TPicture::SaveToFile(const QString &fileName)
{
    if (FGraphic)
        FGraphic->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent *Source)
{
    if (!Source) {
        SetGraphic(nullptr);
    } else if (auto *picture = qobject_cast<TPicture *>(Source)) {
        SetGraphic(picture->Graphic());
    } else if (auto *graphic = qobject_cast<TGraphic *>(Source)) {
        SetGraphic(graphic);
    } else {
        TPersistent::Assign(Source);
    }
}

void TPicture::AssignTo(TPersistent *Dest)
{
    // Copies only when the target is a graphic and the picture has one; anything else goes to the
    // base class's handling.
    if (auto *graphic = qobject_cast<TGraphic *>(Dest); graphic && FGraphic) {
        graphic->Assign(FGraphic);
        return;
    }
    TPersistent::AssignTo(Dest);
}

void TPicture::DefineProperties(TFiler *Filer)
{
    TPersistent::DefineProperties(Filer);
    // The last argument makes Data be written only for a picture that is not empty.
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](const QByteArray &data) { ReadData(data); },
        [this]() { return WriteData(); }, !Empty());
}

void TPicture::ReadData(const QByteArray &data)
{
    kiv::ByteCursor cursor(data);
    // Layout: one length byte (0..255), that many Latin-1 name bytes, then the graphic's data.
    // Data shorter than the stated length sets the cursor to failed and raises EReadError.
    const int nameLength = cursor.u8();
    const QByteArrayView nameBytes = cursor.bytes(nameLength);
    if (cursor.failed())
        throw EReadError(RTLConsts::SInvalidPropertyValue());
    const QString name = QString::fromLatin1(nameBytes);
    const QByteArray rest = data.mid(cursor.pos());

    // The data's signature names the format it really is; the class name only helps where the
    // data has none (an empty bitmap). A class nobody knows leaves the picture empty, as in
    // the original.
    const TGraphicClass byName = GraphicClassByName(name);
    // The signature is looked for in GraphicPayload(rest), not in rest itself.
    const TGraphicClass bySignature = GraphicClassForFormat(DetectGraphicFormat(GraphicPayload(rest)));
    const TGraphicClass cls = bySignature ? bySignature : byName;
    if (!cls) {
        replaceGraphic(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> graphic(NewGraphic(cls));
    graphic->ReadData(rest);
    // A PNG chosen by its name remembers which of its two stream names it had, so WriteData writes
    // the same name back. "TPngImage" matches in any case; any other name becomes "TPNGObject".
    if (auto *png = qobject_cast<TPngImage *>(graphic.get()); png && byName == cls)
        png->SetGraphicClassName(name.compare(QLatin1String("TPngImage"), Qt::CaseInsensitive) == 0
                                     ? QStringLiteral("TPngImage")
                                     : QStringLiteral("TPNGObject"));
    replaceGraphic(graphic.release());
}

QByteArray TPicture::WriteData() const
{
    QByteArray out;
    // Cut to 255 bytes so the length fits in one byte. With no graphic, the output is the single
    // byte 0.
    const QByteArray name = FGraphic ? FGraphic->GraphicClassName().toLatin1().left(255) : QByteArray();
    out.append(char(name.size()));
    out.append(name);
    if (FGraphic)
        out.append(FGraphic->WriteData());
    return out;
}

#include "moc_Picture.cpp"
