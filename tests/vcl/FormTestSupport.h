#pragma once
// Helpers for tests that render small forms headless and look at their pixels.
#include "vcl/Forms.h"
#include "vcl/WindowHost.h"

#include "support/QtPrinters.h"

#include <QWindow>

namespace kivtest {

// A borderless form of the given client size, shown on the offscreen screen.
inline TForm *makeShownForm(int width, int height, TColor color = clWhite)
{
    auto *form = new TForm();
    form->SetBorderStyle(bsNone);
    form->SetPosition(poDesigned);
    form->SetBounds(0, 0, width, height);
    form->SetColor(color);
    form->Show();
    return form;
}

// The form's buffer painted up to date.
inline const QImage &painted(TControl *control)
{
    control->Update();
    return control->Host()->Buffer();
}

inline TColor pixelAt(TControl *form, int x, int y)
{
    return QRgbToColor(painted(form).pixel(x, y));
}

inline QWindow *windowOf(TControl *form)
{
    return form->Host()->windowHandle();
}

} // namespace kivtest
