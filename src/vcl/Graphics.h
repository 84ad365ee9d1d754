#pragma once
// The Graphics unit: colours, fonts, pens, brushes, the canvas and bitmaps.
//
// A canvas draws through a QPainter onto a QImage (a bitmap's picture or a form's back buffer).
// A "device context" (HDC) is a canvas: painting messages carry the canvas to paint on, and a
// control's own canvas is bound to it for the time of painting, so a window-less control really
// draws on its parent's surface and can read the pixels under it. Canvases that share one surface
// share one painter; each canvas brings its own origin, clip, pen, brush and font to it before
// it draws. Coordinates follow the original framework: a rectangle (L, T, R, B) covers the
// pixels L..R-1 and T..B-1, LineTo leaves out the end point.
#include "Classes.h"
#include "GraphicsColors.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QVector>
#include <memory>

namespace GraphicsTypes {
Q_NAMESPACE

enum TFontStyle : unsigned { fsBold = 1u << 0, fsItalic = 1u << 1, fsUnderline = 1u << 2, fsStrikeOut = 1u << 3 };
Q_ENUM_NS(TFontStyle)
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

enum TFontPitch { fpDefault, fpVariable, fpFixed };
Q_ENUM_NS(TFontPitch)

enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural };
Q_ENUM_NS(TFontQuality)

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
Q_ENUM_NS(TPenStyle)

enum TPenMode {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
Q_ENUM_NS(TPenMode)

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
Q_ENUM_NS(TBrushStyle)

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
Q_ENUM_NS(TPixelFormat)

enum TTransparentMode { tmAuto, tmFixed };
Q_ENUM_NS(TTransparentMode)

} // namespace GraphicsTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(GraphicsTypes::TFontStyles)

using GraphicsTypes::TBrushStyle;
using GraphicsTypes::TFontPitch;
using GraphicsTypes::TFontQuality;
using GraphicsTypes::TFontStyle;
using GraphicsTypes::TFontStyles;
using GraphicsTypes::TPenMode;
using GraphicsTypes::TPenStyle;
using GraphicsTypes::TPixelFormat;
using GraphicsTypes::TTransparentMode;
using enum GraphicsTypes::TFontStyle;
using enum GraphicsTypes::TFontPitch;
using enum GraphicsTypes::TFontQuality;
using enum GraphicsTypes::TPenStyle;
using enum GraphicsTypes::TPenMode;
using enum GraphicsTypes::TBrushStyle;
using enum GraphicsTypes::TPixelFormat;
using enum GraphicsTypes::TTransparentMode;

// Character set of a font; streamed by name (DEFAULT_CHARSET).
KIV_INTEGER_TYPE(TFontCharset)
enum : int {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};
bool CharsetToIdent(int charset, QString *ident);
bool IdentToCharset(const QString &ident, int *charset);

// Raster operations of CopyRect (CopyMode).
using TCopyMode = qint32;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

// DrawText format flags.
enum : unsigned {
    DT_TOP = 0x0000,
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_EXPANDTABS = 0x0040,
    DT_TABSTOP = 0x0080,
    DT_NOCLIP = 0x0100,
    DT_EXTERNALLEADING = 0x0200,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800,
    DT_INTERNAL = 0x1000,
    DT_EDITCONTROL = 0x2000,
    DT_PATH_ELLIPSIS = 0x4000,
    DT_END_ELLIPSIS = 0x8000,
    DT_MODIFYSTRING = 0x10000,
    DT_RTLREADING = 0x20000,
    DT_WORD_ELLIPSIS = 0x40000,
    DT_NOFULLWIDTHCHARBREAK = 0x80000,
    DT_HIDEPREFIX = 0x100000,
    DT_PREFIXONLY = 0x200000,
};

// Edge kinds and sides of DrawEdge (the classic 3-D frames).
enum : unsigned {
    BDR_RAISEDOUTER = 0x0001,
    BDR_SUNKENOUTER = 0x0002,
    BDR_RAISEDINNER = 0x0004,
    BDR_SUNKENINNER = 0x0008,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
    EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
    BF_LEFT = 0x0001,
    BF_TOP = 0x0002,
    BF_RIGHT = 0x0004,
    BF_BOTTOM = 0x0008,
    BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
    BF_ADJUST = 0x2000,
    BF_FLAT = 0x4000,
    BF_MONO = 0x8000,
};

// Rectangles in the framework's form: Left, Top, Right, Bottom with Right/Bottom exclusive.
struct TRect
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    constexpr TRect() = default;
    constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
    TRect(const QRect &r) : Left(r.left()), Top(r.top()), Right(r.left() + r.width()), Bottom(r.top() + r.height()) {}
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    operator QRect() const { return ToQRect(); }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    void Offset(int dx, int dy) { Left += dx; Right += dx; Top += dy; Bottom += dy; }
    void Inflate(int dx, int dy) { Left -= dx; Right += dx; Top -= dy; Bottom += dy; }
    friend bool operator==(const TRect &a, const TRect &b)
    {
        return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
};
inline TRect Rect(int l, int t, int r, int b) { return TRect(l, t, r, b); }
inline TRect Bounds(int l, int t, int w, int h) { return TRect(l, t, l + w, t + h); }

KIV_DECLARE_EXCEPTION(EInvalidGraphic, Exception)

class TCanvas;
class TGraphic;
class TBitmap;
using HDC = TCanvas *;

// ---------------------------------------------------------------------------------------------
// Base of font, pen and brush: tells its owner (a control or a canvas) about every change.
class TGraphicsObject : public TPersistent
{
    Q_OBJECT
public:
    explicit TGraphicsObject(QObject *parent = nullptr);
    TNotifyEvent OnChange;
    // Serial number of the current settings; changes with every change.
    quint64 Serial() const { return FSerial; }

protected:
    void Changed();

private:
    quint64 FSerial = 0;
};

class TFont : public TGraphicsObject
{
    Q_OBJECT
    Q_PROPERTY(TFontCharset Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Orientation READ Orientation WRITE SetOrientation)
    Q_PROPERTY(GraphicsTypes::TFontPitch Pitch READ Pitch WRITE SetPitch)
    Q_PROPERTY(int Size READ Size WRITE SetSize STORED false)
    Q_PROPERTY(GraphicsTypes::TFontStyles Style READ Style WRITE SetStyle)
    Q_PROPERTY(GraphicsTypes::TFontQuality Quality READ Quality WRITE SetQuality)
    Q_CLASSINFO("default:Orientation", "0")
    Q_CLASSINFO("default:Pitch", "fpDefault")
    Q_CLASSINFO("default:Quality", "fqDefault")
public:
    explicit TFont(QObject *parent = nullptr);

    void Assign(TPersistent *Source) override;

    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    int Height() const { return FHeight; }
    void SetHeight(int value);
    QString Name() const { return FName; }
    void SetName(const QString &value);
    int Orientation() const { return FOrientation; }
    void SetOrientation(int value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch value);
    int Size() const;
    void SetSize(int value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles value);
    TFontQuality Quality() const { return FQuality; }
    void SetQuality(TFontQuality value);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }

    // The Qt font for these settings (cached).
    const QFont &Handle() const;
    // Equal settings (what a parent font comparison needs).
    bool Equals(const TFont &other) const;

private:
    TFontCharset FCharset = DEFAULT_CHARSET;
    TColor FColor = clWindowText;
    int FHeight = -11;
    QString FName = QStringLiteral("MS Sans Serif");
    int FOrientation = 0;
    TFontPitch FPitch = fpDefault;
    TFontStyles FStyle;
    TFontQuality FQuality = fqDefault;
    int FPixelsPerInch = 96;
    mutable QFont FHandle;
    mutable bool FHandleValid = false;
};

class TPen : public TGraphicsObject
{
    Q_OBJECT
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(GraphicsTypes::TPenMode Mode READ Mode WRITE SetMode)
    Q_PROPERTY(GraphicsTypes::TPenStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("default:Color", "clBlack")
    Q_CLASSINFO("default:Mode", "pmCopy")
    Q_CLASSINFO("default:Style", "psSolid")
    Q_CLASSINFO("default:Width", "1")
public:
    explicit TPen(QObject *parent = nullptr);
    void Assign(TPersistent *Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle value);
    int Width() const { return FWidth; }
    void SetWidth(int value);

private:
    TColor FColor = clBlack;
    TPenMode FMode = pmCopy;
    TPenStyle FStyle = psSolid;
    int FWidth = 1;
};

class TBrush : public TGraphicsObject
{
    Q_OBJECT
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(GraphicsTypes::TBrushStyle Style READ Style WRITE SetStyle)
    Q_CLASSINFO("default:Color", "clWhite")
    Q_CLASSINFO("default:Style", "bsSolid")
public:
    explicit TBrush(QObject *parent = nullptr);
    ~TBrush() override;
    void Assign(TPersistent *Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle value);
    // Pattern bitmap (not streamed); null = plain colour.
    TBitmap *Bitmap() const { return FBitmap; }
    void SetBitmap(TBitmap *value);

    QBrush ToQBrush() const;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    TBitmap *FBitmap = nullptr; // not owned, as in the original
};

// ---------------------------------------------------------------------------------------------
// One painter on one surface, shared by every canvas that draws there.
class TCanvasTarget
{
public:
    explicit TCanvasTarget(QImage *surface);
    ~TCanvasTarget();
    TCanvasTarget(const TCanvasTarget &) = delete;
    TCanvasTarget &operator=(const TCanvasTarget &) = delete;

    QImage *Surface() const { return FSurface; }
    QPainter *Painter() const { return FPainter.get(); }
    // The surface went away (buffer resized or freed): canvases bound here make a new handle.
    bool Alive() const { return FSurface != nullptr; }
    void Kill();
    // Called with the device rectangle after each drawing operation (forms refresh the screen).
    std::function<void(const QRect &)> OnDrawn;

    const void *FAppliedBy = nullptr; // canvas whose state the painter holds
    quint64 FAppliedSerial = 0;

private:
    QImage *FSurface;
    std::unique_ptr<QPainter> FPainter;
};

class TCanvas : public TPersistent
{
    Q_OBJECT
public:
    explicit TCanvas(QObject *parent = nullptr);
    ~TCanvas() override;

    TFont *Font() const { return FFont; }
    void SetFont(TFont *value) { FFont->Assign(value); }
    TPen *Pen() const { return FPen; }
    void SetPen(TPen *value) { FPen->Assign(value); }
    TBrush *Brush() const { return FBrush; }
    void SetBrush(TBrush *value) { FBrush->Assign(value); }
    QPoint PenPos() const { return FPenPos; }
    void SetPenPos(const QPoint &p) { FPenPos = p; }
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode value) { FCopyMode = value; }

    // The device context: the canvas itself, made ready to draw.
    HDC Handle();
    bool HandleAllocated() const { return bool(FTarget); }
    // Binds this canvas to a device context (another canvas) with that one's current origin
    // and clip as its base; null unbinds.
    void SetHandle(HDC dc);
    // Drops the surface binding (bitmap resized, control moved, painting ended).
    virtual void FreeHandle();

    // Drawing.
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect &r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect &r);
    void FrameRect(const TRect &r);
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect &r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Polygon(const QVector<QPoint> &points);
    void Polyline(const QVector<QPoint> &points);
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void DrawFocusRect(const TRect &r);
    // A 3-D edge as DrawEdge draws it; with BF_ADJUST the rectangle shrinks by the edge.
    void DrawEdge(TRect &r, unsigned edge, unsigned flags);
    // Two-colour frame of the framework's Frame3D: top-left in topColor, bottom-right in
    // bottomColor, `width` rings; the rectangle shrinks by what was drawn.
    void Frame3D(TRect &r, TColor topColor, TColor bottomColor, int width);

    void TextOut(int x, int y, const QString &text);
    void TextRect(const TRect &r, int x, int y, const QString &text);
    int TextWidth(const QString &text);
    int TextHeight(const QString &text);
    QSize TextExtent(const QString &text);
    // DrawText with the DT_* flags; returns the height of the text. With DT_CALCRECT nothing is
    // drawn and r is widened or narrowed to the text.
    int DrawText(const QString &text, TRect &r, unsigned format);

    void CopyRect(const TRect &dest, TCanvas *source, const TRect &sourceRect);
    void Draw(int x, int y, TGraphic *graphic);
    void StretchDraw(const TRect &r, TGraphic *graphic);
    // Draws a QImage (converted pictures) at (x, y) or stretched into r.
    void DrawImage(int x, int y, const QImage &image);
    void StretchDrawImage(const TRect &r, const QImage &image, bool smooth = false);

    // Pixels: reading gives -1 (CLR_INVALID) outside the surface; writing respects the clip.
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);
    // Bulk access to the pixels under a rectangle (logical coordinates), e.g. for recolouring.
    QImage ReadPixels(const TRect &r);
    void WritePixels(int x, int y, const QImage &pixels);

    // Clip and origin (the DC's state).
    TRect ClipRect();
    void IntersectClipRect(const TRect &r);
    void ExcludeClipRect(const TRect &r);
    // Replaces the application clip; an empty optional (null region) removes it.
    void SelectClipRegion(const QRegion *logicalRegion);
    bool RectVisible(const TRect &r);
    QPoint Origin() const { return FOrigin; }
    void MoveOrigin(int dx, int dy);
    void SetOrigin(const QPoint &deviceOrigin);
    // SaveDC / RestoreDC: origin, clip and pen position. RestoreState(-1) = the last saved.
    int SaveState();
    void RestoreState(int index = -1);

    void Lock() { ++FLockCount; }
    void Unlock() { --FLockCount; }
    bool TryLock() { ++FLockCount; return true; }
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

    // The painter ready with this canvas's state (for code that draws with Qt directly).
    QPainter *Painter();
    QImage *Surface() const { return FTarget ? FTarget->Surface() : nullptr; }
    QPoint LogicalToDevice(const QPoint &p) const { return p + FOrigin; }

protected:
    // Called when drawing needs a surface and there is none (bitmaps and control canvases).
    virtual void CreateHandle();
    // True when the handle made by CreateHandle no longer fits (the control moved).
    virtual bool HandleStale() const { return false; }
    void SetTarget(std::shared_ptr<TCanvasTarget> target, const QPoint &origin, const QRegion *baseClip);

public:
    const std::shared_ptr<TCanvasTarget> &Target() const { return FTarget; }

protected:
    void Changing();
    void Changed();

private:
    enum StateNeeds { NeedPen = 1, NeedBrush = 2, NeedFont = 4 };
    QPainter *Prepare(unsigned needs);
    void Drawn(const QRect &logicalRect);
    QPen MakePen() const;
    void ApplyClip(QPainter *p) const;
    QRegion EffectiveClip() const;
    void FillText(const QRect &background, int x, int baselineY, const QString &text);

    struct SavedState
    {
        QPoint origin;
        QRegion appClip;
        bool hasAppClip;
        QPoint penPos;
    };

    TFont *FFont;
    TPen *FPen;
    TBrush *FBrush;
    QPoint FPenPos;
    TCopyMode FCopyMode = cmSrcCopy;
    std::shared_ptr<TCanvasTarget> FTarget;
    QPoint FOrigin;         // device position of logical (0, 0)
    QRegion FBaseClip;      // device region given by the device context (empty = whole surface)
    bool FHasBaseClip = false;
    QRegion FAppClip;       // application clip, device coordinates
    bool FHasAppClip = false;
    quint64 FStateSerial = 1;
    quint64 FPenSerial = 0, FBrushSerial = 0, FFontSerial = 0;
    QVector<SavedState> FSaved;
    int FLockCount = 0;
};

// ---------------------------------------------------------------------------------------------
class TGraphic : public TPersistent
{
    Q_OBJECT
public:
    explicit TGraphic(QObject *parent = nullptr);
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetHeight(int value) = 0;
    virtual void Draw(TCanvas *canvas, const TRect &r) = 0;
    // Files hold the graphic's own format (LoadFromData / SaveToData); saving goes through a
    // temporary file that replaces the target only when complete.
    virtual void LoadFromFile(const QString &fileName);
    virtual void SaveToFile(const QString &fileName);
    // The graphic in its own file format. Loading raises EInvalidGraphic for data it cannot read.
    virtual void LoadFromData(const QByteArray &data);
    virtual QByteArray SaveToData();
    // The graphic's part of a picture's "Data" property: by default its file data; classes
    // whose original writes a 32-bit size in front do so too. Reading accepts both forms.
    virtual void ReadData(const QByteArray &data);
    virtual QByteArray WriteData();
    // The class name a picture writes in front of the data (a class may answer to an older name).
    virtual QString GraphicClassName() const { return ClassName(); }
    // A graphic streamed as a property of its own (a form's icon, a button's glyph) keeps its
    // data in the binary property "Data" (ReadData / WriteData).
    void DefineProperties(TFiler *Filer) override;
    // The picture as it is drawn at its own size (RGB32 or premultiplied ARGB); null if none.
    virtual QImage ToImage();
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);
    TNotifyEvent OnChange;

protected:
    void Changed();
    bool FTransparent = false;
};

// A picture in memory with its own canvas. Kept as Format_RGB32 (or premultiplied ARGB when it
// has an alpha channel), which is what the painters draw fastest.
class TBitmap : public TGraphic
{
    Q_OBJECT
public:
    explicit TBitmap(QObject *parent = nullptr);
    TBitmap(int width, int height, QObject *parent = nullptr);
    ~TBitmap() override;

    void Assign(TPersistent *Source) override;

    bool Empty() const override { return FImage.isNull() || FImage.width() == 0 || FImage.height() == 0; }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    void SetWidth(int value) override { SetSize(value, Height()); }
    void SetHeight(int value) override { SetSize(Width(), value); }
    void SetSize(int width, int height);
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat value);
    TColor TransparentColor() const;
    void SetTransparentColor(TColor value);
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode value);
    void SetTransparent(bool value) override;

    TCanvas *Canvas();
    const QImage &Image() const { return FImage; }
    void SetImage(const QImage &image);

    void Draw(TCanvas *canvas, const TRect &r) override;
    void LoadFromFile(const QString &fileName) override;
    // Writes a Windows bitmap file (any other extension picks that format).
    void SaveToFile(const QString &fileName) override;
    // BMP files of every layout; a picture of another format is read too (the original reads
    // only BMP). Saving gives back the file that was loaded as long as the picture is unchanged.
    void LoadFromData(const QByteArray &data) override;
    QByteArray SaveToData() override;
    // A 32-bit size, then the BMP file.
    void ReadData(const QByteArray &data) override;
    QByteArray WriteData() override;
    QImage ToImage() override { return DrawableImage(); }

private:
    friend class TBitmapCanvas;
    void ImageChanging();
    const QImage &DrawableImage();

    QImage FImage;
    QByteArray FSourceData; // the file the picture came from, until it changes
    TPixelFormat FPixelFormat = pfDevice;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = tmAuto;
    TCanvas *FCanvas = nullptr;
    QImage FMasked;       // premultiplied copy with the transparent colour cut out
    bool FMaskedValid = false;
};
