// Exercise definitions, the definitions file reader, bindings and snapshots.
#include "exercises/KivExpertDefs.h"

#include "common/StartState.h"
#include "controls/KivDragDrop.h"
#include "objects/TopObjects.h"
#include "projectfiles/KivLoader.h"
#include "vcl/Dialogs.h"
#include "vcl/IniFiles.h"
#include "vcl/Picture.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QRandomGenerator>

KIV_REGISTER_CLASSES(TKivExpertDefItem, TKivExpertDefItems, TKivExpertDefModule, TKivExpertDefiner, TKivExpertObj,
                     TKivExpertObjCollection)

namespace {

// Compares without regard to case; every lookup by name here (items, modules, bindings) goes
// through it, so "Answer" and "ANSWER" find the same entry.
bool SameText(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Trims Text and, when it begins with a double quote, takes what stands up to the closing quote
// with doubled quotes as one.
QString Unquoted(const QString &Text)
{
    const QString text = kiv::Trim(Text);
    if (!text.startsWith(u'"'))
        return text;
    QString result;
    // Starts after the opening quote and stops at the first single quote, so for the text "a""b" c
    // the result is a"b, and the trailing c is dropped.
    for (qsizetype p = 1; p < text.size(); ++p) {
        if (text.at(p) == u'"') {
            if (p + 1 < text.size() && text.at(p + 1) == u'"') {
                result += u'"';
                ++p;
                continue;
            }
            // Text after the closing quote is ignored. Without any closing quote, the rest of the
            // text is taken.
            break;
        }
        result += text.at(p);
    }
    return result;
}

// Words of an item value or item description: commas and unquoted blanks separate, double
// quotes group; empty words are dropped.
QStringList SplitWords(const QString &Text)
{
    TStringList list;
    list.SetCommaText(Text);
    QStringList words;
    for (int i = 0; i < list.Count(); ++i) {
        // Each word is trimmed and unquoted again. Words that end up empty are dropped, so "A,,B"
        // gives two words.
        const QString word = Unquoted(list.Get(i));
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

// The enumerator Prefix + Word of E (without case), or -1.
template <class E>
qint64 EnumValueOf(const char *Prefix, const QString &Word)
{
    // Walks the keys one by one and returns the enumerator's value, not its index. For an option
    // this is its bit: "analyse" matches teoAnalyse and gives 32, which FillItem ORs straight into
    // the set.
    const QMetaEnum e = QMetaEnum::fromType<E>();
    const QString name = QLatin1String(Prefix) + Word;
    for (int i = 0; i < e.keyCount(); ++i)
        if (SameText(QLatin1String(e.key(i)), name))
            return e.value(i);
    return -1;
}

// Name, Title, Hint, Typ and Opts are set afresh each call, so an item refilled from a repeated
// line keeps none of the earlier values for these. Title falls back to the item name and Hint to
// empty unless the description supplies them.
void FillItem(TKivExpertDefItem *Item, const QString &ItemName, const QString &Value, const QString &Description)
{
    Item->SetName(ItemName);
    Item->SetTitle(ItemName);
    Item->SetHint(QString());
    Item->SetTyp(tetUnknown);
    TKivExpertItemOpts opts;
    const QStringList words = SplitWords(Value);
    // Uses an index, not a range loop, because AutoShowWith consumes the following word. With
    // "AutoShowWith,Box1", bit 8192 is set and AutoShowItem becomes Box1, which is never tried as
    // a type or option.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        // A later type word replaces an earlier one, while option words accumulate.
        if (const qint64 typ = EnumValueOf<TKivExpertItemType>("tet", word); typ >= 0) {
            Item->SetTyp(TKivExpertItemType(typ));
        } else if (const qint64 opt = EnumValueOf<TKivExpertItemOpt>("teo", word); opt >= 0) {
            opts |= TKivExpertItemOpt(opt);
            // When AutoShowWith is the last word, the flag is still set but AutoShowItem stays
            // unchanged.
            if (opt == teoAutoShowWith && i + 1 < words.size())
                Item->SetAutoShowItem(words.at(++i));
        } else {
            // Each unknown word raises its own modal error box, and parsing goes on with the next
            // word.
            MessageDlg(QStringLiteral("Unbekannter Expert-Parameter: \"%1\"").arg(word), mtError, mbOK);
        }
    }
    Item->SetOpts(opts);
    // The first description word becomes the title and the second the hint; any further words are
    // ignored.
    const QStringList description = SplitWords(Description);
    if (!description.isEmpty())
        Item->SetTitle(description.at(0));
    if (description.size() > 1)
        Item->SetHint(description.at(1));
}

void FillModule(TKivExpertDefModule *Module, const TMemIniFile &Ini, const QString &Section)
{
    const QString descSection = Section + QStringLiteral("-Description");
    // The item list is emptied first, so FindItem below only sees items from this same section. A
    // name repeated in the section (matched without case) refills the earlier item instead of
    // adding a second one.
    Module->ItemList()->Clear();
    Module->SetName(Section);
    Module->SetDescription(Unquoted(Ini.ReadString(descSection, QStringLiteral(".Description"), QString())));
    // Without a ".Title" the section name stays the title: an empty title helps nobody.
    const QString title = Unquoted(Ini.ReadString(descSection, QStringLiteral(".Title"), QString()));
    Module->SetTitle(title.isEmpty() ? Section : title);
    TKivExpertDefItems *items = Module->ItemList();
    // The update bracket covers all additions, and EndUpdate must be reached to close it.
    items->BeginUpdate();
    for (const QString &line : Ini.ReadSectionValues(Section)) {
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without "=" and lines that start with "=".
        if (eq <= 0)
            continue;
        const QString name = kiv::Trim(QStringView(line).first(eq));
        if (name.isEmpty())
            continue;
        TKivExpertDefItem *item = Module->FindItem(name);
        if (!item)
            item = items->Add();
        // The value is everything after the first "=", so further "=" signs stay in it. The
        // description is looked up under the trimmed item name in the "-Description" section.
        FillItem(item, name, line.mid(eq + 1), Ini.ReadString(descSection, name, QString()));
    }
    items->EndUpdate();
}

} // namespace

// ---- TKivExpertDefItem ----

TKivExpertDefItem::TKivExpertDefItem(TCollection *Collection)
    : TCollectionItem(Collection), FEditFont(std::make_unique<TFont>())
{
    // A font changed by anyone (a stream being read included) is an assigned font.
    FEditFont->OnChange = [this](TObject *) { FEditFontAssigned = true; };
}

TKivExpertDefItem::~TKivExpertDefItem() = default;

void TKivExpertDefItem::SetEditFont(TFont *Value)
{
    if (!Value)
        return;
    // The flag is also set explicitly below, so it holds whether or not Assign signals a change
    // through OnChange.
    FEditFont->Assign(Value);
    FEditFontAssigned = true;
}

void TKivExpertDefItem::Assign(TPersistent *Source)
{
    auto *source = qobject_cast<TKivExpertDefItem *>(Source);
    if (!source) {
        // Any source that is not an item goes to the base class handling.
        TCollectionItem::Assign(Source);
        return;
    }
    FName = source->FName;
    FTitle = source->FTitle;
    FHint = source->FHint;
    FTyp = source->FTyp;
    FOpts = source->FOpts;
    FAutoShowItem = source->FAutoShowItem;
    FEditLeft = source->FEditLeft;
    FEditTop = source->FEditTop;
    FEditRight = source->FEditRight;
    FEditBottom = source->FEditBottom;
    // The font is copied only when the source's font was assigned. Otherwise this item's own font
    // and its flag stay as they were.
    if (source->FEditFontAssigned)
        SetEditFont(source->EditFont());
    FDefaultText = source->FDefaultText;
}

QString TKivExpertDefItem::DisplayName() const
{
    // With an empty Name, the collection's default display name is used.
    return FName.isEmpty() ? TCollectionItem::DisplayName() : FName;
}

TKivExpertDefItems::TKivExpertDefItems(TPersistent *Owner) : TCollection(&TKivExpertDefItem::staticMetaObject, Owner) {}

// ---- TKivExpertDefModule ----

TKivExpertDefModule::TKivExpertDefModule(TCollection *Collection)
    : TCollectionItem(Collection), FItemList(new TKivExpertDefItems(this))
{
}

TKivExpertDefModule::~TKivExpertDefModule() = default;

TPicture *TKivExpertDefModule::PreviewPicture()
{
    // Created lazily, so merely reading the property allocates an empty picture.
    if (!FPreviewPicture)
        FPreviewPicture = std::make_unique<TPicture>();
    return FPreviewPicture.get();
}

void TKivExpertDefModule::SetPreviewPicture(TPicture *Value)
{
    // Passing the module's own picture is skipped, since it would copy onto itself.
    if (!Value)
        FPreviewPicture.reset();
    else if (Value != FPreviewPicture.get())
        PreviewPicture()->Assign(Value);
}

bool TKivExpertDefModule::IsPreviewPictureStored() const
{
    // Stored only when a picture exists and has content, so a getter call that only created an
    // empty picture does not cause storing.
    return FPreviewPicture && !FPreviewPicture->Empty();
}

TKivExpertDefItem *TKivExpertDefModule::FindItem(const QString &ItemName) const
{
    for (int i = 0; i < FItemList->Count(); ++i)
        if (SameText(FItemList->Items(i)->Name(), ItemName))
            return FItemList->Items(i);
    return nullptr;
}

void TKivExpertDefModule::Assign(TPersistent *Source)
{
    auto *source = qobject_cast<TKivExpertDefModule *>(Source);
    if (!source) {
        TCollectionItem::Assign(Source);
        return;
    }
    FName = source->FName;
    FTitle = source->FTitle;
    FDescription = source->FDescription;
    // Copies the item list through the collection's Assign.
    FItemList->Assign(source->FItemList);
    // A source without a picture frees this module's picture.
    SetPreviewPicture(source->FPreviewPicture.get());
    FPreviewLeft = source->FPreviewLeft;
    FPreviewTop = source->FPreviewTop;
}

QString TKivExpertDefModule::DisplayName() const
{
    return FName.isEmpty() ? TCollectionItem::DisplayName() : FName;
}

// ---- TKivExpertDefiner ----

TKivExpertDefiner::TKivExpertDefiner(TPersistent *Owner) : TCollection(&TKivExpertDefModule::staticMetaObject, Owner) {}

TKivExpertDefModule *TKivExpertDefiner::FindModule(const QString &Name) const
{
    const int index = IndexOfModule(Name);
    return index >= 0 ? Items(index) : nullptr;
}

int TKivExpertDefiner::IndexOfModule(const QString &Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name(), Name))
            return i;
    return -1;
}

bool TKivExpertDefiner::LoadFromFile(const QString &FileName, const QString &SectionFilter)
{
    // Cleared before anything else, so every false return leaves the definer empty.
    Clear();
    QString local = FileName;
    try {
        // Without a file loader, FileName is opened as given.
        if (kiv::FileLoader)
            local = kiv::FileLoader->Resolve(FileName);
    } catch (const Exception &) {
        // A web server or host without the file: a missing file, which is no error.
        return false;
    }
    QFile file(local);
    // Directories and files that cannot be opened also give false.
    if (!QFileInfo(local).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    LoadFromText(file.readAll(), SectionFilter);
    return true;
}

void TKivExpertDefiner::LoadFromText(const QByteArray &Bytes, const QString &SectionFilter)
{
    // LoadFromFile's Clear is repeated here, because LoadFromText can also be called on its own.
    Clear();
    TMemIniFile ini;
    ini.SetText(Bytes);
    loadFromIni(ini, SectionFilter);
}

void TKivExpertDefiner::loadFromIni(const TMemIniFile &Ini, const QString &SectionFilter)
{
    TStringList filterList;
    filterList.SetCommaText(SectionFilter);
    QStringList filter;
    for (int i = 0; i < filterList.Count(); ++i)
        filter.append(filterList.Get(i));
    BeginUpdate();
    for (const QString &section : Ini.ReadSections()) {
        // The filter matches whole section names without case.
        if (!filter.isEmpty() && !filter.contains(section, Qt::CaseInsensitive))
            continue;
        // Skips sections starting with "." and any section containing "-desc" in any case. For
        // example, "Quiz-Description" is skipped, while "Quiz" is read as a module.
        if (section.startsWith(u'.') || section.toUpper().contains(QLatin1String("-DESC")))
            continue;
        TKivExpertDefModule *module = FindModule(section);
        if (!module)
            module = Add();
        FillModule(module, Ini, section);
    }
    EndUpdate();
}

void TKivExpertDefiner::Assign(TPersistent *Source)
{
    // The four properties are copied only from a definer source; the base Assign then copies the
    // modules.
    if (auto *source = qobject_cast<TKivExpertDefiner *>(Source)) {
        FDefID = source->FDefID;
        FPageID = source->FPageID;
        FPageName = source->FPageName;
        FConnectName = source->FConnectName;
    }
    TCollection::Assign(Source);
}

TKivExpertDefiner *ExpertDefiner()
{
    // A function-local static, created on the first call and destroyed at program exit.
    static TKivExpertDefiner definer;
    return &definer;
}

// ---- TKivExpertObjState ----

TControl *TKivExpertObjState::VisualControl(TComponent *Control)
{
    // A drag object stands for the control it moves.
    if (auto *drag = qobject_cast<TKivDrag *>(Control))
        return drag->Control();
    return qobject_cast<TControl *>(Control);
}

void TKivExpertObjState::Capture(TComponent *Control, TKivExpertItemType ItemType)
{
    FControl = Control;
    FItemType = ItemType;
    FValue = QVariant();
    // Controls without the exercise interface keep an invalid QVariant as value.
    if (auto *item = Supports<IKivExerciseItem>(Control))
        item->GetItemValue(ItemType, FValue);
    // Layout is recorded only for visual controls, and Restore touches layout only when it was
    // recorded.
    FHasLayout = false;
    if (TControl *visual = VisualControl(Control)) {
        FVisible = visual->Visible();
        FAlign = visual->Align();
        FBounds = visual->BoundsRect();
        FHasLayout = true;
    }
}

void TKivExpertObjState::Restore()
{
    // FControl is a QPointer and becomes null once the component is destroyed.
    if (!FControl)
        return;
    if (auto *item = Supports<IKivExerciseItem>(FControl.data()))
        item->SetItemValue(FItemType, FValue);
    // The value may have replaced or freed what the drag moves; look it up again.
    if (!FHasLayout || !FControl)
        return;
    if (TControl *visual = VisualControl(FControl)) {
        visual->SetVisible(FVisible);
        visual->SetAlign(FAlign);
        visual->SetBoundsRect(FBounds);
    }
}

// ---- TKivExpertObj ----

TKivExpertObj::TKivExpertObj(TCollection *Collection) : TCollectionItem(Collection) {}

TKivExpertObj::~TKivExpertObj()
{
    // Unregisters the free notification so it can never reach a destroyed binding.
    SetObj(nullptr);
}

void TKivExpertObj::objFreed(void *Data, TComponent *Component)
{
    auto *self = static_cast<TKivExpertObj *>(Data);
    // Data is the binding passed to WatchComponent. The comparison ignores notices about a
    // component that is no longer bound.
    if (self->FObj == Component)
        self->FObj = nullptr;
}

void TKivExpertObj::SetObj(TComponent *Value)
{
    // Rebinding the same control returns early, so the watch is never registered twice.
    if (FObj == Value)
        return;
    if (FObj)
        UnwatchComponent(FObj, &TKivExpertObj::objFreed, this);
    FObj = Value;
    if (FObj)
        WatchComponent(FObj, &TKivExpertObj::objFreed, this);
}

IKivExerciseItem *TKivExpertObj::ExerciseItem() const
{
    return FObj ? Supports<IKivExerciseItem>(FObj) : nullptr;
}

void TKivExpertObj::SaveInitialState()
{
    // Only the first call takes a snapshot; later calls keep it, even if Obj or Typ changed since.
    if (!FObj || FInitialState)
        return;
    FInitialState = std::make_unique<TKivExpertObjState>();
    // The item type is taken at the moment of the snapshot.
    FInitialState->Capture(FObj, FTyp);
}

void TKivExpertObj::RestoreInitialState()
{
    if (FObj && FInitialState)
        FInitialState->Restore();
}

QString TKivExpertObj::DisplayName() const
{
    return FObjIdName.isEmpty() ? TCollectionItem::DisplayName() : FObjIdName;
}

// ---- TKivExpertObjCollection ----

TKivExpertObjCollection::TKivExpertObjCollection(TPersistent *Owner)
    : TCollection(&TKivExpertObj::staticMetaObject, Owner), FDefiner(new TKivExpertDefiner(this)),
      FName(QString::number(QRandomGenerator::global()->bounded(2147483647)))
{
}

TKivExpertObjCollection::~TKivExpertObjCollection()
{
    // The bindings unregister from the free notifications before the definer goes.
    Clear();
}

void TKivExpertObjCollection::SetDefiner(TKivExpertDefiner *Value)
{
    if (Value == FDefiner)
        return;
    // The definer object is kept and only its contents are replaced; a null Value just empties it.
    FDefiner->Clear();
    if (Value)
        FDefiner->Assign(Value);
}

void TKivExpertObjCollection::SetLibModuleName(const QString &Value)
{
    Clear();
    FTitle.clear();
    FDescription.clear();
    // An unknown name leaves the bindings cleared and Title and Description empty, while the
    // current module keeps its old contents.
    if (TKivExpertDefModule *module = ExpertDefiner()->FindModule(Value)) {
        // CurrentModule adds a module when the definer is empty, so the copy always has a target.
        CurrentModule()->Assign(module);
        FTitle = module->Title();
        FDescription = module->Description();
    }
}

void TKivExpertObjCollection::SetName(const QString &Value)
{
    FName = Value;
    // A known name clears all bindings, so bindings must be added after Name is set. An unknown
    // name is still stored.
    if (ExpertDefiner()->FindModule(Value))
        SetLibModuleName(Value);
}

TKivExpertObj *TKivExpertObjCollection::FindObj(const QString &ItemName) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->ObjIdName(), ItemName))
            return Items(i);
    return nullptr;
}

TKivExpertDefModule *TKivExpertObjCollection::CurrentModule()
{
    // Never returns null. Because it adds a module, calling it makes IsDefinerStored true.
    if (FDefiner->Count() == 0)
        FDefiner->Add();
    return FDefiner->Items(0);
}

void TKivExpertObjCollection::Assign(TPersistent *)
{
}
