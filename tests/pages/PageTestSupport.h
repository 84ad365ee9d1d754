#pragma once
// Stand-ins for the tests of pages: a frame that records what pages ask of it, a control that
// records the page events it receives, and a builder of page trees.
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "vcl/ComCtrls.h"

#include "support/QtPrinters.h"

#include <QList>
#include <QPair>
#include <memory>
#include <ostream>

// A frame whose numbering counts every page of its tree (no play modes) and which records show
// requests instead of building pages.
class TTestFrame : public TKivFrame
{
    Q_OBJECT
public:
    explicit TTestFrame(TComponent *AOwner = nullptr) : TKivFrame(AOwner) {}

    TTreeNodes *Tree = nullptr;
    TKivPage *Current = nullptr;
    TKivPlayMode Mode = tpmNormal;
    QList<TKivPage *> Requests;
    int RunStepsCalls = 0;
    struct Glide
    {
        int X, Y, CursorType;
    };
    QList<Glide> Glides;

    TTreeNodes *TreeView() const override { return Tree; }
    TKivPage *Page() const override { return Current; }
    int PageIndex() const override
    {
        for (int n = 1; n <= PageCount(); ++n)
            if (VisiblePage(n) == Current)
                return n;
        return 0;
    }
    void SetPageIndex(int Value) override
    {
        if (TKivPage *page = VisiblePage(Value))
            ShowPageRequest(page);
    }
    int PageCount() const override
    {
        int count = 0;
        for (int i = 0; Tree && i < Tree->Count(); ++i)
            count += qobject_cast<TKivPage *>(Tree->Item(i)->Data()) ? 1 : 0;
        return count;
    }
    TKivPage *VisiblePage(int Number) const override
    {
        int count = 0;
        for (int i = 0; Tree && i < Tree->Count(); ++i) {
            auto *page = qobject_cast<TKivPage *>(Tree->Item(i)->Data());
            if (page && ++count == Number)
                return page;
        }
        return nullptr;
    }
    TKivPlayMode PlayMode() const override { return Mode; }
    void SetPlayMode(TKivPlayMode Value) override
    {
        if (Value != tpmDefault)
            Mode = Value;
    }
    void ShowPageRequest(TKivPage *P) override
    {
        Requests.append(P);
        Current = P;
    }
    void RunSteps() override { ++RunStepsCalls; }
    void MoveCursorTo(int X, int Y, const TKivDoneProc &Done, int CursorType) override
    {
        Glides.append({X, Y, CursorType});
        if (Done)
            Done();
    }
};

// Records every page event it receives; answers Result for the codes in Claim.
class TNotifyRecorder : public TGraphicControl
{
    Q_OBJECT
public:
    explicit TNotifyRecorder(TComponent *AOwner = nullptr) : TGraphicControl(AOwner) {}
    QList<QPair<int, int>> Events; // (code, argument)
    QList<QObject *> Senders;
    QList<int> Claim;
    // Called for each event (after recording).
    std::function<void(int Code)> OnEvent;

    QList<int> Codes() const
    {
        QList<int> codes;
        for (const auto &e : Events)
            codes << e.first;
        return codes;
    }

    void Dispatch(TMessage &Message) override
    {
        if (Message.Msg == PAGE_NOTIFY) {
            const int code = Message.LParamLo();
            Events.append({code, Message.LParamHi()});
            Senders.append(reinterpret_cast<QObject *>(Message.WParam));
            if (Claim.contains(code))
                Message.Result = 1;
            if (OnEvent)
                OnEvent(code);
            return;
        }
        TGraphicControl::Dispatch(Message);
    }
};

// A windowed recorder (its own children follow it in the broadcast).
class TWinNotifyRecorder : public TCustomControl
{
    Q_OBJECT
public:
    explicit TWinNotifyRecorder(TComponent *AOwner = nullptr) : TCustomControl(AOwner) {}
    QList<int> Codes;
    std::function<void()> OnEvent;
    void Dispatch(TMessage &Message) override
    {
        if (Message.Msg == PAGE_NOTIFY) {
            Codes << Message.LParamLo();
            if (OnEvent)
                OnEvent();
            return;
        }
        TCustomControl::Dispatch(Message);
    }
};

// A page tree: each entry adds a page at a level below the last page of the level above.
struct TTreeBuilder
{
    std::unique_ptr<TTreeNodes> Nodes = std::make_unique<TTreeNodes>();
    QList<TKivPage *> Pages;

    ~TTreeBuilder()
    {
        Nodes.reset();
        qDeleteAll(Pages);
    }

    TKivPage *Add(int Level, const QString &Name, const QString &Key = QString(), TKivPageType Type = ptPage)
    {
        TTreeNode *parent = nullptr;
        if (Level > 0) {
            for (int i = Nodes->Count() - 1; i >= 0; --i) {
                if (Nodes->Item(i)->Level() == Level - 1) {
                    parent = Nodes->Item(i);
                    break;
                }
            }
        }
        auto *page = new TKivPage();
        page->SetKeyName(Key);
        TTreeNode *node = Nodes->AddChildObject(parent, Name, page);
        page->SetNode(node);
        page->SetKivName(Name);
        page->SetPageType(Type);
        Pages.append(page);
        return page;
    }
    TKivPage *Page(const QString &Name) const
    {
        for (TKivPage *p : Pages)
            if (p->KivName() == Name)
                return p;
        return nullptr;
    }
};
