#pragma once
// The simulated mouse cursor that the page frame glides over a page during demonstrations, its
// 67 cursor types (name, the click a type stands for, the shape it rests in while travelling),
// the list of titles authors choose types by, and the cursor pictures.
#include "controls/TopControls.h"
#include "vcl/Controls.h"

#include <QImage>
#include <QString>

inline constexpr int KivCursorTypeCount = 67;
// Size of every cursor picture.
inline constexpr int KivCursorSize = 32;
// The type value of a heading in the title list (not selectable).
inline constexpr int KivCursorHeading = 1000;

struct TKivCursorTypeInfo
{
    const char *Name;    // "curClick1"
    int Clicks;          // 0 = no click
    TMouseButton Button; // mbLeft or mbRight
};

// Entry Index of the type table; an index outside 1..66 gives entry 0.
const TKivCursorTypeInfo &CursorTypeInfo(int Index);
// The type a click type rests in while the cursor travels (itself for every other type).
int RestingCursorType(int CursorType);

struct TKivCursorTitle
{
    QString Title;
    int CursorType; // KivCursorHeading for a group heading
};
// The titles in their fixed order.
const QList<TKivCursorTitle> &CursorTitles();
// The title of the first entry of that type, else empty.
QString CursorTitleOf(int CursorType);
// The type of the first entry with that title (ignoring case) that is no heading, else -1.
int CursorTypeOfTitle(const QString &Title);

// The picture of a cursor type: 32 x 32, white background (the transparent colour), unmasked;
// image n is the picture of type n. A type outside 0..66 gives an empty image.
const QImage &CursorImage(int CursorType);
// The background colour of the pictures.
inline constexpr QRgb CursorImageBackground = 0xFFFFFFFF;

// What moves a simulated cursor: the frame that plays the page implements it.
class IKivCursorHost
{
public:
    virtual ~IKivCursorHost() = default;
    // Glides the frame's cursor to (X, Y) on the shown page, ending with CursorType, then calls
    // Done (when given).
    virtual void MoveCursorTo(int X, int Y, const TKivDoneProc &Done, int CursorType) = 0;
    // The page whose coordinates MoveCursorTo takes (see PositionOnPage); none: the coordinates
    // of the control's parent are taken as they are.
    virtual const TControl *CursorPage() const { return nullptr; }
};

class TKivCursor : public TTopTransControl
{
    Q_OBJECT
    Q_PROPERTY(int CursorType READ CursorType WRITE SetCursorType)
    Q_PROPERTY(QString CursorTitle READ CursorTitle WRITE SetCursorTitle STORED false)
public:
    // 32 x 32, type 0, transparent.
    explicit TKivCursor(TComponent *AOwner = nullptr);
    ~TKivCursor() override;

    int CursorType() const { return FCursorType; }
    void SetCursorType(int Value);
    QString CursorTitle() const;
    // A heading or an unknown title leaves the type unchanged.
    void SetCursorTitle(const QString &Value);

    // While a project plays: the frame that holds this cursor glides its own cursor to (X, Y)
    // with this cursor's type, without a completion callback.
    Q_INVOKABLE void MoveTo(int X, int Y);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    void Paint() override;

private:
    void ensurePicture();

    int FCursorType = 0;
    // The current type's picture with its background made transparent; null until painted.
    QImage FPicture;
};

// The cursor host that holds Control: the first parent (or, for a library page instance
// without parent, its host) that implements IKivCursorHost.
IKivCursorHost *CursorHostOf(TControl *Control);
