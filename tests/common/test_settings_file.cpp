// The program's settings file (Param.ini) whatever it holds: a start tells the user at most
// once, reads what it can, keeps the file as found beside itself once, and every save after it
// passes; the file it leaves reads back at the next start with nothing to tell.
#include "ScriptedDialogs.h"
#include "SettingsForm.h"
#include "common/settings/ParamStore.h"
#include "common/settings/SettingsFile.h"
#include "common/widgets/FormBuilder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSpinBox>

#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace {

// One run of a program that keeps two forms in the store, as the main window and its dialogs
// do: both read at the start through one shared copy, then given `values` and saved at the
// close. What each form read at the start, and the messages the run showed.
struct TRun {
    TValues readA;
    TValues readB;
    QStringList messages;
};

// With `checkedAhead` the store is checked on a thread of its own from the run's start, as
// Zelvik's start has it checked (TSettingsFileCheck).
TRun RunProgram(const TValues& valuesA, const TValues& valuesB, bool checkedAhead = false)
{
    auto& dialogs = InstallScriptedDialogs();
    std::optional<TSettingsFileCheck> check;
    if (checkedAhead)
        check.emplace(ParamsStoreLocation());
    TRun run;
    TForm a, b;
    {
        const TParamsReadSharing sharing;
        LoadFormParams("fmA", &a.root);
        LoadFormParams("fmB", &b.root);
    }
    run.readA = ValuesOf(a);
    run.readB = ValuesOf(b);
    SetValues(a, valuesA);
    SetValues(b, valuesB);
    SaveFormParams("fmA", &a.root);
    SaveFormParams("fmB", &b.root);
    run.messages = dialogs.messages();
    return run;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The copies of damaged files kept beside the store.
QStringList DamagedCopies()
{
    const QFileInfo store(ParamsStoreLocation());
    return QDir(store.absolutePath()).entryList({store.fileName() + ".damaged*"}, QDir::Files);
}

void RemoveStore()
{
    const QFileInfo store(ParamsStoreLocation());
    for (const QString& copy : DamagedCopies())
        QFile::remove(store.absoluteDir().filePath(copy));
    QFile::remove(store.absoluteFilePath());
}

void WriteStore(const QByteArray& bytes)
{
    RemoveStore();
    QDir().mkpath(QFileInfo(ParamsStoreLocation()).absolutePath());
    QFile file(ParamsStoreLocation());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The store holding `bytes` goes through two runs of the program: the first tells at most
// once, and only that the file was damaged, keeping it as found; the second tells nothing and
// reads what the first saved; a third reads what the second saved.
void ExpectRunsKeepTheRules(const QByteArray& bytes, bool checkedAhead = false)
{
    WriteStore(bytes);
    const TValues firstA {"первый", "строка 1\nстрока 2", 17, true};
    const TValues firstB {"другая форма", "", 999, false};
    const TRun first = RunProgram(firstA, firstB, checkedAhead);
    ASSERT_LE(first.messages.size(), 1) << first.messages.join('\n').toStdString();
    const QStringList copies = DamagedCopies();
    if (first.messages.isEmpty()) {
        EXPECT_TRUE(copies.isEmpty()) << copies.join(' ').toStdString();
    } else {
        EXPECT_TRUE(first.messages[0].startsWith(QStringLiteral("Файл настроек"))
            && first.messages[0].contains(QStringLiteral("повреждён")))
            << first.messages[0].toStdString();
        ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
        EXPECT_EQ(FileBytes(QFileInfo(ParamsStoreLocation()).absoluteDir().filePath(copies[0])), bytes)
            << "the file is kept as it was found";
    }
    {
        QSettings left(ParamsStoreLocation(), QSettings::IniFormat);
        left.allKeys();
        EXPECT_EQ(left.status(), QSettings::NoError) << FileBytes(ParamsStoreLocation()).toStdString();
    }

    const TValues secondA {"второй", "", 0, false};
    const TValues secondB {"ещё", "x=1\n[раздел]", 1, true};
    const TRun second = RunProgram(secondA, secondB, checkedAhead);
    EXPECT_TRUE(second.messages.isEmpty()) << second.messages.join('\n').toStdString();
    EXPECT_EQ(second.readA, firstA);
    EXPECT_EQ(second.readB, firstB);
    EXPECT_EQ(DamagedCopies(), copies) << "no second copy";

    const TRun third = RunProgram(firstA, firstB);
    EXPECT_TRUE(third.messages.isEmpty()) << third.messages.join('\n').toStdString();
    EXPECT_EQ(third.readA, secondA);
    EXPECT_EQ(third.readB, secondB);
}

} // namespace

TEST(SettingsFile, WhateverTheFileHoldsOneNoticeAtMostAndEverySaveAfterItPasses)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a header of a semicolon", "[;]"},
        {"a header of a semicolon and a letter", "[;a]"},
        {"a header of a letter and a semicolon", "[a;]"},
        {"a header of a blank and a semicolon", "[ ;]"},
        {"a value the writer gives back otherwise", QByteArray("h=\\0,", 5)},
        {"a key of a backslash", "\\=1"},
        {"a percent sign, a carriage return and a key", "%\ra="},
        {"a line that is not UTF-8", "[General]\nk=\xff\xfe\n"},
        {"a key of one slash", "/=1"},
        {"a section of slashes", "[//]\na=1\n"},
        {"a value cut short", "a=\"x"},
        {"a line continued", "a=1\\\nb=2"},
        {"nothing but a header", "["},
        {"nothing but NUL bytes", QByteArray(7, '\0')},
        {"values of the forms among them", "[General]\nfmA.edt=старое\n[;]\nfmB.spin=3\n"},
    };
    for (const bool checkedAhead : {false, true}) {
        SCOPED_TRACE(checkedAhead ? "checked ahead" : "checked where read");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ExpectRunsKeepTheRules(c.bytes, checkedAhead);
        }
    }
    RemoveStore();
}

TEST(SettingsFile, AFileChangedAfterItsCheckAheadIsCheckedAgain)
{
    // The check ahead found the file healthy; another program then left a damaged one in its
    // place before this one read it: the damage is found and told as in any other run.
    const QByteArray damaged = "[General]\nfmA.edt=до\nfmA.spin=12\n[;]\n[General]\nfmB.edt=после\n";
    WriteStore("[General]\nfmA.edt=до\nfmA.spin=12\nfmB.edt=после\n");
    {
        const TSettingsFileCheck check(ParamsStoreLocation()); // its verdict kept once it has ended
    }
    WriteStore(damaged);
    const TRun first = RunProgram({"a", "", 1, false}, {"b", "", 2, true});
    ASSERT_EQ(first.messages.size(), 1) << first.messages.join('\n').toStdString();
    EXPECT_TRUE(first.messages[0].contains(QStringLiteral("повреждён"))) << first.messages[0].toStdString();
    EXPECT_EQ(first.readA.edt, "до");
    EXPECT_EQ(first.readA.spin, 12);
    EXPECT_EQ(first.readB.edt, "после");
    const QStringList copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(FileBytes(QFileInfo(ParamsStoreLocation()).absoluteDir().filePath(copies[0])), damaged);
    RemoveStore();
}

TEST(SettingsFile, AFileReplacedOrRemovedAfterItsCheckAheadIsReadAsItIsThen)
{
    // The check ahead copied the healthy file it found; before this program read it, another
    // program wrote other values into it, or it was emptied or removed: the program reads what
    // the file holds then, as a run without a check ahead would, never the copy.
    RemoveStore();
    const TRun fresh = RunProgram({}, {});
    RemoveStore();
    TValues otherA = fresh.readA;
    otherA.edt = "новое";
    otherA.spin = 5;
    const struct {
        const char* name;
        std::optional<QByteArray> then; // none: removed
        TValues readA;
    } cases[] = {
        {"other values", QByteArray("[General]\nfmA.edt=новое\nfmA.spin=5\n"), otherA},
        {"emptied", QByteArray(), fresh.readA},
        {"removed", std::nullopt, fresh.readA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore("[General]\nfmA.edt=до\nfmA.spin=12\nfmB.edt=после\n");
        {
            const TSettingsFileCheck check(ParamsStoreLocation()); // ended, its copy made
        }
        if (c.then)
            WriteStore(*c.then);
        else
            RemoveStore();
        const TRun run = RunProgram({"a", "", 1, false}, {"b", "", 2, true});
        EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join('\n').toStdString();
        EXPECT_EQ(run.readA, c.readA) << run.readA.text().toStdString();
        EXPECT_EQ(run.readB, fresh.readB) << run.readB.text().toStdString();
        const TRun next = RunProgram({}, {});
        EXPECT_EQ(next.readA.edt, "a") << "the run's values were saved";
        EXPECT_EQ(next.readB.spin, 2);
    }
    RemoveStore();
}

TEST(SettingsFile, ValuesAroundADamagedLineAreReadAndKept)
{
    // Each damage between good values: the values before and after it are read, and saved
    // again at the close.
    const QByteArray damages[]
        = {"[;]", "[;a]", "[a;]", "[ ;]", QByteArray("h=\\0,", 5), "\\=1", "%\ra=", "k\xff=1", "/=1", "[x\xfe]"};
    for (const QByteArray& damage : damages) {
        SCOPED_TRACE(damage.toStdString());
        WriteStore("[General]\nfmA.edt=до\nfmA.spin=12\n" + damage + "\n[General]\nfmB.edt=после\n");
        const TRun first = RunProgram({"a", "", 1, false}, {"b", "", 2, true});
        EXPECT_EQ(first.messages.size(), 1) << first.messages.join('\n').toStdString();
        EXPECT_EQ(first.readA.edt, "до");
        EXPECT_EQ(first.readA.spin, 12);
        EXPECT_EQ(first.readB.edt, "после");
        const TRun second = RunProgram({}, {});
        EXPECT_TRUE(second.messages.isEmpty()) << second.messages.join('\n').toStdString();
        EXPECT_EQ(second.readA.edt, "a");
        EXPECT_EQ(second.readB.spin, 2);
    }
    RemoveStore();
}

TEST(SettingsFile, RandomBytesKeepTheRules)
{
    // Bytes an INI file is made of, more often than others, so that most files come near to
    // one the reader takes.
    static const char FrequentBytes[] = "[]=;\\%\"@,/ \r\n\t\0ab01General";
    static const QByteArray Frequent(FrequentBytes, sizeof(FrequentBytes) - 1);
    for (quint32 seed = 1; seed <= 100; ++seed) {
        std::mt19937 random(seed);
        const int length = int(random() % 48);
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes += random() % 4 == 0 ? char(random() % 256) : Frequent[qsizetype(random() % Frequent.size())];
        SCOPED_TRACE(seed);
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        ExpectRunsKeepTheRules(bytes);
        if (HasFatalFailure())
            break;
    }
    RemoveStore();
}
