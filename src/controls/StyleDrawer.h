#pragma once
// A control's look composed per state out of small drawing items: a picture, a fill, a 3D edge,
// a recolouring, a text, a change of the rectangle, or the drawing of another state. Buttons of
// the user style and page panels paint through it. The drawer streams as a list of items stored
// with their class names (TPersistentList), exactly as the authoring tool writes it.
#include "controls/TopPicture.h"
#include "objects/TopObjects.h"
#include "vcl/Graphics.h"

#include <QSet>
#include <QStringList>

class TControl;
class TControlStyleDrawer;

namespace StyleDrawerTypes {
Q_NAMESPACE
enum THorzAlign { halLeft, halCenter, halRight };
Q_ENUM_NS(THorzAlign)
enum TVertAlign { valTop, valMiddle, valBottom };
Q_ENUM_NS(TVertAlign)
} // namespace StyleDrawerTypes
using StyleDrawerTypes::THorzAlign;
using StyleDrawerTypes::TVertAlign;
using enum StyleDrawerTypes::THorzAlign;
using enum StyleDrawerTypes::TVertAlign;

// In TStyleColorize::FromColor: the background colour GetBackColor finds.
constexpr TColor clStyleBackColor = TColor(0x1FFFFFFF);

// Two colours count as the same on a screenshot when each of red, green and blue differ by at
// most 2 (pictures saved with fewer colours shift them a little).
bool RgbMatch(QRgb a, QRgb b);

// ---------------------------------------------------------------------------------------------
// One drawing item of the state Style.
class TControlStyleItem : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(int Style READ Style WRITE SetStyle)
public:
    explicit TControlStyleItem(QObject *parent = nullptr);

    int Style() const { return FStyle; }
    void SetStyle(int Value) { FStyle = Value; }

    // Draws into Rect. Rect is shared by all items of one drawing: an item that changes it
    // (TStyleResize) changes it for the items after it.
    virtual void Draw(TCanvas *Canvas, TRect &Rect);
    // The size the item wants; false when it has none.
    virtual bool GetAutoSize(int &Width, int &Height);

    // The most frequent colour of the rightmost ten columns of Rect on the canvas (the first
    // found on a tie, at most 100 colours counted); clStyleBackColor for an empty rectangle.
    static TColor GetBackColor(TCanvas *Canvas, const TRect &Rect);

    // The drawer the item belongs to (set when it is added), and its position there; setting
    // the position moves the item.
    TControlStyleDrawer *Parent() const { return FDrawer; }
    int Index() const;
    void SetIndex(int Value);

private:
    friend class TControlStyleDrawer;
    int FStyle = 0;
    TControlStyleDrawer *FDrawer = nullptr;
};

// A picture drawn into the rectangle with its size style; its size is the item's size.
class TStylePicture : public TControlStyleItem
{
    Q_OBJECT
    Q_PROPERTY(TTopPicture *Picture READ Picture WRITE SetPicture)
public:
    explicit TStylePicture(QObject *parent = nullptr);
    TTopPicture *Picture() const { return FPicture; }
    void SetPicture(TTopPicture *Value) { FPicture->Assign(Value); }
    void Draw(TCanvas *Canvas, TRect &Rect) override;
    bool GetAutoSize(int &Width, int &Height) override;

private:
    TTopPicture *FPicture;
};

// The drawing of another state, here (nothing when it names the item's own state).
class TStyleRunStyle : public TControlStyleItem
{
    Q_OBJECT
    Q_PROPERTY(int RunStyle READ RunStyle WRITE SetRunStyle)
public:
    using TControlStyleItem::TControlStyleItem;
    int RunStyle() const { return FRunStyle; }
    void SetRunStyle(int Value) { FRunStyle = Value; }
    void Draw(TCanvas *Canvas, TRect &Rect) override;

private:
    int FRunStyle = 0;
};

// Recolours the rectangle: pixels of FromColor (each of red, green, blue within 2) become ToColor.
class TStyleColorize : public TControlStyleItem
{
    Q_OBJECT
    Q_PROPERTY(TColor FromColor READ FromColor WRITE SetFromColor)
    Q_PROPERTY(TColor ToColor READ ToColor WRITE SetToColor)
public:
    using TControlStyleItem::TControlStyleItem;
    TColor FromColor() const { return FFromColor; }
    void SetFromColor(TColor Value) { FFromColor = Value; }
    TColor ToColor() const { return FToColor; }
    void SetToColor(TColor Value) { FToColor = Value; }
    void Draw(TCanvas *Canvas, TRect &Rect) override;

private:
    TColor FFromColor = clStyleBackColor;
    TColor FToColor = clBlack;
};

// Changes the rectangle for the items after it: Relative adds Rect's edges to it, otherwise
// each edge of Rect other than -1 replaces the rectangle's edge.
class TStyleResize : public TControlStyleItem
{
    Q_OBJECT
    Q_PROPERTY(bool Relative READ Relative WRITE SetRelative)
    Q_CLASSINFO("default:Relative", "True")
    Q_PROPERTY(TPersistentRect *Rect READ Rect WRITE SetRect)
public:
    explicit TStyleResize(QObject *parent = nullptr);
    bool Relative() const { return FRelative; }
    void SetRelative(bool Value) { FRelative = Value; }
    TPersistentRect *Rect() const { return FRect; }
    void SetRect(TPersistentRect *Value) { FRect->Assign(Value); }
    void Draw(TCanvas *Canvas, TRect &Rect) override;

private:
    bool FRelative = true;
    TPersistentRect *FRect;
};

// A rectangle over the whole rectangle with the item's brush and pen.
class TStyleFill : public TControlStyleItem
{
    Q_OBJECT
    Q_PROPERTY(TBrush *Brush READ Brush WRITE SetBrush)
    Q_PROPERTY(TPen *Pen READ Pen WRITE SetPen)
public:
    explicit TStyleFill(QObject *parent = nullptr);
    TBrush *Brush() const { return FBrush; }
    void SetBrush(TBrush *Value) { FBrush->Assign(Value); }
    TPen *Pen() const { return FPen; }
    void SetPen(TPen *Value) { FPen->Assign(Value); }
    void Draw(TCanvas *Canvas, TRect &Rect) override;

private:
    TBrush *FBrush;
    TPen *FPen;
};

// A one-pixel raised edge, or with Down a sunken one with the inside moved by one pixel.
class TStyle3DEffect : public TControlStyleItem
{
    Q_OBJECT
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
public:
    using TControlStyleItem::TControlStyleItem;
    bool Down() const { return FDown; }
    void SetDown(bool Value) { FDown = Value; }
    void Draw(TCanvas *Canvas, TRect &Rect) override;

private:
    bool FDown = false;
};

// A text (its own, or the drawer's caption) aligned in the rectangle.
class TStyleText : public TControlStyleItem
{
    Q_OBJECT
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(bool UseCaption READ UseCaption WRITE SetUseCaption)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(StyleDrawerTypes::THorzAlign HorzAlign READ HorzAlign WRITE SetHorzAlign)
    Q_CLASSINFO("default:HorzAlign", "halCenter")
    Q_PROPERTY(StyleDrawerTypes::TVertAlign VertAlign READ VertAlign WRITE SetVertAlign)
    Q_CLASSINFO("default:VertAlign", "valMiddle")
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_CLASSINFO("default:WordWrap", "False")
public:
    explicit TStyleText(QObject *parent = nullptr);
    TFont *Font() const { return FFont; }
    void SetFont(TFont *Value) { FFont->Assign(Value); }
    bool UseCaption() const { return FUseCaption; }
    void SetUseCaption(bool Value) { FUseCaption = Value; }
    QString Text() const { return FText; }
    void SetText(const QString &Value) { FText = Value; }
    THorzAlign HorzAlign() const { return FHorzAlign; }
    void SetHorzAlign(THorzAlign Value) { FHorzAlign = Value; }
    TVertAlign VertAlign() const { return FVertAlign; }
    void SetVertAlign(TVertAlign Value) { FVertAlign = Value; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }
    void Draw(TCanvas *Canvas, TRect &Rect) override;

private:
    TFont *FFont;
    bool FUseCaption = false;
    QString FText;
    THorzAlign FHorzAlign = halCenter;
    TVertAlign FVertAlign = valMiddle;
    bool FWordWrap = false;
};

// ---------------------------------------------------------------------------------------------
class TControlStyleDrawer : public TPersistentList
{
    Q_OBJECT
public:
    explicit TControlStyleDrawer(QObject *parent = nullptr);
    explicit TControlStyleDrawer(TControl *OwnerControl);

    TControl *OwnerControl() const { return FOwnerControl; }
    TPersistent *GetOwner() const override;

    // The text that text items with UseCaption draw; the owning control sets it before drawing.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value) { FCaption = Value; }

    // The items that are style items (a list read from a stream may hold others; they are kept
    // but never drawn).
    TControlStyleItem *StyleItems(int Index) const;
    int IndexOf(const TControlStyleItem *Item) const { return TPersistentList::IndexOf(Item); }
    void Remove(TControlStyleItem *Item);
    int StyleItemCount(int State) const;
    void AddItem(TPersistent *Item) override;

    // The names of the states: the default table ("Normal", "Gedrückt", ... with the selected
    // states 4-7), or the owner's own table.
    static const QStringList &DefaultStateTable();
    const QStringList &StateTable() const { return FOwnTable ? FStateTable : DefaultStateTable(); }
    void SetStateTable(const QStringList &Table);

    // Draws State into Rect. A state without items falls back: with the default table to the
    // normal state of its selection group (State div 4 * 4), then to 0; with an owner's table
    // to 0.
    void Draw(TCanvas *Canvas, const TRect &Rect, int State);
    // Over all items with a size: the first size, grown to the largest width and height.
    bool GetAutoSize(int &Width, int &Height);

private:
    friend class TStyleRunStyle;
    // Draws the items of State into the shared Rect; true when any item drew (or the state was
    // stopped as a recursive call).
    bool DrawState(TCanvas *Canvas, TRect &Rect, int State);

    TControl *FOwnerControl = nullptr;
    QString FCaption;
    QStringList FStateTable;
    bool FOwnTable = false;
    QSet<int> FDrawing;
    bool FRecursionReported = false;
};
