// The HTML mode of the tutorial's text components: the text is rendered by a hidden HTML viewer
// onto the label's canvas; its links run the link commands and its "Hint:" links show hints.
#include "text/KivLabel.h"

#include "common/ComponentTools.h"
#include "objects/KivLibraries.h"
#include "objects/ValueSubstitution.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

TTopHtmlViewer *TKivLabel::EnsureHtmlRenderer()
{
    if (FHtmlRenderer)
        return FHtmlRenderer.get();
    FHtmlRenderer = std::make_unique<TTopHtmlViewer>(nullptr);
    TTopHtmlViewer *renderer = FHtmlRenderer.get();
    renderer->SetVisible(false);
    renderer->SetEnabled(false);
    renderer->SetMargins(0, 0);
    renderer->SetSubstitution(
        [this](TComponent *, TTopHtmlViewer *, const QString &Name) {
            return ResolveValue(SubstitutionContext(), Name);
        },
        this);
    renderer->OnHotSpotClick = [this](const QString &Source, bool &Handled) { HtmlHotSpotClick(Source, Handled); };
    renderer->OnHotSpotCovered = [this](const QString &Source) { HtmlHotSpotCovered(Source); };
    // The renderer's document tracks the label's font and alignment from the first paint on.
    renderer->SetAlignment(-1);
    return renderer;
}

void TKivLabel::PaintHtml()
{
    TTopHtmlViewer *renderer = EnsureHtmlRenderer();
    renderer->SetBounds(Left() + 1, Top() + 1, qMax(0, Width() - 2), qMax(0, Height() - 2));
    if (!renderer->DefaultFont()->Equals(*Font()) || renderer->Alignment() != int(Alignment())) {
        renderer->ClearDocument();
        renderer->SetDefaultFont(Font());
        renderer->SetAlignment(int(Alignment()));
    }
    renderer->SetColor(Color());
    TStrings *libraryStyles = TKivLibraries::Instance() ? TKivLibraries::Instance()->CurrentHtmlStyles() : nullptr;
    renderer->SetStyles(FHtmlStyles->Count() > 0 ? FHtmlStyles : libraryStyles);
    renderer->LoadText(FormatText()->Text());

    // Height and placement come from the laid-out document before it is drawn, so one paint
    // shows the text where it belongs.
    SetTextHeight(renderer->DocumentHeight());
    AutoSizeToText();
    FHtmlOffset = 0;
    if (!AutoSize()) {
        if (AlignmentVert() == vaBottom)
            FHtmlOffset = Height() - TextHeight();
        else if (AlignmentVert() == vaMiddle)
            FHtmlOffset = (Height() - TextHeight()) / 2;
    }
    renderer->PaintTo(Canvas(), -FHtmlOffset);
}

void TKivLabel::HtmlHotSpotClick(const QString &Source, bool &Handled)
{
    Handled = true;
    FollowHtmlLink(this, OnHyperlink(), Source);
}

void TKivLabel::HtmlHotSpotCovered(const QString &Source)
{
    const qsizetype colon = Source.indexOf(u':');
    if (colon >= 0 && Source.left(colon).compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0) {
        const QString hint = Source.mid(colon + 1).trimmed();
        if (hint != Hint())
            ShowHintNow(this, hint);
    } else if (ShowHint()) {
        SetHint(QString());
        SetShowHint(false);
        Application->CancelHint();
    }
    Invalidate();
}

// The label's own mouse events give way to the renderer's hot spots while the text is HTML.
void TKivLabel::HtmlMouseDown(TMouseButton, TShiftState, int X, int Y)
{
    if (FHtmlRenderer)
        FHtmlRenderer->HtmlMouseDown(X, Y);
}

void TKivLabel::HtmlMouseMove(TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FHtmlRenderer)
        return;
    FHtmlRenderer->HtmlMouseMove(X, Y);
    if (!ComponentState().testFlag(csDesigning))
        SetCursor(FHtmlRenderer->HoveredLink().isEmpty() ? TCursor(crDefault) : TCursor(crHandPoint));
}

void TKivLabel::HtmlMouseUp(TMouseButton, TShiftState, int X, int Y)
{
    if (FHtmlRenderer)
        FHtmlRenderer->HtmlMouseUp(X, Y);
}

void TKivLabel::HtmlIdleTick(TMessage &Message)
{
    if (!FHtmlRenderer || !FHtmlRenderer->ValuesChanged())
        return;
    Invalidate();
    FHtmlRenderer->ClearDocument();
    Message.Result = 1;
}
