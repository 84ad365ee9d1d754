#pragma once
// Image lists: many pictures of one size, drawn by index (cursor shapes, tree icons).
// A masked list keeps a transparency mask per picture and draws only the unmasked pixels; an
// unmasked list draws its pictures whole.
#include "Graphics.h"

#include <QList>

class TIcon;

namespace ImgListTypes {
Q_NAMESPACE
enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
Q_ENUM_NS(TDrawingStyle)
enum TImageType { itImage, itMask };
Q_ENUM_NS(TImageType)
} // namespace ImgListTypes
using ImgListTypes::TDrawingStyle;
using ImgListTypes::TImageType;
using enum ImgListTypes::TDrawingStyle;
using enum ImgListTypes::TImageType;

class TCustomImageList : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int AllocBy READ AllocBy WRITE SetAllocBy)
    Q_PROPERTY(TColor BlendColor READ BlendColor WRITE SetBlendColor)
    Q_PROPERTY(TColor BkColor READ BkColor WRITE SetBkColor)
    Q_PROPERTY(ImgListTypes::TDrawingStyle DrawingStyle READ DrawingStyle WRITE SetDrawingStyle)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(ImgListTypes::TImageType ImageType READ ImageType WRITE SetImageType)
    Q_PROPERTY(bool Masked READ Masked WRITE SetMasked)
    Q_PROPERTY(bool ShareImages READ ShareImages WRITE SetShareImages)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(TMethod OnChange READ GetOnChange WRITE SetOnChange)
    Q_CLASSINFO("default:AllocBy", "4")
    Q_CLASSINFO("default:BlendColor", "clNone")
    Q_CLASSINFO("default:BkColor", "clNone")
    Q_CLASSINFO("default:DrawingStyle", "dsNormal")
    Q_CLASSINFO("default:Height", "16")
    Q_CLASSINFO("default:ImageType", "itImage")
    Q_CLASSINFO("default:Masked", "True")
    Q_CLASSINFO("default:ShareImages", "False")
    Q_CLASSINFO("default:Width", "16")
public:
    explicit TCustomImageList(TComponent *AOwner = nullptr);

    int Count() const { return int(FImages.size()); }
    int Width() const { return FWidth; }
    void SetWidth(int value);   // changing the size empties the list
    int Height() const { return FHeight; }
    void SetHeight(int value);
    void SetSize(int width, int height);
    bool Masked() const { return FMasked; }
    void SetMasked(bool value);
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor value);
    TColor BlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor value) { FBlendColor = value; }
    int AllocBy() const { return FAllocBy; }
    void SetAllocBy(int value) { FAllocBy = value; }
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle value);
    TImageType ImageType() const { return FImageType; }
    void SetImageType(TImageType value) { FImageType = value; }
    bool ShareImages() const { return FShareImages; }
    void SetShareImages(bool value) { FShareImages = value; }

    // Adds the picture cut into pieces of the list's width (as wide pictures are); the mask's
    // white pixels are transparent. Returns the index of the first piece added, -1 for none.
    int Add(TBitmap *Image, TBitmap *Mask);
    // Adds with a transparent colour; clDefault takes the colour of the bottom-left pixel.
    int AddMasked(TBitmap *Image, TColor MaskColor);
    // Adds any graphic (its own transparency is the mask), scaled to the list's size.
    int AddGraphic(TGraphic *Graphic);
    int AddIcon(TIcon *Icon);
    void Delete(int Index);
    void Clear();
    void Move(int CurIndex, int NewIndex);

    // Draws image Index with its top-left corner at (X, Y); a disabled image is drawn greyed.
    void Draw(TCanvas *Canvas, int X, int Y, int Index, bool Enabled = true);
    // The picture of image Index (unmasked) in Image, sized to the list; false for a bad index.
    bool GetBitmap(int Index, TBitmap *Image);
    // The picture as drawn: transparent where masked (premultiplied ARGB), null for a bad index.
    QImage ImageAt(int Index) const;

    KIV_EVENT(TNotifyEvent, OnChange)

protected:
    virtual void Change();

private:
    struct Entry
    {
        QImage image; // RGB32, the list's size
        QImage mask;  // Format_Alpha8: 0 transparent, 255 shown; null = no mask
    };
    int addEntries(const QImage &image, const QImage &mask);

    QList<Entry> FImages;
    int FWidth = 16;
    int FHeight = 16;
    bool FMasked = true;
    TColor FBkColor = clNone;
    TColor FBlendColor = clNone;
    int FAllocBy = 4;
    TDrawingStyle FDrawingStyle = dsNormal;
    TImageType FImageType = itImage;
    bool FShareImages = false;
};

class TImageList : public TCustomImageList
{
    Q_OBJECT
public:
    using TCustomImageList::TCustomImageList;
};
