/*
 * Checks how controls paint into their form's buffer, and how the control tree keeps its children.
 * Tests render small shown forms headless, then read single pixels through pixelAt, which brings
 * the buffer up to date first. solidShape and flatPanel give one-coloured controls whose pixels
 * are easy to predict. Two local control classes cover painting that depends on what lies beneath:
 * one reads and inverts the pixels under it, the other skips erasing its background. The last two
 * tests check that deleting a windowed control deletes its children, and how control indices order
 * the child list.
 */
#include "FormTestSupport.h"

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kivtest;

namespace {

TShape *solidShape(TWinControl *parent, TColor color, int l, int t, int w, int h)
{
    // The owner is the parent's owner when it has one, so shapes placed on a panel belong to the
    // form. Pen and brush share the colour, so the whole rectangle, outline included, is that one
    // colour.
    auto *s = new TShape(parent->Owner() ? parent->Owner() : parent);
    s->SetParent(parent);
    s->SetBounds(l, t, w, h);
    s->Brush()->SetColor(color);
    s->Pen()->SetColor(color);
    return s;
}

TPanel *flatPanel(TWinControl *parent, TColor color, int l, int t, int w, int h)
{
    auto *p = new TPanel(parent);
    p->SetParent(parent);
    // With the bevel off, every pixel of the panel is its colour.
    p->SetBevelOuter(bvNone);
    p->SetBounds(l, t, w, h);
    p->SetColor(color);
    return p;
}

// Reads the pixels under itself while painting and inverts them, as buttons that recolour the
// screenshot below them do.
class TInverter : public TGraphicControl
{
public:
    using TGraphicControl::TGraphicControl;
    // Counted so a test can see that each repaint really reached Paint.
    int paints = 0;

protected:
    void Paint() override
    {
        ++paints;
        // Reading before writing makes each paint see the parent as it was just painted under this
        // control. Inverting red gives aqua, and inverting white gives black.
        QImage under = Canvas()->ReadPixels(ClientRect());
        under.invertPixels();
        Canvas()->WritePixels(0, 0, under);
    }
};

// A windowed control that does not erase its background: what lies behind it shows through.
class TGlass : public TCustomControl
{
public:
    using TCustomControl::TCustomControl;

protected:
    // A nonzero result answers the erase message without filling anything, so the pixels the
    // parent painted stay under the control.
    void EraseBackground(TMessage &Message) override { Message.Result = 1; }
    // Only a one-pixel outline is drawn in the brush colour; the inside keeps what lies behind.
    void Paint() override
    {
        Canvas()->Brush()->SetColor(clBlack);
        Canvas()->FrameRect(ClientRect());
    }
};

} // namespace

TEST(ControlPainting, ParentThenWindowlessThenWindowedChildrenEachClipped)
{
    std::unique_ptr<TForm> form(makeShownForm(100, 80));
    solidShape(form.get(), clRed, 10, 10, 40, 40);
    TPanel *panel = flatPanel(form.get(), clBlue, 30, 30, 50, 40);
    // In panel coordinates the lime shape covers -10..19, which is 20..49 on the form, but it is
    // clipped to the panel and so starts at 30.
    solidShape(panel, clLime, -10, -10, 30, 30); // sticks out of the panel: clipped
    solidShape(form.get(), clYellow, 35, 35, 10, 10); // window-less: painted before the panel

    // Red covers 10..49 and the blue panel covers 30..79 across and 30..69 down. White is the form
    // colour from makeShownForm.
    EXPECT_EQ(pixelAt(form.get(), 5, 5), clWhite);
    EXPECT_EQ(pixelAt(form.get(), 15, 15), clRed);
    EXPECT_EQ(pixelAt(form.get(), 29, 29), clRed);   // the lime shape does not leave its panel
    EXPECT_EQ(pixelAt(form.get(), 32, 32), clLime);
    EXPECT_EQ(pixelAt(form.get(), 40, 40), clLime);  // the yellow shape lies under the panel
    EXPECT_EQ(pixelAt(form.get(), 60, 60), clBlue);
    EXPECT_EQ(pixelAt(form.get(), 81, 60), clWhite);

    // Z-order among window-less siblings.
    auto *top = solidShape(form.get(), clFuchsia, 5, 5, 10, 10);
    // Created last, the fuchsia shape is the front window-less sibling and covers the red at
    // 12,12.
    EXPECT_EQ(pixelAt(form.get(), 12, 12), clFuchsia);
    top->SendToBack();
    EXPECT_EQ(pixelAt(form.get(), 12, 12), clRed);
    top->BringToFront();
    EXPECT_EQ(pixelAt(form.get(), 12, 12), clFuchsia);

    // And among windowed ones.
    TPanel *over = flatPanel(form.get(), clGreen, 70, 50, 30, 30);
    // The green panel overlaps the blue one at 70..79 by 50..69. Windowed siblings change order
    // through the same calls.
    EXPECT_EQ(pixelAt(form.get(), 75, 55), clGreen);
    over->SendToBack();
    EXPECT_EQ(pixelAt(form.get(), 75, 55), clBlue);
    over->BringToFront();
    EXPECT_EQ(pixelAt(form.get(), 75, 55), clGreen);

    // Hiding a control shows what lies below it again.
    top->Hide();
    EXPECT_EQ(pixelAt(form.get(), 12, 12), clRed);
    panel->Hide();
    // With the panel gone, nothing covers the yellow shape at 35..44 any more.
    EXPECT_EQ(pixelAt(form.get(), 40, 40), clYellow);
}

TEST(ControlPainting, WindowlessControlReadsAndRecoloursWhatIsPaintedUnderIt)
{
    std::unique_ptr<TForm> form(makeShownForm(60, 40));
    solidShape(form.get(), clRed, 0, 0, 20, 40);
    auto *inverter = new TInverter(form.get());
    inverter->SetParent(form.get());
    // Red covers x 0..19, so the inverter's left half lies over red and its right half over white.
    inverter->SetBounds(10, 10, 20, 10);

    EXPECT_EQ(pixelAt(form.get(), 12, 12), clAqua);  // red inverted
    EXPECT_EQ(pixelAt(form.get(), 25, 12), clBlack); // white inverted
    EXPECT_EQ(pixelAt(form.get(), 25, 25), clWhite);
    // Repainting recolours the freshly painted parent again, never its own earlier output.
    inverter->Repaint();
    inverter->Repaint();
    EXPECT_EQ(pixelAt(form.get(), 12, 12), clAqua);
    // The first paint plus the two repaints give the lower bound of three.
    EXPECT_GE(inverter->paints, 3);
}

TEST(ControlPainting, TransparentWindowedControlShowsWhatLiesBehindAlsoAfterMoving)
{
    std::unique_ptr<TForm> form(makeShownForm(100, 60));
    solidShape(form.get(), clRed, 0, 0, 50, 60);
    solidShape(form.get(), clBlue, 50, 0, 50, 60);
    auto *glass = new TGlass(form.get());
    glass->SetParent(form.get());
    // The glass covers 10..29 over the red half. Its frame is the outer ring of pixels and its
    // inside shows red.
    glass->SetBounds(10, 10, 20, 20);

    EXPECT_EQ(pixelAt(form.get(), 10, 10), clBlack); // its own frame
    EXPECT_EQ(pixelAt(form.get(), 20, 20), clRed);   // the page behind it
    // Moved over the blue half, its inside shows blue and its old place is painted red again.
    glass->SetBounds(60, 30, 20, 20);
    EXPECT_EQ(pixelAt(form.get(), 70, 40), clBlue);
    EXPECT_EQ(pixelAt(form.get(), 60, 30), clBlack);
    EXPECT_EQ(pixelAt(form.get(), 10, 10), clRed); // nothing left where it was
    // What changes behind it shows through at the next paint.
    auto *late = solidShape(form.get(), clLime, 65, 35, 5, 5);
    EXPECT_EQ(pixelAt(form.get(), 66, 36), clLime);
    late->SetVisible(false);
    EXPECT_EQ(pixelAt(form.get(), 66, 36), clBlue);
}

TEST(ControlPainting, PaintControlToAndRenderControlToBitmapMatchTheBuffer)
{
    std::unique_ptr<TForm> form(makeShownForm(80, 60, clSilver));
    TPanel *panel = flatPanel(form.get(), clNavy, 10, 10, 40, 30);
    solidShape(panel, clYellow, 5, 5, 10, 10);
    auto *bevel = new TBevel(form.get());
    bevel->SetParent(form.get());
    bevel->SetBounds(55, 5, 20, 20);

    // The whole form is rendered into a new bitmap. It is converted to RGB32 before it is compared
    // with the painted buffer.
    std::unique_ptr<TBitmap> shot(RenderControlToBitmap(form.get()));
    ASSERT_TRUE(shot);
    const QImage &buffer = painted(form.get());
    ASSERT_EQ(shot->Image().size(), buffer.size());
    EXPECT_EQ(shot->Image().convertToFormat(QImage::Format_RGB32), buffer);

    std::unique_ptr<TBitmap> panelShot(RenderControlToBitmap(panel));
    ASSERT_TRUE(panelShot);
    EXPECT_EQ(panelShot->Width(), 40);
    EXPECT_EQ(QRgbToColor(panelShot->Image().pixel(0, 0)), clNavy);
    // The yellow shape covers 5..14 in the panel's own coordinates, so 7,7 is yellow and the
    // corner is navy.
    EXPECT_EQ(QRgbToColor(panelShot->Image().pixel(7, 7)), clYellow);

    // PaintControlTo at an offset, only the window-less children.
    TBitmap target(60, 50);
    // The shape's 5..14, shifted by the offset of 10, lands at 15..24. Pixel 12,12 lies outside it
    // and keeps the fresh bitmap's white.
    PaintControlTo(panel, target.Canvas(), 10, 10, true, true);
    target.Canvas()->FreeHandle();
    EXPECT_EQ(QRgbToColor(target.Image().pixel(16, 16)), clYellow);
    EXPECT_EQ(QRgbToColor(target.Image().pixel(12, 12)), clWhite); // no background painted

    // The form's screenshot is its buffer.
    EXPECT_EQ(form->GetFormImage(), buffer);
}

TEST(ControlPainting, PanelBevelsAndLabelsDrawTheClassicWay)
{
    std::unique_ptr<TForm> form(makeShownForm(120, 60, clBtnFace));
    auto *panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 0, 60, 30);
    panel->SetCaption(QString());
    // With default bevels the outer ring is highlight at the top-left and shadow at the
    // bottom-right, and the middle has the face colour.
    EXPECT_EQ(pixelAt(form.get(), 0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(pixelAt(form.get(), 59, 29), ColorToRGB(clBtnShadow));
    EXPECT_EQ(pixelAt(form.get(), 30, 15), ColorToRGB(clBtnFace));

    auto *label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetBounds(70, 5, 10, 10);
    label->SetCaption(QStringLiteral("Hallo"));
    // Auto size replaces the bounds width of 10 with the caption's measured width.
    EXPECT_GT(label->Width(), 10); // auto size
    TBitmap probe(1, 1);
    // The test expects the label's default font to measure the same as the canvas of a fresh
    // bitmap.
    EXPECT_EQ(label->Width(), probe.Canvas()->TextWidth(QStringLiteral("Hallo")));
    label->SetTransparent(false);
    label->SetColor(clYellow);
    // Once opaque, the label fills its whole rectangle, so the last column of its top row is
    // yellow.
    EXPECT_EQ(pixelAt(form.get(), label->Left() + label->Width() - 1, label->Top()), clYellow);
}

TEST(ControlPainting, LabelsSizeThemselvesEachByItsOwnFont)
{
    std::unique_ptr<TForm> form(makeShownForm(300, 100, clBtnFace));
    // Each label gets its font height before its caption, so auto size measures with that font.
    auto makeLabel = [&](int fontHeight) {
        auto *label = new TLabel(form.get());
        label->SetParent(form.get());
        label->Font()->SetHeight(fontHeight);
        label->SetCaption(QStringLiteral("Weiter zur nächsten Seite"));
        return label;
    };
    TLabel *large = makeLabel(-24);
    const QSize largeSize(large->Width(), large->Height());
    TLabel *small = makeLabel(-9);
    EXPECT_LT(small->Width(), largeSize.width());
    EXPECT_LT(small->Height(), largeSize.height());
    // Measuring the small one left nothing behind for the next measurement of the large one.
    large->SetCaption(QString());
    large->SetCaption(QStringLiteral("Weiter zur nächsten Seite"));
    EXPECT_EQ(QSize(large->Width(), large->Height()), largeSize);
}

TEST(ControlPainting, AWindowedControlsBrushHasItsColourWheneverItIsFirstUsed)
{
    std::unique_ptr<TForm> form(makeShownForm(60, 40, clYellow));
    // The form brush follows SetColor at once, and a new panel's brush already has the panel
    // colour on its first read.
    EXPECT_EQ(form->Brush()->Color(), clYellow);
    form->SetColor(clNavy);
    EXPECT_EQ(form->Brush()->Color(), clNavy);
    TPanel *panel = flatPanel(form.get(), clRed, 0, 0, 20, 20);
    EXPECT_EQ(panel->Brush()->Color(), clRed);
    // Pixel 30,30 lies outside the panel's 0..19, so the form's navy shows there.
    EXPECT_EQ(pixelAt(form.get(), 30, 30), ColorToRGB(clNavy));
}

TEST(ControlPainting, OutsidePaintingACanvasDrawsIntoTheBufferClippedToItsControl)
{
    std::unique_ptr<TForm> form(makeShownForm(60, 40));
    auto *box = new TPaintBox(form.get());
    box->SetParent(form.get());
    box->SetBounds(10, 10, 10, 10);
    int paints = 0;
    // The first pixelAt causes the single paint that the count checks.
    box->OnPaint() = [&](TObject *) {
        ++paints;
        box->Canvas()->Brush()->SetColor(clGreen);
        box->Canvas()->FillRect(TRect(0, 0, 10, 10));
    };
    EXPECT_EQ(pixelAt(form.get(), 12, 12), clGreen);
    EXPECT_EQ(paints, 1);
    box->Canvas()->Brush()->SetColor(clRed);
    // Drawing outside Paint goes straight into the buffer, which is read here without Update. The
    // drawing is clipped to the box at 10..19, so 9,9 and 20,20 stay white.
    box->Canvas()->FillRect(TRect(-5, -5, 50, 50));
    const QImage &buffer = form->Host()->Buffer();
    EXPECT_EQ(QRgbToColor(buffer.pixel(12, 12)), clRed);
    EXPECT_EQ(QRgbToColor(buffer.pixel(9, 9)), clWhite);
    EXPECT_EQ(QRgbToColor(buffer.pixel(20, 20)), clWhite);
    // After it moved, its canvas follows it.
    box->SetBounds(30, 10, 10, 10);
    // The brush is still red. After the move, canvas point 0,0 is 30,10 on the form.
    box->Canvas()->FillRect(TRect(0, 0, 2, 2));
    EXPECT_EQ(QRgbToColor(form->Host()->Buffer().pixel(30, 10)), clRed);
}

TEST(ControlTree, FreeingAWindowedControlFreesItsChildrenWhoeverOwnsThem)
{
    auto form = std::make_unique<TForm>();
    auto *panel = new TPanel(form.get());
    panel->SetParent(form.get());
    // QPointer turns null when its object is deleted, which is how the test sees each child freed.
    QPointer<TShape> owned = new TShape(form.get()); // owned by the form, parented by the panel
    owned->SetParent(panel);
    QPointer<TPanel> inner = new TPanel(nullptr);
    inner->SetParent(panel);
    EXPECT_EQ(panel->ControlCount(), 2);
    EXPECT_EQ(GetControlIndex(inner), 1);
    // Deleting the panel deletes both of its children: the shape owned by the form and the panel
    // with no owner. Afterwards the form owns nothing and parents nothing.
    delete panel;
    EXPECT_TRUE(owned.isNull());
    EXPECT_TRUE(inner.isNull());
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->ControlCount(), 0);
}

TEST(ControlTree, ControlIndexMovesWithinThePartsOfTheList)
{
    auto form = std::make_unique<TForm>();
    QList<TControl *> c;
    for (int i = 0; i < 4; ++i) {
        auto *s = new TShape(form.get());
        s->SetName(QStringLiteral("S%1").arg(i));
        s->SetParent(form.get());
        c.append(s);
    }
    // S3 moves to index 1, giving S0, S3, S1, S2.
    SetControlIndex(c[3], 1);
    EXPECT_EQ(GetControlIndex(c[3]), 1);
    EXPECT_EQ(GetControlIndex(c[0]), 0);
    EXPECT_EQ(GetControlIndex(c[1]), 2);
    // Index 99 becomes 3, giving S3, S1, S2, S0.
    SetControlIndex(c[0], 99); // clamped to the last position
    EXPECT_EQ(GetControlIndex(c[0]), 3);
    EXPECT_EQ(GetControlIndex(nullptr), -1);
    // Window-less children come first in the list, windowed ones after them.
    auto *p = new TPanel(form.get());
    p->SetParent(form.get());
    auto *s = new TShape(form.get());
    s->SetParent(form.get());
    // The shape added after the panel still lands at 4, before the panel, which moves to 5.
    EXPECT_EQ(GetControlIndex(p), 5);
    EXPECT_EQ(GetControlIndex(s), 4);
}
