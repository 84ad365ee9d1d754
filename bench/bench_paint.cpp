// Painting a 1024 x 768 form with 50 controls over a picture into its back buffer: one full
// frame, and one small invalidated region. The target for the full frame is under 5 ms.
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/WindowHost.h"

#include <QLinearGradient>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A window-less control that recolours the pixels under it, as pressed buttons do.
class TRecolour : public TGraphicControl
{
public:
    using TGraphicControl::TGraphicControl;

protected:
    // Reads back what was already painted under the client rectangle, inverts it and writes it at
    // the control's origin, so the result depends on everything drawn beneath it first.
    void Paint() override
    {
        QImage under = Canvas()->ReadPixels(ClientRect());
        under.invertPixels();
        Canvas()->WritePixels(0, 0, under);
    }
};

// The page: a screenshot-like picture and 50 controls of the kinds tutorial pages use.
std::unique_ptr<TForm> makePage()
{
    auto form = std::make_unique<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetPosition(poDesigned);
    form->SetClientSize(1024, 768);

    // The shared pointer is copied into the OnPaint closure, so the picture outlives this function
    // for as long as the handler exists.
    auto picture = std::make_shared<QImage>(1024, 768, QImage::Format_RGB32);
    {
        // The painter lives in its own block so it has finished before the picture is drawn; the
        // last of the 40 bars starts at x = 20 + 39 * 25 = 995 and ends at 1017, inside the 1024
        // width.
        QPainter p(picture.get());
        QLinearGradient g(0, 0, 1024, 768);
        g.setColorAt(0, QColor(40, 90, 160));
        g.setColorAt(1, QColor(230, 230, 210));
        p.fillRect(picture->rect(), g);
        for (int i = 0; i < 40; ++i)
            p.fillRect(QRect(20 + i * 25, 40 + (i % 7) * 90, 22, 60), QColor(255 - i * 5, i * 6, 120));
    }
    // The handler captures the raw form pointer; returning the unique_ptr moves ownership but not
    // the form, so the pointer stays valid.
    TForm *f = form.get();
    form->OnPaint() = [f, picture](TObject *) {
        TCanvas *c = f->Canvas();
        c->DrawImage(0, 0, *picture);
    };

    // Ten columns of 100 px and five rows of 150 px; since 10 is a multiple of 5, each column
    // holds one kind, e.g. columns 2 and 7 are all TRecolour.
    for (int i = 0; i < 50; ++i) {
        const int x = 10 + (i % 10) * 100;
        const int y = 10 + (i / 10) * 150;
        switch (i % 5) {
        case 0: {
            auto *s = new TShape(f);
            s->SetParent(f);
            s->SetBounds(x, y, 90, 60);
            s->Brush()->SetStyle(bsClear);
            s->Pen()->SetWidth(3);
            s->Pen()->SetColor(RGB(245, 229, 0));
            break;
        }
        case 1: {
            auto *l = new TLabel(f);
            l->SetParent(f);
            l->SetBounds(x, y, 90, 40);
            l->SetAutoSize(false);
            l->SetWordWrap(true);
            l->SetTransparent(true);
            l->SetCaption(QStringLiteral("Klicken Sie auf die Schaltfläche %1").arg(i));
            break;
        }
        case 2: {
            auto *r = new TRecolour(f);
            r->SetParent(f);
            r->SetBounds(x, y, 60, 25);
            break;
        }
        case 3: {
            auto *p = new TPanel(f);
            p->SetParent(f);
            p->SetBounds(x, y, 90, 50);
            p->SetCaption(QStringLiteral("Panel %1").arg(i));
            break;
        }
        default: {
            auto *b = new TBevel(f);
            b->SetParent(f);
            b->SetBounds(x, y, 90, 50);
            break;
        }
        }
    }
    // The form is shown and updated once here, so the timed loops start from an already painted
    // buffer.
    form->Show();
    form->Update();
    return form;
}

void BM_FullFrame(benchmark::State &state)
{
    auto form = makePage();
    TWindowHost *host = form->Host();
    for (auto _ : state) {
        // The whole client area is invalidated each round, so PaintDirty repaints every control
        // and the picture.
        host->InvalidateBuffer(QRect(0, 0, 1024, 768));
        host->PaintDirty();
        benchmark::DoNotOptimize(host->Buffer().constBits());
    }
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

void BM_SmallRegion(benchmark::State &state)
{
    auto form = makePage();
    TWindowHost *host = form->Host();
    for (auto _ : state) {
        // This region touches TRecolour number 12 (i = 12: x 210, y 160, 60 x 25), so the
        // read-back path is part of the timing.
        host->InvalidateBuffer(QRect(200, 150, 50, 30));
        host->PaintDirty();
        benchmark::DoNotOptimize(host->Buffer().constBits());
    }
}
BENCHMARK(BM_SmallRegion)->Unit(benchmark::kMicrosecond);

} // namespace
