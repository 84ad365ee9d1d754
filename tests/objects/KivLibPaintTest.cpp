// Painting controls linked to library items: the cached appearance, the item painted at the
// control's size, and tptInherited values given to the item only for the time of painting.
#include "objects/KivLibItems.h"
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A windowed control that fills itself with its colour and has a tutorial object.
class TColorBox : public TCustomControl, public IKivObjectHolder
{
public:
    explicit TColorBox(TComponent *AOwner = nullptr) : TCustomControl(AOwner), FKivObject(TKivObject::CreateFor(this)) {}
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }

private:
    TKivObject *FKivObject;
};

// The same, letting the page show through (a transparency object that is switched on).
class TSeeThroughBox : public TColorBox, public IKivTransparent
{
public:
    using TColorBox::TColorBox;
    TTopTransObject *GetTransObject() override { return nullptr; }
};

QRgb pixel(TBitmap &bitmap, int x, int y)
{
    return bitmap.Image().pixel(x, y) & 0xFFFFFF;
}

constexpr QRgb red = 0xFF0000;
constexpr QRgb green = 0x00FF00;
constexpr QRgb white = 0xFFFFFF;

class LibPaint : public ::testing::Test
{
protected:
    TKivLibPage item;
    TColorBox *itemControl = new TColorBox();
    TColorBox control;
    TBitmap bitmap{40, 10};

    void SetUp() override
    {
        itemControl->SetBounds(0, 0, 20, 10);
        itemControl->SetColor(clRed);
        TKivProperty *linked = itemControl->GetKivObject()->Props()->Add();
        linked->SetPropType(tptLink);
        linked->SetPropID(5);
        linked->SetLinkComp(itemControl);
        linked->SetLinkPropName(QStringLiteral("Color"));
        item.SetComponent(itemControl);
        control.SetBounds(0, 0, 20, 10);
        control.SetColor(clWhite);
        control.GetKivObject()->LinkLibraryItem(&item);
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(TRect(0, 0, 40, 10));
    }
};

TEST_F(LibPaint, SameSizeDrawsTheCachedAppearance)
{
    ASSERT_TRUE(PaintLibraryControl(&control, bitmap.Canvas(), false));
    EXPECT_EQ(pixel(bitmap, 19, 9), red);
    EXPECT_EQ(pixel(bitmap, 20, 0), white);
    EXPECT_FALSE(item.Appearance().isNull());

    // A change of the item drops the cached picture.
    itemControl->SetColor(clLime);
    item.DesignChanged();
    ASSERT_TRUE(PaintLibraryControl(&control, bitmap.Canvas(), false));
    EXPECT_EQ(pixel(bitmap, 0, 0), green);
}

TEST_F(LibPaint, OtherSizePaintsTheItemAtTheControlsSize)
{
    control.SetBounds(0, 0, 30, 10);
    ASSERT_TRUE(PaintLibraryControl(&control, bitmap.Canvas(), false));
    EXPECT_EQ(pixel(bitmap, 29, 5), red);
    EXPECT_EQ(pixel(bitmap, 30, 5), white);
    EXPECT_EQ(itemControl->Width(), 20); // the item keeps its own size
}

TEST_F(LibPaint, InheritedValueIsUsedOnlyWhilePainting)
{
    TKivProperty *own = control.GetKivObject()->Props()->Add();
    own->SetPropType(tptInherited);
    own->SetPropID(5);
    own->SetValue(int(clLime));
    ASSERT_TRUE(PaintLibraryControl(&control, bitmap.Canvas(), false));
    EXPECT_EQ(pixel(bitmap, 10, 5), green);
    EXPECT_EQ(itemControl->Color(), clRed);
}

TEST_F(LibPaint, NothingForAControlWithALibraryInstanceOrWithoutItem)
{
    TColorBox instance;
    control.GetKivObject()->SetLibInstance(&instance, false);
    EXPECT_FALSE(PaintLibraryControl(&control, bitmap.Canvas(), false));
    control.GetKivObject()->SetLibInstance(nullptr, false);
    control.GetKivObject()->LinkLibraryItem(nullptr);
    EXPECT_FALSE(PaintLibraryControl(&control, bitmap.Canvas(), false));
    EXPECT_EQ(pixel(bitmap, 5, 5), white);
}

} // namespace

// Over a background the caller painted already, a see-through item control adds only its
// window-less children; without one it paints its own face too.
TEST(LibPaintSeeThrough, BackgroundPaintedLeavesOnlyTheWindowlessChildren)
{
    TKivLibPage item;
    auto *itemControl = new TSeeThroughBox();
    itemControl->SetBounds(0, 0, 20, 10);
    itemControl->SetColor(clRed);
    auto *mark = new TShape(itemControl);
    mark->SetParent(itemControl);
    mark->SetBounds(5, 0, 5, 10);
    mark->Brush()->SetColor(clLime);
    mark->Pen()->SetStyle(psClear);
    item.SetComponent(itemControl);
    TColorBox control;
    control.SetBounds(0, 0, 20, 10);
    control.GetKivObject()->LinkLibraryItem(&item);

    for (const bool backgroundPainted : {true, false}) {
        TBitmap bitmap{20, 10};
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(TRect(0, 0, 20, 10));
        ASSERT_TRUE(PaintLibraryControl(&control, bitmap.Canvas(), backgroundPainted));
        EXPECT_EQ(pixel(bitmap, 7, 5), green) << backgroundPainted;
        EXPECT_EQ(pixel(bitmap, 1, 5), backgroundPainted ? white : red);
        EXPECT_EQ(pixel(bitmap, 15, 5), backgroundPainted ? white : red);
    }
}
