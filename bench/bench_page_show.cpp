// From a show request to the first complete paint of a 1024 x 768 page with a JPEG back
// picture and 40 controls, once the picture was loaded before. Target: under 16 ms (one frame
// at 60 Hz). Two such pages alternate, so every iteration is a real page change: a new page
// instance built through the component stream, shown, the old one released, and the frame's
// whole area painted into the window's buffer.
#include "controls/TopPicture.h"
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/WindowHost.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A photo-like picture: gradients and noise, so the JPEG is of realistic size.
QString writeBackPicture(const QString &folder)
{
    QImage image(1024, 768, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 1024, 768);
    gradient.setColorAt(0, QColor(30, 60, 120));
    gradient.setColorAt(1, QColor(230, 210, 160));
    p.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i)
        p.fillRect((i * 97) % 1000, (i * 53) % 740, 24, 24, QColor((i * 37) % 256, (i * 91) % 256, (i * 13) % 256));
    p.end();
    const QString name = folder + QStringLiteral("/back.jpg");
    image.save(name, "JPG", 85);
    return name;
}

TKivPage *makePage(const QString &name, const QString &picture)
{
    auto *page = new TKivTupPage(nullptr);
    page->SetName(name);
    page->SetKivName(name);
    page->SetBounds(0, 0, 1024, 768);
    page->BackPicture()->SetFileName(picture);
    for (int i = 0; i < 40; ++i) {
        const int left = 20 + (i % 8) * 120;
        const int top = 40 + (i / 8) * 140;
        if (i % 2 == 0) {
            auto *shape = new TShape(page);
            shape->SetName(QStringLiteral("Shape%1").arg(i));
            shape->SetBounds(left, top, 100, 60);
            shape->Brush()->SetColor(TColor(0x203040 * (i + 1) & 0xFFFFFF));
            shape->SetParent(page);
        } else {
            auto *label = new TLabel(page);
            label->SetName(QStringLiteral("Label%1").arg(i));
            label->SetBounds(left, top, 100, 20);
            label->SetCaption(QStringLiteral("Beschriftung %1").arg(i));
            label->SetParent(page);
        }
    }
    return page;
}

void BM_PageShow(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString picture = writeBackPicture(dir.path());
    TTreeNodes tree;
    TTreeNode *root = tree.AddChildObject(nullptr, QStringLiteral("Projekt"), nullptr);
    TKivPage *pages[2] = {makePage(QStringLiteral("A"), picture), makePage(QStringLiteral("B"), picture)};
    for (TKivPage *page : pages)
        page->AttachNode(tree.AddChildObject(root, page->KivName(), page));

    auto *form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 1024, 768);
    auto *frame = new TKivPlayerFrame(form);
    frame->SetParent(form);
    frame->SetTreeView(&tree);
    form->Show();

    auto showAndPaint = [&](TKivPage *page) {
        frame->ShowPageRequest(page);
        while (frame->Page() != page || !frame->PageInstance() || frame->Busy())
            QCoreApplication::processEvents();
        form->Host()->PaintDirty();
    };
    // Load both pictures once.
    showAndPaint(pages[0]);
    showAndPaint(pages[1]);

    int next = 0;
    for (auto _ : state) {
        showAndPaint(pages[next]);
        next = 1 - next;
    }
    delete form;
    for (TKivPage *page : pages)
        delete page;
}
BENCHMARK(BM_PageShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
