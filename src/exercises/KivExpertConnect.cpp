/*
 * Connects an expert frame, whose pages hold the author's controls, to an exercise database and
 * runs the exercises on it. OpenExercises opens the database and loads one page-info entry per
 * exercise of the chosen category and group into FList. SetPageNumber or ShowNumber then leads
 * through ShowCurrent to ShowExercisePage, which finds the module record and its page, resets and
 * fills the bound controls, and starts the per-exercise countdown. EvaluateAnswer and ShowSolution
 * work on that current page and write trials, points and the response back into the FList entry,
 * which StoreResults turns into interaction lines of the learner record. TKivTestConnect adds a
 * composed test run, start and end pages and a countdown for the whole test; nothing is shown
 * until OpenExercises has set the connection active.
 */
#include "KivExpertConnect.h"

#include "common/ComponentTools.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "controls/KivDragDrop.h"
#include "controls/KivPanel.h"
#include "learner/KivRosAdmin.h"
#include "pages/KivContainer.h"
#include "projectfiles/KivStream.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

KIV_REGISTER_CLASSES(TKivExpertConnect, TKivExpertFrameConnect, TKivTestConnect, TKivFrameExpert, TKivTestExpert)

namespace {

// Marks placed over right answers and their holders are told apart from the author's controls
// by this tag; hiding the feedback frees them.
constexpr int RightMarkTag = -1;

// True when the two flag sets share at least one flag. For example, teoAnalyse|teoDB tested
// against ButtonOptions is true because of teoAnalyse. The comparison is against the empty,
// default-constructed flag set.
bool hasAny(TKivExpertItemOpts opts, TKivExpertItemOpts wanted)
{
    return (opts & wanted) != TKivExpertItemOpts();
}

// Items whose control state is saved with the learner's answer and restored from it: analysed
// items and items filled from the database.
const TKivExpertItemOpts AnswerStateOptions = teoAnalyse | teoDB;
// Items that act as buttons; SetButtonsEnabled switches all of them at once.
const TKivExpertItemOpts ButtonOptions = teoAnalyse | teoSend | teoSolution | teoReset;
// Items that show feedback or solution text; HideFeedback hides every one of them.
const TKivExpertItemOpts FeedbackOptions = teoSolutionText | teoRightText | teoWrongText | teoRightWrongText;

// A cursor shape for the time a database is read, put back however the reading ends.
class THourglass
{
public:
    // Keeps the cursor that was set before, or crDefault when there is no Screen, so the
    // destructor can put it back after an early return or an exception.
    THourglass() : FOld(Screen ? Screen->Cursor() : TCursor(crDefault))
    {
        if (Screen)
            Screen->SetCursor(crHourGlass);
    }
    ~THourglass()
    {
        if (Screen)
            Screen->SetCursor(FOld);
    }

private:
    TCursor FOld;
};

// Builds the short date and the long time of the system locale with the zone part dropped.
// InteractionLine uses it to stamp result lines.
QString dateTimeText(const QDateTime &now)
{
    const QLocale locale = QLocale::system();
    // For a format such as "HH:mm:ss t", this leaves "HH:mm:ss " and the trim below removes the
    // trailing space.
    QString time = locale.timeFormat(QLocale::LongFormat);
    // The long time format of Qt ends in the time zone, which the record never had.
    time.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(now.time(), time.trimmed());
}

} // namespace

// ---------------------------------------------------------------------------------------------
TKivExpertConnect::TKivExpertConnect(TComponent *AOwner)
    : TTopComponentControl(AOwner), FKivObject(TKivObject::CreateFor(this))
{
}

TKivExpertConnect::~TKivExpertConnect() = default;

// Copies Value's contents into the object created in the constructor instead of taking over the
// pointer.
void TKivExpertConnect::SetKivObject(TKivObject *Value)
{
    FKivObject->Assign(Value);
}

// With a project file known and a non-empty Value, the name is replaced by the project's base name
// plus ".mdb". For example, project "Kurs.kiv" and Value "a.mdb" give "Kurs.mdb". An empty Value
// is kept as it is. Category and group are cleared because they named entries of the previous
// database.
void TKivExpertConnect::SetDBFileName(const QString &Value)
{
    if (Value.isEmpty() || kiv::ProjectFileName.isEmpty())
        FDBFileName = Value;
    else
        FDBFileName = QFileInfo(kiv::ProjectFileName).completeBaseName() + QStringLiteral(".mdb");
    FDBCategory.clear();
    FDBGroup.clear();
}

void TKivExpertConnect::SetDBCategory(const QString &Value)
{
    // Deactivating forces the list to be loaded again for the new category on the next open or
    // restart.
    FDBCategory = Value;
    Deactivate();
}

void TKivExpertConnect::SetDBGroup(const QString &Value)
{
    FDBGroup = Value;
    Deactivate();
}

// Created on first use, with this component passed to it; every later call returns the same
// module.
TExpertDataModule *TKivExpertConnect::DataModule()
{
    if (!FDataModule)
        FDataModule = new TExpertDataModule(this);
    return FDataModule;
}

// ---------------------------------------------------------------------------------------------
TKivExpertFrameConnect::TKivExpertFrameConnect(TComponent *AOwner)
    : TKivExpertConnect(AOwner), FInputData(new TStringList(this)), FCountdown(this)
{
    // One tick a second; each tick counts FWaitSeconds down in CountdownTick.
    FCountdown.setInterval(1000);
    connect(&FCountdown, &TPlayTimer::timeout, this, [this] { CountdownTick(); });
}

// The timer is stopped first so no tick reaches a half-destroyed object. The frame is detached
// only if it still names this connection, so it does not keep a pointer to a deleted one.
TKivExpertFrameConnect::~TKivExpertFrameConnect()
{
    FCountdown.stop();
    if (FExpertFrame && FExpertFrame->Connection() == this)
        FExpertFrame->SetConnection(nullptr);
}

// The old frame is detached only when it is a different frame that still points here. Setting the
// same frame again just sets its connection once more.
void TKivExpertFrameConnect::SetExpertFrame(TKivExpertFrame *Value)
{
    if (FExpertFrame && FExpertFrame != Value && FExpertFrame->Connection() == this)
        FExpertFrame->SetConnection(nullptr);
    FExpertFrame = Value;
    if (Value)
        Value->SetConnection(this);
}

// Re-showing is done only while active, because before OpenExercises there is no open database and
// no list to show.
void TKivExpertFrameConnect::SetShowMode(TKivExpertShowMode Value)
{
    if (FShowMode == Value)
        return;
    FShowMode = Value;
    if (FActive)
        ShowCurrent();
}

// Exercise numbers are 1-based: n = 3 with five entries gives FList[2]. A number of 0, a negative
// number or one past the end gives nullptr.
TKivExpertPageInfo *TKivExpertFrameConnect::CurrentInfo() const
{
    const int n = ExerciseNumber();
    return n >= 1 && size_t(n) <= FList.size() ? FList[size_t(n - 1)].get() : nullptr;
}

TKivExpertDefModule *TKivExpertFrameConnect::CurrentModule() const
{
    // Null while no exercise page is shown, which makes ModuleItems empty and most lookups below
    // return nothing.
    return FCurrentPage ? FCurrentPage->ObjList()->CurrentModule() : nullptr;
}

QList<TKivExpertDefItem *> TKivExpertFrameConnect::ModuleItems() const
{
    // Empty when there is no current module; callers loop over it without further checks.
    QList<TKivExpertDefItem *> items;
    if (TKivExpertDefModule *module = CurrentModule())
        for (int i = 0; i < module->ItemCount(); ++i)
            items.append(module->Item(i));
    return items;
}

TKivExpertObj *TKivExpertFrameConnect::BindingOf(const TKivExpertDefItem *Item) const
{
    // Finds the page's binding by the item's name. A missing page or item gives null.
    return FCurrentPage && Item ? FCurrentPage->ObjList()->FindObj(Item->Name()) : nullptr;
}

TControl *TKivExpertFrameConnect::VisualOf(const TKivExpertDefItem *Item) const
{
    TKivExpertObj *binding = BindingOf(Item);
    // The control that is shown for the bound component; its visibility and bounds are what
    // auto-show and positioning change.
    return binding ? TKivExpertObjState::VisualControl(binding->Obj()) : nullptr;
}

IKivExerciseItem *TKivExpertFrameConnect::ExerciseItemOf(const TKivExpertDefItem *Item) const
{
    // The interface through which values are read from and written into the bound component; null
    // when the item is not bound.
    TKivExpertObj *binding = BindingOf(Item);
    return binding ? binding->ExerciseItem() : nullptr;
}

QString TKivExpertFrameConnect::ItemAnswer(const TKivExpertDefItem *Item) const
{
    // Items with no exercise interface answer with an empty string.
    IKivExerciseItem *exerciseItem = ExerciseItemOf(Item);
    if (!exerciseItem)
        return {};
    QVariant value;
    exerciseItem->GetItemValue(Item->Typ(), value);
    QString text = value.toString();
    // A drag object answers with the drop target's component name; the rules name its item.
    if (Item->Typ() == tetDrag && !text.isEmpty()) {
        // Compares the returned component name case-insensitively with each binding's component.
        // The first match gives that binding's ObjIdName. When nothing matches, the raw component
        // name is returned.
        TKivExpertObjCollection *list = FCurrentPage->ObjList();
        for (int i = 0; i < list->Count(); ++i) {
            TKivExpertObj *binding = list->Items(i);
            if (binding->Obj() && binding->Obj()->Name().compare(text, Qt::CaseInsensitive) == 0)
                return binding->ObjIdName();
        }
    }
    return text;
}

void TKivExpertFrameConnect::SetItemAnswer(const TKivExpertDefItem *Item, const QString &Text)
{
    // FCurrentPage is used unchecked below; it is set whenever ExerciseItemOf returns an item,
    // because BindingOf needs it.
    IKivExerciseItem *exerciseItem = ExerciseItemOf(Item);
    if (!exerciseItem)
        return;
    QString value = Text;
    // The reverse of ItemAnswer's mapping: Text names an item, and the component bound to it is
    // written. An unknown name is passed on unchanged.
    if (Item->Typ() == tetDrag && !Text.isEmpty())
        if (TKivExpertObj *target = FCurrentPage->ObjList()->FindObj(Text); target && target->Obj())
            value = target->Obj()->Name();
    exerciseItem->SetItemValue(Item->Typ(), value);
}

QList<TExpertAnswerItem> TKivExpertFrameConnect::AnswerItems() const
{
    // One entry per module item, in module order, including items that are not analysed or cannot
    // be read. Because of this, indices match ModuleItems, and ShowSolution looks items up by
    // those indices. Unreadable items keep an empty Answer.
    QList<TExpertAnswerItem> answers;
    for (TKivExpertDefItem *item : ModuleItems()) {
        TExpertAnswerItem answer;
        answer.Name = item->Name();
        answer.Analyse = item->Opts().testFlag(teoAnalyse);
        answer.Readable = ExerciseItemOf(item) != nullptr;
        if (answer.Readable)
            answer.Answer = ItemAnswer(item);
        answers.append(answer);
    }
    return answers;
}

TStrings *TKivExpertFrameConnect::InputData()
{
    // Rebuilt on every call, so the returned list changes with the next call. Only analysed, bound
    // items appear, as "Name=Answer" lines.
    FInputData->Clear();
    for (TKivExpertDefItem *item : ModuleItems())
        if (item->Opts().testFlag(teoAnalyse) && ExerciseItemOf(item))
            FInputData->Add(item->Name() + QLatin1Char('=') + ItemAnswer(item));
    return FInputData;
}

void TKivExpertFrameConnect::SetInputData(TStrings *Value)
{
    // A null Value changes nothing, not even the stored list.
    if (!Value)
        return;
    FInputData->Assign(Value);
    TKivExpertDefModule *module = CurrentModule();
    if (!module)
        return;
    // Lines naming no item of the current module, or an unbound item, stay in the list but are not
    // written anywhere.
    for (int i = 0; i < FInputData->Count(); ++i) {
        TKivExpertDefItem *item = module->FindItem(FInputData->Names(i));
        if (item && ExerciseItemOf(item))
            SetItemAnswer(item, FInputData->ValueFromIndex(i));
    }
}

// ---- Feedback ----

bool TKivExpertFrameConnect::ShowFeedbackItems(TKivExpertItemOpts Options, const QString &Text, bool Show)
{
    // Reports whether any item with one of Options has a bound component. When none has, callers
    // fall back to a default text window. When hiding, the text is left as it is and only
    // visibility changes.
    bool found = false;
    for (TKivExpertDefItem *item : ModuleItems()) {
        TKivExpertObj *binding = BindingOf(item);
        if (!hasAny(item->Opts(), Options) || !binding || !binding->Obj())
            continue;
        found = true;
        if (Show)
            if (IKivExerciseItem *exerciseItem = binding->ExerciseItem())
                exerciseItem->SetItemValue(item->Typ(), Text);
        ApplyAutoShow(item, Show);
    }
    return found;
}

void TKivExpertFrameConnect::ShowTextWindow(TKivTextWindow *Window, const QString &Text, bool Show)
{
    // Null windows are allowed: the default windows may be unset, and HideFeedback passes all
    // four.
    if (!Window)
        return;
    // The text is written only when showing, so hiding keeps the last text.
    if (Show)
        Window->SetItemValue(tetFormatText, Text);
    Window->SetVisible(Show);
}

void TKivExpertFrameConnect::ApplyAutoShow(const TKivExpertDefItem *Item, bool Show)
{
    // Any of the three auto-show flags toggles the control itself. Unbound items are left alone.
    TControl *control = VisualOf(Item);
    if (!control)
        return;
    const TKivExpertItemOpts opts = Item->Opts();
    if (hasAny(opts, teoAutoShow | teoAutoShowParent | teoAutoShowWith))
        control->SetVisible(Show);
    if (opts.testFlag(teoAutoShowParent)) {
        TWinControl *parent = control->Parent();
        // The parent is not toggled when it is an expert page, the frame or a KivPage, because
        // hiding it would hide the whole exercise.
        if (parent && !qobject_cast<TKivExpertPage *>(parent) && !qobject_cast<TKivExpertFrame *>(parent)
            && !qobject_cast<TKivPage *>(parent))
            parent->SetVisible(Show);
    }
    // Also toggles the control of the item named by AutoShowItem. A name with no item or no
    // binding gives a null control and is skipped.
    if (opts.testFlag(teoAutoShowWith))
        if (TKivExpertDefModule *module = CurrentModule())
            if (TControl *with = VisualOf(module->FindItem(Item->AutoShowItem())))
                with->SetVisible(Show);
}

void TKivExpertFrameConnect::HideFeedback()
{
    ShowFeedbackItems(FeedbackOptions, QString(), false);
    // The four default windows are hidden through ShowTextWindow, which skips any that are null.
    for (TKivTextWindow *window : {FDefaultRightWindow.data(), FDefaultWrongWindow.data(),
                                   FDefaultRightWrongWindow.data(), FDefaultSolutionWindow.data()})
        ShowTextWindow(window, QString(), false);
    // Marks are collected first and deleted afterwards, because deleting them while walking
    // Components would shift the indices. If an earlier deletion takes a mark with it, its
    // QPointer becomes null, and deleting null does nothing.
    QList<QPointer<TComponent>> marks;
    for (int i = 0; i < ComponentCount(); ++i)
        if (TComponent *component = Components(i); component->Tag() == RightMarkTag)
            marks.append(component);
    for (const QPointer<TComponent> &mark : marks)
        delete mark.data();
}

void TKivExpertFrameConnect::SetButtonsEnabled(bool Enabled)
{
    // Only bound components that are controls are switched; other button items are left as they
    // are.
    for (TKivExpertDefItem *item : ModuleItems()) {
        if (!hasAny(item->Opts(), ButtonOptions))
            continue;
        if (TKivExpertObj *binding = BindingOf(item))
            if (auto *control = qobject_cast<TControl *>(binding->Obj()))
                control->SetEnabled(Enabled);
    }
}

// ---- Showing an exercise ----

void TKivExpertFrameConnect::ShowActivePage(TKivExpertPage *Page)
{
    if (!FExpertFrame)
        return;
    // The frame is made visible first; Restart and Deactivate hide it.
    if (!FExpertFrame->Visible())
        FExpertFrame->SetVisible(true);
    FExpertFrame->SetActivePage(Page);
}

bool TKivExpertFrameConnect::LocateItemRecord(const TKivExpertDefItem *Item)
{
    TExpertDataModule *data = DataModule();
    // Looks up the module-item record by DefName equal to the item's name and Module equal to
    // FPageID, ignoring case. When it is found, that record is current for the Value reads that
    // follow.
    return data->LocateRecord(data->ModuleItems(), QStringLiteral("DefName;Module"), {Item->Name(), FPageID},
                              loCaseInsensitive);
}

void TKivExpertFrameConnect::FillItem(TKivExpertDefItem *Item, TKivExpertPageInfo &Info, bool LastResponse)
{
    TKivExpertObj *binding = BindingOf(Item);
    if (!binding || !binding->Obj())
        return;
    TComponent *control = binding->Obj();
    const TKivExpertItemOpts opts = Item->Opts();
    bool restored = false;
    // The last response is restored only when requested and only for analysed or database items.
    // restored stays false when no state was saved for this control, for instance on a first
    // visit.
    if (LastResponse && hasAny(opts, AnswerStateOptions))
        if (TKivExpertObjState *state = Info.ResponseStateOf(control, binding->Typ())) {
            state->Restore();
            restored = true;
        }
    if (!opts.testFlag(teoDB)) {
        // Items not filled from the database start hidden.
        ApplyAutoShow(Item, false);
    } else if (restored) {
        // The learner's last answer stays as restored; only the solution, which is no part of
        // what the learner saw, is this exercise's own again.
        if (opts.testFlag(teoSolutionText)) {
            // The solution text comes from the record, or is empty when the record is missing.
            FSolutionText = LocateItemRecord(Item) ? DataModule()->ModuleItems().Value(QStringLiteral("Value")).toString()
                                                   : QString();
            ApplyAutoShow(Item, false);
        }
    } else {
        TExpertDataModule *data = DataModule();
        const bool found = LocateItemRecord(Item);
        TExpertTableView &record = data->ModuleItems();
        // A missing record gives empty content. The item then stays hidden, and its component is
        // written with an empty value.
        const QString content = found ? record.Value(QStringLiteral("Value")).toString() : QString();
        if (opts.testFlag(teoSolutionText)) {
            FSolutionText = content;
            ApplyAutoShow(Item, false);
        } else {
            // Non-solution items are shown only when the database gives them content.
            ApplyAutoShow(Item, !content.isEmpty());
        }
        TControl *visual = TKivExpertObjState::VisualControl(control);
        const int width = found ? record.Value(QStringLiteral("PosWidth")).toInt() : 0;
        // The stored bounds are used only for a found record, with a preview flag and a non-zero
        // width; a width of 0 keeps the position set at design time.
        if (found && hasAny(opts, teoDBPreviewPos | teoDBPreviewEdit) && width != 0 && visual)
            visual->SetBounds(record.Value(QStringLiteral("PosLeft")).toInt(), record.Value(QStringLiteral("PosTop")).toInt(),
                              width, record.Value(QStringLiteral("PosHeight")).toInt());
        if (IKivExerciseItem *exerciseItem = binding->ExerciseItem()) {
            if (Item->Typ() == tetPicture) {
                // The picture is loaded only for a found record and is freed when this block ends,
                // after SetItemValue has taken it. A null QVariant clears the picture.
                std::unique_ptr<TGraphic> picture = found ? data->LoadItemPicture() : nullptr;
                exerciseItem->SetItemValue(tetPicture, picture ? QVariant::fromValue<QObject *>(picture.get()) : QVariant());
            } else {
                exerciseItem->SetItemValue(Item->Typ(), content);
            }
        }
    }
    // Button handlers are assigned, not added, so filling the same item again replaces the earlier
    // handler. Send and reset buttons both follow txfoShowSendButton.
    auto *clickable = qobject_cast<TControl *>(control);
    if (opts.testFlag(teoSolution) && clickable) {
        clickable->OnClick() = [this](TObject *) { ShowSolution(); };
        clickable->SetVisible(FOptions.testFlag(txfoShowSolutionButton));
    }
    if (opts.testFlag(teoSend) && clickable) {
        clickable->OnClick() = [this](TObject *) { EvaluateAnswer(true, FFinishMode); };
        clickable->SetVisible(FOptions.testFlag(txfoShowSendButton));
    }
    if (opts.testFlag(teoReset) && clickable) {
        clickable->OnClick() = [this](TObject *) { ResetExercise(); };
        clickable->SetVisible(FOptions.testFlag(txfoShowSendButton));
    }
}

void TKivExpertFrameConnect::ShowExercisePage()
{
    // Page and countdown are cleared before the checks, so an early return leaves no old page and
    // no running timer.
    FCurrentPage = nullptr;
    FCountdown.stop();
    const int n = ExerciseNumber();
    TExpertDataModule *data = DataModule();
    if (!FExpertFrame || !FActive || n < 1 || n > int(FList.size()) || !data->IsOpen())
        return;
    TKivExpertPageInfo &info = *FList[size_t(n - 1)];
    TExpertTableView &modules = data->Modules();
    // Moves the Modules table to the record of this exercise's ModuleID; the field reads below
    // take their values from that record.
    data->LocateRecord(modules, QStringLiteral("ID;ID"), {info.ModuleID, info.ModuleID}, {});
    FPageID = modules.Value(QStringLiteral("id")).toInt();
    const QString title = modules.Value(QStringLiteral("Title")).toString();
    FCurrentPage = FExpertFrame->FindPage(modules.Value(QStringLiteral("DefName")).toString());
    // Removes feedback and right marks of the previous exercise before the new one is filled.
    HideFeedback();

    // Last responses are used when the option is set, except for a reset, which shows the exercise
    // fresh through ShowNumber.
    const bool lastResponse = FOptions.testFlag(txfoLastResponse) && !FWithoutLastResponse;
    // An exercise without a solution text of its own must not show the one shown before it.
    FSolutionText.clear();
    if (!FCurrentPage) {
        ShowComponentError(this, QStringLiteral("Expertenseite zu \"%1\" nicht gefunden.").arg(title), mtError);
    } else if (CurrentModule()->ItemCount() == 0) {
        ShowComponentError(this, QStringLiteral("Expertentyp \"%1\" nicht definiert.").arg(title), mtError);
    } else {
        SetButtonsEnabled(true);
        FPageTitle = title;
        FPointsMax = modules.Value(QStringLiteral("MaxPoints")).toInt();
        FWaitSeconds = modules.Value(QStringLiteral("MaxSeconds")).toInt();
        info.TypeTitle = FCurrentPage->ObjList()->Title();
        const QList<TKivExpertDefItem *> items = ModuleItems();
        // Each answer-state control is first returned to its saved initial state, so answers from
        // an earlier visit do not carry over. That state is then saved again for the next visit.
        // This happens before any item is filled.
        for (TKivExpertDefItem *item : items) {
            TKivExpertObj *binding = BindingOf(item);
            if (binding && binding->Obj() && hasAny(item->Opts(), AnswerStateOptions)) {
                binding->RestoreInitialState();
                binding->SaveInitialState();
            }
        }
        for (TKivExpertDefItem *item : items)
            FillItem(item, info, lastResponse);
        ShowActivePage(FCurrentPage);
        // The countdown runs only when FWaitSecondsMax is at least 1. The module's MaxSeconds wins
        // when it is 1 or more. For example, MaxSeconds 0 with FWaitSecondsMax 60 gives 60
        // seconds.
        if (FWaitSecondsMax >= 1) {
            if (FWaitSeconds < 1)
                FWaitSeconds = FWaitSecondsMax;
            FCountdown.start();
        }
    }
    // Counters are reset even when the page or module was not found.
    FTrialNumber = 1;
    FPoints = 0;
    FResultType = 0;
    FExerciseDone = false;
    FSolutionShown = false;
    if (FCurrentPage)
        FCurrentPage->Invalidate();

    // Solution mode shows the stored points and the solution. Response mode replays the stored
    // trials, points and result, then disables the buttons, so the exercise can be looked at but
    // not answered again.
    if (FShowMode == txsmSolution) {
        FCountdown.stop();
        FPoints = info.Points;
        ShowSolution();
    } else if (FShowMode == txsmResponse) {
        FCountdown.stop();
        FPoints = info.Points;
        FTrialNumber = info.TrialCount;
        FResultType = info.ResultType;
        HideFeedback();
        FExerciseDone = true;
        SetButtonsEnabled(false);
    }
}

void TKivExpertFrameConnect::ShowCurrent()
{
    // TKivTestConnect has its own ShowCurrent, which puts its start and end pages in front of
    // this.
    ShowExercisePage();
}

void TKivExpertFrameConnect::SetPageNumber(int Value)
{
    // Clamps only from above: 7 with five pages becomes 5. Zero or a negative number passes
    // through, and ShowExercisePage then shows nothing.
    FPageNumber = std::min(Value, FPageCount);
    FCountdown.stop();
    if (FActive)
        ShowCurrent();
}

void TKivExpertFrameConnect::ShowNumber(int Value, bool WithoutLastResponse)
{
    // The flag applies to this single show only. It is reset on an exception too, so later shows
    // use last responses again.
    FWithoutLastResponse = WithoutLastResponse;
    try {
        SetPageNumber(Value);
    } catch (...) {
        FWithoutLastResponse = false;
        throw;
    }
    FWithoutLastResponse = false;
}

void TKivExpertFrameConnect::ResetExercise()
{
    // Shows the same exercise again with last responses ignored, which gives the author's initial
    // state.
    ShowNumber(FPageNumber, true);
}

// ---- Loading ----

void TKivExpertFrameConnect::OpenExercises()
{
    // An already active connection keeps its list. The database is closed before the frame check,
    // so a missing frame leaves it closed.
    if (FActive)
        return;
    THourglass hourglass;
    TExpertDataModule *data = DataModule();
    data->CloseDatabase();
    if (!FExpertFrame)
        return;
    QString fileName = DBFileName();
    // A relative name with no drive colon is put after ProjectFolder. For example, "aufgaben.mdb"
    // becomes ProjectFolder + "aufgaben.mdb".
    if (!fileName.isEmpty() && QFileInfo(fileName).isRelative() && !fileName.contains(u':'))
        fileName = kiv::ProjectFolder + fileName;
    if (!data->OpenDatabase(fileName))
        return;
    // The connection is active as soon as the database opens. A missing category then empties the
    // list but leaves it active.
    FActive = true;
    bool categoryFound = true;
    const int categoryId = ExpertCategoryId(*data, DBCategory(), categoryFound);
    if (!categoryFound) {
        ShowComponentError(this, QStringLiteral("Expertendatenbank: Kategorie \"%1\" nicht gefunden.").arg(DBCategory()),
                           mtError);
        FList.clear();
        FPageCount = 0;
        return;
    }
    // Results are stored from the old list before FList is replaced by the new one.
    StoreResults();
    bool groupFound = true;
    FList = LoadExpertExercises(*data, categoryId, DBGroup(), FExpertFrame->DefID(), groupFound);
    if (!groupFound)
        ShowComponentError(this, QStringLiteral("Expertendatenbank: Gruppe \"%1\" nicht gefunden.").arg(DBGroup()), mtError);
    FPageCount = int(FList.size());
}

void TKivExpertFrameConnect::Restart()
{
    if (!FExpertFrame)
        return;
    // The countdown is stopped before anything else. OpenExercises returns early when already
    // active, and in that case the current list is shown again from page 1.
    FCountdown.stop();
    OpenExercises();
    if (FActive) {
        // Hidden before page 1 is shown; ShowActivePage makes the frame visible again once a page
        // is found.
        FExpertFrame->SetVisible(false);
        SetPageNumber(1);
    }
}

void TKivExpertFrameConnect::Deactivate()
{
    // The database stays open. With FActive false, the next OpenExercises closes it and opens it
    // again.
    FActive = false;
    FPageNumber = 0;
    FPageCount = 0;
    if (FExpertFrame)
        FExpertFrame->SetVisible(false);
}

void TKivExpertFrameConnect::Loaded()
{
    TKivExpertConnect::Loaded();
    // At runtime all pages start hidden, so only the page chosen by ShowActivePage appears.
    if (kiv::Started && FExpertFrame)
        for (TKivExpertPage *page : FExpertFrame->Pages())
            page->SetVisible(false);
}

// ---- Evaluation ----

QString TKivExpertFrameConnect::SaveAnswerStates(TKivExpertPageInfo &Info)
{
    // Replaces the saved states with the present ones, which FillItem restores as the last
    // response. The response joins analysed answers with ';', with drag answers given as the title
    // of their drop item. For example, "3" and a drop item "Z1" titled "Blau" give "3;Blau".
    Info.States.clear();
    QString response;
    TKivExpertDefModule *module = CurrentModule();
    for (TKivExpertDefItem *item : ModuleItems()) {
        TKivExpertObj *binding = BindingOf(item);
        if (!hasAny(item->Opts(), AnswerStateOptions) || !binding || !binding->Obj())
            continue;
        auto state = std::make_unique<TKivExpertObjState>();
        state->Capture(binding->Obj(), binding->Typ());
        Info.States.push_back(std::move(state));
        if (!item->Opts().testFlag(teoAnalyse) || !binding->ExerciseItem())
            continue;
        if (!response.isEmpty())
            response += QLatin1Char(';');
        QString answer = ItemAnswer(item);
        // A drag answer is stored as the title of the drop item it lies on.
        for (int i = 0; module && i < module->ItemCount(); ++i) {
            TKivExpertDefItem *drop = module->Item(i);
            if (drop->Typ() == tetDrop && drop->Name() == answer) {
                answer = drop->Title();
                break;
            }
        }
        response += answer;
    }
    return response;
}

void TKivExpertFrameConnect::FinishExercise()
{
    FCountdown.stop();
    // Zero seconds also blocks further evaluation, through the time check in EvaluateAnswer.
    FWaitSeconds = 0;
    FExerciseDone = true;
    SetButtonsEnabled(false);
}

void TKivExpertFrameConnect::EvaluateAnswer(bool ShowFeedback, TKivExpertFinishMode Finish)
{
    const int n = ExerciseNumber();
    // Returns without counting a trial when a limit is reached. FTrialMax 3 with FTrialNumber 4 is
    // out of trials, and with a time limit set, FWaitSeconds 0 means time is up. It also returns
    // when the exercise is done or the database is closed. A limit of 0 means no limit.
    if (!CurrentModule() || !FCurrentPage || !FActive || n < 1 || n > FPageCount
        || (FTrialMax != 0 && FTrialMax < FTrialNumber) || (FWaitSecondsMax != 0 && FWaitSeconds == 0)
        || FExerciseDone || !DataModule()->IsOpen())
        return;
    HideFeedback();
    TKivExpertPageInfo *info = CurrentInfo();
    bool matchedRight = false;
    try {
        if (!info)
            throw Exception(QStringLiteral("Keine Übung %1").arg(n));
        const QString response = SaveAnswerStates(*info);
        TExpertDataModule *data = DataModule();
        // The module record must be current before its rules are read.
        data->LocateRecord(data->Modules(), QStringLiteral("ID;ID"), {info->ModuleID, info->ModuleID}, {});
        const QList<TExpertRule> rules = ReadRulesOfCurrentModule(*data);
        const TExpertRuleMatch match = MatchRules(rules, AnswerItems(), FTrialNumber, FTrialMax);

        QString text;
        TKivExpertItemOpt target = teoWrongText;
        TKivTextWindow *window = FDefaultWrongWindow;
        // No matching rule counts as wrong, with zero points and the default wrong text.
        if (match.Rule < 0) {
            text = FDefaultWrongText;
            FPoints = 0;
            FResultType = 0;
        } else {
            // Result types other than right and right-wrong keep the wrong-text target and window,
            // with the default wrong text when the rule has none.
            const TExpertRule &rule = rules[match.Rule];
            text = rule.FBText;
            FResultType = rule.ResultType;
            if (rule.ResultType == rtRightWrong) {
                target = teoRightWrongText;
                window = FDefaultRightWrongWindow;
                if (text.isEmpty())
                    text = FDefaultRightWrongText;
            } else if (rule.ResultType == rtRight) {
                target = teoRightText;
                window = FDefaultRightWindow;
                if (text.isEmpty())
                    text = FDefaultRightText;
            } else if (text.isEmpty()) {
                text = FDefaultWrongText;
            }
            // Points of -1 take the points the match computed. Otherwise the function sets, adds
            // or subtracts: with 2 points so far, adding 3 gives 5, which the cap below cuts to 4
            // when FPointsMax is 4.
            if (rule.Points == -1) {
                FPoints = match.Points;
            } else if (rule.PointsFunc == epfSet) {
                FPoints = rule.Points;
            } else if (rule.PointsFunc == epfAdd) {
                FPoints += rule.Points;
            } else if (rule.PointsFunc == epfSubtract) {
                FPoints -= rule.Points;
            }
            matchedRight = target == teoRightText;
        }
        // Feedback items of the target kind come first; the default window is used only when none
        // is bound.
        if (ShowFeedback && !ShowFeedbackItems(target, text, true))
            ShowTextWindow(window, text, true);
        FPoints = std::min(FPointsMax, FPoints);
        info->TrialCount += 1;
        info->Points = FPoints;
        info->ResultType = FResultType;
        info->Response = response;
        // A wrong answer raises the level by one; right or right-wrong lowers it by one, never
        // below 0.
        info->Level = target == teoWrongText ? info->Level + 1 : std::max(info->Level - 1, 0);
    } catch (const Exception &e) {
        ShowException(e);
    }
    FTrialNumber += 1;
    // Evaluating without feedback, as navigation does, never finishes the exercise or moves on.
    if (!ShowFeedback)
        return;
    if (matchedRight) {
        FinishExercise();
        if (Finish == txfmNextpage)
            SetPageNumber(FPageNumber + 1);
    } else if ((FTrialMax != 0 && FTrialMax < FTrialNumber) || (FWaitSecondsMax != 0 && FWaitSeconds <= 1)) {
        FinishExercise();
        if (Finish == txfmSolution)
            ShowSolution();
        else if (Finish == txfmNextpage)
            SetPageNumber(FPageNumber + 1);
    }
}

void TKivExpertFrameConnect::PlaceRightMark(TControl *Control)
{
    TComponent *clone = nullptr;
    // Copies FRightMarkControl with this component as owner. Without a model, a page or a
    // successful copy, nothing is placed.
    if (!FRightMarkControl || !FCurrentPage || !CloneComponent(FRightMarkControl, clone, this))
        return;
    auto *mark = qobject_cast<TControl *>(clone);
    if (!mark) {
        delete clone;
        return;
    }
    // The tag lets HideFeedback find and delete every copy.
    mark->SetTag(RightMarkTag);
    // The model usually waits hidden on the page; its copies are meant to be seen.
    mark->SetVisible(true);
    if (!qobject_cast<TWinControl *>(mark)) {
        // A control without a window of its own sits in a transparent panel that takes its place.
        auto *holder = new TKivPanel(this);
        holder->SetTransparent(true);
        holder->SetCaption(QString());
        holder->SetBevelOuter(bvNone);
        mark->SetParent(holder);
        mark->SetAlign(alClient);
        mark = holder;
        mark->SetTag(RightMarkTag);
    }
    const QPoint topLeft(Control->Left(), Control->Top());
    // Converts the control's top-left from its parent's client area to page coordinates through
    // screen coordinates, so a mark lines up even when the control sits inside nested panels.
    const QPoint at = Control->Parent() ? FCurrentPage->ScreenToClient(Control->Parent()->ClientToScreen(topLeft)) : topLeft;
    mark->SetBounds(at.x(), at.y(), Control->Width(), Control->Height());
    // The page is set as parent last, after the bounds, and the mark is brought in front of the
    // author's controls.
    mark->SetParent(FCurrentPage);
    mark->BringToFront();
    mark->SetVisible(true);
}

void TKivExpertFrameConnect::ShowSolution()
{
    if (!FActive)
        return;
    HideFeedback();
    // The text is chosen before the checks; an empty exercise solution falls back to the default
    // solution text.
    QString text = FSolutionText.isEmpty() ? FDefaultSolutionText : FSolutionText;
    TExpertDataModule *data = DataModule();
    if (!data->IsOpen())
        return;
    // With solution input, the rules are matched again while collecting expected values. If the
    // answers already match as right, only a short text is shown. Otherwise each expected value is
    // written into its item.
    if (FOptions.testFlag(txfoSolutionInput) && CurrentInfo()) {
        QList<TExpertExpectedValue> collected;
        data->LocateRecord(data->Modules(), QStringLiteral("ID;ID"), {CurrentInfo()->ModuleID, CurrentInfo()->ModuleID}, {});
        const QList<TExpertAnswerItem> answers = AnswerItems();
        const TExpertRuleMatch match = MatchRules(ReadRulesOfCurrentModule(*data), answers, FTrialNumber, FTrialMax, &collected);
        if (match.ResultType == rtRight) {
            text = FDefaultSolutionRightText;
        } else {
            const QList<TKivExpertDefItem *> items = ModuleItems();
            QList<TControl *> rightOnes;
            for (const TExpertExpectedValue &pair : collected) {
                // Indices outside the item list give null and are skipped.
                TKivExpertDefItem *item = items.value(pair.Item);
                if (!item)
                    continue;
                const QString old = ItemAnswer(item);
                SetItemAnswer(item, pair.Expected);
                // A mark goes only on visible items whose value was already the expected one; an
                // expected "0" never gets a mark.
                const bool notRight = old != pair.Expected || pair.Expected == u"0";
                TControl *visual = VisualOf(item);
                if (!notRight && visual && visual->Visible())
                    rightOnes.append(visual);
            }
            // Marks are placed after all values are written.
            for (TControl *control : rightOnes)
                PlaceRightMark(control);
        }
    }
    // When there is no solution window and no solution item, the method returns without marking
    // the exercise done. An empty text skips showing but still finishes.
    if (!text.isEmpty()) {
        if (FDefaultSolutionWindow)
            ShowTextWindow(FDefaultSolutionWindow, text, true);
        else if (!ShowFeedbackItems(teoSolutionText, text, true))
            return;
    }
    FExerciseDone = true;
    FSolutionShown = true;
    SetButtonsEnabled(false);
}

void TKivExpertFrameConnect::CountdownTick()
{
    // Does nothing once time is up or when no countdown was set.
    if (FWaitSeconds <= 0)
        return;
    // Evaluates at 1 rather than counting to 0, because EvaluateAnswer refuses to run at 0. Its
    // finish check treats 1 second as time up, so the exercise ends and FinishExercise sets the
    // seconds to 0.
    if (FWaitSeconds == 1) {
        FCountdown.stop();
        EvaluateAnswer(true, FWaitEndMode);
        return;
    }
    FWaitSeconds -= 1;
}

// ---- Results ----

QString TKivExpertFrameConnect::InteractionLine(const TKivExpertPageInfo &Info, int PageID, const QDateTime &Now) const
{
    // One comma-separated line per exercise: four zeros, page ID, module ID, quoted time, quoted
    // title and type title, trial count, points, maximum points and the quoted, escaped response.
    auto quoted = [](const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
    return QStringList{QStringLiteral("0"),
                       QStringLiteral("0"),
                       QStringLiteral("0"),
                       QStringLiteral("0"),
                       QString::number(PageID),
                       QString::number(Info.ModuleID),
                       quoted(dateTimeText(Now)),
                       quoted(Info.Title),
                       quoted(Info.TypeTitle),
                       QString::number(Info.TrialCount),
                       QString::number(Info.Points),
                       QString::number(Info.MaxPoints),
                       quoted(kiv::Escape(Info.Response))}
        .join(QLatin1Char(','));
}

void TKivExpertFrameConnect::StoreResults()
{
    // Runs only at runtime and only when a learner record and an enclosing page exist. The page's
    // entry is created on demand.
    if (!kiv::Started)
        return;
    TKivRosAdminUserData *record = LearnerRecord();
    TKivPage *page = GetParentPage(this);
    if (!record || !page)
        return;
    TKivUserDataItem *item = record->ItemFor(page, true);
    if (!item)
        return;
    // Totals come from StoredPoints and StoredPointsMax. The interaction lines are rebuilt from
    // the whole list, all with the same time stamp.
    item->Points = StoredPoints();
    item->PointsMax = StoredPointsMax();
    item->Interactions.clear();
    const QDateTime now = record->Now();
    for (const auto &info : FList)
        item->Interactions.append(InteractionLine(*info, page->ID(), now));
}

// ---- Actions ----

void TKivExpertFrameConnect::GetActionNames(TStrings *Names)
{
    // The order gives the action IDs that ExecuteAction switches on: 0 navigation, 1 analyse, 2
    // solution.
    Names->Clear();
    Names->Add(QStringLiteral("Navigation"));
    Names->Add(QStringLiteral("Analyse"));
    Names->Add(QStringLiteral("Solution"));
}

TPersistentClass TKivExpertFrameConnect::GetActionParamsClass(int ActionId)
{
    // Only navigation takes parameters.
    return ActionId == 0 ? &TKivExpert_NavPage_Params::staticMetaObject : nullptr;
}

bool TKivExpertFrameConnect::Navigate(TKivExpertNavPage NavPage, bool TestOnly)
{
    // With TestOnly, the answer tells whether the move is possible without making it.
    int target = 0;
    bool fresh = false;
    switch (NavPage) {
    case tnpStart:
        if (!TestOnly)
            Restart();
        return true;
    case tnpFirst:
        target = 1;
        break;
    case tnpPrev:
        target = FPageNumber - 1;
        break;
    case tnpNext:
        target = FPageNumber + 1;
        break;
    // Evaluation happens before the range check, so on the last exercise it still evaluates
    // without moving.
    case tnpNextWithAnalyse:
        target = FPageNumber + 1;
        if (!TestOnly)
            EvaluateAnswer(false, FFinishMode);
        break;
    case tnpLast:
        target = FPageCount;
        break;
    case tnpReset:
        // A reset is refused after the exercise is done or the solution was shown; otherwise it
        // shows the same page fresh, like a repeat.
        if (FExerciseDone || FSolutionShown)
            return false;
        [[fallthrough]];
    case tnpRepeat:
        target = FPageNumber;
        fresh = true;
        break;
    case tnpNextWithFeedback:
        return false;
    }
    // For example, next on exercise 5 of 5 gives 6, which is out of range and returns false.
    if (target < 1 || target > FPageCount)
        return false;
    if (!TestOnly)
        ShowNumber(target, fresh);
    return true;
}

bool TKivExpertFrameConnect::ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly)
{
    // Nothing can be done before OpenExercises has made the connection active.
    if (!FActive)
        return false;
    const int n = ExerciseNumber();
    switch (ActionId) {
    case 0: {
        auto *params = qobject_cast<TKivExpert_NavPage_Params *>(Params);
        return params && Navigate(params->NavPage(), TestOnly);
    }
    case 1:
        // Analysing is refused once the exercise is done or solved.
        if (FExerciseDone || FSolutionShown || n < 1 || n > ExerciseCount())
            return false;
        if (!TestOnly)
            EvaluateAnswer(true, FFinishMode);
        return true;
    case 2:
        if (FSolutionShown || n < 1 || n > ExerciseCount())
            return false;
        if (!TestOnly)
            ShowSolution();
        return true;
    default:
        return false;
    }
}

void TKivExpertFrameConnect::Dispatch(TMessage &Message)
{
    // On its first paint with auto-start, the page restarts the exercises; when hidden, it stores
    // results. Errors are shown so the message still reaches the base class.
    if (Message.Msg == PAGE_NOTIFY) {
        try {
            if (Message.LParamLo() == pnFirstPaint && kiv::Started && FAutoStart)
                Restart();
            else if (Message.LParamLo() == pnHidden)
                StoreResults();
        } catch (const Exception &e) {
            ShowException(e);
        }
    }
    TKivExpertConnect::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------------
TKivTestConnect::TKivTestConnect(TComponent *AOwner)
    : TKivExpertFrameConnect(AOwner), FTestCountdown(this), FRandom(quint32(QDateTime::currentMSecsSinceEpoch()))
{
    // Ticks once a second for the whole test. The random source is seeded from the clock, so
    // permuted orders differ between runs.
    FTestCountdown.setInterval(1000);
    connect(&FTestCountdown, &TPlayTimer::timeout, this, [this] { TestTick(); });
}

TKivTestConnect::~TKivTestConnect()
{
    FTestCountdown.stop();
}

void TKivTestConnect::SetTraining(TKivTestTraining Value)
{
    // Superlearning sets the exercise limit to 0.
    FTraining = Value;
    if (Value == tstSuperlearning)
        FExerciseMax = 0;
}

QList<const TKivExpertPageInfo *> TKivTestConnect::RunEntries() const
{
    // Only the first FExerciseCount entries belong to the run, bounded by the list's size.
    QList<const TKivExpertPageInfo *> entries;
    for (int i = 0; i < FExerciseCount && size_t(i) < Exercises().size(); ++i)
        entries.append(Exercises()[size_t(i)].get());
    return entries;
}

int TKivTestConnect::SumPoints() const
{
    int sum = 0;
    for (const TKivExpertPageInfo *entry : RunEntries())
        sum += entry->Points;
    return sum;
}

int TKivTestConnect::SumPointsMax() const
{
    int sum = 0;
    for (const TKivExpertPageInfo *entry : RunEntries())
        sum += entry->MaxPoints;
    return sum;
}

int TKivTestConnect::SumPercent() const
{
    const int max = SumPointsMax();
    // Integer division truncates: 7 of 9 points give 77. A maximum of 0 gives 0 instead of a
    // division by zero.
    return max == 0 ? 0 : SumPoints() * 100 / max;
}

int TKivTestConnect::CountResults(int Result) const
{
    int count = 0;
    for (const TKivExpertPageInfo *entry : RunEntries())
        count += entry->ResultType == Result ? 1 : 0;
    return count;
}

void TKivTestConnect::OpenExercises()
{
    // Taken before the base call, which sets the connection active; the composition is told
    // whether this is the first opening.
    const bool first = !Active();
    TKivExpertFrameConnect::OpenExercises();
    if (!Active())
        return;
    FTestCountdown.stop();
    TTestRunSettings settings;
    settings.Training = FTraining == tstPermute         ? TTestTrainingKind::Permute
                        : FTraining == tstSuperlearning ? TTestTrainingKind::Superlearning
                                                        : TTestTrainingKind::Sequential;
    settings.MixCategories = FTestMix == tstMixCategories;
    settings.ExerciseMax = FExerciseMax;
    settings.LevelStart = FLevelStart;
    settings.LevelMax = FLevelMax;
    settings.HasStartPage = FStartPage;
    settings.HasEndPage = FEndPage;
    // ComposeTestRun arranges the list and updates both counts, which replace the stored ones.
    TTestRunCounts counts{PageCount(), FExerciseCount};
    ComposeTestRun(List(), settings, first, FRandom, counts);
    SetPageCount(counts.PageCount);
    FExerciseCount = counts.ExerciseCount;
}

void TKivTestConnect::ShowCurrent()
{
    if (ExpertFrame() && !ExpertFrame()->Visible())
        ExpertFrame()->SetVisible(true);
    TKivExpertPage *special = nullptr;
    // The start page takes page 1 and the end page takes the last page number, ahead of the
    // exercises.
    if (FStartPage && PageNumber() == 1)
        special = FStartPage;
    else if (FEndPage && PageNumber() == PageCount())
        special = FEndPage;
    if (special) {
        // The page ID is set to -1 and the test countdown is stopped, and auto-show items of the
        // page still current are hidden before the special page is shown.
        SetPageIDValue(-1);
        FTestCountdown.stop();
        HideFeedback();
        if (TKivExpertPage *page = CurrentPage()) {
            TKivExpertDefModule *module = page->ObjList()->CurrentModule();
            for (int i = 0; i < module->ItemCount(); ++i) {
                TKivExpertDefItem *item = module->Item(i);
                if (!item->Opts().testFlag(teoAutoShow))
                    continue;
                if (TKivExpertObj *binding = page->ObjList()->FindObj(item->Name()))
                    if (TControl *control = TKivExpertObjState::VisualControl(binding->Obj()))
                        control->SetVisible(false);
            }
        }
        ShowActivePage(special);
        return;
    }
    // The test countdown starts once and keeps running across exercise pages.
    if (FTestSecondsMax > 0 && !FTestCountdown.isActive()) {
        FTestSeconds = FTestSecondsMax;
        FTestCountdown.start();
    }
    ShowExercisePage();
}

void TKivTestConnect::TestTick()
{
    if (FTestSeconds <= 0)
        return;
    FTestSeconds -= 1;
    // When time runs out, the test jumps to the last page, which is the end page when one is set.
    if (FTestSeconds == 0) {
        FTestCountdown.stop();
        SetPageNumber(PageCount());
    }
}
