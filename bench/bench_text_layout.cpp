// Laying out and painting a formatted text of 2,000 characters (bold runs, links and key caps)
// in a text control of 600 x 500 pixels: the whole text is laid out at every paint, and one
// paint must stay well under 1 ms.
#include "text/Text.h"
#include "vcl/Forms.h"
#include "vcl/WindowHost.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QString tutorialText(int Length)
{
    const QString sentence = QStringLiteral(
        "Klicken Sie auf *Datei* und dann auf &(GOTOPAGE:Speichern)Speichern unter&, oder drücken "
        "Sie [Strg]+[S]. Der Dialog zeigt den Ordner, in dem die Datei zuletzt lag. ");
    QString text;
    while (text.size() < Length)
        text += sentence;
    return text.left(Length);
}

struct TextPage
{
    std::unique_ptr<TForm> Form;
    TText *Text;
    explicit TextPage(const QString &Source)
        : Form(std::make_unique<TForm>())
    {
        Form->SetBorderStyle(bsNone);
        Form->SetPosition(poDesigned);
        Form->SetClientSize(640, 540);
        Text = new TText(Form.get());
        Text->SetParent(Form.get());
        Text->SetBounds(20, 20, 600, 500);
        Text->SetCaption(Source);
        Form->Show();
        Form->Update();
    }
    void Paint()
    {
        TWindowHost *host = Form->Host();
        host->InvalidateBuffer(QRect(20, 20, 600, 500));
        host->PaintDirty();
        benchmark::DoNotOptimize(host->Buffer().constBits());
    }
};

// Repaints of the same text: what happens while a page is shown.
void BM_Repaint2000(benchmark::State &state)
{
    TextPage page(tutorialText(2000));
    for (auto _ : state)
        page.Paint();
}
BENCHMARK(BM_Repaint2000)->Unit(benchmark::kMicrosecond);

// A value in the text changes at every paint: the changed words are measured and shaped again.
void BM_NewText2000(benchmark::State &state)
{
    TextPage page(tutorialText(2000));
    int round = 0;
    for (auto _ : state) {
        page.Text->SetCaption(tutorialText(2000).replace(QStringLiteral("Datei"), QString::number(++round)));
        page.Paint();
    }
}
BENCHMARK(BM_NewText2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
