#pragma once
// Stand-in classes for the tests of the object layer (a control with a tutorial object, a page
// that holds controls) and a byte builder that writes component streams, blocks, tree files
// and library files by hand, independently of the program's own writer.
#include "objects/KivObjects.h"
#include "support/StreamBytes.h"
#include "vcl/Classes.h"

#include <QByteArray>
#include <QString>

using kivtest::Bytes;

// A control with the properties the tests copy, link and protect.
class TTestControl : public TComponent, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_CLASSINFO("default:Left", "0")
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("default:Width", "10")
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("default:Color", "0")
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_CLASSINFO("default:Visible", "True")
    Q_PROPERTY(KivTypes::TKivAudioMode Mode READ Mode WRITE SetMode)
    Q_CLASSINFO("default:Mode", "tamAudioText")
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(TStrings *Lines READ Lines WRITE SetLines)
    Q_PROPERTY(TComponent *Buddy READ Buddy WRITE SetBuddy)
public:
    explicit TTestControl(TComponent *AOwner = nullptr);

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    int Left() const { return FLeft; }
    void SetLeft(int v) { FLeft = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    int Color() const { return FColor; }
    void SetColor(int v) { FColor = v; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    TKivAudioMode Mode() const { return FMode; }
    void SetMode(TKivAudioMode v) { FMode = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    TStrings *Lines() const { return FLines; }
    void SetLines(TStrings *v) { FLines->Assign(v); }
    TComponent *Buddy() const { return FBuddy; }
    void SetBuddy(TComponent *v) { FBuddy = v; }

private:
    TKivObject *FKivObject;
    int FLeft = 0;
    int FWidth = 10;
    int FColor = 0;
    QString FCaption;
    bool FVisible = true;
    TKivAudioMode FMode = tamAudioText;
    double FRatio = 0;
    TStrings *FLines;
    TComponent *FBuddy = nullptr;
};

// A script host with a script text, standing in for the scripting layer's host class.
class TTestScripter : public TComponent, public IKivScriptHost
{
    Q_OBJECT
    Q_PROPERTY(QString Script READ Script WRITE SetScript)
public:
    using TComponent::TComponent;
    QString Script() const { return FScript; }
    void SetScript(const QString &v) { FScript = v; }
    bool IsScriptEmpty() const override { return FScript.trimmed().isEmpty(); }

private:
    QString FScript;
};

// A page: a component whose owned components are its controls. Registered under its own name
// and as "TKivPage" (the holder page of control items).
class TTestPage : public TComponent, public IKivObjectHolder, public IKivTreeNodeData
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(QString KivName READ KivName WRITE SetKivName)
public:
    explicit TTestPage(TComponent *AOwner = nullptr);

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }
    QString KivName() const { return FKivName; }
    void SetKivName(const QString &v) { FKivName = v; }
    void AttachNode(TTreeNode *Node) override { FNode = Node; }
    TTreeNode *Node() const { return FNode; }

private:
    TKivObject *FKivObject;
    QString FKivName;
    TTreeNode *FNode = nullptr;
};

// A page stream: "TPF0", a TTestPage of that name with a KivName, optionally a child control.
QByteArray pageStream(const QByteArray &className, const QByteArray &name, const QByteArray &kivName,
                      const QByteArray &childCaption = QByteArray());
