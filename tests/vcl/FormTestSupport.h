#pragma once
// Helpers for tests that render small forms headless and look at their pixels.
#include "vcl/Filer.h"
#include "vcl/Forms.h"
#include "vcl/GraphicsColors.h"
#include "vcl/ObjectText.h"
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

// The colour as an opaque pixel value.
inline QRgb rgbOf(TColor c)
{
    return ColorToQColor(c).rgb() | 0xFF000000u;
}

inline QWindow *windowOf(TControl *form)
{
    return form->Host()->windowHandle();
}

// A control of class T on the form at the given place.
template <class T>
T *place(TForm *form, int l, int t, int w, int h)
{
    auto *c = new T(form);
    c->SetParent(form);
    c->SetBounds(l, t, w, h);
    return c;
}

// The component as it would be stored, in the readable text form.
inline QString textForm(TComponent *c)
{
    return QString::fromUtf8(ObjectBinaryToText(ComponentToBytes(c)));
}

} // namespace kivtest
