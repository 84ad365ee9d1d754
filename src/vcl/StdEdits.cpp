/*
 * Implements the single-line edit and the memo over Qt's QLineEdit and QTextEdit; FText, FSelStart
 * and FSelLength hold the control's state, and the widget mirrors them. CreateWidget picks the
 * widget by IsMultiLine, and ConfigureWidget copies settings onto it at creation and again from
 * setters. Text set by code reaches the widget through TextChanged and PushText. The widget's
 * signals run widgetTextChanged and widgetSelectionChanged, which convert between the LF and CR LF
 * forms of text and positions. Writes made by code run under a TWidgetUpdate guard, and the signal
 * handlers return at once while WidgetUpdating() holds.
 */
#include "StdEdits.h"

#include "Messages.h"
#include "RTLConsts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// Masks a line edit's text with the framework's password character.
class TPasswordStyle : public QProxyStyle
{
public:
    explicit TPasswordStyle(QChar ch) : FChar(ch) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Qt asks for this hint to pick the mask character of a line edit in Password echo mode;
        // the answer is the character's code.
        if (hint == SH_LineEdit_PasswordCharacter)
            return FChar.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar FChar;
};

// Only CR LF pairs become LF: "a\r\nb" turns into "a\nb", and a lone CR is kept.
QString toWidgetText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return out;
}

// Each LF becomes CR LF, so "a\nb" turns back into "a\r\nb".
QString fromWidgetText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}

// Positions in the widget's text (LF) and in the framework's (CR LF).
int toFrameworkPos(const QString &widgetText, int pos)
{
    // Adds one for every LF before pos. In "ab\ncd", widget position 4 (before d) is framework
    // position 5, because the framework text "ab\r\ncd" has a CR in front of the LF.
    int out = pos;
    for (int i = 0; i < pos && i < widgetText.size(); ++i)
        if (widgetText[i] == QLatin1Char('\n'))
            ++out;
    return out;
}

// Walks the widget text, counting two per LF, until the next character would pass pos. With
// "ab\ncd", position 5 gives 4, and position 3, between CR and LF, gives 2, the start of the
// break. A position past the end gives the text's length.
int toWidgetPos(const QString &widgetText, int pos)
{
    int frameworkPos = 0;
    for (int i = 0; i < widgetText.size(); ++i) {
        const int step = widgetText[i] == QLatin1Char('\n') ? 2 : 1;
        if (frameworkPos + step > pos)
            return i;
        frameworkPos += step;
    }
    return int(widgetText.size());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The memo's lines are its text: every change goes to the text at once.
class TMemoStrings : public TStrings
{
public:
    explicit TMemoStrings(TCustomMemo *memo) : TStrings(memo), FMemo(memo) {}

    int Count() const override { return int(lines().size()); }
    QString Get(int Index) const override
    {
        const QStringList l = lines();
        if (Index < 0 || Index >= l.size())
            Error(RTLConsts::SListIndexError(), Index);
        return l[Index];
    }
    void Put(int Index, const QString &S) override
    {
        QStringList l = lines();
        if (Index < 0 || Index >= l.size())
            Error(RTLConsts::SListIndexError(), Index);
        l[Index] = S;
        setLines(l);
    }
    void Insert(int Index, const QString &S) override
    {
        QStringList l = lines();
        if (Index < 0 || Index > l.size())
            Error(RTLConsts::SListIndexError(), Index);
        l.insert(Index, S);
        setLines(l);
    }
    void Delete(int Index) override
    {
        QStringList l = lines();
        if (Index < 0 || Index >= l.size())
            Error(RTLConsts::SListIndexError(), Index);
        l.removeAt(Index);
        setLines(l);
    }
    void Clear() override { setLines({}); }
    // Assigning the whole text bypasses the split and join of setLines, so a final line break in
    // Value is not dropped here.
    void SetText(const QString &Value) override { FMemo->TControl::SetText(Value); }

protected:
    // Starting an update snapshots the lines into FPending before FBatching is set, so the real
    // text is read; edits then change only FPending. Ending clears FBatching first, so that
    // setLines writes the collected lines to the memo in one assignment.
    void SetUpdateState(bool Updating) override
    {
        if (Updating) {
            FPending = lines();
            FBatching = true;
        } else {
            FBatching = false;
            setLines(FPending);
        }
    }

private:
    // The lines of the text: a last empty line after a final line break is not one.
    QStringList lines() const
    {
        if (FBatching)
            return FPending;
        const QString text = FMemo->Text();
        if (text.isEmpty())
            return {};
        // For "a\r\nb\r\n" the split gives a, b and an empty string. The empty last one is
        // dropped, giving two lines. Since setLines joins without a final break, editing any line
        // of that memo writes "a\r\nb".
        QStringList l = text.split(QLatin1String("\r\n"));
        if (l.last().isEmpty())
            l.removeLast();
        return l;
    }
    void setLines(const QStringList &l)
    {
        if (FBatching) {
            FPending = l;
            return;
        }
        // Lines are joined with CR LF and no break after the last one. TControl's SetText is
        // called by qualified name, which is not a virtual call.
        FMemo->TControl::SetText(l.join(QLatin1String("\r\n")));
    }

    TCustomMemo *FMemo;
    QStringList FPending;
    bool FBatching = false;
};

// ---------------------------------------------------------------------------------------------
TCustomEdit::TCustomEdit(TComponent *AOwner) : TNativeControl(AOwner)
{
    FBorderStyle = bsSingle;
    FParentColor = false;
    FColor = clWindow;
    FAutoSize = true;
    FControlStyle |= csClickEvents; // edit fields click from the mouse
    SetBounds(0, 0, 121, 21);
}

TCustomEdit::~TCustomEdit() = default;

// The widget's own frame is turned off on both kinds of widget. A QTextEdit accepts only plain
// text, so pasting cannot bring formatting into a text the control stores as plain characters.
QWidget *TCustomEdit::CreateWidget()
{
    QWidget *widget;
    if (IsMultiLine()) {
        auto *edit = new QTextEdit();
        edit->setAcceptRichText(false);
        edit->setFrameStyle(QFrame::NoFrame);
        edit->setTabChangesFocus(false);
        QObject::connect(edit, &QTextEdit::textChanged, this, [this] { widgetTextChanged(); });
        QObject::connect(edit, &QTextEdit::selectionChanged, this, [this] { widgetSelectionChanged(); });
        QObject::connect(edit, &QTextEdit::cursorPositionChanged, this, [this] { widgetSelectionChanged(); });
        widget = edit;
    } else {
        auto *edit = new QLineEdit();
        edit->setFrame(false);
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] { widgetTextChanged(); });
        QObject::connect(edit, &QLineEdit::selectionChanged, this, [this] { widgetSelectionChanged(); });
        QObject::connect(edit, &QLineEdit::cursorPositionChanged, this, [this] { widgetSelectionChanged(); });
        widget = edit;
    }
    // Settings go on before the text. The text is set under the guard, so the textChanged it fires
    // is not taken for typing, and Modified stays as it was.
    ConfigureWidget(widget);
    TWidgetUpdate guard(this);
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        line->setText(WidgetText());
    else
        static_cast<QTextEdit *>(widget)->setPlainText(WidgetText());
    return widget;
}

void TCustomEdit::ConfigureWidget(QWidget *widget)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        line->setReadOnly(FReadOnly);
        // A MaxLength of 0 means no limit; the field then gets 32767, Qt's own default for a line
        // edit.
        line->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
        if (!FPasswordChar.isNull()) {
            auto *style = new TPasswordStyle(FPasswordChar);
            style->setParent(line);
            line->setStyle(style);
            line->setEchoMode(QLineEdit::Password);
        } else {
            line->setEchoMode(QLineEdit::Normal);
        }
    } else if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        text->setReadOnly(FReadOnly);
    }
}

QWidget *TCustomEdit::FocusWidget(QWidget *widget) const
{
    return widget;
}

bool TCustomEdit::WantsKey(quint16 Key, TShiftState Shift) const
{
    if (Key == VK_RETURN || Key == VK_ESCAPE)
        return false; // a single-line field leaves them to the form (default and cancel buttons)
    return TNativeControl::WantsKey(Key, Shift);
}

void TCustomEdit::ApplyColors(QWidget *widget)
{
    // With HideSelection, the inactive highlight colors are set to the inactive base and text
    // colors, so the selected part looks like the rest of the text once the field loses focus.
    TNativeControl::ApplyColors(widget);
    if (!FHideSelection)
        return;
    // A field without the focus shows no selection.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    widget->setPalette(palette);
}

// Only the height is computed; NewWidth is left as passed in. Example: a font 13 pixels high with
// a single 3D border gives 13 + 8 = 21.
bool TCustomEdit::CanAutoSize(int &, int &NewHeight)
{
    // A field just read keeps its stored height: the original computed it with the fonts the
    // design was made with. Later font changes size it again.
    if (FInLoaded)
        return false;
    // The font's height plus the border, as the original's edit fields size themselves.
    int extra = 0;
    if (FBorderStyle == bsSingle)
        extra = Ctl3D() ? 8 : 6;
    NewHeight = QFontMetrics(Font()->Handle()).height() + extra;
    return true;
}

void TCustomEdit::FontChanged()
{
    TNativeControl::FontChanged();
    AdjustSize();
}

void TCustomEdit::Loaded()
{
    // FInLoaded stays true for the whole base Loaded, so any auto-size during it is refused. The
    // catch resets the flag before passing the exception on, so later font changes still resize
    // the field.
    FInLoaded = true;
    try {
        TNativeControl::Loaded();
    } catch (...) {
        FInLoaded = false;
        throw;
    }
    FInLoaded = false;
}

QString TCustomEdit::cased(const QString &text) const
{
    switch (FCharCase) {
    case ecUpperCase: return text.toUpper();
    case ecLowerCase: return text.toLower();
    default: return text;
    }
}

QString TCustomEdit::WidgetText() const
{
    return toWidgetText(FText);
}

void TCustomEdit::TextChanged()
{
    // Text set by code is first brought to CharCase and written to the widget. Text that came from
    // the widget is already cased and shown, so it is not pushed back. FText is assigned directly,
    // which does not run TextChanged a second time. OnChange fires either way, except while the
    // form is loading.
    if (!FTextFromWidget) {
        const QString c = cased(FText);
        if (c != FText)
            FText = c;
        PushText();
    }
    if (!ComponentState().testFlag(csLoading))
        Change();
}

void TCustomEdit::PushText()
{
    QWidget *widget = NativeWidget();
    if (!widget)
        return;
    TWidgetUpdate guard(this);
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        // Comparing first avoids resetting the widget, and with it the caret, when the text
        // already matches.
        if (line->text() != WidgetText())
            line->setText(WidgetText());
    } else if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        if (text->toPlainText() != WidgetText())
            text->setPlainText(WidgetText());
    }
    // The selection collapses to a caret no later than the end: SelStart 10 on a new text "abc"
    // becomes 3. The widget's own caret is not moved here.
    FSelStart = std::min(FSelStart, int(FText.size()));
    FSelLength = 0;
}

void TCustomEdit::Change()
{
    FOnChange(this);
}

void TCustomEdit::widgetTextChanged()
{
    if (WidgetUpdating())
        return;
    QWidget *widget = NativeWidget();
    QString text;
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        text = line->text();
    else if (auto *edit = qobject_cast<QTextEdit *>(widget))
        text = edit->toPlainText();
    QString value = fromWidgetText(text);
    const QString c = cased(value);
    // The line edit is rewritten with the cased text, and its caret is put back at the position it
    // had.
    if (c != value) {
        // Typed in the wrong case: the field shows it in its own.
        value = c;
        TWidgetUpdate guard(this);
        if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            const int cursor = line->cursorPosition();
            line->setText(toWidgetText(value));
            line->setCursorPosition(cursor);
        }
    }
    // The limit counts the stored text, so each line break counts as two. With MaxLength 10 and
    // "abcd\r\nefgh", typing an eleventh character makes 11 > 10. The widget gets the previous
    // FText back, and the caret is clamped to the restored text's end. Nothing is stored, and
    // Modified is not set.
    if (FMaxLength > 0 && IsMultiLine() && value.size() > FMaxLength) {
        // Typing beyond the limit is refused.
        TWidgetUpdate guard(this);
        auto *edit = static_cast<QTextEdit *>(widget);
        const int cursor = edit->textCursor().position();
        edit->setPlainText(WidgetText());
        QTextCursor back = edit->textCursor();
        back.setPosition(std::min(cursor, int(edit->toPlainText().size())));
        edit->setTextCursor(back);
        return;
    }
    FModified = true;
    // FTextFromWidget tells TextChanged not to push this text back to the widget. The catch clears
    // the flag before rethrowing, so texts set later by code still reach the widget.
    FTextFromWidget = true;
    try {
        TControl::SetText(value);
    } catch (...) {
        FTextFromWidget = false;
        throw;
    }
    FTextFromWidget = false;
}

void TCustomEdit::widgetSelectionChanged()
{
    if (WidgetUpdating())
        return;
    QWidget *widget = NativeWidget();
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        if (line->hasSelectedText()) {
            FSelStart = line->selectionStart();
            FSelLength = int(line->selectedText().size());
        } else {
            FSelStart = line->cursorPosition();
            FSelLength = 0;
        }
    } else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
        const QString text = edit->toPlainText();
        const QTextCursor c = edit->textCursor();
        // Memo positions are converted: selecting "cd" in "ab\ncd" is 3..5 in the widget and gives
        // SelStart 4, SelLength 2.
        const int start = toFrameworkPos(text, c.selectionStart());
        const int end = toFrameworkPos(text, c.selectionEnd());
        FSelStart = start;
        FSelLength = end - start;
    }
}

void TCustomEdit::PushSelection()
{
    QWidget *widget = NativeWidget();
    if (!widget)
        return;
    TWidgetUpdate guard(this);
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        if (FSelLength > 0)
            line->setSelection(FSelStart, FSelLength);
        else
            line->setCursorPosition(FSelStart);
    } else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
        const QString text = edit->toPlainText();
        QTextCursor c = edit->textCursor();
        // Setting the start and then the end with KeepAnchor leaves the anchor at SelStart and the
        // caret at the end of the selection.
        c.setPosition(toWidgetPos(text, FSelStart));
        c.setPosition(toWidgetPos(text, FSelStart + FSelLength), QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }
}

void TCustomEdit::SetSelStart(int value)
{
    // SelStart is clamped to 0..Length and any selection is dropped: -5 gives 0, and 99 on "abc"
    // gives 3.
    FSelStart = std::clamp(value, 0, int(FText.size()));
    FSelLength = 0;
    PushSelection();
}

void TCustomEdit::SetSelLength(int value)
{
    // The length is clamped to the characters after SelStart: with SelStart 1 on "abc", a value of
    // 10 gives 2.
    FSelLength = std::clamp(value, 0, int(FText.size()) - FSelStart);
    PushSelection();
}

QString TCustomEdit::SelText() const
{
    return FText.mid(FSelStart, FSelLength);
}

void TCustomEdit::SetSelText(const QString &value)
{
    // The start is saved because SetText runs TextChanged, which resets the selection. Example:
    // "hello" with SelStart 1 and SelLength 3, replaced by "X", becomes "hXo", and the caret goes
    // to 2.
    const int start = FSelStart;
    SetText(FText.left(start) + value + FText.mid(start + FSelLength));
    FSelStart = start + int(value.size());
    FSelLength = 0;
    PushSelection();
}

void TCustomEdit::SelectAll()
{
    FSelStart = 0;
    FSelLength = int(FText.size());
    PushSelection();
}

void TCustomEdit::ClearSelection()
{
    SetSelText(QString());
}

void TCustomEdit::DoEnter()
{
    // Entering a single-line field from the keyboard selects its text.
    if (FAutoSelect && !IsMultiLine() && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        SelectAll();
    TNativeControl::DoEnter();
}

void TCustomEdit::SetCharCase(TEditCharCase value)
{
    if (FCharCase == value)
        return;
    FCharCase = value;
    SetText(cased(FText));
}

void TCustomEdit::SetHideSelection(bool value)
{
    if (FHideSelection == value)
        return;
    FHideSelection = value;
    if (QWidget *w = NativeWidget())
        ApplyColors(w);
}

void TCustomEdit::SetMaxLength(int value)
{
    FMaxLength = std::max(0, value);
    if (QWidget *w = NativeWidget())
        ConfigureWidget(w);
}

void TCustomEdit::SetPasswordChar(QChar value)
{
    if (FPasswordChar == value)
        return;
    // For a memo, changing PasswordChar can switch between multi-line and single-line, which needs
    // the other kind of widget, so the widget is recreated. Otherwise the existing widget is only
    // reconfigured.
    const bool multiBefore = IsMultiLine();
    FPasswordChar = value;
    if (multiBefore != IsMultiLine())
        RecreateWidget();
    else if (QWidget *w = NativeWidget())
        ConfigureWidget(w);
}

void TCustomEdit::SetReadOnly(bool value)
{
    FReadOnly = value;
    if (QWidget *w = NativeWidget())
        ConfigureWidget(w);
}

// ---------------------------------------------------------------------------------------------
TEdit::TEdit(TComponent *AOwner) : TCustomEdit(AOwner) {}

// ---------------------------------------------------------------------------------------------
TCustomMemo::TCustomMemo(TComponent *AOwner) : TCustomEdit(AOwner), FLines(new TMemoStrings(this))
{
    FAutoSize = false;
    SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

TStrings *TCustomMemo::Lines() const
{
    return FLines;
}

void TCustomMemo::SetLines(TStrings *value)
{
    FLines->Assign(value);
}

bool TCustomMemo::WantsKey(quint16 Key, TShiftState Shift) const
{
    if (!IsMultiLine())
        return TCustomEdit::WantsKey(Key, Shift);
    // For a multi-line memo: Tab only with WantTabs, Return with WantReturns or with Ctrl held,
    // Escape never, and every other key always.
    if (Key == VK_TAB)
        return FWantTabs;
    if (Key == VK_RETURN)
        return FWantReturns || Shift.testFlag(ssCtrl);
    return Key != VK_ESCAPE;
}

void TCustomMemo::ConfigureWidget(QWidget *widget)
{
    TCustomEdit::ConfigureWidget(widget);
    auto *edit = qobject_cast<QTextEdit *>(widget);
    if (!edit)
        return;
    edit->setLineWrapMode(FWordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    const bool horizontal = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    const bool vertical = FScrollBars == ssVertical || FScrollBars == ssBoth;
    edit->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    Qt::Alignment align = Qt::AlignLeft;
    if (FAlignment == taRightJustify)
        align = Qt::AlignRight;
    else if (FAlignment == taCenter)
        align = Qt::AlignHCenter;
    // The default text option aligns text yet to come, and the merge below aligns every existing
    // block. The merge edits the document, so it runs under the guard to keep it from counting as
    // typing.
    QTextOption option = edit->document()->defaultTextOption();
    option.setAlignment(align);
    edit->document()->setDefaultTextOption(option);
    TWidgetUpdate guard(this);
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(align);
    all.mergeBlockFormat(format);
}

void TCustomMemo::SetAlignment(TAlignment value)
{
    FAlignment = value;
    if (QWidget *w = NativeWidget())
        ConfigureWidget(w);
}

void TCustomMemo::SetScrollBars(TScrollStyle value)
{
    FScrollBars = value;
    if (QWidget *w = NativeWidget())
        ConfigureWidget(w);
}

void TCustomMemo::SetWordWrap(bool value)
{
    FWordWrap = value;
    if (QWidget *w = NativeWidget())
        ConfigureWidget(w);
}

void TCustomMemo::SetTransparent(bool value)
{
    if (FTransparent == value)
        return;
    FTransparent = value;
    if (QWidget *w = NativeWidget())
        ApplyColors(w);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
TMemo::TMemo(TComponent *AOwner) : TCustomMemo(AOwner) {}

KIV_REGISTER_CLASSES(TEdit, TMemo)

#include "moc_StdEdits.cpp"
