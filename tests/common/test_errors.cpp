/*
 * Tests the error layer. RunGuarded returns true on a normal return and false on any exception,
 * and shows errors through the installed dialogs. Bind wraps a signal handler so that its
 * exception is shown instead of passing into Qt. The scripted dialogs answer from queues, fall
 * back to each box's default button, and record every dialog in the order shown.
 */
#include "ScriptedDialogs.h"
#include "common/errors/Errors.h"

#include <gtest/gtest.h>

TEST(DefaultHandler, SilentAbortShowsNothingAndErrorShowsItsMessage)
{
    auto& dialogs = InstallScriptedDialogs();
    // Abort raises the silent kind of error: RunGuarded still returns false, but no dialog is
    // recorded.
    EXPECT_FALSE(RunGuarded([] { Abort(); }));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    EXPECT_FALSE(RunGuarded([] { RaiseError(QStringLiteral("Некорректное значение")); }));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].icon, TMsgIcon::Error);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Некорректное значение"));

    // A standard exception that is not the program's own kind is still caught, and its what() text
    // becomes the message.
    EXPECT_FALSE(RunGuarded([] { throw std::runtime_error("plain failure"); }));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("plain failure"));
    EXPECT_TRUE(RunGuarded([] {}));
    // A call that returns normally shows nothing, so the count stays at the two errors above.
    EXPECT_EQ(dialogs.shown.size(), 2);
}

TEST(DefaultHandler, BoundHandlerNeverLetsAnExceptionEscapeIntoQt)
{
    auto& dialogs = InstallScriptedDialogs();
    QObject thrower;
    int calls = 0;
    Bind(&thrower, &QObject::objectNameChanged, &thrower, [&] {
        ++calls;
        RaiseError(QStringLiteral("Ошибка в обработчике"));
    });
    QObject source;
    QString received;
    Bind(&source, &QObject::objectNameChanged, &source, [&](const QString& name) { received = name; });

    // If the handler's error escaped, control would leave setObjectName. The second object's
    // handler would then never run, and received would stay empty.
    thrower.setObjectName("throws");
    source.setObjectName("named");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, QStringLiteral("named"));
    EXPECT_EQ(dialogs.messages(), QStringList {QStringLiteral("Ошибка в обработчике")});
}

TEST(ScriptedDialogs, AnswersAsToldThenWithTheDefaultButton)
{
    auto& dialogs = InstallScriptedDialogs();
    dialogs.answers.enqueue(TMsgResult::Ok);
    // The single queued Ok answers this box. The queue is then empty, so the next box gets its
    // default button.
    EXPECT_TRUE(ConfirmOkCancel(QStringLiteral("Продолжить?")));
    EXPECT_FALSE(ConfirmOkCancel(QStringLiteral("Продолжить?"))); // default Cancel
    EXPECT_TRUE(ConfirmYesNo(QStringLiteral("Да?"), false)); // default Yes
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[1].buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(dialogs.shown[1].defaultButton, TMsgResult::Cancel);
    EXPECT_EQ(dialogs.shown[2].defaultButton, TMsgResult::Yes);

    dialogs.paths.enqueue("/tmp/report.txt");
    // File dialogs take their answers from the paths queue. An empty queue acts as a cancel and
    // gives an empty path.
    EXPECT_EQ(Dialogs().saveFile("Save", "report", "*.txt", "txt"), QStringLiteral("/tmp/report.txt"));
    EXPECT_TRUE(Dialogs().openFile("Open", {}, "*.bin").isEmpty()); // nothing scripted: cancelled
    // The shown list holds message boxes and file dialogs alike, so index 3 is the save dialog and
    // index 4 is the open dialog.
    EXPECT_EQ(dialogs.shown[3].defaultSuffix, QStringLiteral("txt"));
    EXPECT_EQ(dialogs.shown[4].kind, TShownDialog::OpenFile);
}
