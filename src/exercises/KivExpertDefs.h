#pragma once
// Exercise definitions: an exercise type (module) lists its items by name, each with a value
// kind and a set of roles; a set of types (definer) is read from an INI-style definitions file
// or streamed inside a page. An exercise page binds each item name to one of its controls
// (binding list), and a binding can keep a snapshot of its control's first state so that each
// showing of the exercise starts from it.
//
// Definitions file: one section per type; each line "Item=Type,Option,Option ..." (the words
// without their "tet"/"teo" prefix, any case; AutoShowWith takes the next word as item name).
// The section "<Type>-Description" holds ".Title", ".Description" and per item "Item=Title,Hint".
#include "objects/KivObjects.h"
#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/Picture.h"

#include <QPointer>
#include <QVariant>
#include <memory>

class TMemIniFile;

namespace KivExpertTypes {
Q_NAMESPACE

// Roles of an exercise item (bit n of the set = ordinal n).
enum TKivExpertItemOpt : unsigned {
    teoDB = 1u << 0,              // content (and with the preview options its bounds) from the database
    teoDBEditField = 1u << 1,     // authoring data
    teoDBPreviewEdit = 1u << 2,   // with teoDB: bounds from the database
    teoDBPreviewPos = 1u << 3,    // with teoDB: bounds from the database
    teoMust = 1u << 4,            // authoring data
    teoAnalyse = 1u << 5,         // the value is part of the answer
    teoSend = 1u << 6,            // sends the answer
    teoSolution = 1u << 7,        // shows the solution
    teoSolutionText = 1u << 8,    // receives the solution text
    teoRightText = 1u << 9,       // receives the feedback of a right answer
    teoWrongText = 1u << 10,      // receives the feedback of a wrong answer
    teoAutoShow = 1u << 11,       // shown exactly while it has content
    teoAutoShowParent = 1u << 12, // as teoAutoShow, together with its parent
    teoAutoShowWith = 1u << 13,   // as teoAutoShow, together with the item AutoShowItem
    teoRightWrongText = 1u << 14, // receives the feedback of a partly right answer
    teoReset = 1u << 15,          // resets the exercise
    teoRandomPos = 1u << 16,      // candidate for random placement
};
Q_ENUM_NS(TKivExpertItemOpt)
Q_DECLARE_FLAGS(TKivExpertItemOpts, TKivExpertItemOpt)
Q_FLAG_NS(TKivExpertItemOpts)

} // namespace KivExpertTypes
Q_DECLARE_OPERATORS_FOR_FLAGS(KivExpertTypes::TKivExpertItemOpts)
using KivExpertTypes::TKivExpertItemOpt;
using KivExpertTypes::TKivExpertItemOpts;
using enum KivExpertTypes::TKivExpertItemOpt;

// ---------------------------------------------------------------------------------------------
// One item of an exercise type. The player uses Name, Title, Typ, Opts and AutoShowItem; the
// rest is the authoring side's.
class TKivExpertDefItem : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(KivTypes::TKivExpertItemType Typ READ Typ WRITE SetTyp)
    Q_CLASSINFO("default:Typ", "tetUnknown")
    Q_PROPERTY(KivExpertTypes::TKivExpertItemOpts Opts READ Opts WRITE SetOpts)
    Q_CLASSINFO("default:Opts", "[]")
    Q_PROPERTY(QString AutoShowItem READ AutoShowItem WRITE SetAutoShowItem)
    Q_PROPERTY(int EditLeft READ EditLeft WRITE SetEditLeft)
    Q_CLASSINFO("default:EditLeft", "0")
    Q_PROPERTY(int EditTop READ EditTop WRITE SetEditTop)
    Q_CLASSINFO("default:EditTop", "0")
    Q_PROPERTY(int EditRight READ EditRight WRITE SetEditRight)
    Q_CLASSINFO("default:EditRight", "0")
    Q_PROPERTY(int EditBottom READ EditBottom WRITE SetEditBottom)
    Q_CLASSINFO("default:EditBottom", "0")
    Q_PROPERTY(TFont *EditFont READ EditFont WRITE SetEditFont)
    Q_CLASSINFO("stored:EditFont", "IsEditFontStored")
    Q_PROPERTY(QString DefaultText READ DefaultText WRITE SetDefaultText)
public:
    explicit TKivExpertDefItem(TCollection *Collection = nullptr);
    ~TKivExpertDefItem() override;

    QString Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value) { FHint = Value; }
    TKivExpertItemType Typ() const { return FTyp; }
    void SetTyp(TKivExpertItemType Value) { FTyp = Value; }
    TKivExpertItemOpts Opts() const { return FOpts; }
    void SetOpts(TKivExpertItemOpts Value) { FOpts = Value; }
    QString AutoShowItem() const { return FAutoShowItem; }
    void SetAutoShowItem(const QString &Value) { FAutoShowItem = Value; }
    int EditLeft() const { return FEditLeft; }
    void SetEditLeft(int Value) { FEditLeft = Value; }
    int EditTop() const { return FEditTop; }
    void SetEditTop(int Value) { FEditTop = Value; }
    int EditRight() const { return FEditRight; }
    void SetEditRight(int Value) { FEditRight = Value; }
    int EditBottom() const { return FEditBottom; }
    void SetEditBottom(int Value) { FEditBottom = Value; }
    // The item's own font; it counts as assigned once it was given one or changed (also by
    // reading a stream), and only then is it stored and copied. Assigning null is ignored.
    TFont *EditFont() const { return FEditFont.get(); }
    void SetEditFont(TFont *Value);
    bool EditFontAssigned() const { return FEditFontAssigned; }
    Q_INVOKABLE bool IsEditFontStored() const { return FEditFontAssigned; }
    QString DefaultText() const { return FDefaultText; }
    void SetDefaultText(const QString &Value) { FDefaultText = Value; }

    void Assign(TPersistent *Source) override;
    QString DisplayName() const override;

private:
    QString FName;
    QString FTitle;
    QString FHint;
    TKivExpertItemType FTyp = tetUnknown;
    TKivExpertItemOpts FOpts;
    QString FAutoShowItem;
    int FEditLeft = 0;
    int FEditTop = 0;
    int FEditRight = 0;
    int FEditBottom = 0;
    std::unique_ptr<TFont> FEditFont;
    bool FEditFontAssigned = false;
    QString FDefaultText;
};

// The items of an exercise type, in definition order (the order of an answer).
class TKivExpertDefItems : public TCollection
{
    Q_OBJECT
public:
    explicit TKivExpertDefItems(TPersistent *Owner = nullptr);
    TKivExpertDefItem *Items(int Index) const { return static_cast<TKivExpertDefItem *>(TCollection::Items(Index)); }
    TKivExpertDefItem *Add() { return static_cast<TKivExpertDefItem *>(TCollection::Add()); }
};

// One exercise type.
class TKivExpertDefModule : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(TKivExpertDefItems *ItemList READ ItemList WRITE SetItemList)
    Q_PROPERTY(TPicture *PreviewPicture READ PreviewPicture WRITE SetPreviewPicture)
    Q_CLASSINFO("stored:PreviewPicture", "IsPreviewPictureStored")
    Q_PROPERTY(int PreviewLeft READ PreviewLeft WRITE SetPreviewLeft)
    Q_PROPERTY(int PreviewTop READ PreviewTop WRITE SetPreviewTop)
public:
    explicit TKivExpertDefModule(TCollection *Collection = nullptr);
    ~TKivExpertDefModule() override;

    QString Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString &Value) { FDescription = Value; }
    TKivExpertDefItems *ItemList() const { return FItemList; }
    void SetItemList(TKivExpertDefItems *Value) { FItemList->Assign(Value); }
    // Created on first access; assigning null frees it.
    TPicture *PreviewPicture();
    void SetPreviewPicture(TPicture *Value);
    Q_INVOKABLE bool IsPreviewPictureStored() const;
    int PreviewLeft() const { return FPreviewLeft; }
    void SetPreviewLeft(int Value) { FPreviewLeft = Value; }
    int PreviewTop() const { return FPreviewTop; }
    void SetPreviewTop(int Value) { FPreviewTop = Value; }

    // The first item whose Name matches without case, or null.
    TKivExpertDefItem *FindItem(const QString &ItemName) const;
    int ItemCount() const { return FItemList->Count(); }
    TKivExpertDefItem *Item(int Index) const { return FItemList->Items(Index); }

    void Assign(TPersistent *Source) override;
    QString DisplayName() const override;

private:
    QString FName;
    QString FTitle;
    QString FDescription;
    TKivExpertDefItems *FItemList;
    std::unique_ptr<TPicture> FPreviewPicture;
    int FPreviewLeft = 0;
    int FPreviewTop = 0;
};

// A set of exercise types.
class TKivExpertDefiner : public TCollection
{
    Q_OBJECT
    Q_PROPERTY(int DefID READ DefID WRITE SetDefID)
    Q_PROPERTY(int PageID READ PageID WRITE SetPageID)
    Q_PROPERTY(QString PageName READ PageName WRITE SetPageName)
    Q_PROPERTY(QString ConnectName READ ConnectName WRITE SetConnectName)
public:
    explicit TKivExpertDefiner(TPersistent *Owner = nullptr);

    int DefID() const { return FDefID; }
    void SetDefID(int Value) { FDefID = Value; }
    int PageID() const { return FPageID; }
    void SetPageID(int Value) { FPageID = Value; }
    QString PageName() const { return FPageName; }
    void SetPageName(const QString &Value) { FPageName = Value; }
    QString ConnectName() const { return FConnectName; }
    void SetConnectName(const QString &Value) { FConnectName = Value; }

    TKivExpertDefModule *Items(int Index) const { return static_cast<TKivExpertDefModule *>(TCollection::Items(Index)); }
    TKivExpertDefModule *Add() { return static_cast<TKivExpertDefModule *>(TCollection::Add()); }
    // The first module whose Name matches without case, or null / -1.
    TKivExpertDefModule *FindModule(const QString &Name) const;
    int IndexOfModule(const QString &Name) const;

    // Clears the modules and reads the definitions file (through the project's file loader);
    // with a non-empty SectionFilter (comma text) only the listed sections. False when the file
    // does not exist. Each unknown type or option word is reported in an error box.
    bool LoadFromFile(const QString &FileName, const QString &SectionFilter = QString());
    // The same from the bytes of such a file (Windows-1252 text).
    void LoadFromText(const QByteArray &Bytes, const QString &SectionFilter = QString());

    // Copies the four properties, then the modules.
    void Assign(TPersistent *Source) override;

private:
    void loadFromIni(const TMemIniFile &Ini, const QString &SectionFilter);

    int FDefID = 0;
    int FPageID = 0;
    QString FPageName;
    QString FConnectName;
};

// The program-wide exercise types, filled at start-up for old projects; lives until the
// program ends.
TKivExpertDefiner *ExpertDefiner();

// ---------------------------------------------------------------------------------------------
// A snapshot of one control: its exercise value and, for a visual control (for a drag object:
// the control it moves), its visibility, alignment and bounds.
class TKivExpertObjState : public TPersistent
{
    Q_OBJECT
    // What scripts read of a snapshot.
    Q_PROPERTY(TComponent *Control READ Control)
    Q_PROPERTY(int ItemType READ ItemTypeOrdinal)
    Q_PROPERTY(QVariant Value READ Value)
    Q_PROPERTY(bool Visible READ Visible)
public:
    void Capture(TComponent *Control, TKivExpertItemType ItemType);
    // Writes the value back, then visibility, alignment and bounds. Nothing when the control is
    // gone meanwhile.
    void Restore();

    TComponent *Control() const { return FControl; }
    TKivExpertItemType ItemType() const { return FItemType; }
    int ItemTypeOrdinal() const { return int(FItemType); }
    const QVariant &Value() const { return FValue; }
    bool Visible() const { return FVisible; }
    TRect BoundsRect() const { return FBounds; }
    TAlign Align() const { return FAlign; }
    bool HasLayout() const { return FHasLayout; }

    // The control whose visibility and bounds stand for Control in an exercise.
    static TControl *VisualControl(TComponent *Control);

private:
    QPointer<TComponent> FControl;
    TKivExpertItemType FItemType = tetUnknown;
    QVariant FValue;
    bool FVisible = false;
    TRect FBounds;
    TAlign FAlign = alNone;
    bool FHasLayout = false;
};

// Binds one item name of an exercise page to one of its controls.
class TKivExpertObj : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(QString ObjIdName READ ObjIdName WRITE SetObjIdName)
    Q_PROPERTY(TComponent *Obj READ Obj WRITE SetObj)
    Q_PROPERTY(KivTypes::TKivExpertItemType Typ READ Typ WRITE SetTyp)
public:
    explicit TKivExpertObj(TCollection *Collection = nullptr);
    ~TKivExpertObj() override;

    QString ObjIdName() const { return FObjIdName; }
    void SetObjIdName(const QString &Value) { FObjIdName = Value; }
    // The bound control; becomes null when the control is destroyed.
    TComponent *Obj() const { return FObj; }
    void SetObj(TComponent *Value);
    TKivExpertItemType Typ() const { return FTyp; }
    void SetTyp(TKivExpertItemType Value) { FTyp = Value; }

    // The control's exercise interface, or null.
    IKivExerciseItem *ExerciseItem() const;

    // Takes the snapshot once, the first time the exercise is shown.
    void SaveInitialState();
    void RestoreInitialState();
    TKivExpertObjState *InitialState() const { return FInitialState.get(); }

    QString DisplayName() const override;

private:
    static void objFreed(void *Data, TComponent *Component);

    QString FObjIdName;
    TComponent *FObj = nullptr;
    TKivExpertItemType FTyp = tetUnknown;
    std::unique_ptr<TKivExpertObjState> FInitialState;
};

// The binding list of an exercise page, with the page's own copy of its exercise type.
class TKivExpertObjCollection : public TCollection
{
    Q_OBJECT
    Q_PROPERTY(TKivExpertDefiner *Definer READ Definer WRITE SetDefiner)
    Q_CLASSINFO("stored:Definer", "IsDefinerStored")
    Q_PROPERTY(QString LibModuleName READ LibModuleName WRITE SetLibModuleName STORED false)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
public:
    explicit TKivExpertObjCollection(TPersistent *Owner = nullptr);
    ~TKivExpertObjCollection() override;

    TKivExpertObj *Items(int Index) const { return static_cast<TKivExpertObj *>(TCollection::Items(Index)); }
    TKivExpertObj *Add() { return static_cast<TKivExpertObj *>(TCollection::Add()); }

    TKivExpertDefiner *Definer() const { return FDefiner; }
    // Clears the own definer and copies Value into it.
    void SetDefiner(TKivExpertDefiner *Value);
    Q_INVOKABLE bool IsDefinerStored() const { return FDefiner->Count() > 0; }
    // Write only: loads the exercise type of that name from ExpertDefiner (clearing the
    // bindings, Title and Description first).
    QString LibModuleName() const { return QString(); }
    void SetLibModuleName(const QString &Value);
    // The exercise type's name; a known name in ExpertDefiner loads that type.
    QString Name() const { return FName; }
    void SetName(const QString &Value);
    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString &Value) { FDescription = Value; }

    // The binding of the item name (without case), or null.
    TKivExpertObj *FindObj(const QString &ItemName) const;
    // The first module of Definer, added empty when there is none.
    TKivExpertDefModule *CurrentModule();

    // A binding list is filled by streaming and by LibModuleName; assigning copies nothing.
    void Assign(TPersistent *Source) override;

private:
    TKivExpertDefiner *FDefiner;
    QString FName;
    QString FTitle;
    QString FDescription;
};
