/*
 * Declares the test classes that the streaming tests write and read. TTestThing is a component
 * with a published property of each kind the stream handles. It owns a TTestFont subobject, a
 * string list and a collection of TTestItem entries, and its setters copy values into those owned
 * objects. Class-info entries give property defaults and a stored-function name, and the STORED
 * false flag marks a property that is never written. The public fields let the tests set values
 * directly and inspect them after a round trip, including counters that record when Loaded runs.
 */
#pragma once
// Small classes with one published property of every kind, for the streaming tests.
#include "vcl/Classes.h"
#include "vcl/Filer.h"

KIV_INTEGER_TYPE(TTestColor)

void RegisterStreamTestClasses();

class TTestFont : public TPersistent
{
    Q_OBJECT
public:
    enum TTestFontStyle { tfsBold = 1, tfsItalic = 2, tfsUnderline = 4 };
    // Style is a flags type, so the text form lists the set bits, as in [tfsBold,tfsUnderline],
    // and the values must stay distinct powers of two.
    Q_DECLARE_FLAGS(TTestFontStyles, TTestFontStyle)
    Q_FLAG(TTestFontStyles)

private:
    Q_PROPERTY(QString Name MEMBER FName)
    Q_PROPERTY(int Size MEMBER FSize)
    Q_PROPERTY(TTestFontStyles Style READ Style WRITE SetStyle)
    Q_PROPERTY(TTestColor Color MEMBER FColor)
    Q_CLASSINFO("default:Size", "8")
    Q_CLASSINFO("default:Color", "clBlack")

public:
    using TPersistent::TPersistent;
    QString FName = QStringLiteral("Arial");
    // This starts equal to the default:Size class info, so a font whose size was never changed
    // leaves Size out of the stream.
    int FSize = 8;
    TTestFontStyles FStyle;
    TTestColor FColor = 0;
    TTestFontStyles Style() const { return FStyle; }
    void SetStyle(TTestFontStyles v) { FStyle = v; }
    void Assign(TPersistent *Source) override
    {
        // A TTestFont source has its four fields copied here; any other source goes to the base
        // Assign, which decides what it accepts.
        if (auto *f = qobject_cast<TTestFont *>(Source)) {
            FName = f->FName;
            FSize = f->FSize;
            FStyle = f->FStyle;
            FColor = f->FColor;
            return;
        }
        TPersistent::Assign(Source);
    }
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TTestFont::TTestFontStyles)

class TTestItem : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER FCaption)
    Q_PROPERTY(int Value MEMBER FValue)
    Q_CLASSINFO("default:Value", "0")
public:
    using TCollectionItem::TCollectionItem;
    QString FCaption;
    int FValue = 0;
};

class TTestThing : public TComponent
{
    Q_OBJECT
public:
    enum TTestAlign { taNone, taLeft, taClient };
    Q_ENUM(TTestAlign)

private:
    Q_PROPERTY(int Left MEMBER FLeft)
    Q_PROPERTY(TTestColor Color MEMBER FColor)
    Q_PROPERTY(bool Visible MEMBER FVisible)
    Q_PROPERTY(TTestAlign Align MEMBER FAlign)
    Q_PROPERTY(TTestFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(TStrings *Lines READ Lines WRITE SetLines)
    Q_PROPERTY(TCollection *Items READ Items WRITE SetItems)
    Q_PROPERTY(QString Caption MEMBER FCaption)
    Q_PROPERTY(double Ratio MEMBER FRatio)
    Q_PROPERTY(float Scale MEMBER FScale)
    Q_PROPERTY(qint64 Big MEMBER FBig)
    Q_PROPERTY(QVariant Value MEMBER FValue)
    Q_PROPERTY(TTestThing *Link READ Link WRITE SetLink)
    Q_PROPERTY(TMethod OnClick READ GetOnClick WRITE SetOnClick)
    Q_PROPERTY(QChar Letter MEMBER FLetter)
    Q_PROPERTY(TDateTime When MEMBER FWhen)
    Q_PROPERTY(Currency Price MEMBER FPrice)
    Q_PROPERTY(int Hidden MEMBER FHidden STORED false)
    Q_PROPERTY(int Maybe MEMBER FMaybe)
    Q_CLASSINFO("default:Color", "clBtnFace")
    Q_CLASSINFO("default:Visible", "True")
    Q_CLASSINFO("default:Align", "taNone")
    Q_CLASSINFO("default:Letter", "#0")
    Q_CLASSINFO("stored:Maybe", "IsMaybeStored")
    Q_CLASSINFO("default:Maybe", "0")

public:
    // The Font, Lines and Items getters hand out FFont, FLines and FItems without checks, so the
    // constructor must create all three before any getter or setter runs.
    explicit TTestThing(TComponent *AOwner = nullptr);
    ~TTestThing() override;

    int FLeft = 0;
    TTestColor FColor;
    bool FVisible = true;
    TTestAlign FAlign = taNone;
    QString FCaption;
    double FRatio = 0;
    float FScale = 0;
    qint64 FBig = 0;
    QVariant FValue;
    QChar FLetter;
    TDateTime FWhen;
    Currency FPrice;
    int FHidden = 0;
    int FMaybe = 0;
    // IsMaybeStored returns this flag, and the stored:Maybe class info names that method. A test
    // can therefore keep Maybe out of the stream without changing its value.
    bool maybeStored = true;
    QByteArray Blob;
    // The round-trip test reads these two to check that Loaded runs once per component and that
    // Link is already resolved when it runs.
    int loadedCalls = 0;
    bool linkSeenInLoaded = false;

    TTestFont *Font() const { return FFont; }
    // The Font, Lines and Items setters copy into the owned object with Assign instead of swapping
    // the pointer, so the getters always return the object created with the component.
    void SetFont(TTestFont *v) { FFont->Assign(v); }
    TStrings *Lines() const { return FLines; }
    void SetLines(TStrings *v) { FLines->Assign(v); }
    TCollection *Items() const { return FItems; }
    void SetItems(TCollection *v) { FItems->Assign(v); }
    TTestThing *Link() const { return FLink; }
    void SetLink(TTestThing *v);
    // This is Q_INVOKABLE so the stored:Maybe class info can reach it by name through the
    // meta-object.
    Q_INVOKABLE bool IsMaybeStored() const { return maybeStored; }
    void Loaded() override;
    void DefineProperties(TFiler *Filer) override;

    KIV_EVENT(TNotifyEvent, OnClick)

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TTestFont *FFont;
    TStringList *FLines;
    TCollection *FItems;
    TTestThing *FLink = nullptr;
};
