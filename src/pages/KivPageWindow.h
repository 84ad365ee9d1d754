#pragma once
// Page windows: panels with a back picture that play a role in the page's step sequence. A
// plain window always shows; a presentation window shows only in presentation play; a question
// window in exercise and solution play; feedback windows only when an answer is evaluated (the
// "visible" and "end" kinds also in exercise play, the end kind stopping the sequence there).
// A showing question or feedback window becomes the page's question or feedback control, which
// hides the one shown before it. The learner can drag and resize a window whose style allows it.
//
// A text window is a page window with one formatted text inside indents; it can grow with its
// text and can be limited to an audio mode of the project.
#include "controls/KivPanel.h"
#include "controls/TopPicture.h"
#include "objects/TopObjects.h"
#include "pages/KivContainer.h"
#include "text/KivLabel.h"
#include "vcl/StdButtons.h"

#include <QPointer>

namespace KivPageWindowTypes {
Q_NAMESPACE

enum TKivPageWindowKivType {
    pwtNormal,
    pwtPresentation,
    pwtQuestion,
    pwtFeedbackRight,
    pwtFeedbackWrong,
    pwtFeedbackVisible,
    pwtFeedbackEnd
};
Q_ENUM_NS(TKivPageWindowKivType)

enum TKivPageWindow_Style : unsigned { pwoMoveable = 1u << 0, pwoSizeable = 1u << 1, pwoCloseable = 1u << 2 };
Q_ENUM_NS(TKivPageWindow_Style)
Q_DECLARE_FLAGS(TKivPageWindow_Styles, TKivPageWindow_Style)
Q_FLAG_NS(TKivPageWindow_Styles)

} // namespace KivPageWindowTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(KivPageWindowTypes::TKivPageWindow_Styles)

using KivPageWindowTypes::TKivPageWindow_Style;
using KivPageWindowTypes::TKivPageWindow_Styles;
using KivPageWindowTypes::TKivPageWindowKivType;
using enum KivPageWindowTypes::TKivPageWindowKivType;
using enum KivPageWindowTypes::TKivPageWindow_Style;

// How a page window of a kind runs in a play mode.
struct TPageWindowStepRule
{
    bool Visible;
    bool Wait;
};
TPageWindowStepRule PageWindowStepRule(TKivPageWindowKivType KivType, TKivPlayMode PlayMode);

class TKivPageWindow : public TKivPanel, public IKivTutorialStep
{
    Q_OBJECT
    Q_PROPERTY(TTopPicture *BackPicture READ BackPicture WRITE SetBackPicture)
    Q_CLASSINFO("stored:BackPicture", "IsBackPictureStored")
    Q_PROPERTY(KivPageWindowTypes::TKivPageWindow_Styles WinStyle READ WinStyle WRITE SetWinStyle)
    Q_CLASSINFO("default:WinStyle", "[]")
    Q_PROPERTY(KivPageWindowTypes::TKivPageWindowKivType KivType READ KivType WRITE SetKivType)
    Q_CLASSINFO("default:KivType", "pwtNormal")
    Q_PROPERTY(TPersistentRect *MoveRect READ MoveRect WRITE SetMoveRect)
    Q_PROPERTY(TMethod OnMove READ GetOnMove WRITE SetOnMove)
    Q_PROPERTY(bool AutoHide READ AutoHide WRITE SetAutoHide STORED false)
public:
    // 100 x 100.
    explicit TKivPageWindow(TComponent *AOwner = nullptr);
    ~TKivPageWindow() override;

    TTopPicture *BackPicture() const { return FBackPicture; }
    void SetBackPicture(TTopPicture *Value) { FBackPicture->Assign(Value); }
    // Not stored when empty or when the library item supplies it.
    Q_INVOKABLE bool IsBackPictureStored() const;
    TKivPageWindow_Styles WinStyle() const { return FWinStyle; }
    void SetWinStyle(TKivPageWindow_Styles Value) { FWinStyle = Value; }
    TKivPageWindowKivType KivType() const { return FKivType; }
    void SetKivType(TKivPageWindowKivType Value);
    // The strip the window can be dragged by; default (0, 0, 0, 25).
    TPersistentRect *MoveRect() const { return FMoveRect; }
    void SetMoveRect(TPersistentRect *Value) { FMoveRect->Assign(Value); }
    // Carried for scripts; the window itself does not act on it.
    bool AutoHide() const { return FAutoHide; }
    void SetAutoHide(bool Value) { FAutoHide = Value; }

    // IKivTutorialStep: shows or hides the window by its kind and the play mode; true when the
    // sequence must stop here (it goes on only when something else runs the steps again).
    bool RunStep(TKivPlayMode PlayMode, const TKivDoneProc &Done) override;

    // The non-client hit test for moving and sizing by the learner; HTNOWHERE for the default.
    int HitTest(const QPoint &ClientPos) const;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Dispatch(TMessage &Message) override;

    KIV_EVENT(TNotifyEvent, OnMove)

protected:
    void Paint() override;
    // Tracks the window as the page's question or feedback control.
    void ShownWhilePlaying(bool Visible) override;
    // The back picture that paints the window: its own, else the library chain's.
    TTopPicture *EffectiveBackPicture() const;

private:
    TTopPicture *FBackPicture;
    TKivPageWindow_Styles FWinStyle;
    TKivPageWindowKivType FKivType = pwtNormal;
    TPersistentRect *FMoveRect;
    bool FAutoHide = false;
};

class TKivTextWindow : public TKivPageWindow, public IKivExerciseItem
{
    Q_OBJECT
    Q_PROPERTY(TFormatText *FormatText READ FormatText WRITE SetFormatText)
    Q_PROPERTY(TFont *Font READ TextFont WRITE SetTextFont)
    Q_PROPERTY(QString Text READ Text WRITE SetText STORED false)
    Q_PROPERTY(TPersistentRect *TextIndent READ TextIndent WRITE SetTextIndent)
    Q_PROPERTY(TextTypes::TTextHorAlign Alignment READ TextAlignment WRITE SetTextAlignment)
    Q_CLASSINFO("default:Alignment", "haLeft")
    Q_PROPERTY(TextTypes::TTextVerAlign AlignmentVert READ AlignmentVert WRITE SetAlignmentVert)
    Q_CLASSINFO("default:AlignmentVert", "vaTop")
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_CLASSINFO("default:AutoSize", "False")
    Q_PROPERTY(KivTypes::TKivAudioMode ActiveMode READ ActiveMode WRITE SetActiveMode)
    Q_CLASSINFO("default:ActiveMode", "tamAudioText")
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_CLASSINFO("default:Color", "14811135")
public:
    explicit TKivTextWindow(TComponent *AOwner = nullptr);
    ~TKivTextWindow() override;

    // The embedded text that carries the window's text.
    TKivText *TextControl() const { return FText; }

    TFormatText *FormatText() const { return FText->FormatText(); }
    void SetFormatText(TFormatText *Value) { FText->SetFormatText(Value); }
    // The embedded text's font (the window's own follows it).
    TFont *TextFont() const { return FText->Font(); }
    void SetTextFont(TFont *Value);
    QString Text() const { return FText->Text(); }
    void SetText(const QString &Value) override { FText->SetText(Value); }
    TPersistentRect *TextIndent() const { return FTextIndent; }
    void SetTextIndent(TPersistentRect *Value) { FTextIndent->Assign(Value); }
    TTextHorAlign TextAlignment() const { return FText->Alignment(); }
    void SetTextAlignment(TTextHorAlign Value);
    TTextVerAlign AlignmentVert() const { return FText->AlignmentVert(); }
    void SetAlignmentVert(TTextVerAlign Value);
    // The window grows or shrinks with its text.
    void SetAutoSize(bool Value) override;
    TKivAudioMode ActiveMode() const { return FActiveMode; }
    void SetActiveMode(TKivAudioMode Value) { FActiveMode = Value; }

    // Runs as a page window when its audio mode suits the project's; otherwise hides.
    bool RunStep(TKivPlayMode PlayMode, const TKivDoneProc &Done) override;

    // IKivExerciseItem: the text, as formatted text and as text.
    TKivExpertItemTypes GetItemTypes() override;
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) override;
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) override;

    // Puts the text into the indents; repaints when that moved it.
    void PlaceText();

protected:
    void Paint() override;

private:
    // The embedded text changed its height.
    void TextHeightChanged();

    TKivText *FText;
    TPersistentRect *FTextIndent;
    TKivAudioMode FActiveMode = tamAudioText;
};

// A diagnostic button: a click toggles the visibility of the control it links to.
class TXKivButton : public TButton, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ ButtonText WRITE SetButtonText)
    Q_PROPERTY(TStrings *Lines READ Lines WRITE SetLines)
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(TControl *Link READ Link WRITE SetLink)
public:
    explicit TXKivButton(TComponent *AOwner = nullptr);
    ~TXKivButton() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }
    QString ButtonText() const { return FText; }
    void SetButtonText(const QString &Value) { FText = Value; }
    TStrings *Lines() const { return FLines; }
    void SetLines(TStrings *Value);
    TControl *Link() const { return FLink; }
    void SetLink(TControl *Value) { FLink = Value; }
    // Components the button keeps at hand (not owned); at first its owner.
    QList<QPointer<TComponent>> &L() { return FL; }

    void Click() override;

private:
    TKivObject *FKivObject;
    QString FText;
    TStrings *FLines;
    QPointer<TControl> FLink;
    QList<QPointer<TComponent>> FL;
};
