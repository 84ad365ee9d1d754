/*
 * Turns a tutorial's HTML source into a laid-out document and paints it, either on the viewer's
 * own client area with an optional scroll bar or onto another control's canvas. LoadText and the
 * font, alignment and style setters each run Convert, which marks the document dirty.
 * EnsureDocument builds it lazily before any paint, scroll or query, expanding includes through
 * IncludeAnswer and fetching pictures through ResourceAnswer. Each paint records the document's
 * origin in FPaintOrigin, and the mouse handlers subtract it before passing points to the
 * container. TTopHtmlText keeps a hidden viewer, paints it through PaintTo and routes its mouse,
 * wheel and link events.
 */
#include "text/TopHtmlViewer.h"
#include "text/Text.h"

#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "controls/TopKeys.h"
#include "text/LinkCommands.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QFileInfo>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionSlider>

KIV_REGISTER_CLASSES(THtmlStyles)

THtmlStyles::THtmlStyles(QObject *parent) : TStringList(parent) {}

namespace {

// The pixel size of a framework font as the document's default size.
int PixelSizeOf(const TFont *Font)
{
    // A font set in pixels keeps that size; otherwise points become pixels at 96 per inch, so 10
    // pt gives qRound(13.33) = 13, and at least 1.
    const QFont &f = Font->Handle();
    if (f.pixelSize() > 0)
        return f.pixelSize();
    return qMax(1, qRound(f.pointSizeF() * 96.0 / 72.0));
}

int ScrollBarExtent()
{
    // The current style's bar width, used both to narrow the layout and to place the bar.
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// A line of the wheel and of the bar's arrows.
constexpr int ScrollLine = 48;

// Key caps reach the document as resource bytes, so their bitmaps are encoded as PNG here.
QByteArray PngOf(const QImage &Image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TTopHtmlViewer::TTopHtmlViewer(TComponent *AOwner)
    : TTopTransControl(AOwner), FDefaultFont(new TFont(this)), FStyles(new THtmlStyles(this))
{
    // Arial 10 in black on white until SetDefaultFont or SetColor says otherwise.
    FDefaultFont->SetName(QStringLiteral("Arial"));
    FDefaultFont->SetSize(10);
    FDefaultFont->SetColor(clBlack);
    SetColor(clWhite);
    FContainer.OnResource = [this](const QString &Source) { return ResourceAnswer(Source); };
    FContainer.OnAnchorClick = [this](const QString &Href) {
        bool handled = false;
        // The container's resource requests and anchor clicks are routed back into this viewer.
        const auto handler = OnHotSpotClick; // the handler may free this viewer
        if (handler)
            handler(Href, handled);
    };
}

TTopHtmlViewer::~TTopHtmlViewer() = default;

// ---------------------------------------------------------------------------------------------
// Text and conversion

void TTopHtmlViewer::LoadText(const QString &Text)
{
    // The check needs FLoaded as well, so the first LoadText converts even an empty text that
    // equals the initial empty FSourceText.
    if (FLoaded && Text == FSourceText)
        return;
    FSourceText = Text;
    FLoaded = true;
    Convert();
}

void TTopHtmlViewer::ClearDocument()
{
    // With FLoaded false, the next LoadText converts even when given the same text again.
    FLoaded = false;
    FContainer.Clear();
    FDocumentDirty = true;
    Invalidate();
}

// Font style flags, alignment and the style sheet all go into the conversion, so a change to any
// of them must call this again.
void TTopHtmlViewer::Convert()
{
    const TFontStyles style = FDefaultFont->Style();
    const THtmlConversion conversion =
        ConvertHtmlText(FSourceText, FAlignment, style.testFlag(fsBold), style.testFlag(fsItalic),
                        style.testFlag(fsUnderline), FStyles->Count() > 0 ? FStyles->Text() : QString());
    FConverted = conversion.Html;
    FFieldNames = conversion.FieldNames;
    // One empty recorded value per field name keeps FFieldValues index-aligned with FFieldNames,
    // and IncludeAnswer fills the values in during the build.
    FFieldValues = QStringList();
    for (qsizetype i = 0; i < FFieldNames.size(); ++i)
        FFieldValues.append(QString());
    FDocumentDirty = true;
    Invalidate();
}

// No repaint is requested here; the new values show at the next build, which the next paint or
// query triggers.
void TTopHtmlViewer::SetSubstitution(THtmlSubstitution Routine, TComponent *Owner)
{
    FSubstitution = std::move(Routine);
    // Held as a QPointer, so an owner freed later reaches the routine as null.
    FSubstitutionOwner = Owner;
    FDocumentDirty = true;
}

void TTopHtmlViewer::SetDefaultFont(TFont *Value)
{
    if (!Value)
        return;
    // Only name, height, colour and style are copied; the viewer keeps its own font object, and a
    // null font changes nothing.
    FDefaultFont->SetName(Value->Name());
    FDefaultFont->SetHeight(Value->Height());
    FDefaultFont->SetColor(Value->Color());
    FDefaultFont->SetStyle(Value->Style());
    Convert();
}

void TTopHtmlViewer::SetAlignment(int Value)
{
    // An unchanged value skips the conversion.
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Convert();
}

void TTopHtmlViewer::SetStyles(TStrings *Value)
{
    const QString text = Value ? Value->Text() : QString();
    // Lists are compared by their text, so assigning an equal sheet does not rebuild the document.
    if (text == FStyles->Text())
        return;
    if (Value)
        FStyles->Assign(Value);
    else
        FStyles->Clear();
    Convert();
}

void TTopHtmlViewer::SetMargins(int Width, int Height)
{
    // Negative margins count as 0.
    FMarginX = qMax(0, Width);
    FMarginY = qMax(0, Height);
    // A width of -1 can never match LayoutWidth, which is at least 1, so the next EnsureDocument
    // lays the document out again.
    FDocumentWidth = -1;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Includes and resources

QString TTopHtmlViewer::FieldValue(const QString &Name)
{
    if (!FSubstitution)
        return QStringLiteral("??") + Name;
    return FSubstitution(FSubstitutionOwner.data(), this, Name);
}

QString TTopHtmlViewer::IncludeAnswer(const QString &Name, const QString &Attributes)
{
    // Only "Var" includes, matched without case, are answered; any other include expands to
    // nothing.
    if (Name.compare(QLatin1String("Var"), Qt::CaseInsensitive) != 0)
        return QString();
    bool ok = false;
    const int id = IncludeAttribute(Attributes, QStringLiteral("id")).toInt(&ok);
    if (!ok || id < 0 || id >= FFieldNames.size())
        return QStringLiteral("??");
    const QString value = FieldValue(FFieldNames.at(id));
    // The value shown is recorded so ValuesChanged can later compare against it.
    FFieldValues[id] = value;
    return value;
}

bool TTopHtmlViewer::ValuesChanged()
{
    // Each field's routine is asked again; a field whose include was never expanded still holds
    // its empty recorded value, so any non-empty current value counts as a change.
    for (qsizetype i = 0; i < FFieldNames.size(); ++i)
        if (FieldValue(FFieldNames.at(i)) != FFieldValues.value(i))
            return true;
    return false;
}

QByteArray TTopHtmlViewer::ResourceAnswer(const QString &Source)
{
    // Key caps are checked first, so they are rendered here even when OnLoadResource is set; a
    // failed render gives empty bytes.
    if (Source.startsWith(KeyPictureSourcePrefix(), Qt::CaseInsensitive)) {
        const std::unique_ptr<TBitmap> key =
            RenderKeyBitmap(KeyNameOfPictureSource(Source), QStringLiteral("Arial"), 10, false);
        return key ? PngOf(key->Image()) : QByteArray();
    }
    if (OnLoadResource)
        return OnLoadResource(Source);
    // Web addresses are project files only when the project itself comes from a web server.
    if (Source.isEmpty() || (kiv::IsUrl(Source) && !kiv::UrlMode))
        return QByteArray();
    QString local;
    // A resolving hook takes precedence; without it the name is read as a local path, or combined
    // with FBase when a base is set.
    if (kiv::ResolveFileName)
        local = kiv::ResolveFileName(Source, FBase);
    else
        local = FBase.isEmpty() ? kiv::ToLocalSeparators(Source) : kiv::CombineUrl(kiv::WithSeparator(FBase), Source);
    // Names that do not resolve to an existing file yield empty bytes.
    if (local.isEmpty() || !QFileInfo(local).isFile())
        return QByteArray();
    return kiv::ReadFileData(local);
}

// ---------------------------------------------------------------------------------------------
// Document

int TTopHtmlViewer::LayoutWidth() const
{
    // For example, a width of 300, margins of 8 and a 16-pixel bar give 300 - 16 - 16 = 268.
    return qMax(1, Width() - 2 * FMarginX - (ScrollBarShown() ? ScrollBarExtent() : 0));
}

void TTopHtmlViewer::EnsureDocument()
{
    // Pictures and style sheets are asked for while the document is built, and their answers
    // may ask for the document's base: that is the base declared so far, not a new build.
    if (FBuildingDocument)
        return;
    // The rollback resets the flag on every return path, including the early one below.
    const QScopedValueRollback<bool> building(FBuildingDocument, true);
    const int width = LayoutWidth();
    // A full build happens when the text, font, style or substitution changed or nothing is
    // loaded; otherwise only a width change relays out the existing document.
    if (FDocumentDirty || !FContainer.HasDocument()) {
        FContainer.SetDefaults(FDefaultFont->Name(), PixelSizeOf(FDefaultFont), ColorToQColor(FDefaultFont->Color()));
        FContainer.SetViewHeight(Height());
        const QString html =
            ExpandHtmlIncludes(FConverted, [this](const QString &Name, const QString &Attributes) {
                return IncludeAnswer(Name, Attributes);
            });
        FContainer.Load(html, width);
        FDocumentDirty = false;
        FDocumentWidth = width;
    } else if (width != FDocumentWidth) {
        FContainer.SetViewHeight(Height());
        FContainer.Layout(width);
        FDocumentWidth = width;
    }
    // Without a scroll bar the first layout is final.
    if (!FScrollBar)
        return;
    // The bar shows when the document, laid out beside it, is taller than the viewer; without
    // the bar it gets the whole width again.
    const bool taller = FContainer.DocumentHeight() + 2 * FMarginY > Height();
    // When the bar appears or disappears, LayoutWidth changes, so the document is laid out again
    // at the new width and the scroll position is clamped to the new limit.
    if (taller != FBarShown) {
        FBarShown = taller;
        FContainer.Layout(LayoutWidth());
        FDocumentWidth = LayoutWidth();
        FScrollY = qBound(0, FScrollY, ScrollLimit());
    }
}

int TTopHtmlViewer::ScrollLimit() const
{
    // The scroll range in pixels: a 900-pixel document in a 400-pixel viewer with no margins gives
    // 500, and a document that fits gives 0. It does not build the document itself, so callers run
    // EnsureDocument first.
    return qMax(0, FContainer.DocumentHeight() + 2 * FMarginY - Height());
}

int TTopHtmlViewer::DocumentHeight()
{
    EnsureDocument();
    // The same height DocumentPainted gives an auto-sized viewer.
    return FContainer.DocumentHeight() + 2 * FMarginY + 1;
}

QString TTopHtmlViewer::Title()
{
    EnsureDocument();
    return FContainer.Title();
}

QString TTopHtmlViewer::DeclaredBase()
{
    EnsureDocument();
    return FContainer.DeclaredBase();
}

void TTopHtmlViewer::SetAutoSize(bool Value)
{
    TTopTransControl::SetAutoSize(Value);
    // The repaint lets DocumentPainted apply the new size.
    if (Value)
        Invalidate();
}

void TTopHtmlViewer::DocumentPainted()
{
    // Runs after every paint; the height is taken from the layout just drawn, and OnAutoSized
    // fires only when the height actually changes.
    const int height = FContainer.DocumentHeight() + 2 * FMarginY + 1;
    if (AutoSize() && height != Height()) {
        SetBounds(Left(), Top(), Width(), height);
        OnAutoSized(this);
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

void TTopHtmlViewer::Paint()
{
    TTopTransControl::Paint();
    EnsureDocument();
    TCanvas *canvas = Canvas();
    QPainter *p = canvas->Painter();
    if (!p)
        return;
    const QRect client(0, 0, Width(), Height());
    // A transparent viewer or clNone colour leaves the canvas as the base paint left it.
    if (!Transparent() && Color() != clNone)
        p->fillRect(client, ColorToQColor(Color()));
    // The scroll position moves the document's origin up; mouse handlers rely on this stored
    // origin.
    FPaintOrigin = QPoint(FMarginX, FMarginY - FScrollY);
    const QRect bar = ScrollBarRect();
    // When the bar shows, the document's clip stops at its left edge.
    FContainer.Draw(p, FPaintOrigin.x(), FPaintOrigin.y(), bar.isEmpty() ? client : client.adjusted(0, 0, -bar.width(), 0));
    PaintScrollBar(p);
    DocumentPainted();
}

// ---------------------------------------------------------------------------------------------
// Scroll bar

namespace {

// The same description serves painting, hit testing and dragging, so all three agree: range
// 0..Limit, page is the viewer height, step is ScrollLine.
QStyleOptionSlider ScrollBarOption(const QRect &Rect, int Position, int Limit, int Page)
{
    QStyleOptionSlider option;
    option.rect = Rect;
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = Limit;
    option.sliderPosition = option.sliderValue = Position;
    option.pageStep = qMax(1, Page);
    option.singleStep = ScrollLine;
    option.state = QStyle::State_Enabled;
    option.subControls = QStyle::SC_All;
    return option;
}

} // namespace

void TTopHtmlViewer::SetScrollBar(bool Value)
{
    if (Value == FScrollBar)
        return;
    FScrollBar = Value;
    // Whether the bar shows is decided again by the next EnsureDocument.
    FBarShown = false;
    FDocumentWidth = -1;
    Invalidate();
}

QRect TTopHtmlViewer::ScrollBarRect() const
{
    if (!ScrollBarShown())
        return QRect();
    const int extent = ScrollBarExtent();
    // The bar spans the full height along the right edge.
    return QRect(Width() - extent, 0, extent, Height());
}

void TTopHtmlViewer::PaintScrollBar(QPainter *Painter)
{
    const QRect bar = ScrollBarRect();
    if (bar.isEmpty())
        return;
    // Styles lay a scroll bar's parts out from (0, 0) of its option.
    const QStyleOptionSlider option = ScrollBarOption(QRect(QPoint(0, 0), bar.size()), FScrollY, ScrollLimit(), Height());
    Painter->save();
    Painter->translate(bar.topLeft());
    QApplication::style()->drawComplexControl(QStyle::CC_ScrollBar, &option, Painter, nullptr);
    Painter->restore();
}

bool TTopHtmlViewer::ScrollBarMouseDown(int X, int Y)
{
    const QRect bar = ScrollBarRect();
    if (bar.isEmpty() || !bar.contains(X, Y))
        return false;
    // The hit test runs in bar-local coordinates, matching the option's origin.
    const QStyleOptionSlider option = ScrollBarOption(QRect(QPoint(0, 0), bar.size()), FScrollY, ScrollLimit(), Height());
    const QPoint local = QPoint(X, Y) - bar.topLeft();
    switch (QApplication::style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, local, nullptr)) {
    case QStyle::SC_ScrollBarSlider:
        // A press on the thumb starts a drag, remembering the pointer's Y and the scroll position
        // at that moment.
        FThumbGrabY = Y;
        FThumbGrabScroll = FScrollY;
        break;
    // Page areas scroll by one viewer height and arrows by ScrollLine; ScrollTo clamps the result.
    case QStyle::SC_ScrollBarAddPage: ScrollTo(FScrollY + Height()); break;
    case QStyle::SC_ScrollBarSubPage: ScrollTo(FScrollY - Height()); break;
    case QStyle::SC_ScrollBarAddLine: ScrollTo(FScrollY + ScrollLine); break;
    case QStyle::SC_ScrollBarSubLine: ScrollTo(FScrollY - ScrollLine); break;
    default: break;
    }
    // Any press inside the bar is consumed, so the document never sees it.
    return true;
}

void TTopHtmlViewer::PaintTo(TCanvas *Canvas, int Offset)
{
    if (!Canvas)
        return;
    EnsureDocument();
    QPainter *p = Canvas->Painter();
    if (!p)
        return;
    const QRect area(0, 0, Width(), Height());
    if (!Transparent() && Color() != clNone)
        p->fillRect(area, ColorToQColor(Color()));
    // Like Paint but with no scroll bar: Offset replaces FScrollY and the whole area is the clip.
    // With margin 0 and Offset 30, the document's top is drawn at y = -30.
    FPaintOrigin = QPoint(FMarginX, FMarginY - Offset);
    FContainer.Draw(p, FPaintOrigin.x(), FPaintOrigin.y(), area);
    DocumentPainted();
}

void TTopHtmlViewer::Invalidate()
{
    // OnInvalidated lets others learn of every repaint request, including those from conversion
    // and scrolling.
    TTopTransControl::Invalidate();
    OnInvalidated(this);
}

void TTopHtmlViewer::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TTopTransControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TTopHtmlViewer::ScrollTo(int Y)
{
    // Building first makes the limit reflect the current layout; for example, with a limit of 500,
    // ScrollTo(620) stops at 500.
    EnsureDocument();
    const int y = qBound(0, Y, ScrollLimit());
    if (y != FScrollY) {
        FScrollY = y;
        Invalidate();
    }
}

bool TTopHtmlViewer::ScrollToAnchor(const QString &Name)
{
    EnsureDocument();
    const int top = FContainer.AnchorTop(Name);
    if (top < 0)
        return false;
    // The anchor's top lands at FMarginY from the top of the viewer, since the origin becomes
    // FMarginY - top.
    ScrollTo(top);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TTopHtmlViewer::HtmlMouseDown(int X, int Y)
{
    // Points become document coordinates using the origin of the latest paint.
    FContainer.MouseDown(X - FPaintOrigin.x(), Y - FPaintOrigin.y());
}

void TTopHtmlViewer::HtmlMouseMove(int X, int Y)
{
    FContainer.MouseMove(X - FPaintOrigin.x(), Y - FPaintOrigin.y());
    const QString link = FContainer.HoveredLink();
    // OnHotSpotCovered fires only when the hovered link changes, with an empty string on leaving a
    // link.
    if (link != FHoveredLink) {
        FHoveredLink = link;
        if (OnHotSpotCovered)
            OnHotSpotCovered(link);
    }
}

void TTopHtmlViewer::HtmlMouseUp(int X, int Y)
{
    FContainer.MouseUp(X - FPaintOrigin.x(), Y - FPaintOrigin.y());
}

void TTopHtmlViewer::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TTopTransControl::MouseDown(Button, Shift, X, Y);
    // Only left presses reach the document, and only if the scroll bar did not take them.
    if (Button == mbLeft && !ScrollBarMouseDown(X, Y))
        HtmlMouseDown(X, Y);
}

void TTopHtmlViewer::MouseMove(TShiftState Shift, int X, int Y)
{
    TTopTransControl::MouseMove(Shift, X, Y);
    if (FThumbGrabY >= 0) {
        // The thumb follows the pointer: its track stands for the whole scroll range.
        const QRect bar = ScrollBarRect();
        const QStyleOptionSlider option = ScrollBarOption(QRect(QPoint(0, 0), bar.size()), FScrollY, ScrollLimit(), Height());
        QStyle *style = QApplication::style();
        // The free track is the groove minus the thumb.
        const int track = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, nullptr).height()
            - style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, nullptr).height();
        if (track > 0)
            ScrollTo(FThumbGrabScroll + int(qint64(Y - FThumbGrabY) * ScrollLimit() / track));
        // While dragging, the document gets no moves and the cursor stays as it is.
        return;
    }
    HtmlMouseMove(X, Y);
    SetCursor(FHoveredLink.isEmpty() ? TCursor(crDefault) : TCursor(crHandPoint));
}

void TTopHtmlViewer::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TTopTransControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    // A release ends a drag, and a release over the bar never reaches the document.
    if (FThumbGrabY >= 0 || ScrollBarRect().contains(X, Y)) {
        FThumbGrabY = -1;
        return;
    }
    HtmlMouseUp(X, Y); // last: a link may free this viewer
}

void TTopHtmlViewer::MouseLeave()
{
    TTopTransControl::MouseLeave();
    // Leaving reports the hover as ended, so a hint or hand cursor tied to a link can go.
    FContainer.MouseLeave();
    if (!FHoveredLink.isEmpty()) {
        FHoveredLink.clear();
        if (OnHotSpotCovered)
            OnHotSpotCovered(QString());
    }
}

void TTopHtmlViewer::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_MOUSEWHEEL) {
        // The wheel delta sits in the signed high word of WParam.
        const int delta = qint16(quint32(Message.WParam) >> 16);
        // One notch (120) scrolls ScrollLine pixels, upward for a positive delta. Integer division
        // makes a delta under 120, such as 60, scroll nothing.
        ScrollTo(FScrollY - delta / 120 * ScrollLine);
        Message.Result = 1;
        return;
    }
    TTopTransControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------------
// TTopHtmlText

void ShowHintNow(TControl *Control, const QString &Source)
{
    // A null control is ignored; otherwise the hint is set, enabled and shown without the usual
    // delay.
    if (!Control)
        return;
    Control->SetHint(Source);
    Control->SetShowHint(true);
    Application->ActivateHint(Control);
}

void FollowHtmlLink(TControl *Control, const TTextHyperlinkEvent &Handler, const QString &Source)
{
    // A link that is a command runs it and stops here; otherwise the handler gets it, and without
    // a handler a message box shows it.
    if (ExecuteLinkCommand(Control, Source))
        return;
    if (Handler)
        Handler(Control, Source);
    else
        ShowMessage(Source);
}

// The viewer has no owner and stays hidden; its link events are routed to this control's virtual
// methods.
TTopHtmlText::TTopHtmlText(TComponent *AOwner) : TGraphicControl(AOwner), FViewer(new TTopHtmlViewer(nullptr))
{
    FViewer->SetVisible(false);
    FViewer->OnHotSpotClick = [this](const QString &Source, bool &Handled) { HotSpotClick(Source, Handled); };
    FViewer->OnHotSpotCovered = [this](const QString &Source) { HotSpotCovered(Source); };
}

TTopHtmlText::~TTopHtmlText()
{
    // Freed here because nothing else owns it.
    delete FViewer;
}

void TTopHtmlText::SetHtmlText(const QString &Value)
{
    if (Value == FHtmlText)
        return;
    // The viewer picks up the new text at the next Paint.
    FHtmlText = Value;
    Invalidate();
}

void TTopHtmlText::SetAutoSize(bool Value)
{
    TGraphicControl::SetAutoSize(Value);
    // Mirrored on the viewer so its DocumentPainted resizes it, and Paint then copies that height.
    FViewer->SetAutoSize(Value);
    Invalidate();
}

void TTopHtmlText::HotSpotClick(const QString &Source, bool &Handled)
{
    ShowMessage(Source);
    Handled = true;
}

void TTopHtmlText::HotSpotCovered(const QString &Source)
{
    // A link already shown as the hint is not shown again.
    if (Source == Hint())
        return;
    const QPoint pos = QCursor::pos();
    // An empty source with the pointer still where the last hint went up is ignored.
    if (Source.isEmpty() && pos == FLastHoverPos)
        return;
    FLastHoverPos = pos;
    ShowHintNow(this, Source);
}

void TTopHtmlText::Paint()
{
    // A visible viewer is not painted here.
    if (!FViewer || FViewer->Visible())
        return;
    // The text is reloaded only when it differs or nothing is loaded yet.
    if (!FViewer->HasText() || FViewer->SourceText() != FHtmlText)
        FViewer->LoadText(FHtmlText);
    // The viewer takes this control's bounds so its layout width matches.
    FViewer->SetBounds(Left(), Top(), Width(), Height());
    FViewer->PaintTo(Canvas(), 0);
    // With AutoSize on, this control adopts the height the viewer took during PaintTo.
    if (FViewer->AutoSize() && FViewer->Height() != Height())
        SetBounds(Left(), Top(), Width(), FViewer->Height());
}

void TTopHtmlText::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // PaintTo drew at this control's canvas origin, so client coordinates pass through unchanged.
    if (Button == mbLeft)
        FViewer->HtmlMouseDown(X, Y);
}

void TTopHtmlText::MouseMove(TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseMove(Shift, X, Y);
    FViewer->HtmlMouseMove(X, Y);
    // The cursor is left alone at design time.
    if (!ComponentState().testFlag(csDesigning))
        SetCursor(FViewer->HoveredLink().isEmpty() ? TCursor(crDefault) : TCursor(crHandPoint));
}

void TTopHtmlText::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft)
        FViewer->HtmlMouseUp(X, Y);
}

void TTopHtmlText::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_MOUSEWHEEL) {
        // The wheel is handed to the hidden viewer and this control repaints; the base class never
        // sees it.
        FViewer->Perform(Message.Msg, Message.WParam, Message.LParam);
        Invalidate();
        return;
    }
    TGraphicControl::Dispatch(Message);
}

TAccessibleInfo TTopHtmlText::AccessibleInfo() const
{
    TAccessibleInfo info;
    info.Role = QAccessible::StaticText;
    // The name comes from the HTML source through PlainTextOfHtml, not from the expanded document.
    info.Name = PlainTextOfHtml(FHtmlText);
    return info;
}

#include "moc_TopHtmlViewer.cpp"
