// The simulated cursor: its type table, resting shapes, titles, pictures and how it moves.
#include "controls/KivCursor.h"

#include "common/StartState.h"
#include "vcl/Forms.h"
#include "vcl/WindowHost.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(CursorTypes, TableEntriesAndClicks)
{
    // Entry 0 is also the fallback: the lookup returns it for 67 and for -1, both outside the
    // range the comment below names.
    EXPECT_STREQ(CursorTypeInfo(0).Name, "curNormal");
    EXPECT_STREQ(CursorTypeInfo(41).Name, "curClick0");
    EXPECT_STREQ(CursorTypeInfo(66).Name, "curEditText");
    // Outside 1..66 the lookup gives entry 0.
    EXPECT_STREQ(CursorTypeInfo(67).Name, "curNormal");
    EXPECT_STREQ(CursorTypeInfo(-1).Name, "curNormal");
    // The expected click count and mouse button of one cursor type.
    struct Click
    {
        int index, clicks;
        TMouseButton button;
    };
    // Each type that has clicks is listed once here, and no other type may have any.
    const Click clicks[] = {
        {1, 1, mbLeft},  {2, 2, mbLeft},  {5, 1, mbLeft},  {6, 1, mbLeft},  {7, 3, mbLeft},
        {8, 1, mbRight}, {14, 1, mbLeft}, {15, 2, mbLeft}, {16, 1, mbLeft}, {17, 2, mbLeft},
        {18, 1, mbLeft}, {19, 2, mbLeft}, {57, 1, mbLeft}, {60, 1, mbRight}, {61, 1, mbRight},
    };
    int withClicks = 0;
    for (int i = 0; i < KivCursorTypeCount; ++i) {
        const TKivCursorTypeInfo &info = CursorTypeInfo(i);
        // Every name in the table must stay within 23 characters.
        EXPECT_LE(std::strlen(info.Name), 23u);
        withClicks += info.Clicks > 0 ? 1 : 0;
    }
    // With the loop above, this count fails if the table gives clicks to a type missing from this
    // list.
    EXPECT_EQ(withClicks, int(std::size(clicks)));
    for (const Click &c : clicks) {
        EXPECT_EQ(CursorTypeInfo(c.index).Clicks, c.clicks) << c.index;
        EXPECT_EQ(CursorTypeInfo(c.index).Button, c.button) << c.index;
    }
}

TEST(CursorTypes, ClickTypesRestWithoutTheirClick)
{
    // Pairs of a type and the type it rests as. For example, 16 and 17 rest as 13, and 18 and 19
    // rest as 12. Other click types rest as 0, and types without clicks keep their own number.
    const std::pair<int, int> resting[] = {
        {16, 13}, {17, 13}, {18, 12}, {19, 12}, {1, 0},  {2, 0},  {7, 0},  {8, 0},
        {14, 0},  {15, 0},  {41, 0},  {57, 0},  {60, 0}, {61, 0}, {5, 5},  {6, 6},
        {12, 12}, {56, 56}, {0, 0},   {66, 66},
    };
    for (const auto &[type, rest] : resting)
        EXPECT_EQ(RestingCursorType(type), rest) << type;
}

TEST(CursorTypes, TitlesChooseTypesButHeadingsAreNotChoosable)
{
    // There are more titles than types, because the list also holds headings. "Office" is one of
    // them, and looking it up gives -1.
    EXPECT_EQ(CursorTitles().size(), 75);
    EXPECT_EQ(CursorTitles().first().Title, "Standard");
    EXPECT_EQ(CursorTitles().last().CursorType, 63);
    // The stored title is "1x Klick" (see below), so the match ignores case.
    EXPECT_EQ(CursorTypeOfTitle("1x klick"), 1); // the first match, ignoring case
    EXPECT_EQ(CursorTypeOfTitle("Office"), -1);
    EXPECT_EQ(CursorTypeOfTitle("Feld hor vergrößern"), 31);
    EXPECT_EQ(CursorTitleOf(13), "Kreuz klein");
    // A type with no title gives an empty string.
    EXPECT_EQ(CursorTitleOf(999), "");

    TKivCursor cursor;
    cursor.SetCursorTitle("Kreuz groß");
    EXPECT_EQ(cursor.CursorType(), 12);
    // A heading's title gives no type, so the type chosen before, 12, stays.
    cursor.SetCursorTitle("Office");
    EXPECT_EQ(cursor.CursorType(), 12);
    cursor.SetCursorTitle("1x Klick");
    EXPECT_EQ(cursor.CursorType(), 1);
    EXPECT_EQ(cursor.CursorTitle(), "1x Klick");
}

TEST(CursorPictures, EveryTypeHasItsOwnPictureOfThirtyTwoPixels)
{
    QSet<QByteArray> distinct;
    for (int type = 0; type < KivCursorTypeCount; ++type) {
        const QImage &image = CursorImage(type);
        ASSERT_EQ(image.size(), QSize(32, 32)) << type;
        // The background colour is white and something is drawn on it.
        EXPECT_EQ(image.pixel(0, 31), CursorImageBackground) << type; // the transparent key
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                drawn += image.pixel(x, y) != CursorImageBackground ? 1 : 0;
        // More than 20 drawn pixels per type, so no picture is blank.
        EXPECT_GT(drawn, 20) << type;
        // The raw bytes go into a set, where equal pictures collapse, so a set as large as the
        // type count proves that every picture differs.
        distinct.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes())));
    }
    EXPECT_EQ(distinct.size(), KivCursorTypeCount);
    EXPECT_TRUE(CursorImage(67).isNull());
    // Click badges mark the click types: the plain arrow has none.
    EXPECT_EQ(CursorImage(0).pixel(25, 25), CursorImageBackground);
    EXPECT_NE(CursorImage(1).pixel(25, 25), CursorImageBackground);
}

namespace {

// A windowed control that glides cursors (as a frame does).
class TCursorHost : public TCustomControl, public IKivCursorHost
{
public:
    using TCustomControl::TCustomControl;
    // Each MoveCursorTo call adds its target and cursor type here.
    QList<QPoint> Targets;
    QList<int> Types;
    void MoveCursorTo(int X, int Y, const TKivDoneProc &Done, int CursorType) override
    {
        Targets << QPoint(X, Y);
        Types << CursorType;
        // The cursor passes no done callback when it asks its host.
        EXPECT_FALSE(Done);
    }
};

} // namespace

TEST(Cursor, MoveToAsksTheHostThatHoldsItWhileTheProjectRuns)
{
    TCursorHost host;
    auto *panel = new TCustomControl(&host);
    panel->SetParent(&host);
    auto *cursor = new TKivCursor(&host);
    cursor->SetParent(panel);
    cursor->SetCursorType(8);
    // Before kiv::Started is set, MoveTo does not reach the host.
    cursor->MoveTo(10, 20);
    EXPECT_TRUE(host.Targets.isEmpty());
    kiv::Started = true;
    cursor->MoveTo(10, 20);
    // Started is a global, so it is cleared again before later tests run.
    kiv::Started = false;
    EXPECT_EQ(host.Targets, QList<QPoint>({QPoint(10, 20)}));
    EXPECT_EQ(host.Types, QList<int>({8}));
    // The cursor sits inside a panel, so the lookup climbs past the panel to the host.
    EXPECT_EQ(CursorHostOf(cursor), &host);
}

TEST(Cursor, PaintsItsPictureTransparentlyAndKeepsItsSize)
{
    TForm form;
    form.SetBorderStyle(bsNone);
    form.SetPosition(poDesigned);
    form.SetBounds(0, 0, 80, 60);
    form.SetColor(clLime);
    auto *cursor = new TKivCursor(&form);
    cursor->SetParent(&form);
    cursor->SetBounds(10, 10, 50, 50);
    form.Show();
    EXPECT_TRUE(cursor->Transparent());
    form.Update();
    const QImage &buffer = form.Host()->Buffer();
    // The arrow's outline at the tip, the page through the white of the picture.
    EXPECT_EQ(QRgbToColor(buffer.pixel(10, 10)), clBlack);
    EXPECT_EQ(QRgbToColor(buffer.pixel(10 + 30, 10 + 2)), clLime);
    // The cursor was given a width of 50 but keeps the picture's 32. A later SetBounds moves it
    // without resizing it.
    EXPECT_EQ(cursor->Width(), 32);
    cursor->SetBounds(20, 20, 100, 100);
    EXPECT_EQ(cursor->Width(), 32);
    EXPECT_EQ(cursor->Left(), 20);
    // A type without picture draws nothing.
    cursor->SetCursorType(200);
    form.Invalidate();
    form.Update();
    EXPECT_EQ(QRgbToColor(form.Host()->Buffer().pixel(20, 20)), clLime);
}
