/*
 * Replaces "{=expression}" placeholders in texts with current values. SubstituteText finds each
 * "{=...}" pair and passes the inner text to the caller's resolver or to ResolveValue.
 * ResolveValue upper-cases the expression and answers PAGECAPTION through the installed page-node
 * lookup. For any other expression it moves along the dotted path one part at a time with step()
 * and reads the last part as a property's text. Both lookups are function-local statics that
 * higher layers fill through SetPageNodeSource and SetProjectDefaultSource; until then they are
 * empty, and the expressions that need them stay in the "?" form.
 */
#include "objects/ValueSubstitution.h"

#include "objects/KivActions.h"
#include "objects/KivObjects.h"
#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"
#include "vcl/TypInfo.h"

#include <QRegularExpression>

namespace {

// A function-local static is constructed on first use, so an installer that runs during static
// initialisation of another file still finds a constructed object.
TPageNodeSource &pageNodeSource()
{
    static TPageNodeSource source;
    return source;
}

TProjectDefaultSource &projectDefaultSource()
{
    static TProjectDefaultSource source;
    return source;
}

const QString PageCaption = QStringLiteral("PAGECAPTION");
// A broken tree could make the walk up endless.
constexpr int MaxTreeDepth = 4096;

// "PAGECAPTIONn": the caption n levels above the page's node; empty optional when unresolved.
std::optional<QString> pageCaption(TControl *Control, const QString &Expression)
{
    TComponent *page = ActionPageOf(Control);
    const TPageNodeSource &nodeOf = pageNodeSource();
    if (!page || !nodeOf)
        return std::nullopt;
    TTreeNode *node = nodeOf(page);
    bool ok = false;
    // The digits after "PAGECAPTION" give the number of levels: "PAGECAPTION2" gives 2. Plain
    // "PAGECAPTION" has no digits, so toInt fails and the level is 0, the page's own node. Text
    // that is not a number, and negative values, also give 0.
    int levels = Expression.mid(PageCaption.size(), 15).toInt(&ok);
    if (!ok || levels < 0)
        levels = 0;
    // Stops early when the root is passed (node becomes null); that case is unresolved below.
    for (int i = 0; node && i < levels && i < MaxTreeDepth; ++i)
        node = node->Parent();
    // A level count at or above the cap is unresolved rather than answered with the node where the
    // walk stopped.
    if (!node || levels >= MaxTreeDepth)
        return std::nullopt;
    return node->Text();
}

// A component called Name near Component: owned by it, by its owner, by its outermost host
// control, or by the outermost host of that host's owner.
TComponent *componentNear(TComponent *Component, const QString &Name)
{
    // The search order is fixed and the first match wins, so a name owned by the component hides
    // the same name further out.
    if (TComponent *found = Component->FindComponent(Name))
        return found;
    if (TComponent *owner = Component->Owner())
        if (TComponent *found = owner->FindComponent(Name))
            return found;
    // Only controls have host controls, so other components end the search after their owner.
    if (!qobject_cast<TControl *>(Component))
        return nullptr;
    TComponent *host = TopHost(Component);
    if (!host)
        return nullptr;
    if (TComponent *found = host->FindComponent(Name))
        return found;
    if (auto *hostOwner = qobject_cast<TControl *>(host->Owner()))
        if (TComponent *outer = TopHost(hostOwner))
            return outer->FindComponent(Name);
    return nullptr;
}

// One step of the path from Current by Name; null when the name leads nowhere.
QObject *step(QObject *Current, const QString &Name)
{
    // The keywords are tested before properties and component names, so a property or component
    // called SELF, OWNER or PAGE cannot be reached. The names are already upper-case here because
    // ResolveValue upper-cases the whole expression.
    if (Name == QLatin1StringView("SELF"))
        return Current;
    if (Name == QLatin1StringView("OWNER")) {
        auto *persistent = qobject_cast<TPersistent *>(Current);
        return persistent ? persistent->GetOwner() : nullptr;
    }
    if (Name == QLatin1StringView("PAGE"))
        if (auto *control = qobject_cast<TControl *>(Current))
            return ActionPageOf(control);
    // An object-valued property of that name takes precedence over a component of the same name.
    if (const TPropInfo *info = GetPropInfo(Current, Name); info && info->Kind == tkClass)
        return GetObjectProp(Current, info);
    if (auto *component = qobject_cast<TComponent *>(Current))
        return componentNear(component, Name);
    return nullptr;
}

} // namespace

void SetPageNodeSource(TPageNodeSource Source)
{
    pageNodeSource() = std::move(Source);
}

void SetProjectDefaultSource(TProjectDefaultSource Source)
{
    projectDefaultSource() = std::move(Source);
}

QString ResolveValue(TComponent *Component, const QString &Expression)
{
    // The unresolved answer is built first: " caption " becomes "?CAPTION", and that text is
    // returned on every path that fails.
    const QString expression = Expression.trimmed().toUpper();
    QString result = u'?' + expression;
    if (!Component)
        return result;
    // Only controls have a page. For any other component a PAGECAPTION expression falls through to
    // the path walk.
    if (expression.startsWith(PageCaption)) {
        if (auto *control = qobject_cast<TControl *>(Component))
            return pageCaption(control, expression).value_or(result);
    }
    const QStringList parts = expression.split(u'.');
    QObject *current = Component;
    // Every part except the last is a step, and the last part is the property to read. For
    // example, "OWNER.CAPTION" steps to the owner and then reads Caption from it.
    for (int i = 0; i + 1 < parts.size() && current; ++i) {
        current = step(current, parts.at(i));
        // The project-default keywords only apply when step finds nothing by that name. The rest
        // of the path is joined back together as the default's name: "PROJECTDEFAULT.A.B" asks for
        // "A.B". Current is then null, so the loop ends and this answer is returned (empty when no
        // lookup is installed).
        if (!current && (parts.at(i) == QLatin1StringView("PROJECTDEFAULT")
                         || parts.at(i) == QLatin1StringView("PROJECTPROPERTY"))) {
            const TProjectDefaultSource &defaults = projectDefaultSource();
            result = defaults ? defaults(parts.mid(i + 1).join(u'.')) : QString();
        }
    }
    if (!current)
        return result;
    // A property that throws while its text is read keeps the "?" answer.
    if (const TPropInfo *info = GetPropInfo(current, parts.last())) {
        try {
            return GetPropText(current, info);
        } catch (const std::exception &) {
            // A property that cannot be read stays unresolved.
        }
    }
    return result;
}

QString SubstituteText(TComponent *Component, const QString &Text, TValueResolver Resolver, void *UserData)
{
    static const QString open = QStringLiteral("{=");
    // Text without any "{=" is returned unchanged, without building a copy.
    qsizetype start = Text.indexOf(open);
    if (start < 0)
        return Text;
    QString result;
    qsizetype done = 0; // Text before this position is in result
    while (start >= 0) {
        const qsizetype from = start + open.size();
        // The first "}" after the opener closes the expression, so an expression can never contain
        // "}".
        const qsizetype close = Text.indexOf(u'}', from);
        // An opener without a closing brace ends the scan; the rest of the text, including that
        // opener, is copied as it is below.
        if (close < 0)
            break;
        const QString expression = Text.mid(from, close - from);
        // Example: in "{=A{=B}" the expression "A{=B" holds an opener, so the search moves on to
        // the inner "{=". "{=B}" is then replaced, and "{=A" is copied as text because done still
        // points before it.
        if (expression.contains(open)) {
            // Nested: the outer "{=" is text; the inner one is tried next.
            start = Text.indexOf(open, start + 1);
            continue;
        }
        // Copies the literal text between the previous placeholder and this one.
        result += QStringView(Text).mid(done, start - done);
        if (!expression.isEmpty())
            result += Resolver ? Resolver(UserData, Component, expression) : ResolveValue(Component, expression);
        // The search resumes after the closing brace in the original text, so values that were
        // inserted are never scanned.
        done = close + 1;
        start = Text.indexOf(open, done);
    }
    result += QStringView(Text).mid(done);
    return result;
}

TPersistentClass ClassFromComponentText(const QString &Text)
{
    // Commas count as separators too. "object Page1: TKivPage" splits into "object", "Page1:" and
    // "TKivPage"; the colon stays on the name, and the third word is the class.
    static const QRegularExpression separators(QStringLiteral("[ ,\\r\\n\\t]+"));
    const QStringList words = Text.trimmed().split(separators, Qt::SkipEmptyParts);
    if (words.size() < 3 || words.first().compare(QLatin1StringView("object"), Qt::CaseInsensitive) != 0)
        return nullptr;
    return GetClass(words.at(2));
}
