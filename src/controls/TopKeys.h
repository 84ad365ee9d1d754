#pragma once
// Keyboard key caps: a key drawn as a raised 3D cap with its label, where key names such as
// "Enter" or "Links" can be shown as small vector symbols. Used by the key looks of buttons and,
// as a bitmap, for key names embedded in formatted and HTML text.
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/Messages.h"

#include <QList>
#include <memory>

// One symbol that stands for a key name: its design box and its drawing program.
// Program commands: -2 move to the next point and draw lines through the points after it;
// -4 start a polygon with the points after it; -5 fill that polygon in black. A point is two
// numbers (x, y) in design units.
struct TSymbolKey
{
    QString Name; // upper-case
    int Width = 0;
    int Height = 0;
    QList<int> Program;
};
// The symbols in the order they are tried.
const QList<TSymbolKey> &SymbolKeys();

class TKeyButton : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(QString KeyName READ KeyName WRITE SetKeyName)
    Q_PROPERTY(bool DrawAsSymbol READ DrawAsSymbol WRITE SetDrawAsSymbol)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool AutoFont READ AutoFont WRITE SetAutoFont)
public:
    explicit TKeyButton(TComponent *AOwner = nullptr);

    // The label, with a leading "!" while the label is drawn with symbols. Writing "!" and at
    // least one more character switches symbols on and keeps the rest as label; any other
    // value switches them off and is the label itself (so a lone "!" is an exclamation mark).
    QString KeyName() const;
    void SetKeyName(const QString &Value);
    QString Label() const { return FLabel; }
    bool DrawAsSymbol() const { return FDrawAsSymbol; }
    void SetDrawAsSymbol(bool Value);
    // Drawn pressed: the top face moves towards the lower right.
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    // The label's font size is chosen to fill the key (the font's name and style stay).
    bool AutoFont() const { return FAutoFont; }
    void SetAutoFont(bool Value);

    // Paints the key with this control's size at (X, Y) of any canvas, in that canvas's font.
    void PaintTo(TCanvas *Canvas, int X, int Y);
    // Width of the label in the canvas's font, symbols included; and a width that fits it.
    int LabelWidth(TCanvas *Canvas) const;
    int KeyWidth(TCanvas *Canvas) const { return LabelWidth(Canvas) + Height() / 3 + 2; }

protected:
    void Paint() override;

private:
    QString FLabel;
    bool FDrawAsSymbol = false;
    bool FDown = false;
    bool FAutoFont = true;
};

// A new bitmap with a key cap for KeyName ("!" prefix as in TKeyButton::SetKeyName) in that
// font, sized to the label: label width + 2 + width of "m" wide, 1.4 times the height of "j".
std::unique_ptr<TBitmap> RenderKeyBitmap(const QString &KeyName, const QString &FontName, int FontSize,
                                         bool AutoFont);

// The German label of a short cut: "Strg+C", "Umsch+Tab", "Alt+F4", "Links"; the modifier keys
// alone are "Umsch", "Strg" and "Alt". Empty for no key.
QString ShortCutKeyName(TShortCut ShortCut);
