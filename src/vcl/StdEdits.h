/*
 * Declares TCustomEdit, which holds its text, selection and settings in fields and mirrors them
 * onto a native widget it creates. TCustomMemo makes that widget multi-line and adds line access
 * through TMemoStrings. Subclasses steer the widget by overriding IsMultiLine, ConfigureWidget and
 * WantsKey; TEdit and TMemo add only constructors. The Q_PROPERTY entries expose the settings by
 * name, and the default: class-info entries record each one's default value.
 */
#pragma once
// Edit fields of the StdCtrls unit: the single-line edit and the memo, as native widgets.
//
// Texts keep the original's form: a memo's text has CR LF between lines, and selection
// positions count a line break as two characters, as positions designed on Windows do.
#include "NativeControls.h"

namespace StdEditsTypes {
Q_NAMESPACE
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
Q_ENUM_NS(TEditCharCase)
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
Q_ENUM_NS(TScrollStyle)
} // namespace StdEditsTypes
using StdEditsTypes::TEditCharCase;
using StdEditsTypes::TScrollStyle;
using enum StdEditsTypes::TEditCharCase;
using enum StdEditsTypes::TScrollStyle;

class TMemoStrings;

class TCustomEdit : public TNativeControl
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(ControlsTypes::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption STORED false)
    Q_PROPERTY(StdEditsTypes::TEditCharCase CharCase READ CharCase WRITE SetCharCase)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool OEMConvert READ OEMConvert WRITE SetOEMConvert)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(QChar PasswordChar READ PasswordChar WRITE SetPasswordChar)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(TMethod OnChange READ GetOnChange WRITE SetOnChange)
    Q_CLASSINFO("default:AutoSelect", "True")
    Q_CLASSINFO("default:AutoSize", "True")
    Q_CLASSINFO("default:BorderStyle", "bsSingle")
    Q_CLASSINFO("default:CharCase", "ecNormal")
    Q_CLASSINFO("default:HideSelection", "True")
    Q_CLASSINFO("default:MaxLength", "0")
    Q_CLASSINFO("default:OEMConvert", "False")
    Q_CLASSINFO("default:ParentColor", "False")
    Q_CLASSINFO("default:PasswordChar", "#0")
    Q_CLASSINFO("default:ReadOnly", "False")
    Q_CLASSINFO("default:TabStop", "True")
public:
    explicit TCustomEdit(TComponent *AOwner = nullptr);
    ~TCustomEdit() override;

    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool value) { FOEMConvert = value; }
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool Modified() const { return FModified; }
    // Modified is set by edits made in the widget. Assigning Text from code does not set it, and
    // only SetModified clears it.
    void SetModified(bool value) { FModified = value; }

    // Selection in characters of the text (a line break counts two).
    int SelStart() const { return FSelStart; }
    void SetSelStart(int value);
    int SelLength() const { return FSelLength; }
    void SetSelLength(int value);
    QString SelText() const;
    void SetSelText(const QString &value);
    void SelectAll();
    void ClearSelection();
    // Clears by assigning an empty text, so the usual text-change path, OnChange included, runs.
    void Clear() { SetText(QString()); }

    // OnChange is called from Change on every text change outside loading, whether made by code or
    // by typing.
    KIV_EVENT(TNotifyEvent, OnChange)

protected:
    QWidget *CreateWidget() override;
    // Once the widget exists, the stored selection is applied to it, so a SelStart set before
    // creation takes effect.
    void WidgetReady() override { PushSelection(); }
    QWidget *FocusWidget(QWidget *widget) const override;
    bool WantsKey(quint16 Key, TShiftState Shift) const override;
    void ApplyColors(QWidget *widget) override;
    bool CanAutoSize(int &NewWidth, int &NewHeight) override;
    void FontChanged() override;
    void Loaded() override;
    void TextChanged() override;
    void DoEnter() override;
    virtual void Change();
    // A memo is multi-line unless it masks its text.
    virtual bool IsMultiLine() const { return false; }
    // Runs on a new widget from CreateWidget, and again on the live widget whenever a setter
    // changes a value it applies.
    virtual void ConfigureWidget(QWidget *widget);

    // The text as the widget shows it and back (line breaks LF there, CR LF here).
    QString WidgetText() const;
    // PushText writes FText to the widget and collapses the selection; PushSelection writes
    // FSelStart and FSelLength. Both do nothing before the widget exists.
    void PushText();
    void PushSelection();

    bool FAutoSelect = true;
    TEditCharCase FCharCase = ecNormal;
    bool FHideSelection = true;
    // 0 means no limit.
    int FMaxLength = 0;
    bool FOEMConvert = false;
    // A null character means the text is shown as typed; any other character masks it.
    QChar FPasswordChar;
    bool FReadOnly = false;
    bool FModified = false;
    int FSelStart = 0;
    int FSelLength = 0;

private:
    void widgetTextChanged();
    void widgetSelectionChanged();
    QString cased(const QString &text) const;
    // FTextFromWidget is true only while widgetTextChanged hands typed text to SetText. FInLoaded
    // is true only during Loaded, where it blocks auto-size.
    bool FTextFromWidget = false;
    bool FInLoaded = false;
};

class TEdit : public TCustomEdit
{
    Q_OBJECT
public:
    explicit TEdit(TComponent *AOwner = nullptr);
};

class TCustomMemo : public TCustomEdit
{
    Q_OBJECT
    Q_PROPERTY(ControlsTypes::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(TStrings *Lines READ Lines WRITE SetLines)
    Q_PROPERTY(StdEditsTypes::TScrollStyle ScrollBars READ ScrollBars WRITE SetScrollBars)
    Q_PROPERTY(QString Text READ Text WRITE SetText STORED false)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_CLASSINFO("default:Alignment", "taLeftJustify")
    Q_CLASSINFO("default:AutoSize", "False")
    Q_CLASSINFO("default:ScrollBars", "ssNone")
    Q_CLASSINFO("default:WantReturns", "True")
    Q_CLASSINFO("default:WantTabs", "False")
    Q_CLASSINFO("default:WordWrap", "True")
public:
    explicit TCustomMemo(TComponent *AOwner = nullptr);
    ~TCustomMemo() override;

    TStrings *Lines() const;
    void SetLines(TStrings *value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool value) { FWantReturns = value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool value) { FWantTabs = value; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    // See-through: no background of its own, the page behind the text stays visible.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);

protected:
    // With PasswordChar '*' the memo is single-line and gets a masked QLineEdit; with a null
    // character it gets a QTextEdit.
    bool IsMultiLine() const override { return FPasswordChar.isNull(); }
    bool WantsKey(quint16 Key, TShiftState Shift) const override;
    // SeeThrough reports Transparent to the base class.
    bool SeeThrough() const override { return FTransparent; }
    void ConfigureWidget(QWidget *widget) override;

private:
    friend class TMemoStrings;
    // Created in the constructor with the memo passed to it; Lines() returns this object.
    TMemoStrings *FLines;
    TAlignment FAlignment = taLeftJustify;
    TScrollStyle FScrollBars = ssNone;
    bool FWantReturns = true;
    bool FWantTabs = false;
    // Words wrap by default, so the memo's QTextEdit wraps at the widget width until WordWrap is
    // turned off.
    bool FWordWrap = true;
    bool FTransparent = false;
};

class TMemo : public TCustomMemo
{
    Q_OBJECT
public:
    explicit TMemo(TComponent *AOwner = nullptr);
};
