// The programs' modules: loaded when first asked for, and a module that cannot be loaded is an
// error with a Russian message, never a crash. Each test runs in a process of its own (as CTest
// runs them), so that the module a test expects to be missing was not loaded by another one.
#include "common/errors/Errors.h"
#include "common/platform/NetSockets.h"
#include "common/platform/ProgramModules.h"
#include "common/platform/QrModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What ModuleFunction raised, or an empty text when it returned.
QString LoadFailure(const char* name, const char* function)
{
    try {
        ModuleFunction(name, function);
    } catch (const EError& error) {
        return error.message();
    }
    return {};
}

// The build's modules are found wherever the program runs from the build folder.
class TModuleFolder : public ::testing::Test {
protected:
    ~TModuleFolder() override { SetModuleFolder({}); }
};

} // namespace

TEST_F(TModuleFolder, TheNetworkModuleCarriesADatagramOverLoopback)
{
    const auto receiver = NetSockets().NewUdpSocket();
    ASSERT_TRUE(receiver->Bind(0, true, true)) << receiver->ErrorString().toStdString();
    bool told = false;
    receiver->SetOnReadyRead([&told] { told = true; });
    const auto sender = NetSockets().NewUdpSocket();
    const QByteArray datagram("SN:1;IP:127.0.0.1; port:7778");
    ASSERT_EQ(sender->SendToLocalHost(datagram, receiver->LocalPort()), datagram.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return told && receiver->HasPendingDatagrams(); }, 20000));
    EXPECT_EQ(receiver->ReceiveDatagram(), datagram);
    EXPECT_TRUE(NetSockets().IsIPv4Address(QStringLiteral("192.168.0.1")));
    EXPECT_FALSE(NetSockets().IsIPv4Address(QStringLiteral("::1")));
    EXPECT_FALSE(NetSockets().IsIPv4Address(QStringLiteral("register.local")));
}

TEST_F(TModuleFolder, AModuleThatCannotBeLoadedIsARussianError)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SetModuleFolder(folder.path());
    // Missing.
    const QString missing = LoadFailure(QrModuleName, QrBitmapFunction);
    EXPECT_TRUE(
        missing.startsWith(QStringLiteral("Не удалось загрузить модуль программы liblumidor_qr.so: файл не найден")))
        << missing.toStdString();
    // A file of that name that is no library.
    QFile damaged(QDir(folder.path()).filePath(QStringLiteral("liblumidor_qr.so")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a shared object");
    damaged.close();
    const QString notLibrary = LoadFailure(QrModuleName, QrBitmapFunction);
    EXPECT_TRUE(notLibrary.startsWith(QStringLiteral("Не удалось загрузить модуль программы liblumidor_qr.so: ")))
        << notLibrary.toStdString();
    EXPECT_FALSE(notLibrary.contains(QStringLiteral("файл не найден")));
}

TEST_F(TModuleFolder, AModuleWithoutTheFunctionAskedForIsARussianError)
{
    // Another module of the build under the QR module's name: it loads, but lacks the function.
    const QString network = QStringLiteral(LUMIDOR_BUILD_DIR "/liblumidor_network.so");
    ASSERT_TRUE(QFile::exists(network));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(network, QDir(folder.path()).filePath(QStringLiteral("liblumidor_qr.so"))));
    SetModuleFolder(folder.path());
    const QString failure = LoadFailure(QrModuleName, QrBitmapFunction);
    EXPECT_EQ(failure,
        QStringLiteral("Не удалось загрузить модуль программы liblumidor_qr.so: нет функции LumidorQrBitmap. "
                       "Переустановите программу."));
}
