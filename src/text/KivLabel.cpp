/*
 * Implements TKivLabel, a TText whose text lives in an owned TFormatText; each change of that text
 * is copied into TText and triggers a repaint. Paint, mouse handling and the page's idle ticks
 * branch on whether the format text is HTML, going either to the Html* methods or to TText's own
 * path. Value fields are resolved through OnInsertVars against SubstitutionContext(). On idle
 * ticks, a plain text repaints only when the freshly substituted result differs from
 * SubstitutedText(). Links without a handler run as link commands.
 */
#include "text/KivLabel.h"

#include "common/ComponentTools.h"
#include "objects/ValueSubstitution.h"
#include "text/HtmlConvert.h"
#include "text/LinkCommands.h"
#include "vcl/Messages.h"

KIV_REGISTER_CLASSES(TKivLabel, TKivText)

TKivLabel::TKivLabel(TComponent *AOwner)
    : TText(AOwner), FKivObject(TKivObject::CreateFor(this)), FFormatText(new TFormatText(this)),
      FHtmlStyles(new THtmlStyles(this))
{
    // Installed before SetText, so the initial "Text" already reaches TText.
    FFormatText->OnChange = [this] { FormatTextChanged(); };
    FFormatText->SetFont(Font());
    FFormatText->SetText(QStringLiteral("Text"));
    SetBounds(Left(), Top(), 200, 100);
    OnInsertVars = [this](TObject *, const QString &Text) { return SubstituteText(SubstitutionContext(), Text); };
}

TKivLabel::~TKivLabel() = default;

void TKivLabel::SetFormatText(TFormatText *Value)
{
    if (Value)
        FFormatText->Assign(Value);
}

TComponent *TKivLabel::SubstitutionContext() const
{
    // FSubstitutionContext is a QPointer, so after the embedding component is destroyed it reads
    // null and the label itself is used again.
    return FSubstitutionContext ? FSubstitutionContext.data() : const_cast<TKivLabel *>(this);
}

void TKivLabel::FormatTextChanged()
{
    // Calls TText::SetText directly, because this class's SetText override writes into FFormatText
    // and would set the format text again.
    TText::SetText(FFormatText->Text());
    Invalidate();
}

void TKivLabel::FontChanged()
{
    FFormatText->SetFont(Font());
    TText::FontChanged();
}

void TKivLabel::Loaded()
{
    TText::Loaded();
    UpdateFromLibrary(this);
}

// ---------------------------------------------------------------------------------------------

TKivExpertItemTypes TKivLabel::GetItemTypes()
{
    return TKivExpertItemTypes{tetFormatText, tetText};
}

void TKivLabel::GetItemValue(TKivExpertItemType ItemType, QVariant &Value)
{
    Value = ItemType == tetFormatText || ItemType == tetText ? QVariant(Text()) : QVariant();
}

void TKivLabel::SetItemValue(TKivExpertItemType ItemType, const QVariant &Value)
{
    if (ItemType == tetFormatText || ItemType == tetText)
        SetText(Value.toString());
}

// ---------------------------------------------------------------------------------------------

void TKivLabel::Dispatch(TMessage &Message)
{
    // Idle notices are handled only while the label is fully shown; the message still goes on to
    // TText afterwards.
    if (Message.Msg == PAGE_NOTIFY && Message.LParamLo() == pnIdle && IsShownFully(this)) {
        if (HtmlMode())
            HtmlIdleTick(Message);
        else
            IdleTick(Message);
    }
    TText::Dispatch(Message);
}

// Only texts with values can change between paints; only a changed result repaints.
void TKivLabel::IdleTick(TMessage &Message)
{
    if (!OnInsertVars || !Text().contains(QLatin1String("{=")))
        return;
    // Example: for "Score {=Points}", when Points goes from 3 to 4, "Score 4" differs from
    // SubstitutedText() "Score 3", so the label repaints and Result is set to 1; an unchanged
    // result leaves Result untouched.
    if (OnInsertVars(this, Text()) != SubstitutedText()) {
        Invalidate();
        Message.Result = 1;
    }
}

void TKivLabel::Paint()
{
    UpdateFromLibrary(this);
    if (HtmlMode())
        PaintHtml();
    else
        PaintText();
}

void TKivLabel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (HtmlMode())
        HtmlMouseDown(Button, Shift, X, Y);
    else
        TText::MouseDown(Button, Shift, X, Y);
}

void TKivLabel::MouseMove(TShiftState Shift, int X, int Y)
{
    if (HtmlMode())
        HtmlMouseMove(Shift, X, Y);
    else
        TText::MouseMove(Shift, X, Y);
}

void TKivLabel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (HtmlMode())
        HtmlMouseUp(Button, Shift, X, Y);
    else
        TText::MouseUp(Button, Shift, X, Y);
}

void TKivLabel::HyperlinkClicked(const QString &Link)
{
    // A handler set on OnHyperlink takes precedence through TText; without one, the link runs as a
    // command on this label.
    if (OnHyperlink())
        TText::HyperlinkClicked(Link);
    else
        ExecuteLinkCommand(this, Link);
}

QString TKivLabel::ShownText() const
{
    if (!FFormatText->IsHtml())
        return TText::ShownText();
    TComponent *context = SubstitutionContext();
    // The context is captured once, value fields are answered from it, and PlainTextOfHtml then
    // removes the markup.
    return PlainTextOfHtml(HtmlWithFieldsAsText(Text(), [context](const QString &Name) { return ResolveValue(context, Name); }));
}

TAccessibleInfo TKivLabel::AccessibleInfo() const
{
    if (!FFormatText->IsHtml())
        return TText::AccessibleInfo();
    TAccessibleInfo info;
    info.Role = QAccessible::StaticText;
    // The name comes from Text() as stored, without resolving value fields as ShownText does.
    info.Name = PlainTextOfHtml(Text());
    return info;
}

#include "moc_KivLabel.cpp"
