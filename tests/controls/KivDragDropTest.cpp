// Drag and drop through real mouse events on the offscreen screen: which drop a control lands
// in, the three movers, keys and options, occupation, panel highlighting, the pointer leaving
// the window, and the value each drag reports.
#include "controls/KivDragDrop.h"
#include "controls/KivPanel.h"
#include "projectfiles/KivStream.h"

#include "vcl/FormTestSupport.h"
#include "vcl/GraphicsColors.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace kivtest;

namespace {

// A page of 400 x 300 with a panel to drag (a word at 20, 20, 60 x 30, with its drag) and
// drops made on demand; everything is owned by the form, as on a page.
struct DragPage
{
    std::unique_ptr<TForm> form{makeShownForm(400, 300)};
    TKivPanel *word = panel(QStringLiteral("Wort"), 20, 20, 60, 30, clYellow);
    TKivDrag *drag = new TKivDrag(form.get());

    DragPage()
    {
        drag->SetName(QStringLiteral("Ziehen"));
        drag->SetParent(word);
    }

    TKivPanel *panel(const QString &name, int l, int t, int w, int h, TColor color = clSilver)
    {
        auto *p = new TKivPanel(form.get());
        p->SetName(name);
        p->SetParent(form.get());
        p->SetBounds(l, t, w, h);
        p->SetColor(color);
        return p;
    }
    TKivDrop *drop(const QString &name, int l, int t, int w, int h, TKivDropOptions options = {})
    {
        auto *target = panel(name + QStringLiteral("Feld"), l, t, w, h);
        auto *d = new TKivDrop(form.get());
        d->SetName(name);
        d->SetParent(target);
        d->SetOptions(options);
        return d;
    }

    QWindow *window() const { return windowOf(form.get()); }
    // Painted first, as a page is before a learner can reach it: the drag and drop components
    // take no room from then on.
    void press(QPoint at)
    {
        painted(form.get());
        QTest::mousePress(window(), Qt::LeftButton, {}, at);
    }
    void move(QPoint to) { QTest::mouseMove(window(), to); }
    void release(QPoint at) { QTest::mouseRelease(window(), Qt::LeftButton, {}, at); }
    // Press, moves of 10 pixels, release.
    void dragTo(QPoint from, QPoint to)
    {
        press(from);
        const QPoint d = to - from;
        const int steps = std::max(1, std::max(std::abs(d.x()), std::abs(d.y())) / 10);
        for (int i = 1; i <= steps; ++i)
            move(from + d * i / steps);
        release(to);
    }
    QString value() const
    {
        QVariant v;
        drag->GetItemValue(tetDrag, v);
        return v.toString();
    }
};

} // namespace

TEST(DragDrop, TheDropWithTheLargestOverlapWins)
{
    struct Case
    {
        const char *what;
        TRect hot;
        const char *expected; // "" = none
    } cases[] = {
        {"inside A only", Bounds(110, 110, 10, 10), "A"},
        {"more of B than of A", Bounds(142, 100, 20, 20), "B"},
        {"equal overlap: the earlier one", Bounds(145, 100, 10, 10), "A"},
        {"touching no drop", Bounds(10, 250, 10, 10), ""},
        {"only the keyed drop C", Bounds(260, 110, 10, 10), ""},
        {"C for the right key, in any case", Bounds(260, 110, 10, 10), "C"},
        {"disabled A is skipped", Bounds(135, 100, 20, 20), "B"},
    };
    DragPage page;
    TKivDrop *a = page.drop(QStringLiteral("A"), 100, 100, 50, 50);
    page.drop(QStringLiteral("B"), 150, 100, 50, 50);
    page.drop(QStringLiteral("C"), 250, 100, 50, 50)->SetKeyName(QStringLiteral("Verb"));
    // A drop on another parent never takes the control.
    TKivPanel *box = page.panel(QStringLiteral("Kasten"), 0, 200, 100, 100);
    auto *inside = new TKivDrop(page.form.get());
    inside->SetParent(box);
    auto *insideField = new TKivPanel(page.form.get());
    insideField->SetParent(box);
    insideField->SetBounds(0, 0, 100, 100);
    inside->SetControl(insideField);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        page.drag->SetDropKeyName(QString::fromLatin1(c.what).startsWith("C for") ? QStringLiteral("vERB") : QString());
        a->SetEnabled(!QString::fromLatin1(c.what).startsWith("disabled"));
        TKivDrop *found = page.drag->DropFor(c.hot);
        EXPECT_EQ(found ? found->Name() : QString(), QString::fromLatin1(c.expected));
    }
}

TEST(DragDrop, TheControlFollowsTheMouseAndLandsInTheDrop)
{
    DragPage page;
    TKivDrop *gap = page.drop(QStringLiteral("Luecke"), 200, 150, 80, 40, tdoSnapCenter);
    auto *field = static_cast<TKivPanel *>(gap->Control());
    EXPECT_EQ(page.drag->Control(), page.word);
    EXPECT_EQ(page.drag->MoveParent(), page.form.get());

    page.press({30, 30});
    EXPECT_TRUE(page.drag->Pressed());
    page.move({33, 33}); // under the threshold: nothing moves
    EXPECT_FALSE(page.drag->Dragging());
    EXPECT_EQ(page.word->Left(), 20);
    page.move({40, 40});
    EXPECT_TRUE(page.drag->Dragging());
    EXPECT_EQ(page.word->PanelState(), TKivCustomPanel::tpsDragging);
    EXPECT_EQ(QPoint(page.word->Left(), page.word->Top()), QPoint(30, 30));

    // Over the gap the field shows it accepts; outside the window the drag goes on.
    page.move({215, 165});
    EXPECT_EQ(page.drag->CurrentDrop(), gap);
    EXPECT_EQ(field->PanelState(), TKivCustomPanel::tpsDropAccept);
    page.move({-40, 500});
    EXPECT_TRUE(page.drag->Dragging());
    EXPECT_EQ(page.drag->CurrentDrop(), nullptr);
    EXPECT_EQ(field->PanelState(), TKivCustomPanel::tpsNormal);
    EXPECT_EQ(QPoint(page.word->Left(), page.word->Top()), QPoint(-50, 490)); // grabbed 10, 10 inside
    page.move({215, 165});
    page.release({215, 165});

    EXPECT_FALSE(page.drag->Dragging());
    EXPECT_EQ(page.value(), QStringLiteral("Luecke"));
    // Centred on the field, which is occupied now; no panel is highlighted any more.
    EXPECT_EQ(QPoint(page.word->Left(), page.word->Top()), QPoint(210, 155));
    EXPECT_FALSE(gap->Enabled());
    EXPECT_EQ(field->PanelState(), TKivCustomPanel::tpsNormal);
    EXPECT_EQ(page.word->PanelState(), TKivCustomPanel::tpsNormal);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    // The dragged panel is drawn over the field.
    EXPECT_EQ(pixelAt(page.form.get(), 240, 170), clYellow);
}

TEST(DragDrop, APressAndReleaseWithoutMovingIsAClick)
{
    DragPage page;
    int clicks = 0;
    page.word->OnClick() = [&](TObject *) { ++clicks; };
    page.press({30, 30});
    page.move({34, 26});
    page.release({34, 26});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(page.drag->Pressed());
    EXPECT_EQ(page.word->Left(), 20);
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST(DragDrop, DisabledDragsAndHiddenControlsIgnoreTheMouse)
{
    for (bool disable : {true, false}) {
        DragPage page;
        if (disable)
            page.drag->SetEnabled(false);
        else
            page.word->SetVisible(false);
        page.dragTo({30, 30}, {200, 200});
        EXPECT_EQ(page.word->Left(), 20);
        EXPECT_FALSE(page.drag->Pressed());
    }
}

TEST(DragDrop, AnOccupiedDropTakesNoSecondControlUntilTheFirstLeaves)
{
    DragPage page;
    TKivDrop *gap = page.drop(QStringLiteral("Luecke"), 200, 150, 80, 40, tdoSnapCenter);
    TKivPanel *other = page.panel(QStringLiteral("Anderes"), 20, 100, 60, 30, clAqua);
    auto *otherDrag = new TKivDrag(page.form.get());
    otherDrag->SetParent(other);

    page.dragTo({30, 30}, {215, 165});
    ASSERT_EQ(page.value(), QStringLiteral("Luecke"));
    page.dragTo({30, 110}, {215, 165});
    EXPECT_EQ(otherDrag->CurrentDrop(), nullptr);
    EXPECT_EQ(QPoint(other->Left(), other->Top()), QPoint(205, 155)); // lies loose over it

    // The first word leaves the gap (pressed where the other word does not cover it): the
    // second one may go in.
    page.dragTo({268, 170}, {358, 270});
    EXPECT_EQ(page.value(), QString());
    EXPECT_TRUE(gap->Enabled());
    page.dragTo({210, 160}, {215, 165});
    EXPECT_EQ(otherDrag->CurrentDrop(), gap);
}

TEST(DragDrop, OptionsOfDragAndDrop)
{
    // Released outside every drop with tdoUnDropResetPos: home, on its first parent.
    {
        DragPage page;
        page.drag->SetOptions(tdoUnDropResetPos);
        page.dragTo({30, 30}, {300, 250});
        EXPECT_EQ(QPoint(page.word->Left(), page.word->Top()), QPoint(20, 20));
    }
    // tdoDropDecativate: a control that landed stays where it is.
    {
        DragPage page;
        page.drop(QStringLiteral("Luecke"), 200, 150, 80, 40);
        page.drag->SetOptions(tdoDropDecativate);
        page.dragTo({30, 30}, {230, 170});
        EXPECT_FALSE(page.drag->Enabled());
        const QPoint landed(page.word->Left(), page.word->Top());
        page.dragTo({landed.x() + 5, landed.y() + 5}, {20, 250});
        EXPECT_EQ(QPoint(page.word->Left(), page.word->Top()), landed);
    }
    // tdoDropInsert with tdoSnapCenter: a child of the field, centred in it; tdoHideDragControl
    // and tdoDropMultiple: hidden, and the drop stays free.
    {
        DragPage page;
        TKivDrop *box = page.drop(QStringLiteral("Kasten"), 200, 150, 100, 50, tdoDropInsert | tdoSnapCenter);
        page.dragTo({30, 30}, {240, 170});
        EXPECT_EQ(page.word->Parent(), box->Control());
        EXPECT_EQ(QPoint(page.word->Left(), page.word->Top()), QPoint(20, 10));
        // Dragged again, it leaves the field for its move parent.
        page.dragTo({230, 170}, {60, 60});
        EXPECT_EQ(page.word->Parent(), page.form.get());
    }
    {
        DragPage page;
        TKivDrop *bin = page.drop(QStringLiteral("Papierkorb"), 200, 150, 100, 50, tdoHideDragControl | tdoDropMultiple);
        page.dragTo({30, 30}, {240, 170});
        EXPECT_FALSE(page.word->Visible());
        EXPECT_TRUE(bin->Enabled());
        EXPECT_EQ(page.value(), QStringLiteral("Papierkorb"));
    }
}

TEST(DragDrop, SidewaysInsideItsParentOnly)
{
    DragPage page;
    auto *mover = qobject_cast<TKivDragMoveControl *>(page.drag->Mover());
    ASSERT_NE(mover, nullptr);
    mover->SetDirection(tddHorizontal);
    mover->SetMoveInsideParent(true);
    page.press({30, 30});
    page.move({60, 40});
    page.move({600, 250}); // far right of the window, and lower
    page.release({600, 250});
    EXPECT_EQ(QPoint(page.word->Left(), page.word->Top()), QPoint(400 - 60, 20));
    page.dragTo({350, 30}, {-100, 30});
    EXPECT_EQ(page.word->Left(), 0);
}

TEST(DragDrop, TheCursorMoverLeavesTheControlUntilTheRelease)
{
    DragPage page;
    page.drag->SetMoveMode(tdmMoveCursor);
    TKivDrop *gap = page.drop(QStringLiteral("Luecke"), 200, 150, 80, 40);
    page.press({30, 30});
    page.move({120, 100});
    page.move({250, 170});
    EXPECT_EQ(page.word->Left(), 20);
    EXPECT_EQ(page.drag->CurrentDrop(), gap); // the cursor's small square decides
    page.release({250, 170});
    // It jumps so that the grabbed point lies under the cursor.
    EXPECT_EQ(QPoint(page.word->Left(), page.word->Top()), QPoint(240, 160));
    EXPECT_EQ(page.value(), QStringLiteral("Luecke"));
}

TEST(DragDrop, TheLineMoverDrawsALineWithItsArrowToTheDrop)
{
    DragPage page;
    page.drag->SetMoveMode(tdmMoveLine);
    auto *line = qobject_cast<TKivDragMoveLine *>(page.drag->Mover());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Pen()->Width(), 2);
    line->Pen()->SetColor(clRed);
    line->SetArrows(dlaEnd);
    TKivDrop *definition = page.drop(QStringLiteral("Definition"), 250, 20, 100, 30, tdoSnapCenter);

    page.press({50, 35});
    page.move({150, 35});
    ASSERT_NE(line->Surface(), nullptr);
    EXPECT_EQ(page.word->Left(), 20); // the word stays
    EXPECT_EQ(pixelAt(page.form.get(), 120, 35), clRed);
    page.move({300, 30});
    page.release({300, 30});

    EXPECT_EQ(page.value(), QStringLiteral("Definition"));
    EXPECT_FALSE(definition->Enabled());
    EXPECT_EQ(line->LineEnd(), QPoint(300, 35));
    // The line runs from the word to the field; its head ends at the field's left edge,
    // wide just before it and thin further back.
    EXPECT_EQ(pixelAt(page.form.get(), 200, 35), clRed);
    const QImage &shot = painted(page.form.get());
    auto redInColumn = [&](int x) {
        int n = 0;
        for (int y = 20; y < 50; ++y)
            n += (shot.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        return n;
    };
    EXPECT_GT(redInColumn(235), redInColumn(200) + 3);
    EXPECT_EQ(pixelAt(page.form.get(), 300, 35), clSilver); // the field covers the line's end

    // Setting an empty value takes the line away.
    page.drag->SetItemValue(tetDrag, QString());
    EXPECT_EQ(line->Surface(), nullptr);
    EXPECT_EQ(pixelAt(page.form.get(), 200, 35), clWhite);
    EXPECT_TRUE(definition->Enabled());
}

TEST(DragDrop, ExerciseValuesPlaceTheControlOrSendItHome)
{
    DragPage page;
    TKivDrop *gap = page.drop(QStringLiteral("Luecke"), 200, 150, 80, 40, tdoSnapCenter);
    EXPECT_EQ(page.drag->GetItemTypes(), TKivExpertItemTypes{tetDrag});
    QVariant dropValue = QStringLiteral("x");
    gap->GetItemValue(tetDrop, dropValue);
    EXPECT_EQ(dropValue, QVariant(QString()));

    page.drag->SetItemValue(tetDrag, QStringLiteral("Fehlt"));
    EXPECT_EQ(page.value(), QString());
    EXPECT_EQ(page.word->Left(), 20);

    page.drag->SetItemValue(tetDrag, QStringLiteral("Luecke"));
    EXPECT_EQ(page.value(), QStringLiteral("Luecke"));
    EXPECT_EQ(QPoint(page.word->Left(), page.word->Top()), QPoint(210, 155));
    EXPECT_FALSE(gap->Enabled());

    page.drag->SetItemValue(tetDrag, QString());
    EXPECT_EQ(page.value(), QString());
    EXPECT_EQ(QPoint(page.word->Left(), page.word->Top()), QPoint(20, 20));
    EXPECT_TRUE(gap->Enabled());
}

TEST(DragDrop, ControlsThatGoAwayAreForgotten)
{
    DragPage page;
    // Drag and drop lie on the page here, so that they outlive the controls they serve.
    TKivPanel *card = page.panel(QStringLiteral("Karte"), 20, 100, 60, 30);
    auto *drag = new TKivDrag(page.form.get());
    drag->SetParent(page.form.get());
    EXPECT_EQ(drag->Control(), nullptr); // a form is never the dragged control
    drag->SetControl(card);
    TKivPanel *field = page.panel(QStringLiteral("Feld"), 200, 150, 80, 40);
    auto *drop = new TKivDrop(page.form.get());
    drop->SetParent(page.form.get());
    drop->SetControl(field);

    page.press({30, 110});
    page.move({60, 140});
    ASSERT_TRUE(drag->Dragging());
    delete card;
    EXPECT_EQ(drag->Control(), nullptr);
    EXPECT_FALSE(drag->Dragging());
    page.move({80, 160});
    page.release({80, 160});
    delete field;
    EXPECT_EQ(drop->Control(), nullptr);
    EXPECT_EQ(page.drag->DropFor(Bounds(0, 0, 400, 300)), nullptr);
}

TEST(DragDrop, AStreamedDragKeepsItsMoverAndItsSettings)
{
    TComponent owner;
    auto *card = new TKivPanel(&owner);
    card->SetName(QStringLiteral("Karte"));
    auto *drag = new TKivDrag(&owner);
    drag->SetName(QStringLiteral("Linie"));
    drag->SetParent(card);
    drag->SetMoveMode(tdmMoveLine);
    auto *line = static_cast<TKivDragMoveLine *>(drag->Mover());
    line->SetLineType(dltHorVer);
    line->SetArrows(dlaBoth);
    line->Pen()->SetColor(clRed);

    TComponent *copy = nullptr;
    ASSERT_TRUE(CloneComponent(card, copy, nullptr)) << ComponentToText(card, true).toStdString();
    std::unique_ptr<TComponent> keep(copy);
    auto *copied = qobject_cast<TKivDrag *>(copy->FindComponent(QStringLiteral("Linie")));
    ASSERT_NE(copied, nullptr) << ComponentToText(card, true).toStdString();
    auto *copiedLine = qobject_cast<TKivDragMoveLine *>(copied->Mover());
    ASSERT_NE(copiedLine, nullptr);
    EXPECT_EQ(copiedLine->LineType(), dltHorVer);
    EXPECT_EQ(copiedLine->Arrows(), dlaBoth);
    EXPECT_EQ(copiedLine->Pen()->Color(), clRed);
    EXPECT_EQ(copiedLine->Pen()->Width(), 2);
}
