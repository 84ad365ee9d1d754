/*
 * Implements the font, pen and brush objects, the base graphic's change notification, and the
 * mapping between font charset numbers and their names. Setters compare before storing, so an
 * unchanged value fires nothing. A real change goes through Changed, which for font, pen and brush
 * stamps a fresh serial from one process-wide counter and then raises OnChange, so a holder can
 * tell by serial whether it saw the current settings. TFont caches its QFont and drops the cache
 * only for changes that reach it. The charset table is registered with the streaming system once,
 * during static initialisation, so charsets stream by name.
 */
#include "Graphics.h"

#include "WinFonts.h"

namespace {

quint64 nextSerial()
{
    // Shared by all graphics objects and pre-incremented, so the first serial is 1 and a stored 0
    // never matches a live object.
    static quint64 counter = 0;
    return ++counter;
}

constexpr TIdentMapEntry kCharsets[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"},
    {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"},
    {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"},
    {ARABIC_CHARSET, "ARABIC_CHARSET"},
    {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
    {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};
// Derived from the array, so adding a row needs no other change.
constexpr int kCharsetCount = int(sizeof(kCharsets) / sizeof(kCharsets[0]));

// The lambda runs during static initialisation; the bool exists only to force that call.
const bool kCharsetIdentsRegistered = [] {
    RegisterIntegerConsts<TFontCharset>(
        [](const QString &ident, qint32 &value) { return IdentToInt(ident, value, kCharsets, kCharsetCount); },
        [](qint32 value, QString &ident) { return IntToIdent(value, ident, kCharsets, kCharsetCount); });
    return true;
}();

} // namespace

bool CharsetToIdent(int charset, QString *ident)
{
    QString name;
    // Numbers missing from the table, e.g. 3, give false and leave *ident untouched; a null ident
    // only tests membership.
    if (!IntToIdent(charset, name, kCharsets, kCharsetCount))
        return false;
    if (ident)
        *ident = name;
    return true;
}

bool IdentToCharset(const QString &ident, int *charset)
{
    qint32 value = 0;
    if (!IdentToInt(ident, value, kCharsets, kCharsetCount))
        return false;
    if (charset)
        *charset = value;
    return true;
}

// ---------------------------------------------------------------------------------------------
TGraphicsObject::TGraphicsObject(QObject *parent) : TPersistent(parent), FSerial(nextSerial()) {}

void TGraphicsObject::Changed()
{
    // The serial changes before OnChange, so handlers reading Serial() already see the new value.
    FSerial = nextSerial();
    OnChange(this);
}

// ---------------------------------------------------------------------------------------------
TFont::TFont(QObject *parent) : TGraphicsObject(parent) {}

void TFont::Assign(TPersistent *Source)
{
    if (auto *f = qobject_cast<TFont *>(Source)) {
        // Equals leaves out pixels per inch, so it is compared here separately; an identical
        // source fires no change.
        if (Equals(*f) && FPixelsPerInch == f->FPixelsPerInch)
            return;
        FCharset = f->FCharset;
        FColor = f->FColor;
        FHeight = f->FHeight;
        FName = f->FName;
        FOrientation = f->FOrientation;
        FPitch = f->FPitch;
        FStyle = f->FStyle;
        FQuality = f->FQuality;
        FPixelsPerInch = f->FPixelsPerInch;
        // Assign always drops the cached QFont, even when only the colour differed.
        FHandleValid = false;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

bool TFont::Equals(const TFont &o) const
{
    return FCharset == o.FCharset && FColor == o.FColor && FHeight == o.FHeight && FName == o.FName
        && FOrientation == o.FOrientation && FPitch == o.FPitch && FStyle == o.FStyle && FQuality == o.FQuality;
}

// invalidates is true for settings that reach the cached QFont: height, name and style feed
// CreateWindowsFont, and quality sets antialiasing. Charset, colour, orientation and pitch leave
// the cache as it is.
#define KIV_FONT_SETTER(Setter, Field, Type, invalidates) \
    void TFont::Setter(Type value)                        \
    {                                                     \
        if (Field == value)                               \
            return;                                       \
        Field = value;                                    \
        if (invalidates)                                  \
            FHandleValid = false;                         \
        Changed();                                        \
    }

KIV_FONT_SETTER(SetCharset, FCharset, TFontCharset, false)
KIV_FONT_SETTER(SetColor, FColor, TColor, false)
KIV_FONT_SETTER(SetHeight, FHeight, int, true)
KIV_FONT_SETTER(SetName, FName, const QString &, true)
KIV_FONT_SETTER(SetOrientation, FOrientation, int, false)
KIV_FONT_SETTER(SetPitch, FPitch, TFontPitch, false)
KIV_FONT_SETTER(SetStyle, FStyle, TFontStyles, true)
KIV_FONT_SETTER(SetQuality, FQuality, TFontQuality, true)
#undef KIV_FONT_SETTER

int TFont::Size() const
{
    // Size is derived from FHeight and FPixelsPerInch, not stored; SetSize goes back through
    // SetHeight and shares its change test and cache drop.
    return kiv::HeightToPointSize(FHeight, FPixelsPerInch);
}

void TFont::SetSize(int value)
{
    SetHeight(kiv::PointSizeToHeight(value, FPixelsPerInch));
}

const QFont &TFont::Handle() const
{
    if (!FHandleValid) {
        FHandle = kiv::CreateWindowsFont(FName, FHeight, FStyle.testFlag(fsBold), FStyle.testFlag(fsItalic),
                                         FStyle.testFlag(fsUnderline), FStyle.testFlag(fsStrikeOut));
        // Draft and non-antialiased both turn antialiasing off; every other quality keeps Qt's
        // default.
        if (FQuality == fqNonAntialiased || FQuality == fqDraft)
            FHandle.setStyleStrategy(QFont::NoAntialias);
        FHandleValid = true;
    }
    return FHandle;
}

// ---------------------------------------------------------------------------------------------
TPen::TPen(QObject *parent) : TGraphicsObject(parent) {}

void TPen::Assign(TPersistent *Source)
{
    if (auto *p = qobject_cast<TPen *>(Source)) {
        // Unlike TFont::Assign, this copies and fires Changed even when the source holds equal
        // settings.
        FColor = p->FColor;
        FMode = p->FMode;
        FStyle = p->FStyle;
        FWidth = p->FWidth;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor value)
{
    if (FColor != value) {
        FColor = value;
        Changed();
    }
}

void TPen::SetMode(TPenMode value)
{
    if (FMode != value) {
        FMode = value;
        Changed();
    }
}

void TPen::SetStyle(TPenStyle value)
{
    if (FStyle != value) {
        FStyle = value;
        Changed();
    }
}

void TPen::SetWidth(int value)
{
    // Negative widths are ignored without notice.
    if (value >= 0 && FWidth != value) {
        FWidth = value;
        Changed();
    }
}

// ---------------------------------------------------------------------------------------------
TBrush::TBrush(QObject *parent) : TGraphicsObject(parent) {}

TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent *Source)
{
    if (auto *b = qobject_cast<TBrush *>(Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        // Copies only the pointer, so both brushes then refer to the same bitmap.
        FBitmap = b->FBitmap;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor value)
{
    // A clear brush passes even with an unchanged colour, so setting the colour still makes it
    // solid.
    if (FColor != value || FStyle == bsClear) {
        FColor = value;
        // Setting a colour on a clear brush makes it solid, as in the original.
        if (FStyle == bsClear)
            FStyle = bsSolid;
        Changed();
    }
}

void TBrush::SetStyle(TBrushStyle value)
{
    if (FStyle != value) {
        FStyle = value;
        Changed();
    }
}

void TBrush::SetBitmap(TBitmap *value)
{
    // No equality test: setting the same bitmap again still fires Changed.
    FBitmap = value;
    Changed();
}

QBrush TBrush::ToQBrush() const
{
    // A non-empty pattern bitmap takes over from both colour and style.
    if (FBitmap && !FBitmap->Empty())
        return QBrush(FBitmap->Image());
    const QColor c = ColorToQColor(FColor);
    switch (FStyle) {
    case bsSolid: return QBrush(c, Qt::SolidPattern);
    case bsClear: return QBrush(Qt::NoBrush);
    case bsHorizontal: return QBrush(c, Qt::HorPattern);
    case bsVertical: return QBrush(c, Qt::VerPattern);
    case bsFDiagonal: return QBrush(c, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(c, Qt::BDiagPattern);
    case bsCross: return QBrush(c, Qt::CrossPattern);
    case bsDiagCross: return QBrush(c, Qt::DiagCrossPattern);
    }
    // Reached only for a style value outside the listed cases.
    return QBrush(c);
}

// ---------------------------------------------------------------------------------------------
TGraphic::TGraphic(QObject *parent) : TPersistent(parent) {}

void TGraphic::SetTransparent(bool value)
{
    if (FTransparent != value) {
        FTransparent = value;
        Changed();
    }
}

void TGraphic::Changed()
{
    // Unlike TGraphicsObject::Changed, no serial is stamped; only the event fires.
    OnChange(this);
}

#include "moc_Graphics.cpp"
