// The style drawer: what each item draws, the rectangle items share, the fallback of states
// without items, the recursion guard, and copying a drawer through its stream form.
#include "PictureTestSupport.h"

#include "controls/KivPanel.h"
#include "controls/StyleDrawer.h"
#include "vcl/Dialogs.h"
#include "vcl/FormTestSupport.h"
#include "vcl/GraphicsColors.h"

#include <gtest/gtest.h>
#include <memory>

using kivtest::Background;
using kivtest::PixelAt;
using kivtest::Surface;

using kivtest::rgbOf;

namespace {

// Packs an RGB triple with red in the low byte and blue in bits 16 to 23. This lets a pixel read
// from a surface be compared with the TColor returned by GetBackColor.
TColor colorOf(QRgb rgb)
{
    return TColor(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

// Creates an item of type T, assigns it to the given state and appends it to the drawer. It is
// returned so that the caller can go on setting its properties.
template <class T>
T *add(TControlStyleDrawer &drawer, int state)
{
    auto *item = new T;
    item->SetStyle(state);
    drawer.AddItem(item);
    return item;
}

// A fill of one colour, outline included, for the state.
TStyleFill *fill(TControlStyleDrawer &drawer, int state, TColor color)
{
    // Brush and pen get the same colour, so the outline can't be told apart from the inside.
    auto *item = add<TStyleFill>(drawer, state);
    item->Brush()->SetColor(color);
    item->Pen()->SetColor(color);
    return item;
}

} // namespace

// Items of one state run in the order they were added. The fill covers 20x12 with a blue outline
// and a red inside. The two resizes shrink the rectangle to (2,2,18,10), and the raised edge is
// drawn on that rectangle.
TEST(StyleItems, FillResizeAndRaisedEdgeShareTheRectangle)
{
    auto surface = Surface(20, 12);
    TControlStyleDrawer drawer;
    auto *frame = add<TStyleFill>(drawer, 0);
    frame->Brush()->SetColor(clRed);
    frame->Pen()->SetColor(clBlue);
    add<TStyleResize>(drawer, 0);
    add<TStyleResize>(drawer, 0); // twice: two pixels in from every side
    add<TStyle3DEffect>(drawer, 0);
    drawer.Draw(surface->Canvas(), TRect(0, 0, 20, 12), 0);

    const QRgb blue = rgbOf(clBlue), red = rgbOf(clRed);
    const QRgb light = rgbOf(clBtnHighlight), dark = rgbOf(clBtnShadow);
    EXPECT_EQ(PixelAt(*surface, 0, 0), blue);
    EXPECT_EQ(PixelAt(*surface, 19, 11), blue);
    // One pixel in from the border lies inside the blue outline, so it shows the red fill.
    EXPECT_EQ(PixelAt(*surface, 1, 1), red);
    // The edge on (2, 2, 18, 10): left and top light, right and bottom dark; the upper right
    // corner is the right edge's, the lower left the left edge's.
    EXPECT_EQ(PixelAt(*surface, 2, 2), light);
    EXPECT_EQ(PixelAt(*surface, 10, 2), light);
    EXPECT_EQ(PixelAt(*surface, 2, 9), light);
    // The edge's top row ends at x 17, the right edge's column, so this corner is dark.
    EXPECT_EQ(PixelAt(*surface, 17, 2), dark);
    EXPECT_EQ(PixelAt(*surface, 17, 9), dark);
    EXPECT_EQ(PixelAt(*surface, 10, 9), dark);
    EXPECT_EQ(PixelAt(*surface, 10, 5), red);
    // Column 18 lies outside the shrunk rectangle, so the fill shows there untouched.
    EXPECT_EQ(PixelAt(*surface, 18, 5), red);
}

// Absolute resize sets the edges given (left 5, right 8) and keeps the drawn rectangle's own edge
// wherever -1 is given. Drawing into (1,2,20,10) therefore fills (5,2,8,10): lime at x 5 to 7 and
// y 2 to 9, and background just outside.
TEST(StyleItems, ResizeAbsoluteKeepsEdgesOfMinusOne)
{
    auto surface = Surface(20, 12);
    TControlStyleDrawer drawer;
    auto *resize = add<TStyleResize>(drawer, 0);
    resize->SetRelative(false);
    resize->Rect()->SetLeft(5);
    resize->Rect()->SetTop(-1);
    resize->Rect()->SetRight(8);
    resize->Rect()->SetBottom(-1);
    fill(drawer, 0, clLime);
    drawer.Draw(surface->Canvas(), TRect(1, 2, 20, 10), 0);
    EXPECT_EQ(PixelAt(*surface, 4, 5), Background);
    EXPECT_EQ(PixelAt(*surface, 5, 2), rgbOf(clLime));
    EXPECT_EQ(PixelAt(*surface, 7, 9), rgbOf(clLime));
    EXPECT_EQ(PixelAt(*surface, 8, 5), Background);
    EXPECT_EQ(PixelAt(*surface, 6, 1), Background);
    EXPECT_EQ(PixelAt(*surface, 6, 10), Background);
}

TEST(StyleItems, SunkenEdgeMovesTheInsideByOnePixel)
{
    auto surface = Surface(10, 10);
    // Every pixel of the coded image tells its own position, so a shift of the inside can be read
    // straight from the surface.
    surface->Canvas()->DrawImage(0, 0, kivtest::CodedImage(10, 10));
    TControlStyleDrawer drawer;
    add<TStyle3DEffect>(drawer, 0)->SetDown(true);
    drawer.Draw(surface->Canvas(), TRect(0, 0, 10, 10), 0);

    const QRgb silver = rgbOf(clSilver), light = rgbOf(clBtnHighlight), dark = rgbOf(clBtnShadow);
    // The sunken edge moves the content down and right by one pixel, so (5,5) shows what was at
    // (4,4).
    EXPECT_EQ(PixelAt(*surface, 5, 5), kivtest::CodedPixel(4, 4));
    EXPECT_EQ(PixelAt(*surface, 3, 7), kivtest::CodedPixel(2, 6));
    EXPECT_EQ(PixelAt(*surface, 1, 5), silver); // the silver frame, left in place
    EXPECT_EQ(PixelAt(*surface, 2, 5), silver); // and moved with the inside
    EXPECT_EQ(PixelAt(*surface, 2, 2), silver);
    // A sunken edge is the reverse of a raised one: dark at the top and left, light at the bottom
    // and right.
    EXPECT_EQ(PixelAt(*surface, 0, 5), dark);
    EXPECT_EQ(PixelAt(*surface, 5, 0), dark);
    EXPECT_EQ(PixelAt(*surface, 9, 5), light);
    EXPECT_EQ(PixelAt(*surface, 5, 9), light);
}

// GetBackColor looks at the rectangle's right edge. Over 30 columns that edge is the green band,
// even with its single red pixel. Over 15 columns it is blue. A zero-width rectangle yields
// clStyleBackColor itself.
TEST(StyleItems, ColorizeFindsTheBackgroundAtTheRightEdge)
{
    // Left part blue, the right ten columns mostly green with one red pixel; near-green
    // (within 2 per channel) counts as green, 3 off does not.
    QImage image(30, 10, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 30; ++x)
            image.setPixel(x, y, qRgb(0, 200, 0));
    image.setPixel(25, 5, qRgb(255, 0, 0));
    // This pixel is 2 off per channel, within the tolerance, so it counts as green and gets
    // recoloured. The next one is 3 off and stays.
    image.setPixel(2, 2, qRgb(2, 198, 2));
    image.setPixel(3, 3, qRgb(3, 200, 0));
    auto surface = Surface(30, 10);
    surface->Canvas()->DrawImage(0, 0, image);

    EXPECT_EQ(TControlStyleItem::GetBackColor(surface->Canvas(), TRect(0, 0, 30, 10)), colorOf(qRgb(0, 200, 0)));
    EXPECT_EQ(TControlStyleItem::GetBackColor(surface->Canvas(), TRect(0, 0, 15, 10)), colorOf(qRgb(0, 0, 255)));
    EXPECT_EQ(TControlStyleItem::GetBackColor(surface->Canvas(), TRect(5, 5, 5, 9)), clStyleBackColor);

    TControlStyleDrawer drawer;
    auto *colorize = add<TStyleColorize>(drawer, 0);
    // With clStyleBackColor as the source colour, the colour found by GetBackColor at draw time is
    // the one replaced.
    colorize->SetFromColor(clStyleBackColor);
    colorize->SetToColor(clYellow);
    drawer.Draw(surface->Canvas(), TRect(0, 0, 30, 10), 0);
    const QRgb yellow = rgbOf(clYellow);
    EXPECT_EQ(PixelAt(*surface, 29, 0), yellow);
    EXPECT_EQ(PixelAt(*surface, 2, 2), yellow);
    EXPECT_EQ(PixelAt(*surface, 3, 3), qRgb(3, 200, 0));
    EXPECT_EQ(PixelAt(*surface, 25, 5), qRgb(255, 0, 0));
    EXPECT_EQ(PixelAt(*surface, 10, 5), qRgb(0, 0, 255));

    // A named colour recolours only that colour, and only inside the rectangle.
    colorize->SetFromColor(clBlue);
    colorize->SetToColor(clBlack);
    // The rectangle covers columns 0 to 9 only, so blue at column 10 stays blue.
    drawer.Draw(surface->Canvas(), TRect(0, 0, 10, 10), 0);
    EXPECT_EQ(PixelAt(*surface, 9, 9), qRgb(0, 0, 0));
    EXPECT_EQ(PixelAt(*surface, 10, 9), qRgb(0, 0, 255));
}

TEST(StyleItems, PictureDrawsAndGivesTheSize)
{
    auto surface = Surface(20, 20);
    TControlStyleDrawer drawer;
    int w = -1, h = -1;
    // A drawer without pictures reports no auto size.
    EXPECT_FALSE(drawer.GetAutoSize(w, h));
    add<TStyleResize>(drawer, 0);
    // Picture items on three states. GetAutoSize takes the largest width (4) and the largest
    // height (7) across states, including states that are not drawn. The empty picture adds
    // nothing.
    kivtest::SetPictureImage(*add<TStylePicture>(drawer, 0)->Picture(), kivtest::CodedImage(4, 3));
    kivtest::SetPictureImage(*add<TStylePicture>(drawer, 1)->Picture(), kivtest::CodedImage(2, 7));
    add<TStylePicture>(drawer, 2); // empty: no size
    // After the one-pixel resize, the picture's corner is at (3,3) and it is drawn unscaled. So
    // (6,5) is source pixel (3,2), and x 7 lies past its 4-pixel width.
    drawer.Draw(surface->Canvas(), TRect(2, 2, 20, 20), 0);
    EXPECT_EQ(PixelAt(*surface, 3, 3), kivtest::CodedPixel(0, 0));
    EXPECT_EQ(PixelAt(*surface, 6, 5), kivtest::CodedPixel(3, 2));
    EXPECT_EQ(PixelAt(*surface, 7, 5), Background);
    ASSERT_TRUE(drawer.GetAutoSize(w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 7);
}

// UseCaption makes the item draw the drawer's caption "MMM" instead of its own text. The box of
// non-background pixels must stay inside (10,10,190,70), and each alignment is checked against its
// side or the centre, with a few pixels of slack.
TEST(StyleItems, TextIsAlignedInTheRectangle)
{
    // The box of the drawn text's pixels.
    auto textBox = [](TBitmap &surface) {
        // Unites every pixel that differs from the background into one bounding rectangle.
        QRect box;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                if (PixelAt(surface, x, y) != Background)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const struct
    {
        THorzAlign horz;
        TVertAlign vert;
    } cases[] = {{halLeft, valTop}, {halCenter, valMiddle}, {halRight, valBottom}};
    for (const auto &c : cases) {
        auto surface = Surface(200, 80);
        TControlStyleDrawer drawer;
        drawer.SetCaption(QStringLiteral("MMM"));
        auto *text = add<TStyleText>(drawer, 0);
        text->Font()->SetName(QStringLiteral("Arial"));
        text->Font()->SetHeight(-20);
        text->Font()->SetColor(clWhite);
        text->SetText(QStringLiteral("nicht dies"));
        text->SetUseCaption(true);
        text->SetHorzAlign(c.horz);
        text->SetVertAlign(c.vert);
        drawer.Draw(surface->Canvas(), TRect(10, 10, 190, 70), 0);
        const QRect box = textBox(*surface);
        ASSERT_FALSE(box.isEmpty());
        // The caption is three letters and the item's own text is ten, so a narrow box shows which
        // of them was drawn.
        EXPECT_LT(box.width(), 60) << "the caption, not the text, is drawn";
        EXPECT_GE(box.left(), 10);
        EXPECT_LE(box.right(), 189);
        EXPECT_GE(box.top(), 10);
        EXPECT_LE(box.bottom(), 69);
        if (c.horz == halLeft) {
            EXPECT_LE(box.left(), 13);
        }
        if (c.horz == halCenter) {
            EXPECT_NEAR(box.center().x(), 100, 3);
        }
        if (c.horz == halRight) {
            EXPECT_GE(box.right(), 186);
        }
        if (c.vert == valTop) {
            EXPECT_LE(box.top(), 18);
        }
        if (c.vert == valMiddle) {
            EXPECT_NEAR(box.center().y(), 40, 4);
        }
        if (c.vert == valBottom) {
            EXPECT_GE(box.bottom(), 60);
        }
    }
}

// A state without items of its own draws another state's items. With only state 0 filled, every
// state from 0 to 7 is red. After states 4 and 2 get fills, 5 to 7 draw like 4, while 1 and 3
// still draw like 0.
TEST(StyleDrawer, StatesWithoutItemsFallBack)
{
    // Which colour each state draws, with the default table and with an owner's table.
    auto colourOfState = [](TControlStyleDrawer &drawer, int state) {
        auto surface = Surface(4, 4);
        drawer.Draw(surface->Canvas(), TRect(0, 0, 4, 4), state);
        return PixelAt(*surface, 1, 1);
    };
    const QRgb red = rgbOf(clRed), green = rgbOf(clLime), blue = rgbOf(clBlue);
    TControlStyleDrawer drawer;
    fill(drawer, 0, clRed);
    for (int state = 0; state < 8; ++state)
        EXPECT_EQ(colourOfState(drawer, state), red) << state;
    fill(drawer, 4, clLime);
    fill(drawer, 2, clBlue);
    const QRgb expected[] = {red, red, blue, red, green, green, green, green};
    for (int state = 0; state < 8; ++state)
        EXPECT_EQ(colourOfState(drawer, state), expected[state]) << state;
    // StyleItemCount counts only a state's own items, never the ones it falls back to.
    EXPECT_EQ(drawer.StyleItemCount(0), 1);
    EXPECT_EQ(drawer.StyleItemCount(3), 0);

    // The panels' own table falls back to 0 directly.
    TKivPanel panel;
    // The panel's state table differs from the default one. After Assign copies the items, state 5
    // falls straight to 0 (red) instead of to 4, and state 2 keeps its own blue.
    ASSERT_EQ(panel.StyleDrawer()->StateTable().value(1), QStringLiteral("Dragging"));
    panel.StyleDrawer()->Assign(&drawer);
    EXPECT_EQ(colourOfState(*panel.StyleDrawer(), 5), red);
    EXPECT_EQ(colourOfState(*panel.StyleDrawer(), 2), blue);
    EXPECT_EQ(TControlStyleDrawer::DefaultStateTable().value(6), QStringLiteral("Markiert-Maus über"));
}

// State 0 runs state 1 (blue over everything), shrinks by one pixel, then runs state 2 (red one
// pixel in). State 2 runs state 0 again. That is the recursion, and it is stopped with one message
// box.
TEST(StyleDrawer, RunStyleDrawsAnotherStateAndStopsRecursion)
{
    TDialogRecorder dialogs;
    auto surface = Surface(10, 10);
    TControlStyleDrawer drawer;
    fill(drawer, 1, clBlue);
    add<TStyleRunStyle>(drawer, 0)->SetRunStyle(1);
    add<TStyleResize>(drawer, 0);
    add<TStyleRunStyle>(drawer, 0)->SetRunStyle(2);
    fill(drawer, 2, clRed);
    add<TStyleRunStyle>(drawer, 2)->SetRunStyle(0); // 0 -> 2 -> 0: stopped
    add<TStyleRunStyle>(drawer, 3)->SetRunStyle(3); // its own state: nothing
    // The TDialogRecorder declared above catches the message box, so the test doesn't block on it.
    drawer.Draw(surface->Canvas(), TRect(0, 0, 10, 10), 0);
    // State 1 drew blue over all; after the resize, state 2 red one pixel in.
    EXPECT_EQ(PixelAt(*surface, 0, 0), rgbOf(clBlue));
    EXPECT_EQ(PixelAt(*surface, 1, 1), rgbOf(clRed));
    // Only one box appears, even though the cycle is reached through nested calls.
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_TRUE(dialogs.Texts().join(u'|').contains(QStringLiteral("Rekursiver Aufruf beim Zeichnen der Darstellung!")));

    // A state whose only item names itself drew (nothing), so there is no fallback.
    auto other = Surface(10, 10);
    // State 3 runs only itself. Nothing is drawn, the state doesn't fall back to state 0, and no
    // new box is shown.
    drawer.Draw(other->Canvas(), TRect(0, 0, 10, 10), 3);
    EXPECT_EQ(PixelAt(*other, 5, 5), Background);
    EXPECT_EQ(dialogs.Boxes().size(), 1);
}

TEST(StyleDrawer, ItemsKnowTheirDrawerAndPosition)
{
    TControlStyleDrawer drawer;
    auto *a = add<TStyleFill>(drawer, 0);
    auto *b = add<TStyleText>(drawer, 0);
    auto *c = add<TStyle3DEffect>(drawer, 1);
    EXPECT_EQ(b->Parent(), &drawer);
    EXPECT_EQ(c->Index(), 2);
    // Moving c to the front shifts a and b back by one.
    c->SetIndex(0);
    EXPECT_EQ(drawer.IndexOf(c), 0);
    EXPECT_EQ(drawer.IndexOf(a), 1);
    // An index past the end is ignored, and the item keeps its position.
    c->SetIndex(7); // out of range: stays
    EXPECT_EQ(c->Index(), 0);
    // After removal, the later items' indexes close the gap.
    drawer.Remove(a);
    EXPECT_EQ(drawer.Count(), 2);
    EXPECT_EQ(b->Index(), 1);
}

// One item of every class, each on its own state, is copied to a second panel through the stream
// form. Class, state, parent and the properties set here are compared one by one. The saved data
// of the copy must then equal the original's.
TEST(StyleDrawer, CopiesEveryItemClassThroughTheStreamForm)
{
    TKivPanel panel;
    TControlStyleDrawer &drawer = *panel.StyleDrawer();
    kivtest::SetPictureImage(*add<TStylePicture>(drawer, 0)->Picture(), kivtest::CodedImage(3, 2));
    auto *colorize = add<TStyleColorize>(drawer, 1);
    colorize->SetFromColor(clStyleBackColor);
    colorize->SetToColor(clRed);
    auto *resize = add<TStyleResize>(drawer, 2);
    resize->SetRelative(false);
    resize->Rect()->SetRight(40);
    fill(drawer, 3, clNavy);
    add<TStyle3DEffect>(drawer, 4)->SetDown(true);
    add<TStyleRunStyle>(drawer, 5)->SetRunStyle(1);
    auto *text = add<TStyleText>(drawer, 6);
    text->SetText(QStringLiteral("Grüße"));
    text->SetHorzAlign(halRight);
    text->SetVertAlign(valBottom);
    text->SetWordWrap(true);
    text->Font()->SetStyle(TFontStyles(fsBold));

    TKivPanel copy;
    // SetStyleDrawer reads the given drawer into the copy's own drawer. The items checked below
    // belong to read, not to drawer.
    copy.SetStyleDrawer(&drawer);
    const TControlStyleDrawer &read = *copy.StyleDrawer();
    ASSERT_EQ(read.Count(), 7);
    const char *classes[] = {"TStylePicture",  "TStyleColorize", "TStyleResize", "TStyleFill",
                             "TStyle3DEffect", "TStyleRunStyle", "TStyleText"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(read.Items(i)->ClassName(), QLatin1StringView(classes[i]));
        EXPECT_EQ(read.StyleItems(i)->Style(), i);
        EXPECT_EQ(read.StyleItems(i)->Parent(), &read);
    }
    EXPECT_EQ(qobject_cast<TStylePicture *>(read.Items(0))->Picture()->Width(), 3);
    EXPECT_EQ(qobject_cast<TStyleColorize *>(read.Items(1))->FromColor(), clStyleBackColor);
    EXPECT_FALSE(qobject_cast<TStyleResize *>(read.Items(2))->Relative());
    EXPECT_EQ(qobject_cast<TStyleResize *>(read.Items(2))->Rect()->Right(), 40);
    EXPECT_EQ(qobject_cast<TStyleFill *>(read.Items(3))->Brush()->Color(), clNavy);
    EXPECT_TRUE(qobject_cast<TStyle3DEffect *>(read.Items(4))->Down());
    EXPECT_EQ(qobject_cast<TStyleRunStyle *>(read.Items(5))->RunStyle(), 1);
    auto *readText = qobject_cast<TStyleText *>(read.Items(6));
    EXPECT_EQ(readText->Text(), QStringLiteral("Grüße"));
    EXPECT_EQ(readText->HorzAlign(), halRight);
    EXPECT_EQ(readText->VertAlign(), valBottom);
    EXPECT_TRUE(readText->WordWrap());
    EXPECT_EQ(readText->Font()->Style(), TFontStyles(fsBold));
    // Equal saved data shows that nothing set above was lost or changed in the round trip.
    EXPECT_EQ(read.SaveData(), drawer.SaveData());
}

// A panel with styles paints its own colour first, and its styles over it: an edge-only style
// leaves the panel's colour inside.
TEST(StyleDrawer, APanelsStylesDrawOverThePanelsOwnPaint)
{
    // Without the edge, the panel's own red would be the only paint. The centre proves the styles
    // didn't cover it, and the corner proves they were drawn.
    std::unique_ptr<TForm> form(kivtest::makeShownForm(60, 40));
    auto *panel = kivtest::place<TKivPanel>(form.get(), 10, 10, 40, 20);
    panel->SetColor(clRed);
    add<TStyle3DEffect>(*panel->StyleDrawer(), 0);
    EXPECT_EQ(kivtest::painted(form.get()).pixel(30, 20) & 0xFFFFFF, rgbOf(clRed) & 0xFFFFFF);
    EXPECT_NE(kivtest::painted(form.get()).pixel(10, 10) & 0xFFFFFF, rgbOf(clRed) & 0xFFFFFF); // the edge
}
