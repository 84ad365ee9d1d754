#pragma once
// The HTML viewer of tutorial texts. TTopHtmlViewer turns a tutorial's HTML text into a
// document (value fields, key caps, default font and alignment, the style sheet), answers the
// document's includes and pictures, and paints it, on its own window or onto any canvas.
// TTopHtmlText is a window-less control that shows its HTML through a hidden viewer, the way
// page texts do; THtmlStyles is the style-sheet list that libraries and labels hold.
#include "controls/TopControls.h"
#include "text/HtmlContainer.h"
#include "text/FormatText.h"
#include "text/HtmlConvert.h"
#include "vcl/Classes.h"

#include <QPoint>
#include <QRect>
#include <QPointer>
#include <functional>

class QPainter;

class TTopHtmlViewer;

// A style sheet: one line of CSS per entry.
class THtmlStyles : public TStringList
{
    Q_OBJECT
public:
    explicit THtmlStyles(QObject *parent = nullptr);
};

// The value of a field "{=Name}" for the viewer; Owner is the component given with it.
using THtmlSubstitution = std::function<QString(TComponent *Owner, TTopHtmlViewer *Viewer, const QString &Name)>;

class TTopHtmlViewer : public TTopTransControl
{
    Q_OBJECT
public:
    explicit TTopHtmlViewer(TComponent *AOwner = nullptr);
    ~TTopHtmlViewer() override;

    // Loads Text unless it is the text loaded last.
    void LoadText(const QString &Text);
    QString SourceText() const { return FSourceText; }
    // A text was loaded since the document was last cleared.
    bool HasText() const { return FLoaded; }
    // Forgets the document: the next LoadText builds it again, even from the same text.
    void ClearDocument();

    void SetSubstitution(THtmlSubstitution Routine, TComponent *Owner);
    // Name, size, colour and style of the text; a change builds the document again.
    void SetDefaultFont(TFont *Value);
    TFont *DefaultFont() const { return FDefaultFont; }
    // 0 left, 1 right, 2 centre.
    int Alignment() const { return FAlignment; }
    void SetAlignment(int Value);
    THtmlStyles *Styles() const { return FStyles; }
    void SetStyles(TStrings *Value);
    // Margins around the document (the label and text controls use none).
    void SetMargins(int Width, int Height);
    // Folder or address that relative picture names refer to (empty: the project folder).
    void SetBase(const QString &Value) { FBase = Value; }
    QString Base() const { return FBase; }
    // When set, every resource other than a key cap is read through it instead of the files.
    std::function<QByteArray(const QString &Source)> OnLoadResource;

    // True when a field's current value differs from the one the document shows.
    bool ValuesChanged();
    // The names of the value fields of the current text.
    const QStringList &FieldNames() const { return FFieldNames; }

    // The height of the laid-out document plus 1.
    int DocumentHeight();
    // The viewer takes the document's height at each paint.
    void SetAutoSize(bool Value) override;
    TNotifyEvent OnAutoSized;
    TNotifyEvent OnInvalidated;
    // The document's title and the base it declares.
    QString Title();
    QString DeclaredBase();

    // Paints the whole document onto Canvas within this viewer's width and height, moved up
    // by Offset pixels (a negative Offset moves it down).
    void PaintTo(TCanvas *Canvas, int Offset);

    bool IsTransparent() const { return Transparent(); }
    void SetTransparentMode(bool Value) { SetTransparent(Value); }

    // Scrolling of the windowed viewer.
    int ScrollY() const { return FScrollY; }
    void ScrollTo(int Y);
    // A vertical scroll bar along the right edge whenever the document is taller than the
    // viewer (browsing viewers; labels and texts grow with their document instead).
    void SetScrollBar(bool Value);
    bool ScrollBarShown() const { return FScrollBar && FBarShown; }
    // Where the scroll bar is drawn (empty when it is not shown).
    QRect ScrollBarRect() const;
    // Scrolls to the element with that id or anchor name; false when there is none.
    bool ScrollToAnchor(const QString &Name);

    // Mouse in the coordinates the document was last painted in (the canvas of PaintTo, or
    // this viewer's client area), for hot spots.
    void HtmlMouseDown(int X, int Y);
    void HtmlMouseMove(int X, int Y);
    void HtmlMouseUp(int X, int Y);
    // The link under the mouse at the last mouse move (empty: none).
    QString HoveredLink() const { return FHoveredLink; }
    // A click on a link: Handled set when the click was taken care of.
    std::function<void(const QString &Source, bool &Handled)> OnHotSpotClick;
    // The mouse moved onto a link (Source) or off it (empty).
    std::function<void(const QString &Source)> OnHotSpotCovered;

    void Invalidate() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The answer to an include of the converted text.
    QString IncludeAnswer(const QString &Name, const QString &Attributes);
    // The bytes of a picture or style sheet of the document.
    QByteArray ResourceAnswer(const QString &Source);

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    void Dispatch(TMessage &Message) override;

private:
    void Convert();
    void EnsureDocument();
    int LayoutWidth() const;
    int ScrollLimit() const;
    void PaintScrollBar(QPainter *Painter);
    // True when the press at (X, Y) was taken by the scroll bar.
    bool ScrollBarMouseDown(int X, int Y);
    void DocumentPainted();
    QString FieldValue(const QString &Name);

    THtmlContainer FContainer;
    QString FSourceText;
    bool FLoaded = false;   // FSourceText was given at least once
    QString FConverted;
    QStringList FFieldNames;
    QStringList FFieldValues; // recorded when the document was built
    bool FDocumentDirty = true;
    bool FBuildingDocument = false;
    int FDocumentWidth = -1;
    THtmlSubstitution FSubstitution;
    QPointer<TComponent> FSubstitutionOwner;
    TFont *FDefaultFont;
    int FAlignment = 0;
    THtmlStyles *FStyles;
    QString FBase;
    int FMarginX = 0;
    int FMarginY = 0;
    int FScrollY = 0;
    bool FScrollBar = false;
    bool FBarShown = false;     // the document, laid out beside the bar, is taller than the viewer
    int FThumbGrabY = -1;       // where the thumb was pressed (-1: not dragging)
    int FThumbGrabScroll = 0;   // the scroll position then
    QPoint FPaintOrigin; // where the document's (0, 0) was painted
    QString FHoveredLink;
};

// A window-less control that shows HTML through a hidden viewer.
class TTopHtmlText : public TGraphicControl
{
    Q_OBJECT
public:
    explicit TTopHtmlText(TComponent *AOwner = nullptr);
    ~TTopHtmlText() override;

    QString HtmlText() const { return FHtmlText; }
    void SetHtmlText(const QString &Value);
    void SetAutoSize(bool Value) override;
    TTopHtmlViewer *Viewer() const { return FViewer; }
    // Static text named by the words the HTML shows.
    TAccessibleInfo AccessibleInfo() const override;

protected:
    // A click on a link: shows the link's source; Handled set.
    virtual void HotSpotClick(const QString &Source, bool &Handled);
    // The mouse is over a link (or left it): its source becomes the hint.
    virtual void HotSpotCovered(const QString &Source);
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Dispatch(TMessage &Message) override;

private:
    TTopHtmlViewer *FViewer; // no owner: freed with this control
    QString FHtmlText;
    QPoint FLastHoverPos{-1, -1};
};

// Shows Source as the control's hint at the mouse position at once (empty: no hint).
void ShowHintNow(TControl *Control, const QString &Source);

// A click on a link of a tutorial control's HTML: the link's command; else Handler with the
// link; else a box that shows it.
void FollowHtmlLink(TControl *Control, const TTextHyperlinkEvent &Handler, const QString &Source);
