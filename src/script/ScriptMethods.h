#pragma once
// Methods scripts call on the player's objects besides their published properties and
// invokable methods: the framework's control methods (Show, SetBounds, SetFocus, ...) and the
// tutorial objects' operations behind their interfaces (actions, exercise values, steps, media).
// Every name is offered on every script object; calling it on an object whose class has no
// such method is a script error naming the method and the class.
#include <QJSValue>
#include <QString>
#include <QStringList>
#include <functional>

class QJSEngine;
class QObject;

using TScriptMethod = std::function<QJSValue(QJSEngine &Engine, QObject *Object, const QJSValueList &Args)>;

// The names of all such methods, each once.
QStringList ScriptMethodNames();

// The method Name of Object's class, or an empty function when it has none. Where several
// classes of Object's ancestry define one, the most specific applies.
TScriptMethod FindScriptMethod(QObject *Object, const QString &Name);
