// Opening a large project the way the player starts one: a generated project of 5,000 pages,
// each with five controls of the player's own classes (two labels, a picture, a shape and a
// button linked to a library item), and its own library of 500 items, loaded through the
// start-up form (libraries, page tree, learner record) and its start page chosen.
//
// Counters: the time of the whole load, and the memory it adds: the peak resident size of a
// child process that loads the project, less that of one that loads an empty project.
// Targets: under 0.25 s, and under 40 MB added.
#include "common/StartState.h"
#include "controls/KivButton.h"
#include "controls/KivImage.h"
#include "objects/KivLibItems.h"
#include "objects/KivLibraries.h"
#include "objects/KivProjectTree.h"
#include "pages/KivContainer.h"
#include "projectfiles/KivLoader.h"
#include "projectfiles/KivStream.h"
#include "shell/KivProject.h"
#include "shell/PlayUnit.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int PageCount = 5000;
constexpr int ChapterCount = 50;
constexpr int ItemCount = 500;

void appendInt32(QByteArray &out, qint32 v)
{
    char buf[4];
    qToLittleEndian<qint32>(v, buf);
    out.append(buf, 4);
}

void appendTreeNode(QByteArray &out, const QString &caption, TComponent *component, qint32 children)
{
    const QByteArray name = caption.toLatin1();
    appendInt32(out, qint32(name.size()));
    out += name;
    out += ComponentBlockBytes(component);
    appendInt32(out, children);
}

void addPageControls(TKivPage *page, int number)
{
    auto *title = new TLabel(page);
    title->SetName(QStringLiteral("Titel"));
    title->SetBounds(30, 20, 400, 24);
    title->SetCaption(QStringLiteral("Seite %1: Einstellungen des Programms").arg(number));
    title->Font()->SetHeight(-19);
    title->Font()->SetStyle(TFontStyles(fsBold));
    title->SetParent(page);

    auto *picture = new TKivImage(page);
    picture->SetName(QStringLiteral("Bild"));
    picture->SetBounds(30, 60, 300, 200);
    TBitmap bitmap(16, 16);
    bitmap.Canvas()->Brush()->SetColor(TColor(0x102030 * (number % 7 + 1) & 0xFFFFFF));
    bitmap.Canvas()->FillRect(TRect(0, 0, 16, 16));
    picture->Picture()->Assign(&bitmap);
    picture->SetParent(page);

    auto *frame = new TShape(page);
    frame->SetName(QStringLiteral("Rahmen"));
    frame->SetBounds(20, 50, 320, 220);
    frame->Brush()->SetStyle(bsClear);
    frame->Pen()->SetColor(clRed);
    frame->Pen()->SetWidth(3);
    frame->SetParent(page);

    auto *hint = new TLabel(page);
    hint->SetName(QStringLiteral("Hinweis"));
    hint->SetBounds(360, 60, 300, 60);
    hint->SetWordWrap(true);
    hint->SetCaption(QStringLiteral("Klicken Sie auf die markierte Stelle, um fortzufahren."));
    hint->SetParent(page);

    auto *next = new TKivButton(page);
    next->SetName(QStringLiteral("Weiter"));
    next->SetBounds(600, 520, 120, 30);
    const int item = (number * 7) % ItemCount;
    next->GetKivObject()->SetLibCompName(QStringLiteral("Vorlage%1#%1").arg(item));
    next->SetParent(page);
}

// The project root, then 50 chapters of 100 pages: each chapter's first page holds the other 99.
QByteArray makeTree()
{
    QByteArray out;
    appendInt32(out, 1);
    TKivProject project;
    project.SetName(QStringLiteral("Project"));
    appendTreeNode(out, QStringLiteral("Projekt"), &project, ChapterCount);
    int number = 0;
    for (int c = 0; c < ChapterCount; ++c) {
        for (int p = 0; p < PageCount / ChapterCount; ++p) {
            ++number;
            TKivTupPage page;
            page.SetName(QStringLiteral("Seite%1").arg(number));
            page.SetID(number);
            page.SetKivName(QStringLiteral("Seite %1").arg(number));
            page.SetKeyName(QStringLiteral("K%1").arg(number));
            page.SetBounds(0, 0, 800, 600);
            page.SetColor(clWhite);
            addPageControls(&page, number);
            appendTreeNode(out, page.KivName(), &page, p == 0 ? PageCount / ChapterCount - 1 : 0);
        }
    }
    return out;
}

// A tree of the project root and one empty page: what the memory of the large one is set against.
QByteArray makeEmptyTree()
{
    QByteArray out;
    appendInt32(out, 1);
    TKivProject project;
    project.SetName(QStringLiteral("Project"));
    appendTreeNode(out, QStringLiteral("Projekt"), &project, 1);
    TKivTupPage page;
    page.SetName(QStringLiteral("Seite1"));
    page.SetKivName(QStringLiteral("Seite 1"));
    appendTreeNode(out, page.KivName(), &page, 0);
    return out;
}

// Buttons in 10 folders, each a button of its own caption, protected against changes of it.
QByteArray makeLibrary(int items)
{
    TKivWriter writer;
    writer.WriteSignature();
    writer.WriteString(QString());
    writer.WriteInteger(LibFormatWithFolders);
    TKivLibrary library;
    library.SetName(QStringLiteral("Bibliothek"));
    writer.WriteDescendent(&library);
    writer.WriteListBegin();
    for (int i = 0; i < items; ++i) {
        writer.WriteString(QStringLiteral("Ordner%1").arg(i / 50));
        TComponent owner;
        auto *item = new TKivLibControl(&owner);
        item->SetKivName(QStringLiteral("Vorlage%1").arg(i));
        item->SetName(item->KivName());
        item->SetID(i);
        item->SetProtectedProps(QStringLiteral("Caption"));
        TKivTupPage holder;
        holder.SetName(QStringLiteral("LibPage"));
        auto *button = new TKivButton(&holder);
        button->SetName(QStringLiteral("Knopf"));
        button->SetBounds(10, 10, 120, 30);
        button->SetCaption(QStringLiteral("Vorlage %1").arg(i));
        button->SetParent(&holder);
        QByteArray source;
        const QByteArray block = ComponentBlockBytes(&holder);
        appendInt32(source, qint32(block.size()));
        item->ReadSource(source + block);
        item->SetLibObjClassName(QStringLiteral("TKivButton"));
        writer.WriteDescendent(item);
        writer.WriteListEnd();
    }
    writer.WriteListEnd();
    return writer.Data();
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

struct Project
{
    QTemporaryDir dir;
    QString large, empty;
    Project()
    {
        large = dir.filePath(QStringLiteral("Gross.tpj"));
        empty = dir.filePath(QStringLiteral("Leer.tpj"));
        writeFile(large, "[Libraries]\r\n");
        writeFile(dir.filePath(QStringLiteral("Gross.tup")), makeTree());
        writeFile(dir.filePath(QStringLiteral("Gross.tpl")), makeLibrary(ItemCount));
        writeFile(empty, "[Libraries]\r\n");
        writeFile(dir.filePath(QStringLiteral("Leer.tup")), makeEmptyTree());
        writeFile(dir.filePath(QStringLiteral("Leer.tpl")), makeLibrary(0));
    }
};

Project &project()
{
    static Project files;
    return files;
}

// A project loaded through a start-up form, with its start page chosen.
struct LoadedProject
{
    std::unique_ptr<TKivFileLoader> Loader;
    std::unique_ptr<TKivPlayerForm> Form;
    bool Complete = false;

    ~LoadedProject()
    {
        Form.reset();
        kiv::FileLoader = nullptr;
    }
};

// Complete when all pages and items came and the start page is the first page.
std::unique_ptr<LoadedProject> loadProject(const QString &fileName, int pages, int items)
{
    auto loaded = std::make_unique<LoadedProject>();
    loaded->Loader = std::make_unique<TKivFileLoader>(project().dir.path());
    kiv::FileLoader = loaded->Loader.get();
    loaded->Form = std::make_unique<TKivPlayerForm>(nullptr, QStringList(), true);
    TKivPlayerForm &form = *loaded->Form;
    if (form.LoadProject(fileName)) {
        TKivPage *start = form.ChooseStartPage();
        TKivLibrary *library = form.Libraries()->CurrentLibrary();
        loaded->Complete = start && start->KivName() == QStringLiteral("Seite 1") && library &&
                           library->Items().size() == items && form.Trees()->ProjectTree()->Count() == pages + 1;
    }
    return loaded;
}

// A figure of /proc/self/status in KB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long statusKb(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// The peak resident size a child process reaches while loading the project, less its resident
// size before, in KB; -1 when the child failed. The child gives the free memory it inherited
// back first and starts its peak from there, so that only what the load needs counts.
long residentAddedByLoad(const QString &fileName, int pages, int items)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        malloc_trim(0);
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        const bool peakReset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
        clearRefs.close();
        const long before = statusKb("VmRSS");
        const bool complete = loadProject(fileName, pages, items)->Complete;
        const long peak = statusKb("VmHWM");
        const long added = complete && peakReset && before >= 0 && peak >= before ? peak - before : -1;
        const ssize_t written = write(pipeEnds[1], &added, sizeof added);
        _exit(written == sizeof added ? 0 : 1);
    }
    close(pipeEnds[1]);
    long added = -1;
    if (child < 0 || read(pipeEnds[0], &added, sizeof added) != sizeof added)
        added = -1;
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return added;
}

void BM_StartLargeProject(benchmark::State &state)
{
    Project &files = project();
    TDialogRecorder recorder;
    // Memory first, from a process that has loaded nothing yet.
    const long empty = residentAddedByLoad(files.empty, 1, 0);
    const long large = residentAddedByLoad(files.large, PageCount, ItemCount);
    if (empty < 0 || large < 0) {
        state.SkipWithError("the memory could not be measured");
        return;
    }
    // Once before the timing, so that fonts, class tables and the files are as warm as in a
    // second start of the player.
    if (!loadProject(files.large, PageCount, ItemCount)->Complete) {
        state.SkipWithError("the project did not load completely");
        return;
    }
    for (auto _ : state) {
        auto loaded = loadProject(files.large, PageCount, ItemCount);
        if (!loaded->Complete)
            state.SkipWithError("the project did not load completely");
        // Freeing it again is not part of the start.
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    if (!recorder.Boxes().isEmpty()) {
        state.SkipWithError(recorder.Boxes().first().Text.toUtf8().constData());
        return;
    }
    state.counters["added_MB"] = double(large - empty) / 1024.0;
    state.counters["KB_per_component"] = double(large - empty) / (PageCount * 6.0);
}
BENCHMARK(BM_StartLargeProject)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
