/*
 * Defines the constructors of the test control and test page, each making its tutorial object at
 * construction. It registers the test classes once, when the program's statics are set up, and
 * builds page streams with the byte builder.
 */
#include "ObjectsTestSupport.h"

TTestControl::TTestControl(TComponent *AOwner)
    : TComponent(AOwner), FKivObject(TKivObject::CreateFor(this)), FLines(new TStringList(this))
{
}

TTestPage::TTestPage(TComponent *AOwner) : TComponent(AOwner), FKivObject(TKivObject::CreateFor(this)) {}

namespace {
struct RegisterTestClasses
{
    RegisterTestClasses()
    {
        RegisterClasses<TTestControl, TTestPage>();
        // The aliases let the class names "TKivPage" and "TKivScripter" resolve to TTestPage and
        // TTestScripter.
        RegisterClassAlias(&TTestPage::staticMetaObject, QStringLiteral("TKivPage"));
        RegisterClass<TTestScripter>();
        RegisterClassAlias(&TTestScripter::staticMetaObject, QStringLiteral("TKivScripter"));
    }
} registerTestClasses;
} // namespace

QByteArray pageStream(const QByteArray &className, const QByteArray &name, const QByteArray &kivName,
                      const QByteArray &childCaption)
{
    Bytes b;
    b.signature().component(className, name);
    if (!kivName.isEmpty())
        b.prop("KivName").valStr(kivName);
    b.end();
    // The default argument is a null QByteArray, so the child is left out; an empty but non-null
    // caption still writes a child control with an empty Caption.
    if (!childCaption.isNull()) {
        b.component("TTestControl", "Control1").prop("Caption").valStr(childCaption).end().end();
    }
    b.end();
    return b;
}

#include "moc_ObjectsTestSupport.cpp"
