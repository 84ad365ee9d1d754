// The frame's action table and the look-ups around it; the rest of the frame is KivFrame.cpp.
#include "KivFrame.h"

#include "pages/KivContainer.h"
#include "pages/KivPageWindow.h"
#include "vcl/ComCtrls.h"


namespace {

// The position of each name is its action id, which GetActionParamsClass and ExecuteAction switch
// on: 0 navigation, 1 mode swap, 2 next by page link, 3 next by page key. Action 1 has no
// parameters class.
const char *const frameActionNames[] = {
    "Navigation",
    "Wechsel Übungsmodus <-> Lösungsmodus",
    "Nav-Next/Seite",
    "Nav-Next/Seitentyp",
};

// The page number a navigation asks for; NavPage counts by its low seven bits.
int navigationTarget(const TKivFrame *Frame, int NavPage)
{
    // Values that differ only above the low seven bits pick the same direction, and unknown values
    // fall back to page 1. Results are not clamped: fgpPrev on page 1 gives 0 and fpgNext on the
    // last page gives PageCount + 1.
    switch (NavPage & 0x7F) {
    case fgpFirst:
        return 1;
    case fgpPrev:
        return Frame->PageIndex() - 1;
    case fpgNext:
        return Frame->PageIndex() + 1;
    case fgpLast:
        return Frame->PageCount();
    case fgpRepeat:
        return Frame->PageIndex();
    default:
        return 1;
    }
}

} // namespace

QString KivFrameActionNames()
{
    QStringList quoted;
    // Each name is quoted so that names holding spaces or symbols stay whole as comma text, for
    // example "Navigation", "Nav-Next/Seite".
    for (const char *name : frameActionNames)
        quoted << QLatin1Char('"') + QString::fromUtf8(name) + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

void TKivFrame::GetActionNames(TStrings *Names)
{
    if (Names)
        Names->SetCommaText(KivFrameActionNames());
}

TPersistentClass TKivFrame::GetActionParamsClass(int ActionId)
{
    switch (ActionId) {
    case 0:
        return &TKivFrame_NavPage_Params::staticMetaObject;
    case 2:
        return &TKivFrame_NavNextPage_Params::staticMetaObject;
    case 3:
        return &TKivFrame_NavNextPageKey_Params::staticMetaObject;
    default:
        return nullptr;
    }
}

bool TKivFrame::ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly)
{
    TTreeNodes *tree = TreeView();
    // Without a tree, or with an empty one, every action answers false, including test-only calls.
    if (!tree || tree->Count() == 0)
        return false;
    switch (ActionId) {
    case 0: {
        auto *params = qobject_cast<TKivFrame_NavPage_Params *>(Params);
        if (!params)
            return false;
        const int target = navigationTarget(this, params->NavPage());
        // possible only reports whether the target lies in 1..PageCount of the old numbering; when
        // not testing, the mode and index are set either way.
        const bool possible = target >= 1 && target <= PageCount();
        if (!TestOnly) {
            // The number was found in the old mode; it is resolved in the new one.
            SetPlayMode(params->PlayMode());
            SetPageIndex(target);
        }
        return possible;
    }
    case 1:
        if (!TestOnly) {
            // Any mode but exercise, solution included, switches to exercise. The jump goes to the
            // nearest question page at or before the current number in the new mode, else to page
            // 1, and the action always answers true.
            SetPlayMode(PlayMode() == tpmExercise ? tpmSolution : tpmExercise);
            const int question = QuestionPageIndex();
            SetPageIndex(question > 0 ? question : 1);
        }
        return true;
    case 2:
    case 3: {
        // Before the last page, both actions are plain next-page navigation in the effective mode,
        // and their page link or key is not used.
        if (PageIndex() < PageCount()) {
            TKivFrame_NavPage_Params next;
            next.SetNavPage(fpgNext);
            next.SetPlayMode(PlayMode());
            return ExecuteAction(0, &next, TestOnly);
        }
        // At the last page the frame that shows the page holding this frame takes over.
        TKivPage *holder = GetParentPage(this);
        TKivPage *target = nullptr;
        if (holder) {
            // The parameters class must match the action id; a mismatch leaves target null and the
            // action answers false.
            if (auto *p = qobject_cast<TKivFrame_NavNextPage_Params *>(Params); p && ActionId == 2)
                target = holder->GetPageName(p->PageLink());
            else if (auto *k = qobject_cast<TKivFrame_NavNextPageKey_Params *>(Params); k && ActionId == 3)
                target = holder->GetPageKey(k->PageKey(), k->SearchModel(), k->Levels());
        }
        TKivFrame *outer = holder ? GetParentFrame(holder) : nullptr;
        if (!outer || !target)
            return false;
        if (!TestOnly)
            outer->ShowPageRequest(target);
        return true;
    }
    default:
        return false;
    }
}

bool TKivFrame::Navigate(TKivFrameNavPage NavPage)
{
    TKivFrame_NavPage_Params params;
    params.SetNavPage(NavPage);
    params.SetPlayMode(tpmDefault);
    return ExecuteAction(0, &params, false);
}

int TKivFrame::QuestionPageIndex() const
{
    for (int n = PageIndex(); n >= 1; --n) {
        TKivPage *page = VisiblePage(n);
        if (!page)
            continue;
        for (int i = 0; i < page->ControlCount(); ++i)
            if (IsQuestionWindow(page->Controls(i)))
                return n;
    }
    return 0;
}

TKivFrame *GetParentFrame(const TControl *Control)
{
    return static_cast<TKivFrame *>(FindEnclosing(Control, &TKivFrame::staticMetaObject));
}

bool IsQuestionWindow(const QObject *Control)
{
    const auto *window = qobject_cast<const TKivPageWindow *>(Control);
    return window && window->KivType() == pwtQuestion;
}
