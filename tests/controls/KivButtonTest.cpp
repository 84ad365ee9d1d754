// Buttons: every look painted over a known screenshot, the styles with their looks and flags,
// clicks (counting, acceptance, selection, the deferred action), short cuts and the idle update.
#include "controls/ControlServices.h"
#include "controls/KivButton.h"
#include "controls/TopKeys.h"

#include "common/ComponentTools.h"
#include "common/StartState.h"
#include "vcl/FormTestSupport.h"
#include "vcl/Forms.h"
#include "vcl/GraphicsColors.h"
#include "vcl/WindowHost.h"

#include <QApplication>
#include <QMetaProperty>
#include <QStyleHints>
#include <gtest/gtest.h>

using kivtest::rgbOf;

namespace {

// The "screenshot" under the button: a face colour with a black letter at (15, 15), a noise
// colour at (20, 15), a colour within 2 of the face at (25, 15), and in the rightmost columns
// of the button's area specks of many other colours (fewer than the face's pixels).
constexpr QRgb Face = 0xFFD4D0C8, Letter = 0xFF000000, Noise = 0xFF3366AA, NearFace = 0xFFD6D2C6;

class TScreenshot : public TGraphicControl
{
public:
    using TGraphicControl::TGraphicControl;
    QRgb FaceColour = Face;

protected:
    void Paint() override
    {
        QImage image(Width(), Height(), QImage::Format_RGB32);
        image.fill(FaceColour);
        image.setPixel(15, 15, Letter);
        image.setPixel(20, 15, Noise);
        image.setPixel(25, 15, NearFace);
        for (int y = 10; y < 40; y += 2)
            image.setPixel(61 + y % 7, y, qRgb(y * 5, 255 - y, y));
        Canvas()->WritePixels(0, 0, image);
    }
};

// A target whose one action records its runs and answers CanRun to the test-only question.
class TActionTarget : public TComponent, public IKivActionTarget
{
public:
    using TComponent::TComponent;
    int Runs = 0;
    bool CanRun = true;
    void GetActionNames(TStrings *) override {}
    TPersistentClass GetActionParamsClass(int) override { return nullptr; }
    bool ExecuteAction(int, TKivActionParams *, bool TestOnly) override
    {
        if (!TestOnly)
            ++Runs;
        return CanRun;
    }
};

class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FForm = new TForm();
        FForm->SetBorderStyle(bsNone);
        FForm->SetPosition(poDesigned);
        FForm->SetBounds(0, 0, 80, 60);
        FShot = new TScreenshot(FForm);
        FShot->SetParent(FForm);
        FShot->SetBounds(0, 0, 80, 60);
        FButton = new TKivButton(FForm);
        FButton->SetParent(FForm);
        FButton->SetBounds(10, 10, 60, 30);
        FForm->Show();
    }
    void TearDown() override { delete FForm; }

    // Pixel (x, y) of the button's area as painted now.
    QRgb at(int x, int y)
    {
        FForm->Invalidate();
        FForm->Update();
        return FForm->Host()->Buffer().pixel(10 + x, 10 + y) | 0xFF000000u;
    }
    QImage buttonImage()
    {
        FForm->Invalidate();
        FForm->Update();
        return FForm->Host()->Buffer().copy(10, 10, 60, 30);
    }
    static void press(TControl *c, int x, int y, bool dbl = false, TMouseButton b = mbLeft, qint64 time = 0)
    {
        SetMessageTime(time);
        const unsigned msg = b == mbRight ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
        c->Perform(msg, 0, MakeLParam(x, y));
    }
    static void release(TControl *c, int x, int y, TMouseButton b = mbLeft)
    {
        c->Perform(b == mbRight ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MakeLParam(x, y));
    }

    TForm *FForm = nullptr;
    TScreenshot *FShot = nullptr;
    TKivButton *FButton = nullptr;
};

} // namespace

TEST_F(ButtonTest, StylesSetTheirLooksAndFlags)
{
    struct Case {
        TKivButtonStyle Style;
        TKivButtonLook Normal, Pressed, Hot;
        bool AutoSelect, Interactive;
        const char *Group;
    };
    const Case cases[] = {
        {bdsWindowsButton, blWindows, blWindows, blWindows, false, true, ""},
        {bdsWindowsCheckBox, blWindows, blWindows, blWindows, true, true, ""},
        {bdsWindowsRadioButton, blWindows, blWindows, blWindows, true, true, "Radio"},
        {bdsEmptyField, blNone, blNone, blNone, false, true, ""},
        {bdsSimulateButton, blNone, blSunken, blNone, false, true, ""},
        {bdsSimulateIcon95, blNone, blSunken, blNone, false, true, ""},
        {bdsSimulateIcon97, blNone, blSunken, blRaised, false, true, ""},
        {bdsSimulateIconXP, blNone, blMenuXP, blMenuXP, false, true, ""},
        {bdsSimulateMenuBlue, blNone, blInvertBlue, blInvertBlue, false, true, ""},
        {bdsKeyButton, blKeyCap, blKeyCap, blNone, false, false, ""},
        {bdsKeySymbolButton, blKeyCap, blKeyCap, blNone, false, false, ""},
        {bdsKeyOnly, blNone, blNone, blNone, false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Style));
        TKivButton b;
        EXPECT_EQ(b.NormalLook(), blNone);
        b.SetButtonStyle(c.Style);
        EXPECT_EQ(b.NormalLook(), c.Normal);
        EXPECT_EQ(b.PressedLook(), c.Pressed);
        EXPECT_EQ(b.HotLook(), c.Hot);
        EXPECT_EQ(b.AutoSelect(), c.AutoSelect);
        EXPECT_EQ(b.Interactive(), c.Interactive);
        EXPECT_EQ(b.Group(), QString::fromLatin1(c.Group));
        EXPECT_EQ(b.ShadowColor(), c.Style == bdsSimulateButton || c.Style == bdsSimulateIcon95 ? clBlack : clBtnShadow);
    }
    // The user style keeps the looks it had.
    TKivButton user;
    user.SetButtonStyle(bdsSimulateIcon97);
    user.SetButtonStyle(bdsUserStyle);
    EXPECT_EQ(user.PressedLook(), blSunken);
    EXPECT_EQ(user.HotLook(), blRaised);
    // Leaving the radio style takes its group and selection behaviour along.
    TKivButton radio;
    radio.SetButtonStyle(bdsWindowsRadioButton);
    radio.SetButtonStyle(bdsSimulateButton);
    EXPECT_EQ(radio.Group(), QString());
    EXPECT_FALSE(radio.AutoSelect());
}

TEST(ButtonType, LegacyTypesMapToStylesAndAreNeverStored)
{
    const QList<QPair<TKivButtonType, TKivButtonStyle>> map = {
        {btUserStyle, bdsUserStyle},        {btField, bdsEmptyField},          {btButton, bdsSimulateButton},
        {btIcon97, bdsSimulateIcon97},      {btIcon95, bdsSimulateIcon95},     {btInvertblue, bdsUserStyle},
        {btMenu, bdsSimulateMenuBlue},      {btFrameBlue, bdsUserStyle},       {btKeyButton, bdsKeyButton},
        {btKeySymbolButton, bdsKeySymbolButton}, {btKey, bdsKeyOnly},           {btInvertBlack, bdsUserStyle},
    };
    for (const auto &[type, style] : map) {
        TKivButton b;
        b.SetButtonStyle(bdsWindowsButton);
        b.setProperty("ButtonType", QVariant::fromValue(type));
        EXPECT_EQ(b.ButtonStyle(), style) << int(type);
    }
    const QMetaObject &mo = TKivButton::staticMetaObject;
    EXPECT_FALSE(mo.property(mo.indexOfProperty("ButtonType")).isStored());
    EXPECT_TRUE(mo.property(mo.indexOfProperty("ButtonStyle")).isStored());
}

// Frames, the copy-shift of the sunken look and the recolourings, pixel by pixel.
TEST_F(ButtonTest, LooksFrameShiftAndRecolourWhatLiesUnder)
{
    // Hot raised frame: light top and left, dark right and bottom (corners as the right and left
    // edges own them); the inside untouched.
    FButton->SetButtonStyle(bdsSimulateIcon97);
    FButton->SetHot(true);
    EXPECT_EQ(at(0, 0), rgbOf(clBtnHighlight));
    EXPECT_EQ(at(0, 29), rgbOf(clBtnHighlight));
    EXPECT_EQ(at(59, 0), rgbOf(clBtnShadow));
    EXPECT_EQ(at(30, 29), rgbOf(clBtnShadow));
    EXPECT_EQ(at(30, 20), Face);
    FButton->SetHot(false);

    // Sunken: the picture moves one pixel right and down inside a silver ring, in a frame dark
    // (black for simulated buttons) at top and left.
    FButton->SetButtonStyle(bdsSimulateButton);
    FButton->SetDown(true);
    EXPECT_EQ(at(6, 6), Letter);
    EXPECT_EQ(at(5, 5), Face);
    EXPECT_EQ(at(11, 6), Noise);
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_EQ(at(59, 29), rgbOf(clBtnHighlight));
    EXPECT_EQ(at(1, 1), rgbOf(clSilver));
    FButton->SetDown(false);
    EXPECT_EQ(at(5, 5), Letter);

    // Blue menu: the face (and what is within 2 of it) turns navy, black turns white, the rest stays.
    FButton->SetButtonStyle(bdsSimulateMenuBlue);
    FButton->SetSelected(true);
    EXPECT_EQ(at(30, 20), 0xFF000080u);
    EXPECT_EQ(at(15, 5), 0xFF000080u);
    EXPECT_EQ(at(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(at(10, 5), Noise);
    EXPECT_EQ(FButton->BackgroundColor(), QRgbToColor(Face));

    // XP menu: the face turns light blue, black stays, a blue frame around.
    FButton->SetButtonStyle(bdsSimulateIconXP);
    EXPECT_EQ(at(30, 20), qRgb(198, 211, 239));
    EXPECT_EQ(at(5, 5), Letter);
    EXPECT_EQ(at(0, 10), qRgb(49, 105, 198));
    EXPECT_EQ(at(59, 29), qRgb(49, 105, 198));

    // The background colour is found once: a changed picture keeps the colour first found.
    FShot->FaceColour = 0xFF00FF00;
    EXPECT_EQ(at(30, 20), 0xFF00FF00u);
    EXPECT_EQ(FButton->BackgroundColor(), QRgbToColor(Face));

    FButton->SetButtonStyle(bdsEmptyField);
    FButton->SetLooks(blFrameNavy, blNone, blNone);
    FButton->SetSelected(false);
    EXPECT_EQ(at(0, 0), 0xFF000080u);
    EXPECT_EQ(at(59, 29), 0xFF000080u);
    EXPECT_EQ(at(1, 1), 0xFF00FF00u);
}

TEST_F(ButtonTest, KeyCapsAreTheKeyButtonsOfTheShortCut)
{
    FButton->SetButtonStyle(bdsKeyButton);
    FButton->SetShortCut(0x4000 | 'C');
    FButton->Font()->SetName(QStringLiteral("Arial"));
    const QImage drawn = buttonImage();
    TBitmap expected;
    // Redraw the key onto the same picture under it: the cap must match pixel for pixel.
    FButton->SetButtonStyle(bdsEmptyField);
    expected.SetImage(buttonImage());
    TKeyButton key;
    key.SetBounds(0, 0, 60, 30);
    key.SetKeyName(ShortCutKeyName(TShortCut(0x4000 | 'C')));
    expected.Canvas()->Font()->Assign(FButton->Font());
    key.PaintTo(expected.Canvas(), 0, 0);
    EXPECT_EQ(drawn, expected.Image().convertToFormat(drawn.format()));
    // The symbol style draws "!"-prefixed names, a different cap for keys with a symbol.
    FButton->SetShortCut(0x0D);
    FButton->SetButtonStyle(bdsKeyButton);
    const QImage plain = buttonImage();
    FButton->SetButtonStyle(bdsKeySymbolButton);
    EXPECT_NE(buttonImage(), plain);
}

// Push buttons, check boxes and radio buttons: four distinct states, drawn the same whatever
// style and palette the application has.
TEST_F(ButtonTest, WindowsLookShowsFourStatesIndependentOfTheDesktopTheme)
{
    FButton->SetCaption(QStringLiteral("OK"));
    for (TKivButtonStyle style : {bdsWindowsButton, bdsWindowsCheckBox, bdsWindowsRadioButton}) {
        SCOPED_TRACE(int(style));
        FButton->SetButtonStyle(style);
        FButton->SetEnabled(true);
        FButton->SetSelected(false);
        const QImage normal = buttonImage();
        FButton->SetHot(true);
        const QImage hot = buttonImage();
        FButton->SetHot(false);
        FButton->SetDown(true);
        const QImage pressed = buttonImage();
        FButton->SetDown(false);
        FButton->SetEnabled(false);
        const QImage disabled = buttonImage();
        EXPECT_NE(normal, hot);
        EXPECT_NE(normal, pressed);
        EXPECT_NE(normal, disabled);
        EXPECT_NE(hot, pressed);
        FButton->SetEnabled(true);
        FButton->SetSelected(true);
        EXPECT_EQ(buttonImage(), pressed);

        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        ASSERT_TRUE(app);
        const QPalette oldPalette = QApplication::palette();
        QApplication::setPalette(QPalette(Qt::red));
        FButton->SetSelected(false);
        EXPECT_EQ(buttonImage(), normal);
        QApplication::setPalette(oldPalette);
    }
}

// The style drawer draws the state index: 3 disabled, 1 down, 2 hot, else 0; selected adds 4.
TEST_F(ButtonTest, UserStyleDrawsTheStateIndexWithTheDrawer)
{
    const TColor colours[] = {clRed, clBlue, clLime, clGray, clYellow, clNavy, clTeal, clPurple};
    for (int state = 0; state < 8; ++state) {
        auto *fill = new TStyleFill;
        fill->SetStyle(state);
        fill->Brush()->SetColor(colours[state]);
        fill->Pen()->SetColor(colours[state]);
        FButton->StyleDrawer()->AddItem(fill);
    }
    struct Case {
        bool Enabled, Down, Hot, Selected;
        int State;
    };
    const Case cases[] = {
        {true, false, false, false, 0}, {true, true, true, false, 1}, {true, false, true, false, 2},
        {false, false, false, false, 3}, {true, false, false, true, 4}, {true, true, false, true, 5},
        {false, false, false, true, 7},
    };
    for (const Case &c : cases) {
        FButton->SetEnabled(c.Enabled);
        FButton->SetDown(c.Down);
        FButton->SetHot(c.Hot);
        FButton->SetSelected(c.Selected);
        EXPECT_EQ(at(30, 15), rgbOf(colours[c.State])) << c.State;
    }
}

TEST_F(ButtonTest, PressesCountUpToTripleClicksAndBorderReleasesDoNotClick)
{
    int clicks = 0;
    FButton->OnClick() = [&](TObject *) { ++clicks; };
    const int gap = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    press(FButton, 10, 10, false, mbLeft, 1000);
    EXPECT_EQ(FButton->ClickCount(), 1);
    EXPECT_TRUE(FButton->Down());
    release(FButton, 10, 10);
    press(FButton, 10, 10, true, mbLeft, 1100);
    EXPECT_EQ(FButton->ClickCount(), 2);
    release(FButton, 10, 10);
    press(FButton, 10, 10, false, mbLeft, 1200);
    EXPECT_EQ(FButton->ClickCount(), 3);
    release(FButton, 10, 10);
    EXPECT_EQ(clicks, 3);
    press(FButton, 10, 10, false, mbLeft, 1200 + gap);
    EXPECT_EQ(FButton->ClickCount(), 1);
    // On the border pixel the press is taken back without a click.
    for (QPoint border : {QPoint(0, 10), QPoint(59, 10), QPoint(10, 0), QPoint(10, 29)}) {
        press(FButton, 10, 10);
        release(FButton, border.x(), border.y());
        EXPECT_FALSE(FButton->Down());
    }
    EXPECT_EQ(clicks, 3);
}

TEST_F(ButtonTest, DisabledButtonsNeverBecomeHotOrPressed)
{
    FButton->SetButtonStyle(bdsSimulateIcon97);
    press(FButton, 10, 10);
    FButton->Perform(CM_MOUSEENTER);
    EXPECT_TRUE(FButton->Hot());
    FButton->SetEnabled(false);
    EXPECT_FALSE(FButton->Down());
    EXPECT_FALSE(FButton->Hot());
    FButton->Perform(CM_MOUSEENTER);
    press(FButton, 10, 10);
    EXPECT_FALSE(FButton->Hot());
    EXPECT_FALSE(FButton->Down());
    // Enter and exit events fire for the mouse, once each.
    FButton->SetEnabled(true);
    QStringList events;
    FButton->OnEnter() = [&](TObject *) { events << "enter"; };
    FButton->OnExit() = [&](TObject *) { events << "exit"; };
    FButton->Perform(CM_MOUSEENTER);
    FButton->Perform(CM_MOUSEENTER);
    FButton->Perform(CM_MOUSELEAVE);
    FButton->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(events, QStringList({"enter", "exit"}));
}

TEST_F(ButtonTest, RadioButtonsShareTheirGroupAndCheckBoxesToggle)
{
    FButton->SetButtonStyle(bdsWindowsRadioButton);
    auto *other = new TKivButton(FForm);
    other->SetParent(FForm);
    other->SetBounds(10, 40, 60, 20);
    other->SetButtonStyle(bdsWindowsRadioButton);
    press(FButton, 10, 10);
    release(FButton, 10, 10);
    EXPECT_TRUE(FButton->Selected());
    press(other, 10, 10);
    release(other, 10, 10);
    EXPECT_TRUE(other->Selected());
    EXPECT_FALSE(FButton->Selected());
    press(other, 10, 10);
    release(other, 10, 10);
    EXPECT_TRUE(other->Selected());

    FButton->SetButtonStyle(bdsWindowsCheckBox);
    press(FButton, 10, 10);
    release(FButton, 10, 10);
    EXPECT_TRUE(FButton->Selected());
    press(FButton, 10, 10);
    release(FButton, 10, 10);
    EXPECT_FALSE(FButton->Selected());
    EXPECT_TRUE(other->Selected());
}

// The action runs from the queue after the click, through the player's PostPerform when there
// is one; the click hides the page's feedback first.
TEST_F(ButtonTest, ClickRunsTheActionAfterTheClickHandling)
{
    auto *target = new TActionTarget(FForm);
    FButton->Action()->SetComponent(target);
    QList<TControl *> cleared;
    QList<unsigned> posted;
    ControlServices().ClearFeedback = [&](TControl *c) { cleared << c; };
    FButton->OnClick() = [&](TObject *) { EXPECT_EQ(target->Runs, 0); };
    press(FButton, 10, 10);
    release(FButton, 10, 10);
    EXPECT_EQ(target->Runs, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(target->Runs, 1);
    EXPECT_EQ(cleared.size(), 2); // the press and the click

    FButton->OnClick() = [](TObject *) {};
    ControlServices().PostPerform = [&](TControl *c, unsigned msg) {
        EXPECT_EQ(c, FButton);
        posted << msg;
    };
    FButton->Click();
    EXPECT_EQ(posted, QList<unsigned>({WM_KIV_RUNACTION}));
    FButton->Perform(WM_KIV_RUNACTION);
    EXPECT_EQ(target->Runs, 2);
    ControlServices() = TKivControlServices();
}

// Key-only buttons are invisible and deaf to the mouse, yet click on their short cut.
TEST_F(ButtonTest, ShortCutsClickEvenInvisibleKeyOnlyButtons)
{
    FButton->SetButtonStyle(bdsKeyOnly);
    FButton->SetShortCut(0x2000 | 'N');
    FButton->SetVisible(false);
    int clicks = 0;
    FButton->OnClick() = [&](TObject *) { ++clicks; };
    FButton->SetVisible(true);
    press(FButton, 10, 10);
    release(FButton, 10, 10);
    EXPECT_EQ(clicks, 0);
    FButton->SetVisible(false);
    EXPECT_EQ(BroadcastControlMessage(FForm, pnShortCut, 'N'), 0);
    EXPECT_EQ(BroadcastControlMessage(FForm, pnShortCut, 0x2000 | 'N'), 1);
    EXPECT_EQ(clicks, 1);
    FButton->SetEnabled(false);
    EXPECT_EQ(BroadcastControlMessage(FForm, pnShortCut, 0x2000 | 'N'), 0);
    EXPECT_EQ(clicks, 1);
    QCoreApplication::processEvents();
}

TEST_F(ButtonTest, AutoDisableFollowsTheActionWhileAProjectRuns)
{
    auto *target = new TActionTarget(FForm);
    FButton->Action()->SetComponent(target);
    target->CanRun = false;
    BroadcastControlMessage(FForm, pnIdle, 0);
    EXPECT_TRUE(FButton->Enabled()); // no project running
    kiv::Started = true;
    EXPECT_EQ(BroadcastControlMessage(FForm, pnIdle, 0), 1);
    EXPECT_FALSE(FButton->Enabled());
    target->CanRun = true;
    BroadcastControlMessage(FForm, pnIdle, 0);
    EXPECT_TRUE(FButton->Enabled());
    target->CanRun = false;
    FButton->SetAutoDisable(false);
    BroadcastControlMessage(FForm, pnIdle, 0);
    kiv::Started = false;
    EXPECT_TRUE(FButton->Enabled());
}

TEST(Button, AutoSizeTakesThePictureOrThePushButtonHeight)
{
    TKivButton windows;
    windows.SetButtonStyle(bdsWindowsButton);
    windows.SetAutoSize(true);
    EXPECT_TRUE(windows.AutoSize());
    EXPECT_EQ(windows.Height(), 22);
    EXPECT_EQ(windows.Width(), 50);
    TKivButton field;
    field.SetButtonStyle(bdsEmptyField);
    field.SetAutoSize(true);
    EXPECT_FALSE(field.AutoSize());
    EXPECT_EQ(field.Height(), 30);
    TKivButton pictured;
    auto *picture = new TStylePicture;
    TBitmap bitmap;
    QImage image(37, 19, QImage::Format_RGB32);
    image.fill(Qt::red);
    bitmap.SetImage(image);
    picture->Picture()->SetGraphic(&bitmap);
    pictured.StyleDrawer()->AddItem(picture);
    pictured.SetAutoSize(true);
    EXPECT_EQ(QSize(pictured.Width(), pictured.Height()), QSize(37, 19));
}

TEST(Button, ExerciseValuesAndHint)
{
    TKivButton b;
    EXPECT_EQ(b.GetItemTypes(), TKivExpertItemTypes({tetSelectButton, tetActionButton, tetText}));
    QVariant v;
    for (const auto &[text, selected] : QList<QPair<QVariant, bool>>{{"1", true}, {"0", false}, {"x", false}, {7, true}}) {
        b.SetItemValue(tetSelectButton, text);
        EXPECT_EQ(b.Selected(), selected) << text.toString().toStdString();
        b.GetItemValue(tetSelectButton, v);
        EXPECT_EQ(v.toInt(), selected ? 1 : 0);
    }
    b.SetItemValue(tetText, QStringLiteral("Speichern"));
    b.GetItemValue(tetText, v);
    EXPECT_EQ(v.toString(), QStringLiteral("Speichern"));
    b.GetItemValue(tetActionButton, v);
    EXPECT_FALSE(v.isValid());
    b.SetHint(QStringLiteral("Hilfe"));
    EXPECT_TRUE(b.ShowHint());
    b.SetHint(QString());
    EXPECT_FALSE(b.ShowHint());
}

// What a screen reader hears of a button: the role of its style, a name from the caption, the
// hint or the key, the selection as checked state; a keyboard click is a click the button takes.
TEST_F(ButtonTest, ScreenReadersHearRoleNameAndStateAndKeyboardClicksSelect)
{
    const struct {
        TKivButtonStyle style;
        QString caption, hint;
        int shortCut;
        QAccessible::Role role;
        QString name, description;
        bool clickable = true;
    } cases[] = {
        {bdsWindowsButton, QStringLiteral("&OK"), QString(), 0, QAccessible::PushButton, QStringLiteral("OK"), QString()},
        {bdsWindowsCheckBox, QStringLiteral("Sichern"), QString(), 0, QAccessible::CheckBox, QStringLiteral("Sichern"), QString()},
        {bdsWindowsRadioButton, QStringLiteral("Alle 5"), QString(), 0, QAccessible::RadioButton, QStringLiteral("Alle 5"), QString()},
        {bdsSimulateIcon97, QString(), QStringLiteral("Öffnen|Öffnet eine Datei"), 0, QAccessible::PushButton, QStringLiteral("Öffnen"),
         QStringLiteral("Öffnet eine Datei")},
        {bdsUserStyle, QString(), QString(), 0, QAccessible::PushButton, QStringLiteral("Knopf"), QString()},
        // A key cap is pressed with its key, not clicked.
        {bdsKeyButton, QString(), QString(), 0x4000 | 'S', QAccessible::PushButton, QStringLiteral("Strg+S"), QString(), false},
    };
    FButton->SetName(QStringLiteral("Knopf"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        FButton->SetButtonStyle(c.style);
        FButton->SetCaption(c.caption);
        FButton->SetHint(c.hint);
        FButton->SetShortCut(c.shortCut);
        const TAccessibleInfo info = FButton->AccessibleInfo();
        EXPECT_EQ(info.Role, c.role);
        EXPECT_EQ(info.Name, c.name);
        EXPECT_EQ(info.Description, c.description);
        EXPECT_EQ(info.Clickable, c.clickable);
    }
    FButton->SetButtonStyle(bdsKeyOnly);
    EXPECT_EQ(FButton->AccessibleInfo().Role, QAccessible::NoRole);

    FButton->SetButtonStyle(bdsWindowsCheckBox);
    FButton->SetInteractive(true); // the key cap style had switched it off
    EXPECT_TRUE(FButton->AccessibleInfo().Clickable);
    int clicks = 0;
    FButton->OnClick() = [&](TObject *) { ++clicks; };
    FButton->AccessibleClick();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(FButton->AccessibleInfo().Checked);
    EXPECT_TRUE(FButton->AccessibleInfo().Checkable);
    // Not interactive (a demonstration runs): neither a Tab stop nor clickable.
    FButton->SetInteractive(false);
    EXPECT_FALSE(FButton->AccessibleInfo().Clickable);
    FButton->AccessibleClick();
    EXPECT_EQ(clicks, 1);
    QCoreApplication::processEvents();
}
