// Formatted text: what the markup draws (compared with the same words drawn plainly), where lines
// break and sit, the links' rectangles, clicks and the cursor over links, and values put in
// before the layout.
#include "controls/TopKeys.h"
#include "text/Text.h"
#include "vcl/Forms.h"
#include "vcl/GraphicsColors.h"

#include "../vcl/FormTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Holds a shown white form with one TText at (10, 10), sized Width by Height and holding the given
// markup. The form is 20 pixels larger each way, which leaves a margin around the control.
struct TextOnForm
{
    std::unique_ptr<TForm> form;
    TText *text;
    explicit TextOnForm(const QString &Text, int Width = 300, int Height = 80)
        : form(kivtest::makeShownForm(Width + 20, Height + 20, clWhite)), text(new TText(form.get()))
    {
        text->SetParent(form.get());
        text->SetBounds(10, 10, Width, Height);
        text->SetCaption(Text);
    }
    // Painting also lays the text out, so Links() and TextHeight() are filled after this call. The
    // copy keeps just the control's area for pixel comparison.
    QImage Picture() { return kivtest::painted(form.get()).copy(10, 10, text->Width(), text->Height()); }
};

// The words drawn plainly at (0, 0) in the text control's font with that style and colour.
QImage PlainPicture(const TText &text, const QString &Words, TFontStyles Style = {}, TColor Color = clBlack)
{
    // White background of the control's own size, so it compares pixel for pixel with
    // TextOnForm::Picture.
    QImage image(text.Width(), text.Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    TBitmap bitmap;
    bitmap.SetImage(image);
    TCanvas *canvas = bitmap.Canvas();
    canvas->Font()->Assign(text.Font());
    canvas->Font()->SetStyle(Style);
    canvas->Font()->SetColor(Color);
    // A clear brush lets the words draw onto the white without a background box of their own.
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(0, 0, Words);
    // Converted so both sides of the comparison share one pixel format.
    return bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

int LineHeight(TText &text)
{
    // One line's height in the control's font: the unit in which line counts are checked.
    return QFontMetrics(text.Font()->Handle()).height();
}

} // namespace

TEST(Text, MarkupDrawsWhatThePlainWordsDraw)
{
    // Doubled marks draw one mark, and a lone closing bracket or brace draws nothing. A star left
    // open still makes the rest bold. A link, with or without a command, draws only its words,
    // underlined in TextLinkColor.
    struct Case
    {
        const char *markup;
        const char *plain;
        TFontStyles style;
        TColor color;
    } cases[] = {
        {"Datei ** Ende", "Datei * Ende", {}, clBlack},
        {"A && B", "A & B", {}, clBlack},
        {"[[x]] {{y}}", "[x] {y}", {}, clBlack},
        {"x ] y } z", "x  y  z", {}, clBlack},
        {"*fett*", "fett", fsBold, clBlack},
        {"*fett", "fett", fsBold, clBlack},
        {"&Datei&", "Datei", fsUnderline, TextLinkColor},
        {"&(GOTOPAGE:Start)Datei&", "Datei", fsUnderline, TextLinkColor},
    };
    for (const Case &c : cases) {
        TextOnForm f(QString::fromUtf8(c.markup));
        EXPECT_EQ(f.Picture(), PlainPicture(*f.text, QString::fromUtf8(c.plain), c.style, c.color)) << c.markup;
    }
}

TEST(Text, LinesLinksAndKeyCaps)
{
    // Each case gives the text, the lines it takes in a 100-pixel-wide control and the link
    // targets. A link without a command targets its words stripped of markup. A trailing line
    // break adds no line, and a word too long for the width is split over lines. A link or key cap
    // left open yields no link.
    struct Case
    {
        const char *text;
        int lines;
        QStringList links;
    } cases[] = {
        {"Eine Zeile", 1, {}},
        {"Eins\r\nZwei\r\nDrei", 3, {}},
        {"Eins\nZwei", 2, {}},
        {"Ende\r\n", 1, {}},
        {"&Datei& und &(GOTOPAGE:Start)Anfang&", 1, {"Datei", "GOTOPAGE:Start"}},
        {"&*fett* verlinkt&", 1, {"fett verlinkt"}},
        {"&offen bis zum Ende", 2, {}},
        {"&(ohne Klammer zu", 1, {}},
        {"Taste [Strg]+[C", 2, {}},
        {"Ein Satz, der nicht in eine Zeile von hundert Pixeln passt", 4, {}},
        {"Donaudampfschifffahrtsgesellschaft", 3, {}},
    };
    for (const Case &c : cases) {
        TextOnForm f(QString::fromUtf8(c.text), 100);
        f.Picture();
        // The height is lines times line height plus one pixel; for example, three lines at a
        // 16-pixel line height give 49.
        EXPECT_EQ(f.text->TextHeight(), c.lines * LineHeight(*f.text) + 1) << c.text;
        QStringList links;
        for (const TTextHyperLink &link : f.text->Links())
            links << link.Link;
        EXPECT_EQ(links, c.links) << c.text;
    }
}

TEST(Text, KeyCapsAdvanceByTheKeyWidthAndAnN)
{
    TextOnForm f(QStringLiteral("[Strg]&x&"));
    const QImage picture = f.Picture();
    ASSERT_EQ(f.text->Links().size(), 1);
    // The cap's width: the key button for the name at line height + 3, one font size smaller.
    TBitmap scratch;
    scratch.SetSize(10, 10);
    scratch.Canvas()->Font()->Assign(f.text->Font());
    scratch.Canvas()->Font()->SetSize(f.text->Font()->Size() - 1);
    TKeyButton key;
    key.SetAutoFont(false);
    key.SetKeyName(QStringLiteral("Strg"));
    key.SetBounds(0, 0, 10, LineHeight(*f.text) + 3);
    const int width = key.KeyWidth(scratch.Canvas()) + scratch.Canvas()->TextWidth(QStringLiteral("n"));
    EXPECT_EQ(f.text->Links().at(0).Rect.Left, width);
    // The cap's body lies left of the link.
    EXPECT_EQ(picture.pixel(1, LineHeight(*f.text) / 2), qRgb(97, 91, 86));
}

TEST(Text, AlignmentPlacesEachLineAndTheWholeText)
{
    // A single link, whose rectangle shows where the text sits in the 200 by 60 control.
    TextOnForm f(QStringLiteral("&Ende&"), 200, 60);
    f.Picture();
    const TRect left = f.text->Links().at(0).Rect;
    const int w = left.Width(), h = left.Height();
    EXPECT_EQ(left, TRect(0, 0, w, h));

    f.text->SetAlignment(haRight);
    f.text->SetAlignmentVert(vaBottom);
    f.Picture();
    EXPECT_EQ(f.text->Links().at(0).Rect, TRect(200 - w, 60 - h, 200, 60));

    f.text->SetAlignment(haCenter);
    f.text->SetAlignmentVert(vaMiddle);
    f.Picture();
    // The free room is halved by integer division, so an odd remainder puts the extra pixel on the
    // right and bottom.
    EXPECT_EQ(f.text->Links().at(0).Rect, TRect((200 - w) / 2, (60 - h) / 2, (200 - w) / 2 + w, (60 - h) / 2 + h));

    // With AutoSize the text starts at the top and the control takes its height.
    int autoSized = 0;
    // Counts how often the control reports that it resized itself; one layout with AutoSize must
    // fire it exactly once.
    f.text->OnAutoSized = [&](TObject *) { ++autoSized; };
    f.text->SetAutoSize(true);
    f.Picture();
    EXPECT_EQ(f.text->Links().at(0).Rect.Top, 0);
    // The control takes the line's height plus one pixel, matching the extra pixel in TextHeight.
    EXPECT_EQ(f.text->Height(), h + 1);
    EXPECT_EQ(autoSized, 1);
}

TEST(Text, WrappedLinkRunsFromItsStartToItsEnd)
{
    // At 90 pixels wide, "hier und" breaks over the line end, so the link covers two lines.
    TextOnForm f(QStringLiteral("Ein Wort &hier und& dort"), 90);
    f.Picture();
    ASSERT_EQ(f.text->Links().size(), 1);
    const TRect r = f.text->Links().at(0).Rect;
    EXPECT_EQ(r.Top, 0);
    EXPECT_EQ(r.Bottom, 2 * LineHeight(*f.text)) << "two lines high";
    // It ends left of where it starts, so no point lies in it.
    EXPECT_LT(r.Right, r.Left);
    // Because Right lies left of Left, the rectangle is empty and LinkAt finds nothing, even at
    // its own corner.
    EXPECT_EQ(f.text->LinkAt(r.Left, r.Top), nullptr);
}

TEST(Text, ClicksOnLinksReportTheirTargetAndTheCursorShowsThem)
{
    TextOnForm f(QStringLiteral("Siehe &(GOTOPAGE:Werkzeuge)Werkzeuge& und &Hilfe&"));
    f.Picture();
    QStringList clicked;
    f.text->OnHyperlink() = [&](TObject *, const QString &Link) { clicked << Link; };
    ASSERT_EQ(f.text->Links().size(), 2);
    const TRect first = f.text->Links().at(0).Rect, second = f.text->Links().at(1).Rect;
    QWindow *w = kivtest::windowOf(f.form.get());
    // Link rectangles are in the control's coordinates, so the control's offset of 10 is added to
    // reach form coordinates.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10 + first.Left + 2, 10 + first.Top + 2));
    // A click exactly on Right and Bottom still hits, so the hit test includes the far edges.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10 + second.Right, 10 + second.Bottom)); // edge counts
    // A click on plain words reports nothing, so only two targets are recorded.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10 + 2, 10 + 2));                       // "Siehe"
    EXPECT_EQ(clicked, (QStringList{QStringLiteral("GOTOPAGE:Werkzeuge"), QStringLiteral("Hilfe")}));

    QTest::mouseMove(w, QPoint(10 + second.Left + 2, 10 + 3));
    // Moving onto a link sets crHandPoint, and moving off it returns to crDefault.
    EXPECT_EQ(int(f.text->Cursor()), crHandPoint);
    QTest::mouseMove(w, QPoint(10 + 2, 10 + 3));
    EXPECT_EQ(int(f.text->Cursor()), crDefault);
}

TEST(Text, ValuesArePutInBeforeTheLayout)
{
    TextOnForm f(QStringLiteral("Seite {=X}"));
    // The caption passes through OnInsertVars before layout, so markup inserted here becomes a
    // link, while Text() keeps the caption as set.
    f.text->OnInsertVars = [](TObject *, const QString &Text) {
        return QString(Text).replace(QStringLiteral("{=X}"), QStringLiteral("&Start&"));
    };
    f.Picture();
    EXPECT_EQ(f.text->SubstitutedText(), QStringLiteral("Seite &Start&"));
    ASSERT_EQ(f.text->Links().size(), 1);
    EXPECT_EQ(f.text->Links().at(0).Link, QStringLiteral("Start"));
    EXPECT_EQ(f.text->Text(), QStringLiteral("Seite {=X}"));
    f.text->SetCaption(QStringLiteral("Neu"));
    // A new caption clears the substituted text until the next layout.
    EXPECT_TRUE(f.text->SubstitutedText().isEmpty());
}

// What a screen reader reads of a marked-up text: the words without the markup.
TEST(Text, PlainWordsOfMarkupForScreenReaders)
{
    // Key caps and braces lose their brackets, and a link loses its command. Doubled marks reduce
    // to one, and CRLF becomes a single line feed. An unclosed bracket drops only itself, while a
    // link command left open drops everything from it to the end.
    const struct {
        const char16_t *markup, *plain;
    } cases[] = {
        {u"Klicken Sie *hier*.", u"Klicken Sie hier."},
        {u"Siehe &Hilfe& oder &(GOTOPAGE Start)die Startseite&.", u"Siehe Hilfe oder die Startseite."},
        {u"Drücken Sie [Strg]+{S}", u"Drücken Sie Strg+S"},
        {u"2 ** 3 && [[x]] {{y}}", u"2 * 3 & [x] {y}"},
        {u"Zeile 1\r\nZeile 2", u"Zeile 1\nZeile 2"},
        {u"offen [Ende", u"offen Ende"},
        {u"&(ohne Ende", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlainTextOfMarkup(QString::fromUtf16(c.markup)), QString::fromUtf16(c.plain));
    // PlainTextOfHtml drops the tags and keeps the words.
    EXPECT_EQ(PlainTextOfHtml(QStringLiteral("<p>Ein <b>fetter</b> Text</p>")), QStringLiteral("Ein fetter Text"));
}
