#pragma once
// Keyboard users go to the next or previous page with the arrow keys and Page Down/Up, but only
// where the page itself offers it: the key clicks the page's own visible, enabled button whose
// action moves its frame forward (or back), so the project's rules, and what the learner
// record sees, are the same as for a click with the mouse.
#include "vcl/Controls.h"

class TKivPage;

// The control on Page a learner clicks to go to the next (Forward) or previous page, or null
// when the page offers none.
TControl *PageNavigationControl(const TKivPage *Page, bool Forward);

// Right, Down and Page Down go forward, Left, Up and Page Up back (without Shift, Ctrl or Alt);
// true when Key was one of them and the page had a control that took the click.
bool NavigateByKey(TKivPage *Page, quint16 Key, TShiftState Shift);
