#pragma once
// Text entry on pages. The field must look like part of the screenshot behind it, so it can be
// drawn without a background of its own (TTransMemo). TKivEditText is the page control: a
// tutorial object, a single- or multi-line text, an Enter event and the text as exercise value.
// TTutorialEditText is a step of its page's sequence: in presentation and solution play it
// demonstrates the input (highlight, the simulated cursor moving to the field, the expected
// text typed letter by letter, the expected selection), and on request it compares the
// learner's text with the expected answer and runs its right or wrong action.
#include "controls/ControlServices.h"
#include "objects/KivActions.h"
#include "objects/KivObjects.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdEdits.h"

#include <QPointer>

// A multi-line edit field that can let the page show through behind its text.
class TTransMemo : public TCustomMemo
{
    Q_OBJECT
public:
    explicit TTransMemo(TComponent *AOwner = nullptr);
};

class TKivEditText : public TTransMemo, public IKivExerciseItem, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(QString Text READ EditText WRITE SetEditText STORED false)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE SetMultiLine)
    Q_CLASSINFO("default:MultiLine", "nodefault")
    Q_PROPERTY(bool HasBorder READ HasBorder WRITE SetHasBorder)
    Q_CLASSINFO("default:HasBorder", "nodefault")
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_CLASSINFO("default:AutoSize", "nodefault")
    Q_PROPERTY(TMethod OnEnterPressed READ GetOnEnterPressed WRITE SetOnEnterPressed)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_CLASSINFO("default:Transparent", "nodefault")
public:
    // No border, 20 pixels high, single-line, selects all when entered from the keyboard.
    explicit TKivEditText(TComponent *AOwner = nullptr);

    // IKivObjectHolder
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    // The text of the lines; a single-line field (or one with a masking character) reports
    // only what stands before the first line break.
    QString EditText() const;
    void SetEditText(const QString &Value) { SetText(Value); }
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool Value) { FMultiLine = Value; }
    bool HasBorder() const { return BorderStyle() == bsSingle; }
    void SetHasBorder(bool Value) { SetBorderStyle(Value ? bsSingle : bsNone); }
    // On a single-line field: the height of the font's text plus the border.
    void SetAutoSize(bool Value) override;

    // IKivExerciseItem: the text.
    TKivExpertItemTypes GetItemTypes() override;
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) override;
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) override;

    void Loaded() override;

    KIV_EVENT(TNotifyEvent, OnEnterPressed)

protected:
    // A key hides the page's feedback; Enter fires OnEnterPressed.
    void KeyDown(quint16 &Key, TShiftState Shift) override;
    // Without WantTabs no tab stays in the text (pasted ones included).
    void Change() override;
    bool CanAutoSize(int &NewWidth, int &NewHeight) override;

private:
    TKivObject *FKivObject;
    bool FMultiLine = false;
};

// Bits of TKivEditKivOptions::Flags.
enum : int {
    eofHighlight = 0x1,            // demonstration: a highlight frame around the field
    eofBlinkHighlight = 0x2,       // with eofHighlight: blink the frame and wait for it
    eofMoveCursor = 0x4,           // demonstration: move the cursor to the field, wait 500 ms
    eofTypeLetters = 0x8,          // demonstration: type and select one character every 80 ms
    eofHideHighlight = 0x10,       // demonstration: hide the frame at the end
    eofFocusSelectAll = 0x20,      // step start: focus, and select all when nothing is selected
    eofEnterSelectsAll = 0x40,     // entering the field selects all of it
    eofFocus = 0x80,               // step start: focus the field
    eofIgnoreCase = 0x100,         // answer check: ignore case
    eofIgnoreSymbols = 0x200,      // answer check: only digits and characters above code 64 count
    eofExerciseReadOnly = 0x400,   // exercise play: the field is read-only
    eofSelection = 0x800,          // answer check and demonstration include the selection
    eofSolutionDemo = 0x1000,      // solution play: demonstrate the answer
};

class TKivEditKivOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(int Flags READ Flags WRITE SetFlags)
    Q_CLASSINFO("default:Flags", "5004")
    Q_PROPERTY(int TextSelStart READ TextSelStart WRITE SetTextSelStart)
    Q_CLASSINFO("default:TextSelStart", "0")
    Q_PROPERTY(int TextSelLength READ TextSelLength WRITE SetTextSelLength)
    Q_CLASSINFO("default:TextSelLength", "0")
    Q_PROPERTY(QString ResultText READ ResultText WRITE SetResultText)
    Q_PROPERTY(int ResultSelStart READ ResultSelStart WRITE SetResultSelStart)
    Q_CLASSINFO("default:ResultSelStart", "0")
    Q_PROPERTY(int ResultSelLength READ ResultSelLength WRITE SetResultSelLength)
    Q_CLASSINFO("default:ResultSelLength", "0")
public:
    static constexpr int DefaultFlags = eofMoveCursor | eofTypeLetters | eofFocus | eofIgnoreCase | eofIgnoreSymbols
                                        | eofSolutionDemo;

    explicit TKivEditKivOptions(QObject *parent = nullptr);

    int Flags() const { return FFlags; }
    void SetFlags(int Value) { FFlags = Value; }
    bool Has(int Flag) const { return (FFlags & Flag) != 0; }
    // The selection made when the step starts.
    int TextSelStart() const { return FTextSelStart; }
    void SetTextSelStart(int Value) { FTextSelStart = Value; }
    int TextSelLength() const { return FTextSelLength; }
    void SetTextSelLength(int Value) { FTextSelLength = Value; }
    // The expected answer and, with eofSelection, the expected selection (length 0: none).
    QString ResultText() const { return FResultText; }
    void SetResultText(const QString &Value) { FResultText = Value; }
    int ResultSelStart() const { return FResultSelStart; }
    void SetResultSelStart(int Value) { FResultSelStart = Value; }
    int ResultSelLength() const { return FResultSelLength; }
    void SetResultSelLength(int Value) { FResultSelLength = Value; }

    void Assign(TPersistent *Source) override;

private:
    int FFlags = DefaultFlags;
    int FTextSelStart = 0;
    int FTextSelLength = 0;
    QString FResultText;
    int FResultSelStart = 0;
    int FResultSelLength = 0;
};

// Whether Answer matches Expected under the options' comparison bits (case, symbols).
bool EditAnswerMatches(const QString &Answer, const QString &Expected, int Flags);

class TTutorialEditText : public TKivEditText, public IKivActionTarget, public IKivTutorialStep
{
    Q_OBJECT
    Q_PROPERTY(TKivEditKivOptions *KivOptions READ KivOptions WRITE SetKivOptions)
    Q_PROPERTY(TKivAction *CorrectAction READ CorrectAction WRITE SetCorrectAction)
    Q_CLASSINFO("stored:CorrectAction", "IsCorrectActionStored")
    Q_PROPERTY(TKivAction *NotCorrectAction READ NotCorrectAction WRITE SetNotCorrectAction)
    Q_CLASSINFO("stored:NotCorrectAction", "IsNotCorrectActionStored")
public:
    explicit TTutorialEditText(TComponent *AOwner = nullptr);
    ~TTutorialEditText() override;

    TKivEditKivOptions *KivOptions() const { return FKivOptions; }
    void SetKivOptions(TKivEditKivOptions *Value) { FKivOptions->Assign(Value); }
    TKivAction *CorrectAction() const { return FCorrectAction; }
    void SetCorrectAction(TKivAction *Value) { FCorrectAction->Assign(Value); }
    TKivAction *NotCorrectAction() const { return FNotCorrectAction; }
    void SetNotCorrectAction(TKivAction *Value) { FNotCorrectAction->Assign(Value); }
    Q_INVOKABLE bool IsCorrectActionStored() const;
    Q_INVOKABLE bool IsNotCorrectActionStored() const;

    // The learner's text (and, with eofSelection, the selection) against the expected answer.
    bool IsAnswerCorrect() const;

    // IKivActionTarget: "Eingabe analysieren" runs CorrectAction or NotCorrectAction.
    void GetActionNames(TStrings *Names) override;
    TPersistentClass GetActionParamsClass(int ActionId) override;
    bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) override;

    // IKivTutorialStep: read-only rules per play mode; in presentation play, and in solution play
    // with eofSolutionDemo, the demonstration runs and the page waits for it.
    bool RunStep(TKivPlayMode PlayMode, const TKivDoneProc &Done) override;

    // The demonstration's position (0 before the first step, 8 at its end).
    int DemoStep() const { return FDemo.Step(); }
    TShape *HighlightShape() const { return FHighlightShape; }

protected:
    // With eofEnterSelectsAll, entering selects all, unless the stream gave OnEnter a handler.
    void DoEnter() override;

private:
    void FocusAndSelectAll();
    // One step; true when it started a service that calls back.
    bool RunDemoStep(int Step);
    bool TypeNextLetter();

    TKivEditKivOptions *FKivOptions;
    TKivAction *FCorrectAction;
    TKivAction *FNotCorrectAction;
    TKivDoneProc FDone;
    TDemonstrationRun FDemo;
    // Characters of the answer typed and selected so far by the demonstration.
    int FTyped = 0;
    int FSelected = 0;
    QPointer<TShape> FHighlightShape;
};
