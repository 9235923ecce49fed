// Several threads call the emulator at once: private objects on the same device, two threads
// sharing one object under its lock, the journal and scripts used meanwhile. Meant for the
// sanitizer build as much as for the results it checks.
#include "ScriptedDialogs.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "emulator/EmuUi.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuTables.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

using enum TFendrixMember;

TEST(EmuThreads, ConcurrentCallsKeepEveryObjectsSequenceIntact)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    setup.world.scripts().delay(Beep, 1);
    constexpr int Rounds = 200;
    constexpr int Writers = 4;
    std::atomic<int> failures {0};
    std::vector<std::thread> threads;

    // Each writer owns a cashier row of table 2 and prints its own lines.
    for (int w = 0; w < Writers; ++w) {
        threads.emplace_back([&, w] {
            TFendrix driver;
            for (int i = 0; i < Rounds; ++i) {
                driver.setTableNumber(2);
                driver.setRowNumber(w + 1);
                driver.setFieldNumber(1);
                driver.setValueOfFieldInteger(w * 1000 + i);
                if (driver.WriteTable() != 0 || driver.ValueOfFieldInteger() != w * 1000 + i)
                    ++failures;
                driver.setStringForPrinting(QStringLiteral("w%1 %2").arg(w).arg(i));
                if (driver.PrintString() != 0 || driver.GetECRStatus() != 0 || driver.ECRMode() != 4)
                    ++failures;
                if (i % 50 == 0)
                    driver.Beep();
            }
        });
    }
    // Two threads share one object and bracket their sequences with its lock.
    TDriver shared;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < Rounds; ++i) {
                TFendrixLock lock(shared);
                shared.setTableNumber(17);
                shared.setRowNumber(1);
                shared.setFieldNumber(66);
                shared.setValueOfFieldInteger((t * 5 + i) % 12);
                if (shared.WriteTable() != 0 || shared.ValueOfFieldInteger() != (t * 5 + i) % 12)
                    ++failures;
                if (shared.ReadTableInt(17, 1, 17) != 4)
                    ++failures;
            }
        });
    }
    // A link that comes and goes, and a reader of the journal and the paper meanwhile.
    threads.emplace_back([&] {
        TFendrix driver;
        for (int i = 0; i < Rounds; ++i) {
            driver.setConnected(i % 2 == 0);
            driver.Disconnect();
            if (driver.GetShortECRStatus() != 0)
                ++failures;
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < Rounds / 4; ++i) {
            (void)setup.world.journal().text({.since = setup.world.journal().mark() - 10});
            (void)EmuPaper::Lines(device);
            setup.world.scripts().next(ReadSerialNumber, 0);
        }
    });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(failures.load(), 0);
    const QStringList lines = EmuPaper::Lines(device);
    EXPECT_EQ(lines.size(), Writers * Rounds);
    for (int w = 0; w < Writers; ++w) {
        EXPECT_EQ(EmuTables::FieldInt(device, 2, w + 1, 1), w * 1000 + Rounds - 1);
        EXPECT_EQ(lines.count(QStringLiteral("w%1 %2").arg(w).arg(Rounds - 1)), 1);
    }
    EXPECT_EQ(EmuPaper::Beeps(device), Writers * (Rounds / 50));
    // Every call of the shared object follows its own writes.
    const auto calls = setup.world.journal().calls(EmuObjectId(shared));
    int writes = 0;
    for (const auto& call : calls) {
        if (call.member == WriteTable) {
            ++writes;
            EXPECT_EQ(setup.world.journal().inputAt(call.seq, TableNumber).toInt(), 17);
        }
    }
    EXPECT_EQ(writes, 2 * Rounds);
}

// Devices added and looked up while register calls run. A register call holds its device's
// lock, then the store's transaction, then asks the world (its clock, its seed); making a device
// takes the device's lock and the store's transaction too, so the world must not hold its own
// lock meanwhile. Two threads add devices at once, each then calls its new device.
TEST(EmuThreads, DevicesAddedWhileRegistersAreCalledKeepOneLockOrder)
{
    auto setup = ResetEmuWorld();
    constexpr int Added = 12;
    constexpr int Rounds = 150;
    std::atomic<int> failures {0};
    std::atomic<int> adders {2};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            TFendrix driver;
            for (int i = 0; i < Rounds; ++i) {
                driver.setStringForPrinting(QStringLiteral("t%1 %2").arg(t).arg(i));
                if (driver.PrintString() != 0 || driver.GetECRStatus() != 0)
                    ++failures;
            }
        });
    for (int a = 0; a < 2; ++a)
        threads.emplace_back([&, a] {
            for (int i = 0; i < Added; ++i) {
                auto config = TEmuDeviceConfig::make(TEmuPreset::Base);
                config.comNumber = 10 + a * 100 + i;
                setup.world.addDevice(config);
                TFendrix driver;
                driver.setComNumber(config.comNumber);
                driver.setBaudRate(config.baudCode);
                if (driver.GetECRStatus() != 0)
                    ++failures;
            }
            --adders;
        });
    // Lookups meanwhile: every device there is found on its port, and the port list has it.
    threads.emplace_back([&] {
        while (adders > 0) {
            const int count = setup.world.deviceCount();
            const QList<TEmuPortRecord> ports = setup.world.serialPorts();
            for (int i = 0; i < count; ++i) {
                const auto device = setup.world.devicePtr(i);
                int com = 0;
                {
                    TEmuDeviceLock lock(device->mutex());
                    com = device->config().comNumber;
                }
                const QString name = QStringLiteral("COM%1").arg(com);
                if (setup.world.deviceOnPort(com) != device
                    || std::none_of(
                        ports.begin(), ports.end(), [&](const TEmuPortRecord& p) { return p.port == name; }))
                    ++failures;
            }
        }
    });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(setup.world.deviceCount(), 1 + 2 * Added);
    QSet<QString> keys;
    for (int i = 0; i < setup.world.deviceCount(); ++i) {
        TEmuDevice& device = setup.world.device(i);
        EXPECT_EQ(device.id(), i);
        keys.insert(device.storeKey());
        TEmuDeviceConfig config;
        {
            TEmuDeviceLock lock(device.mutex());
            config = device.config();
        }
        EXPECT_EQ(setup.world.findSerial(config.comNumber, config.baudCode).get(), &device);
    }
    EXPECT_EQ(keys.size(), 1 + 2 * Added);
    EXPECT_EQ(EmuPaper::Lines(setup.world.device()).size(), 2 * Rounds);
}

// A notice about the registers' memory raised on a worker, which holds its driver object's lock
// for the whole call, does not wait for the user-interface thread: that thread may itself be
// waiting for the same lock (a page's button pressed meanwhile), and neither would go on. The
// notice is shown once the user-interface thread runs its events again.
TEST(EmuThreads, AMemoryNoticeFromAWorkerDoesNotWaitForTheUserInterface)
{
    TScriptedDialogs& dialogs = InstallScriptedDialogs();
    const std::unique_ptr<IEmuUi> ui = CreateEmuQtUi();
    const QString text = QStringLiteral("Память эмулятора ККТ недоступна");
    std::timed_mutex objectLock; // the driver object's lock the worker holds during its call
    std::atomic<bool> workerHoldsLock {false};
    std::atomic<bool> workerDone {false};
    std::thread worker([&] {
        {
            const std::lock_guard call(objectLock);
            workerHoldsLock = true;
            ui->showStoreNotice(text);
        }
        workerDone = true;
    });
    while (!workerHoldsLock)
        std::this_thread::yield();
    // The user-interface thread waits for the lock without running its events, as a bracket does.
    if (objectLock.try_lock_for(std::chrono::seconds(30)))
        objectLock.unlock();
    else
        ADD_FAILURE() << "the worker still waits for the user-interface thread to show its notice";
    while (!workerDone) // lets a worker that waits for the box go, so that the test ends
        QCoreApplication::processEvents();
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages(), QStringList {text});
}
