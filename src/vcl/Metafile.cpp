/*
 * Recognises enhanced and placeable Windows metafiles by their headers and works out a pixel size
 * at 96 pixels per inch from the header's bounds. It keeps the raw bytes for saving and copying.
 * Loading, the size setters and Assign all call Changed, so owners learn of the new state.
 */
#include "Metafile.h"

#include "ImageCodecSupport.h"

#include <algorithm>

namespace {

constexpr quint32 kEmfHeaderRecord = 1;
constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;

// An enhanced file starts with record type 1 and has its signature at byte 40; the failed() check
// turns data too short for that offset into a plain no.
bool isEnhanced(QByteArrayView data)
{
    kiv::ByteCursor c(data);
    if (c.u32() != kEmfHeaderRecord)
        return false;
    c.seek(40);
    return !c.failed() && c.u32() == kEmfSignature;
}

bool isPlaceable(QByteArrayView data)
{
    kiv::ByteCursor c(data);
    // The size check makes sure the fields LoadFromData reads at bytes 6 to 15 are present.
    return data.size() >= 22 && c.u32() == kPlaceableKey;
}

} // namespace

bool looksLikeMetafile(QByteArrayView data)
{
    return isEnhanced(data) || isPlaceable(data);
}

TMetafile::TMetafile(QObject *parent) : TGraphic(parent) {}

void TMetafile::SetWidth(int value)
{
    if (FWidth != value) {
        FWidth = value;
        Changed();
    }
}

void TMetafile::SetHeight(int value)
{
    if (FHeight != value) {
        FHeight = value;
        Changed();
    }
}

void TMetafile::Draw(TCanvas *, const TRect &)
{
    // Metafile records are Windows drawing calls; without a renderer for them the area stays
    // as it is.
}

void TMetafile::LoadFromData(const QByteArray &data)
{
    kiv::ByteCursor c(data);
    int width = 0, height = 0;
    bool enhanced = false;
    if (isEnhanced(data)) {
        // The frame is given in 1/100 mm, inclusive; at 96 pixels per inch.
        c.seek(24);
        const qint64 left = c.i32(), top = c.i32(), right = c.i32(), bottom = c.i32();
        // Example: a frame 2540 units wide is one inch, so 2540 * 96 / 2540 gives 96 pixels; a
        // reversed frame comes out negative, and the clamp makes it 0.
        width = int(std::clamp<qint64>((right - left) * 96 / 2540, 0, 65535));
        height = int(std::clamp<qint64>((bottom - top) * 96 / 2540, 0, 65535));
        enhanced = true;
    } else if (isPlaceable(data)) {
        c.seek(6);
        const int left = c.i16(), top = c.i16(), right = c.i16(), bottom = c.i16();
        const int inch = c.u16();
        // A units-per-inch value of zero leaves the size at 0 instead of dividing by zero.
        if (inch > 0) {
            width = qBound(0, (right - left) * 96 / inch, 65535);
            height = qBound(0, (bottom - top) * 96 / inch, 65535);
        }
    } else {
        throw EInvalidGraphic(QStringLiteral("Metadatei ist ungültig"));
    }
    // Members change only after the header checks pass, so a throw leaves the previous picture as
    // it was.
    FData = data;
    FWidth = width;
    FHeight = height;
    FEnhanced = enhanced;
    Changed();
}

QByteArray TMetafile::WriteData()
{
    QByteArray out;
    // The length counts its own 4 bytes: 100 bytes of data go out as 104, followed by the data.
    kiv::putU32(out, quint32(FData.size() + 4));
    return out + FData;
}

void TMetafile::Assign(TPersistent *Source)
{
    if (auto *other = qobject_cast<TMetafile *>(Source)) {
        FData = other->FData;
        FWidth = other->FWidth;
        FHeight = other->FHeight;
        FEnhanced = other->FEnhanced;
        Changed();
        return;
    }
    if (!Source) {
        FData.clear();
        FWidth = FHeight = 0;
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

#include "moc_Metafile.cpp"
