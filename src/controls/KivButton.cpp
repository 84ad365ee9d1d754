/*
 * Implements TKivButton, a graphic control that draws buttons, icons, menu entries, keys and
 * Windows check and radio boxes on a page. A button style picks three looks (normal, pressed and
 * hot); Paint chooses one of them from the down, selected and hot state, and the user style hands
 * drawing to the style drawer instead. Presses are counted in MouseDown and checked in MouseUp. An
 * accepted release applies auto-selection, raises Click and posts WM_KIV_RUNACTION, so the
 * button's action runs later through Dispatch. Dispatch also answers the page's PAGE_NOTIFY
 * short-cut and idle notifications, and the button reports its selection and caption as exercise
 * items and its role and name to assistive technology.
 */
#include "controls/KivButton.h"

#include "common/ComponentTools.h"
#include "common/StartState.h"
#include "controls/ControlServices.h"
#include "controls/TopKeys.h"
#include "vcl/Forms.h"
#include "vcl/GraphicsColors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <memory>

KIV_REGISTER_CLASSES(TKivButton)

namespace {

// Button drawing must not follow the desktop's theme: a page looks the same on every machine
// and in batch screenshots. Null in a program without widgets.
QStyle *fixedButtonStyle()
{
    // Created once, the first time it is asked for while a QApplication exists. It stays null in a
    // program without widgets, and DrawWindowsLook then falls back to DrawEdge.
    static std::unique_ptr<QStyle> style;
    if (!style && qobject_cast<QApplication *>(QCoreApplication::instance()))
        style.reset(QStyleFactory::create(QStringLiteral("Fusion")));
    return style.get();
}

QRgb rgbOf(TColor Color)
{
    return ColorToQColor(Color).rgb();
}

// The height that auto size gives a Windows-look button when the style drawer gives no size, then
// the side of a drawn check or radio box and the caption's offset from the left edge.
constexpr int WindowsButtonHeight = 22;
constexpr int CheckBoxSize = 13;
constexpr int CheckBoxTextGap = 18;

} // namespace

TKivButtonStyle ButtonStyleOfType(TKivButtonType Type)
{
    // Types with a look of their own map to that style. The user, inverted and framed types, and
    // any other value, fall back to bdsUserStyle.
    switch (Type) {
    case btField: return bdsEmptyField;
    case btButton: return bdsSimulateButton;
    case btIcon97: return bdsSimulateIcon97;
    case btIcon95: return bdsSimulateIcon95;
    case btMenu: return bdsSimulateMenuBlue;
    case btKeyButton: return bdsKeyButton;
    case btKeySymbolButton: return bdsKeySymbolButton;
    case btKey: return bdsKeyOnly;
    case btUserStyle:
    case btInvertblue:
    case btFrameBlue:
    case btInvertBlack: break;
    }
    return bdsUserStyle;
}

TKivButton::TKivButton(TComponent *AOwner)
    : TGraphicControl(AOwner),
      FKivObject(TKivObject::CreateFor(this)),
      FStyleDrawer(new TControlStyleDrawer(this)),
      FAction(new TKivAction(this))
{
    // The button raises its clicks itself (after AcceptClick), not on every release.
    SetControlStyle((ControlStyle() | csCaptureMouse | csDoubleClicks) & ~TControlStyle(csClickEvents));
    // A new button keeps its position and starts 50 by 30 pixels.
    SetBounds(Left(), Top(), 50, 30);
}

TKivButton::~TKivButton() = default;

// ---- Properties ----

void TKivButton::SetStyleDrawer(TControlStyleDrawer *Value)
{
    FStyleDrawer->Assign(Value);
    Invalidate();
}

bool TKivButton::IsStyleDrawerStored() const
{
    // Stored only when the drawer has items and IsProtected does not report the property.
    return FStyleDrawer->Count() > 0 && !IsProtected(this, QStringLiteral("StyleDrawer"));
}

bool TKivButton::IsActionStored() const
{
    return !FAction->IsEmpty() && !IsProtected(this, QStringLiteral("Action"));
}

void TKivButton::SetSelected(bool Value)
{
    if (FSelected == Value)
        return;
    FSelected = Value;
    // Without a parent, or while the form loads, only the flag changes: there is no repaint and no
    // group deselection, so the stored selections of a group load as they are.
    if (!Parent() || ComponentState().testFlag(csLoading))
        return;
    Invalidate();
    if (Value && !FGroup.isEmpty())
        DeselectGroup();
}

void TKivButton::DeselectGroup()
{
    TWinControl *parent = Parent();
    // Only siblings with the same parent and group name are reset. Their SetSelected(false) goes
    // no further, because deselecting never walks the group.
    for (int i = 0; parent && i < parent->ControlCount(); ++i) {
        auto *other = qobject_cast<TKivButton *>(parent->Controls(i));
        if (other && other != this && other->FGroup == FGroup)
            other->SetSelected(false);
    }
}

void TKivButton::SetShortCut(int Value)
{
    // Only the low 16 bits are kept, because Dispatch compares the short cut with a 16-bit field
    // of the PAGE_NOTIFY parameter.
    FShortCut = Value & 0xFFFF;
    Invalidate();
}

void TKivButton::SetLooks(TKivButtonLook Normal, TKivButtonLook Pressed, TKivButtonLook Hot)
{
    FNormalLook = Normal;
    FPressedLook = Pressed;
    FHotLook = Hot;
}

void TKivButton::SetButtonStyle(TKivButtonStyle Value)
{
    // Check and radio boxes bring their own selection behaviour; it goes with the style.
    if (FButtonStyle == bdsWindowsCheckBox) {
        FAutoSelect = false;
    } else if (FButtonStyle == bdsWindowsRadioButton) {
        FGroup.clear();
        FAutoSelect = false;
    }
    FButtonStyle = Value;
    switch (Value) {
    case bdsUserStyle: break;
    case bdsWindowsButton: SetLooks(blWindows, blWindows, blWindows); break;
    case bdsWindowsCheckBox:
        SetLooks(blWindows, blWindows, blWindows);
        FAutoSelect = true;
        break;
    case bdsWindowsRadioButton:
        SetLooks(blWindows, blWindows, blWindows);
        FAutoSelect = true;
        FGroup = QStringLiteral("Radio");
        break;
    case bdsEmptyField: SetLooks(blNone, blNone, blNone); break;
    case bdsSimulateButton:
    case bdsSimulateIcon95:
        // Pressed shows sunken; the black shadow colour is used by the frame that DrawLook draws
        // for it.
        SetLooks(blNone, blSunken, blNone);
        FShadowColor = clBlack;
        break;
    case bdsSimulateIcon97: SetLooks(blNone, blSunken, blRaised); break;
    case bdsSimulateIconXP: SetLooks(blNone, blMenuXP, blMenuXP); break;
    case bdsSimulateMenuBlue: SetLooks(blNone, blInvertBlue, blInvertBlue); break;
    case bdsKeyButton:
    case bdsKeySymbolButton:
        // Key styles draw a key cap in the normal and pressed states and clear FInteractive, which
        // AccessibleInfo reports as not clickable.
        SetLooks(blKeyCap, blKeyCap, blNone);
        FInteractive = false;
        break;
    case bdsKeyOnly:
        // Invisible; it reacts only to its short cut.
        SetLooks(blNone, blNone, blNone);
        FInteractive = false;
        break;
    }
    Invalidate();
}

void TKivButton::SetAutoSize(bool Value)
{
    if (!Value) {
        TGraphicControl::SetAutoSize(false);
        return;
    }
    int width = Width(), height = Height();
    // The style drawer may supply the size. Without it, only the Windows look sizes itself, to 22
    // pixels high at the current width; any other look leaves auto size off.
    if (!FStyleDrawer->GetAutoSize(width, height)) {
        if (FNormalLook != blWindows)
            return;
        height = WindowsButtonHeight;
    }
    TGraphicControl::SetAutoSize(true);
    SetBounds(Left(), Top(), width, height);
}

void TKivButton::SetHint(const QString &Value)
{
    TGraphicControl::SetHint(Value);
    // The hint shows only when there is text.
    SetShowHint(!Value.isEmpty());
}

void TKivButton::SetEnabled(bool Value)
{
    if (!Value) {
        // A disabled button drops its press and hover, so it is not drawn pressed or hot when
        // enabled again.
        FDown = false;
        FHot = false;
    }
    TGraphicControl::SetEnabled(Value);
    Invalidate();
}

void TKivButton::SetHot(bool Value)
{
    if (FHot != Value) {
        FHot = Value;
        Invalidate();
    }
}

void TKivButton::SetDown(bool Value)
{
    if (FDown != Value) {
        FDown = Value;
        Invalidate();
    }
}

void TKivButton::Loaded()
{
    TGraphicControl::Loaded();
    UpdateFromLibrary(this);
}

// ---- Exercise item ----

TKivExpertItemTypes TKivButton::GetItemTypes()
{
    return {tetSelectButton, tetActionButton, tetText};
}

void TKivButton::GetItemValue(TKivExpertItemType ItemType, QVariant &Value)
{
    // Selection is passed as 1 or 0 and text as the caption; the action button item has no value.
    if (ItemType == tetSelectButton)
        Value = FSelected ? 1 : 0;
    else if (ItemType == tetText)
        Value = Caption();
    else
        Value = QVariant();
}

void TKivButton::SetItemValue(TKivExpertItemType ItemType, const QVariant &Value)
{
    // Any integer other than 0 selects: " 1 " selects, while "yes" reads as 0 and deselects.
    if (ItemType == tetSelectButton)
        SetSelected(Value.toString().trimmed().toInt() != 0);
    else if (ItemType == tetText)
        SetCaption(Value.toString());
}

// ---- Clicks ----

bool TKivButton::AcceptClick(int, TMouseButton)
{
    // Accepts every click count and mouse button; MouseUp asks it before a release counts as a
    // click.
    return true;
}

void TKivButton::ApplyAutoSelect()
{
    // Without a group, a click toggles the selection. In a group it always selects, and
    // SetSelected then deselects the group's other buttons.
    if (FAutoSelect)
        SetSelected(FGroup.isEmpty() ? !FSelected : true);
}

void TKivButton::Click()
{
    ClearPageFeedback(this);
    // TGraphicControl::Click runs the click handler, which may free the button; the pointer tells
    // whether the button still exists.
    QPointer<TKivButton> self(this);
    TGraphicControl::Click();
    // The action may change or close the page: it runs from the queue, never inside the
    // handler of the button it may free.
    if (self)
        PostPerform(this, WM_KIV_RUNACTION);
}

void TKivButton::MouseEnter()
{
    TGraphicControl::MouseEnter();
    // Enter is reported once per hover; a button that is already hot ignores repeated enters.
    if (!Reacts() || FHot)
        return;
    FOnEnter(this);
    SetHot(true);
}

void TKivButton::MouseLeave()
{
    TGraphicControl::MouseLeave();
    if (!FHot || !Reacts())
        return;
    FOnExit(this);
    SetHot(false);
}

void TKivButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!Reacts())
        return;
    QPointer<TKivButton> self(this);
    // A double-click press raises DblClick before the normal press handling. Either handler may
    // free the button, so the pointer is checked after each one.
    if (Button == mbLeft && Shift.testFlag(ssDouble))
        DblClick();
    if (self)
        TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (!self)
        return;
    // A press within the double-click interval of the previous press, after a double click, raises
    // the count. With a 500 ms interval, a press 300 ms after the second press gives 3; any other
    // press starts again at 1, or at 2 for a double click.
    const qint64 now = GetMessageTime();
    const int doubleClickTime = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (FClickCount >= 2 && now - FLastClickTime < doubleClickTime)
        ++FClickCount; // the third press of a triple click
    else
        FClickCount = Shift.testFlag(ssDouble) ? 2 : 1;
    FLastClickTime = now;
    ClearPageFeedback(this);
    FDown = true;
    Invalidate();
}

void TKivButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!Reacts() || !FDown)
        return;
    QPointer<TKivButton> self(this);
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!self)
        return;
    FDown = false;
    Invalidate();
    // A release on the border or outside takes the press back.
    const bool inside = X > 0 && X < Width() - 1 && Y > 0 && Y < Height() - 1;
    // Border pixels count as outside: for a width of 50 a release counts only at X from 1 to 48.
    // Auto-selection comes before Click, so the click handler already sees the new selection.
    if (inside && AcceptClick(FClickCount, Button)) {
        ApplyAutoSelect();
        Click();
    }
}

void TKivButton::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_KIV_RUNACTION:
        // The action posted by Click runs here, outside the handler that raised the click.
        if (!FAction->IsEmpty())
            FAction->Execute();
        return;
    case PAGE_NOTIFY: {
        // The low 16 bits of LParam carry the notification code and the next 16 bits its argument,
        // such as a short cut.
        const int code = int(Message.LParam & 0xFFFF);
        const int argument = int((quint64(Message.LParam) >> 16) & 0xFFFF);
        if (code == pnShortCut) {
            // Neither visible nor interactive needed: key-only buttons are invisible hot keys.
            if (Enabled() && FShortCut != 0 && FShortCut == argument) {
                // Result 1 tells the sender that the short cut was taken.
                Click();
                Message.Result = 1;
            }
        } else if (code == pnIdle) {
            // On idle, once kiv::Started is set, a visible auto-disabling button with an action
            // follows CanExecute. Result is 1 only when the enabled state changed.
            if (kiv::Started && Visible() && FAutoDisable && !FAction->IsEmpty()) {
                const bool canRun = FAction->CanExecute();
                if (canRun != Enabled()) {
                    SetEnabled(canRun);
                    Message.Result = 1;
                }
            }
        }
        return;
    }
    default: TGraphicControl::Dispatch(Message);
    }
}

// ---- Painting ----

void TKivButton::Paint()
{
    UpdateFromLibrary(this);
    Canvas()->Font()->Assign(Font());
    if (!Visible())
        return;
    // Pressed wins over hot. A pressed or hot state without a look of its own (blNone) draws the
    // normal look in the normal state. Selection counts as pressed, so a selected check box draws
    // its tick.
    TKivButtonLook look = FNormalLook;
    DrawState state = DrawState::Normal;
    if ((FDown || FSelected) && FPressedLook != blNone) {
        look = FPressedLook;
        state = DrawState::Pressed;
    } else if (FHot && FHotLook != blNone) {
        look = FHotLook;
        state = DrawState::Hot;
    }
    if (FButtonStyle == bdsUserStyle) {
        FStyleDrawer->SetCaption(Caption());
        // User-style images are picked by index: 0 normal, 1 down, 2 hot, 3 disabled, plus 4 when
        // selected. A selected hot button draws image 6, and disabled wins over down and hot.
        int index = !Enabled() ? 3 : FDown ? 1 : FHot ? 2 : 0;
        if (FSelected)
            index += 4;
        FStyleDrawer->Draw(Canvas(), TRect(0, 0, Width(), Height()), index);
        return;
    }
    DrawLook(look, state);
}

void TKivButton::DrawFrame(TColor TopLeft, TColor BottomRight, int Inset)
{
    // Two polylines without their end points: left-bottom, left-top, right-top in the first
    // colour; right-top, right-bottom, left-bottom in the second. The lower left corner is the
    // left edge's, the upper right the right edge's.
    const int l = Inset, t = Inset, r = Width() - 1 - Inset, b = Height() - 1 - Inset;
    // An inset that leaves no area draws nothing: a width of 2 with inset 1 puts r at 0, left of l
    // at 1.
    if (r < l || b < t)
        return;
    TCanvas *canvas = Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(TopLeft);
    canvas->FillRect(TRect(l, t, l + 1, b + 1));
    canvas->FillRect(TRect(l, t, r, t + 1));
    canvas->Brush()->SetColor(BottomRight);
    canvas->FillRect(TRect(r, t, r + 1, b + 1));
    canvas->FillRect(TRect(l + 1, b, r + 1, b + 1));
}

void TKivButton::Recolour(QRgb BackgroundTo, bool BlackToWhite)
{
    const TRect area(0, 0, Width(), Height());
    // The style's back colour replaces clStyleBackColor once and is kept in FBackgroundColor for
    // later paints.
    if (FBackgroundColor == clStyleBackColor)
        FBackgroundColor = TControlStyleItem::GetBackColor(Canvas(), area);
    const QRgb background = rgbOf(FBackgroundColor);
    QImage pixels = Canvas()->ReadPixels(area).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // Alpha is forced opaque before comparing, so only the colour decides. Pixels matching
            // the background take the new colour, and pure black turns white when asked.
            const QRgb pixel = line[x] | 0xFF000000u;
            if (RgbMatch(pixel, background))
                line[x] = BackgroundTo;
            else if (BlackToWhite && pixel == 0xFF000000u)
                line[x] = 0xFFFFFFFFu;
        }
    }
    Canvas()->WritePixels(0, 0, pixels);
}

void TKivButton::DrawLook(TKivButtonLook Look, DrawState State)
{
    switch (Look) {
    case blNone: break;
    case blRaised: DrawFrame(FHighlightColor, FShadowColor, 0); break;
    case blSunken: {
        // The silver frame at inset 1 stays on the left and top edges after the interior is copied
        // from (1,1) to (2,2). The outer shadow and highlight frame is drawn last, on the edge the
        // copy does not reach.
        DrawFrame(clSilver, clSilver, 1);
        // What lies under the button moves one pixel right and down, as if pressed in.
        const QImage under = Canvas()->ReadPixels(TRect(1, 1, Width() - 2, Height() - 2));
        Canvas()->WritePixels(2, 2, under);
        DrawFrame(FShadowColor, FHighlightColor, 0);
        break;
    }
    case blInvertBlue: Recolour(qRgb(0, 0, 128), true); break;
    case blFrameNavy: DrawFrame(clNavy, clNavy, 0); break;
    case blKeyCap: {
        TKeyButton key;
        key.SetBounds(0, 0, Width(), Height());
        // A temporary key button draws the cap with the short cut's key name; a symbol button
        // passes that name prefixed with '!'.
        const QString name = ShortCutKeyName(TShortCut(FShortCut));
        key.SetKeyName(FButtonStyle == bdsKeySymbolButton ? u'!' + name : name);
        Canvas()->Font()->Assign(Font());
        key.PaintTo(Canvas(), 0, 0);
        break;
    }
    case blMenuXP:
        Recolour(qRgb(198, 211, 239), false);
        DrawFrame(RGB(49, 105, 198), RGB(49, 105, 198), 0);
        break;
    case blWindows: DrawWindowsLook(State); break;
    }
}

void TKivButton::DrawWindowsLook(DrawState State)
{
    TCanvas *canvas = Canvas();
    // One pixel smaller than the control, as the rectangle that the style and DrawEdge draw into.
    const QRect r(0, 0, Width() - 1, Height() - 1);
    // An empty caption is measured as "Ag" so the text box keeps a line's height. For a height of
    // 30, r is 29 high, and a 16-pixel text starts at (0 + 0 + 29 - 16) / 2 = 6 and ends at 22.
    const int textHeight = canvas->TextHeight(Caption().isEmpty() ? QStringLiteral("Ag") : Caption());
    TRect text(r.left(), (r.top() + r.top() + r.height() - textHeight) / 2, r.left() + r.width(), 0);
    text.Bottom = text.Top + textHeight;
    const bool push = FButtonStyle != bdsWindowsCheckBox && FButtonStyle != bdsWindowsRadioButton;
    const bool enabled = Enabled();
    QStyle *style = fixedButtonStyle();
    // Fusion draws through the canvas's painter; without the fixed style the code falls back to
    // DrawEdge.
    QPainter *painter = style ? canvas->Painter() : nullptr;
    if (push) {
        if (painter) {
            QStyleOptionButton option;
            option.rect = r;
            option.palette = style->standardPalette();
            option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
            if (enabled && State == DrawState::Pressed)
                option.state |= QStyle::State_Sunken;
            else
                option.state |= QStyle::State_Raised;
            if (enabled && State == DrawState::Hot)
                option.state |= QStyle::State_MouseOver;
            style->drawControl(QStyle::CE_PushButtonBevel, &option, painter);
        } else {
            TRect edge(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
            canvas->DrawEdge(edge, State == DrawState::Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        }
        // An enabled, pressed push button moves its caption one pixel right and down.
        if (enabled && State == DrawState::Pressed)
            text.Offset(1, 1);
    } else {
        // The 13-pixel box is centred vertically the same way, and the caption starts 18 pixels
        // from the left edge, past the box.
        const QRect box(r.left(), (r.top() + r.top() + r.height() - CheckBoxSize) / 2, CheckBoxSize, CheckBoxSize);
        text.Left += CheckBoxTextGap;
        if (painter) {
            QStyleOptionButton option;
            option.rect = box;
            option.palette = style->standardPalette();
            option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
            // A disabled box keeps its tick: a finished exercise still shows what was chosen.
            option.state |= State == DrawState::Pressed ? QStyle::State_On : QStyle::State_Off;
            if (enabled && State == DrawState::Hot)
                option.state |= QStyle::State_MouseOver;
            style->drawPrimitive(FButtonStyle == bdsWindowsCheckBox ? QStyle::PE_IndicatorCheckBox
                                                                   : QStyle::PE_IndicatorRadioButton,
                                 &option, painter);
            // The style shows no hover on the box itself; the hot box gets a highlight ring.
            if (enabled && State == DrawState::Hot) {
                painter->setPen(option.palette.color(QPalette::Highlight));
                painter->setBrush(Qt::NoBrush);
                if (FButtonStyle == bdsWindowsCheckBox)
                    painter->drawRect(box.adjusted(0, 0, -1, -1));
                else
                    painter->drawEllipse(box.adjusted(0, 0, -1, -1));
            }
        } else {
            TRect edge(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
            canvas->DrawEdge(edge, EDGE_SUNKEN, BF_RECT);
        }
    }
    // The caption over the drawn button; a disabled one is embossed.
    canvas->Brush()->SetStyle(bsClear);
    // Push captions are centred and box captions left-aligned, on one line, with '&' drawn as it
    // is.
    const unsigned format = DT_SINGLELINE | DT_NOPREFIX | (push ? DT_CENTER : DT_LEFT);
    // For the emboss, the caption is first drawn in the highlight colour one pixel right and down,
    // then in the shadow colour at its own place.
    if (!enabled) {
        TRect shifted = text;
        shifted.Offset(1, 1);
        canvas->Font()->SetColor(clBtnHighlight);
        canvas->DrawText(Caption(), shifted, format);
        canvas->Font()->SetColor(clBtnShadow);
    }
    canvas->DrawText(Caption(), text, format);
}

// ---- Keyboard and assistive technology ----

TAccessibleInfo TKivButton::AccessibleInfo() const
{
    TAccessibleInfo info;
    if (FButtonStyle == bdsKeyOnly)
        return info; // an invisible hot key, nothing on screen
    switch (FButtonStyle) {
    case bdsWindowsCheckBox:
        info.Role = QAccessible::CheckBox;
        info.Checkable = true;
        break;
    case bdsWindowsRadioButton:
        info.Role = QAccessible::RadioButton;
        info.Checkable = true;
        break;
    default:
        info.Role = QAccessible::PushButton;
        // A push button counts as checkable only when clicks select it.
        info.Checkable = FAutoSelect;
        break;
    }
    info.Checked = FSelected;
    // The name is the caption without '&' marks, else the short hint, else the short cut's key
    // name, else the component name. The long hint becomes the description when it differs from
    // the name.
    info.Name = QString(Caption()).remove(u'&');
    const QString shortHint = GetShortHint(Hint());
    if (info.Name.isEmpty())
        info.Name = shortHint;
    if (info.Name.isEmpty() && FShortCut != 0)
        info.Name = ShortCutKeyName(TShortCut(FShortCut));
    if (info.Name.isEmpty())
        info.Name = Name();
    const QString longHint = GetLongHint(Hint());
    if (longHint != info.Name)
        info.Description = longHint;
    // Key styles clear FInteractive, so their buttons are reported as not clickable.
    info.Clickable = FInteractive;
    return info;
}

void TKivButton::AccessibleClick()
{
    // An assistive click selects and clicks like an accepted release, but it sets no pressed state
    // and skips AcceptClick.
    if (!Reacts())
        return;
    ApplyAutoSelect();
    Click();
}
