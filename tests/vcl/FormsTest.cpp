/*
 * Checks forms, the application object, the screen and dialogs as they run through the event loop.
 * Tests that need time run nested loops: single-shot timers act inside ShowModal, runLoop waits a
 * fixed span, and QTest::qWaitFor polls for timers and hints. TDialogRecorder records each
 * message, input and file request and answers from values queued by the test, so shown errors can
 * be checked without a window. Application and Screen are global, so tests that change their
 * handlers or hint pause reset them at the end.
 */
#include "FormTestSupport.h"

#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace kivtest;

namespace {

// Runs the event loop (blocking in between, so idle handling happens) for a short while.
void runLoop(int ms)
{
    QEventLoop loop;
    // The single shot quits the loop after ms milliseconds. Until then timers, posted events and
    // idle handling run.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(Forms, ShowModalRunsUntilAModalResultAndHidesTheForm)
{
    auto form = std::make_unique<TForm>();
    form->SetPosition(poScreenCenter);
    form->SetBounds(0, 0, 200, 100);
    // ShowModal blocks in its own loop, so the checks and the result are queued to run inside it.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(form->IsShowing());
        EXPECT_TRUE(form->FormState().testFlag(fsModal));
        form->SetModalResult(mrOk);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_FALSE(form->IsShowing());
    // poScreenCenter centres the 200-wide form when ShowModal shows it.
    EXPECT_EQ(form->Left(), (Screen->Width() - 200) / 2); // centred on the screen
    // ShowModal on a form that is already showing throws EInvalidOperation.
    EXPECT_THROW(
        {
            form->Show();
            form->ShowModal();
        },
        EInvalidOperation);
    form->Hide();

    // Close on a modal form answers Cancel; OnCloseQuery can refuse once.
    int asked = 0;
    // The first ask refuses (asked becomes 1) and the second allows (asked becomes 2). The second
    // Close, 5 ms later, ends the loop with mrCancel.
    form->OnCloseQuery() = [&](TObject *, bool &canClose) { canClose = ++asked > 1; };
    QTimer::singleShot(0, [&] { form->Close(); });
    QTimer::singleShot(5, [&] { form->Close(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
}

TEST(Forms, CloseAsksTheFormAndHidesOrFreesIt)
{
    std::unique_ptr<TForm> form(makeShownForm(50, 50));
    QStringList log;
    // caNone keeps the form open, and OnHide does not fire.
    form->OnClose() = [&](TObject *, TCloseAction &action) {
        log.append(QStringLiteral("close"));
        action = caNone;
    };
    form->OnHide() = [&](TObject *) { log.append(QStringLiteral("hide")); };
    form->Close();
    EXPECT_TRUE(form->IsShowing());
    // This handler leaves the action as Close set it, which hides the form, so the log reads
    // close, close, hide.
    form->OnClose() = [&](TObject *, TCloseAction &) { log.append(QStringLiteral("close")); };
    form->Close();
    EXPECT_FALSE(form->IsShowing());
    EXPECT_EQ(log, QStringList({QStringLiteral("close"), QStringLiteral("close"), QStringLiteral("hide")}));

    // caFree releases the form after the current message; the user's close box does the same.
    form->Show();
    // The unique_ptr gives up the form because caFree deletes it; the QPointer sees the delete.
    QPointer<TForm> watch(form.release());
    watch->OnClose() = [](TObject *, TCloseAction &action) { action = caFree; };
    // Closing the host window directly goes the way of the close box. The form is deleted only
    // once the queued events are processed.
    watch->Host()->close();
    EXPECT_FALSE(watch.isNull());
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.isNull());
}

TEST(Forms, FormsShownInsideAnotherControlPaintIntoItsBuffer)
{
    std::unique_ptr<TForm> host(makeShownForm(100, 80, clWhite));
    auto *page = new TForm(host.get());
    page->SetBorderStyle(bsNone);
    page->SetParent(host.get());
    page->SetBounds(10, 10, 50, 40);
    page->SetColor(clYellow);
    int shown = 0, hidden = 0;
    page->OnShow() = [&](TObject *) { ++shown; };
    page->OnHide() = [&](TObject *) { ++hidden; };
    // Setting a parent does not show a form.
    EXPECT_FALSE(page->IsShowing()); // a form starts invisible
    page->Show();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(pixelAt(host.get(), 20, 20), clYellow);
    // The embedded form paints into the host's buffer and shares the host's Host.
    EXPECT_EQ(page->Host(), host->Host());
    host->Hide();
    // Hiding the host fires the embedded form's OnHide once.
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(Screen->CustomFormCount() >= 2, true);
}

TEST(Application, ExceptionsOfHandlersAreShownAsErrorBoxesWithTheTitle)
{
    TDialogRecorder recorder;
    Application->SetTitle(QStringLiteral("KivPlayer"));
    std::unique_ptr<TForm> form(makeShownForm(50, 50));
    auto *box = new TPaintBox(form.get());
    box->SetParent(form.get());
    box->SetBounds(0, 0, 20, 20);
    box->OnClick() = [](TObject *) { throw EReadError(QStringLiteral("Datei \"x.tup\" nicht gefunden!")); };
    // The click lands on the paint box at 5,5. Its exception is caught and shown as one error box
    // captioned with the application title.
    QTest::mouseClick(windowOf(form.get()), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(recorder.Boxes().size(), 1);
    EXPECT_EQ(recorder.Boxes().at(0).Type, mtError);
    EXPECT_EQ(recorder.Boxes().at(0).Caption, QStringLiteral("KivPlayer"));
    EXPECT_EQ(recorder.Boxes().at(0).Text, QStringLiteral("Datei \"x.tup\" nicht gefunden!"));

    // A message without a full stop gets one; EAbort stays silent.
    box->OnClick() = [](TObject *) { throw EConvertError(QStringLiteral("Ungültiger Wert")); };
    QTest::mouseClick(windowOf(form.get()), Qt::LeftButton, {}, QPoint(5, 5));
    box->OnClick() = [](TObject *) { Abort(); };
    QTest::mouseClick(windowOf(form.get()), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(recorder.Boxes().size(), 2);
    EXPECT_EQ(recorder.Boxes().at(1).Text, QStringLiteral("Ungültiger Wert."));

    // OnException takes over the display.
    QString seen;
    // While OnException is set, the handler gets the exception and no box is recorded. Resetting
    // it puts later tests back on the default display.
    Application->OnException = [&](TObject *, const Exception &e) { seen = e.Message(); };
    box->OnClick() = [](TObject *) { throw Exception(QStringLiteral("eigene Anzeige")); };
    QTest::mouseClick(windowOf(form.get()), Qt::LeftButton, {}, QPoint(5, 5));
    Application->OnException = nullptr;
    EXPECT_EQ(seen, QStringLiteral("eigene Anzeige"));
    EXPECT_EQ(recorder.Boxes().size(), 2);
}

TEST(Application, TimersAndTheIdleHandlerRunFromTheEventLoop)
{
    TDialogRecorder recorder;
    Application->SetTitle(QStringLiteral("KivPlayer"));
    TComponent owner;
    auto *timer = new TTimer(&owner);
    int ticks = 0;
    timer->OnTimer() = [&](TObject *) {
        if (++ticks == 2)
            throw Exception(QStringLiteral("Fehler im Zeitgeber"));
    };
    // With a 1 ms interval, the throw on tick 2 is shown with a full stop added, and the timer
    // keeps running on to tick 3.
    timer->SetInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 2000));
    EXPECT_EQ(recorder.Texts(), QStringList({QStringLiteral("Fehler im Zeitgeber.")}));
    timer->SetEnabled(false);
    const int stopped = ticks;
    // 20 ms with the timer off must add no ticks.
    runLoop(20);
    EXPECT_EQ(ticks, stopped);

    int idles = 0;
    // done = true marks the handler as finished; at least one call within 20 ms is expected.
    Application->OnIdle = [&](TObject *, bool &done) {
        ++idles;
        done = true;
    };
    runLoop(20);
    Application->OnIdle = nullptr;
    EXPECT_GE(idles, 1);
}

TEST(Application, HintsAppearAfterThePauseOverAControlThatShowsThem)
{
    std::unique_ptr<TForm> form(makeShownForm(100, 100));
    auto *box = new TPaintBox(form.get());
    box->SetParent(form.get());
    box->SetBounds(10, 10, 30, 30);
    box->SetHint(QStringLiteral("Weiter|Zur nächsten Seite"));
    box->SetShowHint(true);
    Application->SetHintPause(5);
    // Moving over the box sets Application->Hint at once to the part after '|'. The shown hint,
    // the part before '|', follows after the 5 ms pause.
    QTest::mouseMove(windowOf(form.get()), QPoint(20, 20));
    EXPECT_EQ(Application->Hint(), QStringLiteral("Zur nächsten Seite"));
    EXPECT_TRUE(QTest::qWaitFor([] { return Application->ShownHint() == QStringLiteral("Weiter"); }, 2000));
    // A button press hides the shown hint.
    QTest::mousePress(windowOf(form.get()), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(Application->ShownHint().isEmpty());
    QTest::mouseRelease(windowOf(form.get()), Qt::LeftButton, {}, QPoint(20, 20));
    // Application outlives the test, so the pause is set back.
    Application->SetHintPause(500);
}

TEST(Screen, SizeDpiFormsAndTheScreenCursor)
{
    EXPECT_GT(Screen->Width(), 0);
    EXPECT_EQ(Screen->PixelsPerInch(), 96);
    const int before = Screen->FormCount();
    {
        TForm form;
        EXPECT_EQ(Screen->FormCount(), before + 1);
        // A new form joins the end of Screen's list and leaves it when destroyed at the end of the
        // block.
        EXPECT_EQ(Screen->Forms(Screen->FormCount() - 1), &form);
    }
    EXPECT_EQ(Screen->FormCount(), before);
    // crHourGlass sets the Qt override cursor to the wait shape, and crDefault removes the
    // override.
    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QString ident;
    EXPECT_TRUE(CursorToIdent(crHandPoint, &ident));
    EXPECT_EQ(ident, QStringLiteral("crHandPoint"));
}

TEST(Dialogs, InputBoxesAndFileDialogsAreAnsweredByTheRecorder)
{
    TDialogRecorder recorder;
    recorder.AnswerText(QStringLiteral("Meier"));
    EXPECT_EQ(InputBox(QStringLiteral("Anmeldung"), QStringLiteral("Name:"), QStringLiteral("x")), QStringLiteral("Meier"));
    // An empty answer counts as cancel, so InputBox returns its default, x.
    recorder.AnswerText(QString()); // cancelled: the default stays
    EXPECT_EQ(InputBox(QStringLiteral("Anmeldung"), QStringLiteral("Name:"), QStringLiteral("x")), QStringLiteral("x"));
    ASSERT_EQ(recorder.TextRequests().size(), 2);
    EXPECT_EQ(recorder.TextRequests().at(0).Prompt, QStringLiteral("Name:"));

    TOpenDialog dialog;
    dialog.FTitle = QStringLiteral("Tutorialprojekt bestimmen");
    dialog.FDefaultExt = QStringLiteral("tpp");
    dialog.FFilter = QStringLiteral("Tutorialprojekt (*.tpp;*.tpj)|*.tpp;*.tpj");
    // With no file queued, Execute returns false, yet the request is still recorded, which makes
    // the count two.
    EXPECT_FALSE(dialog.Execute()); // nothing queued: cancelled
    recorder.AnswerFile(QStringLiteral("/tmp/demo.tpp"));
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FFileName, QStringLiteral("/tmp/demo.tpp"));
    ASSERT_EQ(recorder.FileRequests().size(), 2);
    EXPECT_EQ(recorder.FileRequests().at(1).Title, QStringLiteral("Tutorialprojekt bestimmen"));

    // The application's exception display is the one every part of the program reaches.
    Application->SetTitle(QStringLiteral("KivPlayer"));
    // ShowException uses the same display as unhandled handler exceptions: the title as caption
    // and a full stop added.
    ShowException(EReadError(QStringLiteral("kaputt")));
    ASSERT_EQ(recorder.Boxes().size(), 1);
    EXPECT_EQ(recorder.Boxes().at(0).Caption, QStringLiteral("KivPlayer"));
    EXPECT_EQ(recorder.Boxes().at(0).Text, QStringLiteral("kaputt."));
}

TEST(Application, BoxesAskedForWhilePaintingWaitUntilThePaintIsOver)
{
    TDialogRecorder recorder;
    std::unique_ptr<TForm> form(makeShownForm(50, 50));
    auto *box = new TPaintBox(form.get());
    box->SetParent(form.get());
    box->SetBounds(0, 0, 20, 20);
    int answer = -1;
    box->OnPaint() = [&](TObject *) {
        // During paint no box opens: MessageDlg returns mrOk at once, and the throw is held back.
        answer = MessageDlg(QStringLiteral("Datei fehlt"), mtWarning, mbOK | mbCancel);
        throw EReadError(QStringLiteral("Bild defekt"));
    };
    // Two paints: no box opens inside either, the caller gets the default answer, and each text
    // comes once when the event loop is back.
    box->Invalidate();
    painted(form.get());
    box->Invalidate();
    painted(form.get());
    // After two paints no box has opened. Each text is shown once when processEvents runs, not
    // once per paint.
    EXPECT_TRUE(recorder.Boxes().isEmpty());
    EXPECT_EQ(answer, mrOk);
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.Boxes().size(), 2);
    EXPECT_EQ(recorder.Boxes().at(0).Text, QStringLiteral("Datei fehlt"));
    EXPECT_TRUE(recorder.Boxes().at(1).Text.startsWith(QStringLiteral("Bild defekt")));

    // Outside painting a box opens at once.
    ShowMessage(QStringLiteral("Sofort"));
    ASSERT_EQ(recorder.Boxes().size(), 3);
    // Cleared so that later paints of the box no longer ask or throw.
    box->OnPaint() = nullptr;
}
