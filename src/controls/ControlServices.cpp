#include "controls/ControlServices.h"

TKivControlServices &ControlServices()
{
    static TKivControlServices services;
    return services;
}

void ClearPageFeedback(TControl *Control)
{
    if (Control && ControlServices().ClearFeedback)
        ControlServices().ClearFeedback(Control);
}

void PostPerform(TControl *Control, unsigned Msg)
{
    if (!Control)
        return;
    if (ControlServices().PostPerform)
        ControlServices().PostPerform(Control, Msg);
    else
        PostMessage(Control, Msg);
}

void FocusPlayerWindow()
{
    if (ControlServices().FocusPlayer)
        ControlServices().FocusPlayer();
}
