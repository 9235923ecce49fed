// The programs' start on a display that refuses the connection: Qt alone ends such a start
// with a fatal error (SIGABRT); the programs start again a few times and then end with a
// Russian message and exit code 1, leaving nothing in the temporary folder.
#include "common/platform/GuiStart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString ConnectFailure = QStringLiteral("could not connect to display");

QString SocketOf(int display) { return QStringLiteral("/tmp/.X11-unix/X%1").arg(display); }

// A display number that no X server uses (neither its socket nor its lock file exists).
int FreeDisplay(int from)
{
    for (int n = from; n < from + 1000; ++n)
        if (!QFile::exists(SocketOf(n)) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return n;
    return -1;
}

class GuiStart : public ::testing::Test {
protected:
    void Start(QProcess& process, const QString& program, int display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QString::fromLatin1(TGuiStart::StartVariable));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("TMPDIR"), temp());
        process.setProcessEnvironment(env);
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted(10000)) << program.toStdString();
    }

    QString temp() const { return home.path() + QStringLiteral("/tmp"); }
    QString runtime() const { return home.path() + QStringLiteral("/runtime"); }
    // What the programs left in their temporary and runtime folders.
    QStringList LeftInTemp() const
    {
        QStringList left;
        for (const QString& folder : {temp(), runtime()})
            for (const QString& name :
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                left << folder + QLatin1Char('/') + name;
        return left;
    }

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir().mkpath(temp()));
        ASSERT_TRUE(QDir().mkpath(runtime()));
        ASSERT_TRUE(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QTemporaryDir home;
};

// Writes a healthy settings file of Zelvik's size where the programs look for it: Zelvik begins
// its check (and copies it) before it connects to the display.
void WriteSettings(const QString& configHome)
{
    const QString folder = configHome + QStringLiteral("/Lumidor/Tests/Tavrin/A4");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/Param.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray text("[General]\n");
    for (int n = 0; n < 600; ++n)
        text += "fmPage" + QByteArray::number(n % 69) + ".value" + QByteArray::number(n) + "=значение "
            + QByteArray::number(n) + "\n";
    ASSERT_EQ(file.write(text), text.size());
}

TEST_F(GuiStart, ADisplayThatNeverAnswersEndsEveryProgramWithTheMessageAndCodeOne)
{
    // Every start is ended by replacing the process, the last by ending it: what a start began
    // before the display refused it (Zelvik's check of its settings) is ended first, and leaves
    // nothing in the temporary folder or the runtime folder (where scratch files go first).
    const int display = FreeDisplay(300 + int(QCoreApplication::applicationPid() % 200));
    ASSERT_GT(display, 0);
    WriteSettings(home.path() + QStringLiteral("/config"));
    for (const char* program : {GUI_START_PROBE, MORANTIS_PROGRAM, ZELVIK_PROGRAM}) {
        SCOPED_TRACE(program);
        QProcess process;
        Start(process, QString::fromLocal8Bit(program), display);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(err.count(ConnectFailure), TGuiStart::MaxStarts) << err.toStdString();
        EXPECT_TRUE(err.contains(TGuiStart::FailureText(TGuiStart::MaxStarts))) << err.toStdString();
        const QStringList left = LeftInTemp();
        EXPECT_TRUE(left.isEmpty()) << "left: " << left.join(QStringLiteral(", ")).toStdString() << '\n'
                                    << err.toStdString();
    }
}

TEST_F(GuiStart, ADisplayThatAnswersAfterARefusalGetsTheProgramStarted)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const int base = 500 + int(QCoreApplication::applicationPid() % 200);
    const int server = FreeDisplay(base);
    QProcess xserver;
    xserver.start(xvfb, {QStringLiteral(":%1").arg(server), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(xserver.waitForStarted(10000));
    (void)QTest::qWaitFor(
        [&] { return QFile::exists(SocketOf(server)) || xserver.state() == QProcess::NotRunning; }, 20000);
    if (xserver.state() == QProcess::NotRunning)
        GTEST_SKIP() << "Xvfb cannot run here: " << xserver.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(SocketOf(server)));

    // The probe's display has no server until its first start has been refused; then its
    // socket leads to the running server.
    const int display = FreeDisplay(server + 1);
    QProcess probe;
    Start(probe, QString::fromLocal8Bit(GUI_START_PROBE), display);
    QString err;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            err += QString::fromUtf8(probe.readAllStandardError());
            return err.contains(ConnectFailure);
        },
        20000));
    ASSERT_TRUE(QFile::link(SocketOf(server), SocketOf(display)));
    const bool finished = probe.waitForFinished(30000);
    QFile::remove(SocketOf(display));
    xserver.terminate();
    xserver.waitForFinished(10000);

    ASSERT_TRUE(finished);
    err += QString::fromUtf8(probe.readAllStandardError());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("started, counter cleared"));
    EXPECT_FALSE(err.contains(TGuiStart::FailureText(1).left(40)));
}

} // namespace
