#include "shell/LearnerStateDump.h"

#include "shell/KivProject.h"
#include "controls/KivButton.h"
#include "controls/KivGauges.h"
#include "text/Text.h"
#include "vcl/Forms.h"
#include "vcl/WindowHost.h"

#include <QMetaEnum>
#include <QMetaProperty>

namespace {

TLearnerRecordDump &learnerRecordDump()
{
    static TLearnerRecordDump dump;
    return dump;
}

QString modeName(TKivPlayMode mode)
{
    switch (mode) {
    case tpmPresentation: return QStringLiteral("presentation");
    case tpmExercise: return QStringLiteral("exercise");
    case tpmSolution: return QStringLiteral("solution");
    case tpmNormal: return QStringLiteral("normal");
    case tpmDefault: break;
    }
    return QStringLiteral("default");
}

// One line: line breaks and tabs of a caption become visible escapes.
QString oneLine(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
}

// The Caption, else the Text of a control, as it is stored.
QString sourceText(const QObject *control)
{
    for (const char *name : {"Caption", "Text"}) {
        const int index = control->metaObject()->indexOfProperty(name);
        if (index < 0)
            continue;
        const QVariant value = control->metaObject()->property(index).read(control);
        if (value.canConvert<QString>() && !value.toString().isEmpty())
            return value.toString();
    }
    return {};
}

// The text as the learner reads it: values put in, markup resolved, key caps by their names.
QString shownText(const TControl *control)
{
    if (const auto *text = qobject_cast<const TText *>(control))
        return text->ShownText();
    if (const auto *gauge = qobject_cast<const TKivGauge *>(control))
        return gauge->ShownText();
    if (const auto *button = qobject_cast<const TKivButton *>(control))
        return button->ShownText();
    return sourceText(control);
}

// Visible by its flag and still not on the screen: a key-only button, or a control put wholly
// outside its parent (as a narration clip without buttons is).
bool offScreen(const TControl *control, const TWinControl *parent)
{
    if (const auto *button = qobject_cast<const TKivButton *>(control); button && button->ButtonStyle() == bdsKeyOnly)
        return true;
    // Edges count as inside: components without a size of their own sit at 0,0 and carry values.
    return control->Left() + control->Width() < 0 || control->Top() + control->Height() < 0
        || control->Left() > parent->ClientWidth() || control->Top() > parent->ClientHeight();
}

void describeValues(const QString &name, QObject *control, QStringList &lines)
{
    auto *item = Supports<IKivExerciseItem>(control);
    if (!item)
        return;
    const QMetaEnum types = QMetaEnum::fromType<TKivExpertItemType>();
    const TKivExpertItemTypes kinds = item->GetItemTypes();
    for (int i = 0; i < types.keyCount(); ++i) {
        const auto type = TKivExpertItemType(types.value(i));
        if (type == tetUnknown || !kinds.Contains(type))
            continue;
        QVariant value;
        item->GetItemValue(type, value);
        lines << QStringLiteral("value %1.%2: %3").arg(name, QString::fromLatin1(types.key(i)).mid(3), oneLine(value.toString()));
    }
}

// Visible controls below Parent, depth first in child order; names are joined with "." below
// the top so that equal names in different containers stay apart.
void describeControls(TWinControl *Parent, const TWinControl *Origin, const QString &prefix, QStringList &lines)
{
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl *control = Parent->Controls(i);
        if (!control || !control->Visible() || offScreen(control, Parent))
            continue;
        const QString name = prefix + (control->Name().isEmpty() ? QStringLiteral("(%1)").arg(i) : control->Name());
        const QPoint at = Parent->BufferClientOrigin() - Origin->BufferClientOrigin() + QPoint(control->Left(), control->Top());
        QString line = QStringLiteral("control %1: %2 %3,%4,%5,%6")
                           .arg(name, QString::fromLatin1(control->metaObject()->className()))
                           .arg(at.x()).arg(at.y()).arg(control->Width()).arg(control->Height());
        const QString text = shownText(control);
        if (!text.isEmpty())
            line += QStringLiteral(" \"%1\"").arg(oneLine(text));
        // Where the screen differs from what is stored, the stored text follows.
        if (const QString source = sourceText(control); !source.isEmpty() && source != text)
            line += QStringLiteral(" source \"%1\"").arg(oneLine(source));
        // Check boxes and radio buttons show their state.
        if (const int checked = control->metaObject()->indexOfProperty("Checked"); checked >= 0)
            line += control->metaObject()->property(checked).read(control).toBool() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        // The control a keyboard user has reached with Tab.
        if (const TWindowHost *host = control->Host(); host && host->KeyFocus() == control)
            line += QStringLiteral(" <focus>");
        lines << line;
        describeValues(name, control, lines);
        if (auto *container = qobject_cast<TWinControl *>(control))
            describeControls(container, Origin, name + u'.', lines);
    }
}

} // namespace

QStringList DescribeLearnerState(TKivPlayer *Player)
{
    QStringList lines;
    TKivPlayerFrame *frame = Player ? Player->Frame() : nullptr;
    TKivPage *page = Player ? Player->CurrentPage() : nullptr;
    if (!frame || !page) {
        lines << QStringLiteral("page: -");
        return lines;
    }
    lines << QStringLiteral("page: %1 (%2/%3)").arg(page->KivName()).arg(frame->PageIndex()).arg(frame->PageCount());
    lines << QStringLiteral("mode: %1").arg(modeName(frame->PlayMode()));
    describeControls(page, page, QString(), lines);
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm *form = Screen->CustomForms(i);
        if (!form || form == Player || !form->Visible() || form->Parent())
            continue;
        QString line = QStringLiteral("window %1: %2").arg(form->Name(), QString::fromLatin1(form->metaObject()->className()));
        if (!form->Caption().isEmpty())
            line += QStringLiteral(" \"%1\"").arg(oneLine(form->Caption()));
        lines << line;
        describeControls(form, form, form->Name() + u'.', lines);
    }
    if (learnerRecordDump())
        lines << learnerRecordDump()();
    return lines;
}

void SetLearnerRecordDump(TLearnerRecordDump Dump)
{
    learnerRecordDump() = std::move(Dump);
}
