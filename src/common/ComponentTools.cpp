/*
 * Builds component names from free text, reports component errors in message boxes and sends the
 * page event message down a control tree. UniqueName rests on MakeIdentifier and on IsNameFree,
 * which looks the name up at every level of the owner chain. ShowComponentError picks the heading
 * and buttons, and ReportError is its warning form. BroadcastControlMessage fills one TMessage
 * that broadcastTo hands recursively to each control.
 */
#include "common/ComponentTools.h"

#include "vcl/Controls.h"

#include <QPointer>

QString MakeIdentifier(const QString &Text)
{
    QString result;
    result.reserve(Text.size());
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '-' || u == '_')
            result += QLatin1Char('_');
        else if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            result += c;
        else if (u >= '0' && u <= '9') {
            // A digit is dropped only while nothing has been added yet, so "3D Bild" gives
            // "D_Bild" but "-1" gives "_1".
            if (!result.isEmpty())
                result += c;
        } else if (u == u'Ä')
            result += QLatin1String("Ae");
        else if (u == u'Ö')
            result += QLatin1String("Oe");
        else if (u == u'Ü')
            result += QLatin1String("Ue");
        else if (u == u'ä')
            result += QLatin1String("ae");
        else if (u == u'ö')
            result += QLatin1String("oe");
        else if (u == u'ü')
            result += QLatin1String("ue");
        else if (u == u'ß')
            result += QLatin1String("ss");
    }
    return result;
}

bool IsNameFree(const TComponent *Component, const QString &Name)
{
    // A null Component skips the loop, so every name counts as free.
    for (const TComponent *c = Component; c; c = c->Owner())
        if (c->FindComponent(Name))
            return false;
    return true;
}

QString UniqueName(const TComponent *Component, const QString &Base, bool KeepPlain)
{
    const QString base = MakeIdentifier(Base);
    // An empty identifier never stays plain: "123" drops all its digits and yields "1".
    if (KeepPlain && !base.isEmpty() && IsNameFree(Component, base))
        return base;
    // The count has no upper bound and ends at the first free number.
    for (int i = 1;; ++i) {
        const QString name = base + QString::number(i);
        if (IsNameFree(Component, name))
            return name;
    }
}

int ShowComponentError(const QObject *Instance, const QString &Text, TMsgDlgType Type)
{
    QString heading;
    // A component is checked for first, so its name, not its class, heads the box.
    if (auto *component = qobject_cast<const TComponent *>(Instance))
        heading = QStringLiteral("Fehler in Komponente \"%1\":").arg(component->Name());
    else if (Instance)
        heading = QStringLiteral("Fehler in Klasse \"%1\":").arg(QString::fromLatin1(Instance->metaObject()->className()));
    const QString text = heading.isEmpty() ? Text : heading + QLatin1Char('\n') + Text;
    // Only a confirmation gets Yes, No and Cancel; every other type gets OK.
    const TMsgDlgButtons buttons = Type == mtConfirmation ? TMsgDlgButtons(mbYes | mbNo | mbCancel) : TMsgDlgButtons(mbOK);
    return MessageDlg(text, Type, buttons);
}

void ReportError(const QObject *Instance, const QString &Text)
{
    ShowComponentError(Instance, Text, mtWarning);
}

// ---------------------------------------------------------------------------------------------
bool IsShownFully(const TControl *Control)
{
    if (!Control)
        return false;
    for (const TControl *c = Control; c; c = c->Parent())
        if (!c->Visible())
            return false;
    return true;
}

namespace {

void broadcastTo(TWinControl *Parent, TMessage &Message)
{
    // The children are collected as QPointer before any message is sent. A receiver that frees or
    // adds controls therefore does not shift the loop. Freed controls turn null and are skipped,
    // and added ones are not visited.
    QList<QPointer<TControl>> children;
    children.reserve(Parent->ControlCount());
    for (int i = 0; i < Parent->ControlCount(); ++i)
        children.append(Parent->Controls(i));
    for (const QPointer<TControl> &child : children) {
        if (!child)
            continue;
        // Every receiver gets the same record, so Result holds whatever the last receiver wrote.
        child->Perform(Message);
        // A windowed child's own children are visited before its next sibling.
        if (auto *w = qobject_cast<TWinControl *>(child.data()))
            broadcastTo(w, Message);
    }
}

} // namespace

std::intptr_t BroadcastControlMessage(TWinControl *Origin, int Code, int Argument)
{
    // No origin: nothing is sent and 0 is returned.
    if (!Origin)
        return 0;
    TMessage message;
    message.Msg = PAGE_NOTIFY;
    message.WParam = WPARAM(Origin);
    message.LParam = MakeLParam(Code, Argument);
    broadcastTo(Origin, message);
    return message.Result;
}
