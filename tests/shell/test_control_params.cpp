// Persistence of controls by the path of their names, and the language file.
#include "ScriptedDialogs.h"
#include "common/settings/ControlParams.h"
#include "common/settings/Language.h"
#include "common/settings/ParamStore.h"
#include "common/widgets/FormBuilder.h"
#include "common/widgets/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#ifndef Q_OS_WIN
#include "FileSizeLimit.h"
#endif

#include <functional>
#include <gtest/gtest.h>

namespace {

// A form with one control of every stored class inside named and unnamed containers.
struct TForm {
    // The members are built in the order they are declared, so each parent exists before its
    // children, and root owns every control through Qt parenting. Destroying the form therefore
    // deletes them all.
    QWidget root;
    QWidget* panel = Named(new QWidget(&root), "pnl");
    // An unnamed container adds an empty part to the key, which is why the edit inside it is
    // stored as fm.pnl..edt with two dots.
    QWidget* unnamed = new QWidget(panel);
    QLineEdit* edt = NewEdit(unnamed, "edt", "text");
    // The tests expect this output edit never to be stored and never to be overwritten on load: it
    // has no key after a save and keeps "shown" after a load.
    QLineEdit* edtRO = NewOutputEdit(panel, "edtRO", "shown");
    QPlainTextEdit* memo = NewMemo(panel, "memo");
    QSpinBox* spin = NewSpin(panel, "spin", 0, 100, 5);
    QComboBox* combo = NewCombo(panel, "combo", QStringList {"a", "b", "c"});
    QCheckBox* chk = NewCheckBox(panel, "chk", "x");
    QRadioButton* rb = NewRadio(panel, "rb", "r");
    TRadioGroup* rg = NewRadioGroup(panel, "rg", "g", {"0", "1", "2"});
    QDateTimeEdit* dt = NewDateTimeEdit(panel, "dt", QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
    // The constructor gives this group Tag 1000, so the group and the edit inside it are left out
    // of both saving and loading.
    QGroupBox* skipped = Named(new QGroupBox(panel), "grpSkipped");
    QLineEdit* inSkipped = NewEdit(skipped, "edtInSkipped", "secret");
    QTabWidget* tabs = Named(new QTabWidget(&root), "tabs");
    // This edit is created without a parent and is moved onto an unnamed sheet in the constructor.
    // Its expected key, fm.tabs..edtOnTab, has one empty part between the tab widget and the edit.
    QLineEdit* onTab = NewEdit(nullptr, "edtOnTab", "tab");
    TForm()
    {
        SetTag(skipped, 1000);
        // The sheet has no parent here. addTab gives it to the tab widget, which then owns and
        // deletes it.
        auto* sheet = new QWidget;
        onTab->setParent(sheet);
        tabs->addTab(sheet, "t");
    }
};

// Each test gets its own INI store in its own temporary folder, so no test sees another's keys.
// dir is declared first, so the folder exists when the store's path is built, and the store is
// destroyed before the folder is.
struct TStoreFile {
    QTemporaryDir dir;
    QSettings store {dir.filePath("params.ini"), QSettings::IniFormat};
};

} // namespace

TEST(ControlParams, ValueNamesFollowThePathOfNamesAndSkipTag1000AndReadOnlyEdits)
{
    TStoreFile f;
    TForm form;
    form.memo->setPlainText(QString(5000, 'm'));
    form.spin->setValue(42);
    form.combo->setCurrentIndex(2);
    form.chk->setChecked(true);
    form.rg->setItemIndex(1);
    // Saving under the prefix fm: each key is the prefix followed by the names of the containers
    // from the root down, joined by dots.
    SaveControlParams("fm", &form.root, f.store);

    // The root itself adds no part, so keys begin fm.pnl and not fm..pnl. The read-only edit, the
    // group with Tag 1000 and the edit inside it have no key.
    const QStringList expected {"fm.pnl..edt", "fm.pnl.memo", "fm.pnl.spin", "fm.pnl.combo", "fm.pnl.chk", "fm.pnl.rb",
        "fm.pnl.rg", "fm.pnl.dt", "fm.tabs..edtOnTab"};
    // allKeys gives no promised order, so both lists are sorted before they are compared.
    QStringList keys = f.store.allKeys();
    keys.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(keys, sortedExpected);
    // 5000 characters were set, but only the first 4096 are stored.
    EXPECT_EQ(f.store.value("fm.pnl.memo").toString().size(), 4096);
    // Check boxes and radio buttons are stored as 0 or 1: chk was checked and rb was not.
    EXPECT_EQ(f.store.value("fm.pnl.chk").toInt(), 1);
    EXPECT_EQ(f.store.value("fm.pnl.rb").toInt(), 0);
    EXPECT_EQ(f.store.value("fm.pnl.rg").toInt(), 1);
    // The date-time is stored as an 8-byte value, not as text; only its length is checked here.
    EXPECT_EQ(f.store.value("fm.pnl.dt").toByteArray().size(), 8);
}

TEST(ControlParams, LoadRestoresWhatWasSavedAndLeavesTheRestAlone)
{
    TStoreFile f;
    {
        TForm form;
        // Cyrillic text shows that non-ASCII values survive the round trip through the INI file.
        form.edt->setText("сохранено");
        form.spin->setValue(77);
        form.combo->setCurrentIndex(1);
        form.chk->setChecked(true);
        form.rb->setChecked(true);
        form.rg->setItemIndex(2);
        form.dt->setDateTime(QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)));
        form.onTab->setText("на вкладке");
        // The saving form is destroyed at the end of this block, so the only link to the form
        // loaded below is the store.
        SaveControlParams("fm", &form.root, f.store);
    }
    // These values sit under the keys a read-only edit and a skipped edit would have, if they were
    // stored. The load must ignore them.
    f.store.setValue("fm.pnl.edtRO", "overwritten?");
    f.store.setValue("fm.pnl.grpSkipped.edtInSkipped", "overwritten?");
    // A key that no control has must survive the load, and removing the spin's key tests a missing
    // value.
    f.store.setValue("fm.pnl.gone", "kept");
    f.store.remove("fm.pnl.spin");

    TForm form;
    // 9 differs from both the default of 5 and the saved 77, so the value read back shows that
    // nothing was written to the spin.
    form.spin->setValue(9);
    LoadControlParams("fm", &form.root, f.store);
    EXPECT_EQ(form.edt->text(), "сохранено");
    EXPECT_EQ(form.spin->value(), 9) << "a missing value leaves the control unchanged";
    EXPECT_EQ(form.combo->currentIndex(), 1);
    EXPECT_TRUE(form.chk->isChecked());
    EXPECT_TRUE(form.rb->isChecked());
    EXPECT_EQ(form.rg->ItemIndex(), 2);
    EXPECT_EQ(form.dt->dateTime(), QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(form.onTab->text(), "на вкладке");
    EXPECT_EQ(form.edtRO->text(), "shown") << "read-only edits are never overwritten";
    EXPECT_EQ(form.inSkipped->text(), "secret") << "Tag 1000 skips the container and its contents";
    EXPECT_EQ(f.store.value("fm.pnl.gone").toString(), "kept");
}

TEST(ControlParams, SavingDropsWhatEarlierVersionsStoredForControlsKeptOutButNeverAStoredName)
{
    TStoreFile f;
    TForm form;
    // edtSecret is kept out by Tag 1000 but has an old value already stored. The save must remove
    // that value.
    auto* secret = NewEdit(form.panel, "edtSecret", "новый");
    SetTag(secret, 1000);
    // Two unnamed panels give their edits one name; the one kept out does not take the other's.
    QLineEdit* same = NewEdit(new QWidget(form.panel), "edtSame", "сохраняется");
    auto* hidden = new QWidget(form.panel);
    SetTag(hidden, 1000);
    NewEdit(hidden, "edtSame", "не сохраняется");
    // These stale values are written before the save: two for controls kept out, and one for a
    // name no control has.
    f.store.setValue("fm.pnl.edtSecret", "старый пароль");
    f.store.setValue("fm.pnl.grpSkipped.edtInSkipped", "секрет");
    f.store.setValue("fm.pnl.gone", "kept");
    SaveControlParams("fm", &form.root, f.store);
    EXPECT_FALSE(f.store.contains("fm.pnl.edtSecret"));
    EXPECT_FALSE(f.store.contains("fm.pnl.grpSkipped.edtInSkipped"));
    EXPECT_EQ(f.store.value("fm.pnl.gone").toString(), "kept") << "names of no control are left alone";
    // The shared key holds the visible edit's text, so the edit kept out neither wrote to it nor
    // removed it.
    EXPECT_EQ(f.store.value("fm.pnl..edtSame").toString(), same->text());
    EXPECT_EQ(f.store.value("fm.pnl..edt").toString(), "text");
}

TEST(ControlParams, ComboIndexOutOfRangeBecomesZeroButRadioGroupIsNotRangeTested)
{
    struct TCase {
        int stored;
        int combo;
        int radio;
    };
    // The combo has three items (indices 0 to 2) and the radio group three buttons. For example,
    // stored 3 resets the combo to 0 while the group ends at 2, and stored -5 gives 0 and -1.
    const TCase cases[] = {{1, 1, 1}, {3, 0, 2}, {-1, 0, -1}, {-5, 0, -1}, {99, 0, 2}};
    for (const TCase& c : cases) {
        TStoreFile f;
        f.store.setValue("fm.pnl.combo", c.stored);
        f.store.setValue("fm.pnl.rg", c.stored);
        TForm form;
        // Starting at 2 shows that 0 comes from the reset for out-of-range values and not from the
        // combo being left untouched; the case {1, 1, 1} shows that in-range values are applied.
        form.combo->setCurrentIndex(2);
        LoadControlParams("fm", &form.root, f.store);
        EXPECT_EQ(form.combo->currentIndex(), c.combo) << c.stored;
        // The radio group takes the value as given; the control itself keeps it within -1..last.
        EXPECT_EQ(form.rg->ItemIndex(), c.radio) << c.stored;
    }
}

TEST(ControlParams, ValuesOfTheWrongTypeAreIgnored)
{
    TStoreFile f;
    // Text that cannot be read as a number, a boolean or a date-time: each control keeps its
    // initial value (spin 5, unchecked, the constructor's date).
    f.store.setValue("fm.pnl.spin", "abc");
    f.store.setValue("fm.pnl.chk", "yes");
    f.store.setValue("fm.pnl.dt", "not a date");
    TForm form;
    const QDateTime before = form.dt->dateTime();
    LoadControlParams("fm", &form.root, f.store);
    EXPECT_EQ(form.spin->value(), 5);
    EXPECT_FALSE(form.chk->isChecked());
    EXPECT_EQ(form.dt->dateTime(), before);
}

TEST(ControlParams, ResetComboBoxesTouchesOnlyPlainComboBoxes)
{
    // A local subclass of QComboBox. The test expects only controls that are exactly QComboBox to
    // be reset to index 0.
    class TOwnCombo : public QComboBox { };
    QWidget root;
    QComboBox* plain = NewCombo(&root, "plain", QStringList {"a", "b"}, 1);
    auto* own = new TOwnCombo;
    own->setParent(&root);
    own->addItems({"a", "b"});
    own->setCurrentIndex(1);
    ResetComboBoxes(&root);
    EXPECT_EQ(plain->currentIndex(), 0);
    EXPECT_EQ(own->currentIndex(), 1);
}

TEST(ControlParams, ProgramStoreIsCreatedOnlyByWriting)
{
    // Removing the file first means the store does not exist before the save, so OpenParamsForRead
    // must return null and ParamsStoreExists false.
    QFile::remove(ParamsStoreLocation());
    EXPECT_FALSE(ParamsStoreExists());
    EXPECT_EQ(OpenParamsForRead(), nullptr);
    TForm form;
    form.edt->setText("persisted");
    SaveFormParams("fmTest", &form.root);
    EXPECT_TRUE(ParamsStoreExists());
    EXPECT_TRUE(ParamsStoreLocation().startsWith(QDir::homePath())) << "tests never touch the user's store";
    TForm again;
    LoadFormParams("fmTest", &again.root);
    EXPECT_EQ(again.edt->text(), "persisted");
    QFile::remove(ParamsStoreLocation());
}

TEST(ControlParams, SharedReadingReadsTheStoreOnceButNeverHidesWhatWasWrittenMeanwhile)
{
    QFile::remove(ParamsStoreLocation());
    TForm source;
    source.edt->setText("first");
    SaveFormParams("fmTest", &source.root);
    {
        // While this object lives, loads share one copy read from the store instead of reading the
        // file each time.
        const TParamsReadSharing sharing;
        TForm a;
        LoadFormParams("fmTest", &a.root);
        EXPECT_EQ(a.edt->text(), "first");
        // A change made to the file behind the program's back is not read again...
        {
            // This QSettings writes the file directly and is closed at the end of the block,
            // before the next load.
            QSettings outside(ParamsStoreLocation(), QSettings::IniFormat);
            outside.setValue("fmTest.pnl..edt", "outside");
        }
        TForm b;
        LoadFormParams("fmTest", &b.root);
        EXPECT_EQ(b.edt->text(), "first");
        // ...but what the program itself writes is seen by the next reader.
        source.edt->setText("second");
        // A save made through the program's own functions during sharing must reach the shared
        // copy; c reads "second".
        SaveFormParams("fmTest", &source.root);
        TForm c;
        LoadFormParams("fmTest", &c.root);
        EXPECT_EQ(c.edt->text(), "second");
    }
    // After sharing ends, the file must still hold the last save and not be overwritten with the
    // older shared copy.
    TForm after;
    LoadFormParams("fmTest", &after.root);
    EXPECT_EQ(after.edt->text(), "second") << "letting the shared copy go writes nothing stale";
    QFile::remove(ParamsStoreLocation());
}

TEST(ControlParams, DamagedStoreIsReadAsFarAsItParsesKeptBesideItselfOnceAndSavedWholeFromThenOn)
{
    const QString path = ParamsStoreLocation();
    // The folder is created first so that the file can be written even before any store has
    // existed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        // A save cut short by an earlier version leaves a line without "=".
        {"a line without =", "[General]\nfmTest.pnl..edt=kept\nfmTest.pnl..sp\n[fmOther]\nvalue=7\n"},
        {"the same with CR LF", "[General]\r\nfmTest.pnl..edt=kept\r\ncut\r\n[fmOther]\r\nvalue=7\r\n"},
        {"a line beginning with #", "[General]\nfmTest.pnl..edt=kept\n# note\n[fmOther]\nvalue=7\n"},
        {"a broken section header", "[General]\nfmTest.pnl..edt=kept\n[broken\nlost=1\n[fmOther]\nvalue=7\n"},
        // Keys the writer cannot give back as they were read: it would write another key, or
        // none, or other bytes, and every save would fail its read-back check.
        {"a key of one slash", "[General]\nfmTest.pnl..edt=kept\n/=\n[fmOther]\nvalue=7\n"},
        {"keys with empty parts", "[General]\nfmTest.pnl..edt=kept\n\\=1\nx//y=2\nz/=3\n[fmOther]\nvalue=7\n"},
        {"a key that is not UTF-8", "[General]\nfmTest.pnl..edt=kept\nk\xff\xfe=1\n[fmOther]\nvalue=7\n"},
        {"a section that is not UTF-8", "[General]\nfmTest.pnl..edt=kept\n[\xc3]\nlost=1\n[fmOther]\nvalue=7\n"},
    };
    // In every case, [fmOther] value=7 follows the damage, so reading must go past the bad line,
    // and fmTest.pnl..edt=kept comes before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.text);
        }
        // Copies left by an earlier case are removed, so the checks below see only what this case
        // made.
        QFile::remove(path + ".damaged");
        QFile::remove(path + ".damaged.1");
        // The dialogs are installed again for each case, so the message count below starts from
        // this case.
        auto& dialogs = InstallScriptedDialogs();

        TForm form;
        LoadFormParams("fmTest", &form.root);
        EXPECT_EQ(form.edt->text(), "kept");
        // Exactly one message, and it says the file is damaged ("повреждён").
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().front().contains("повреждён")) << dialogs.messages().front().toStdString();

        // The damaged original is kept byte for byte; the store now holds what could be read.
        QFile copy(path + ".damaged");
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.text);
        {
            QSettings store(path, QSettings::IniFormat);
            // allKeys makes QSettings parse the file, so the status checked next reflects the
            // rewritten file.
            store.allKeys();
            EXPECT_EQ(store.status(), QSettings::NoError);
            EXPECT_EQ(store.value("fmOther/value").toInt(), 7);
            EXPECT_FALSE(store.contains("broken/lost"));
            // After the rewrite, only the two keys that can be written back as they were read
            // remain.
            for (const QString& key : store.allKeys()) // only what the writer gives back is left
                EXPECT_TRUE(key == "fmTest.pnl..edt" || key == "fmOther/value") << key.toStdString();
        }

        // Every later save succeeds, keeps the other forms' values and says nothing more; no
        // second copy is made.
        for (const char* text : {"changed", "again"}) {
            form.edt->setText(text);
            SaveFormParams("fmTest", &form.root);
            TForm after;
            LoadFormParams("fmTest", &after.root);
            EXPECT_EQ(after.edt->text(), text);
            EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("fmOther/value").toInt(), 7);
        }
        EXPECT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(path + ".damaged.1"));
    }

    // Written before it was ever read: the save itself keeps the copy and writes the file whole.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The line "cut" has no "=", and the file is damaged before any load has read it.
        file.write("[fmOther]\nvalue=7\ncut\n");
    }
    QFile::remove(path + ".damaged");
    auto& dialogs = InstallScriptedDialogs();
    TForm form;
    form.edt->setText("written");
    SaveFormParams("fmTest", &form.root);
    // Here the save itself, not a load, reports the damage once and keeps the .damaged copy, while
    // value=7 survives beside the new key.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains("повреждён")) << dialogs.messages().front().toStdString();
    EXPECT_TRUE(QFile::exists(path + ".damaged"));
    QSettings store(path, QSettings::IniFormat);
    EXPECT_EQ(store.value("fmOther/value").toInt(), 7);
    EXPECT_EQ(store.value("fmTest.pnl..edt").toString(), "written");
    QFile::remove(path);
    QFile::remove(path + ".damaged");
}

#ifndef Q_OS_WIN
namespace {
// Returns an empty array when the file cannot be opened, so the non-empty check in the test also
// catches a missing file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(ControlParams, SettingsThatCannotBeWrittenWholeLeaveTheOldFileAndAreReportedOnce)
{
    auto& dialogs = InstallScriptedDialogs();
    const QString params = ParamsStoreLocation();
    QFile::remove(params);
    TForm form;
    form.edt->setText("прежнее значение");
    // Both files are written once without any limit, so each has old content to compare against;
    // no message may appear yet.
    SaveFormParams("fmTest", &form.root);
    QTemporaryDir dir;
    const QString locale = dir.filePath("locale.ini");
    TLanguageSetting(locale).Set("RU");
    ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();

    // The limit lets the old content be copied for editing but not the longer new one be
    // written; the language file's new content is as long as the old, so there nothing fits.
    const struct {
        const char* name;
        QString path;
        // spare is added to the old file's size to give the limit. 0 lets a copy of the same size
        // be written but not the longer one; -1 forbids even a same-length write.
        qint64 spare;
        std::function<void()> save;
    } cases[] = {
        {"Param.ini", params, 0,
            [&] {
                // 3000 'я' characters take 6000 bytes in UTF-8, far more than the old file.
                form.edt->setText(QString(3000, u'я'));
                SaveFormParams("fmTest", &form.root);
            }},
        {"locale.ini", locale, -1, [&] { TLanguageSetting(locale).Set("EN"); }},
    };
    for (const auto& c : cases) {
        const QByteArray old = FileBytes(c.path);
        ASSERT_FALSE(old.isEmpty()) << c.name;
        dialogs.clear();
        {
            // The limit applies only inside this block, so the checks below run without it.
            const TFileSizeLimit limit(rlim_t(old.size() + c.spare));
            c.save();
        }
        EXPECT_EQ(FileBytes(c.path), old) << c.name << ": the old file byte for byte";
        ASSERT_EQ(dialogs.messages().size(), 1) << c.name;
        EXPECT_TRUE(dialogs.messages()[0].startsWith("Не удалось сохранить настройки в файл"))
            << dialogs.messages()[0].toStdString();
        // The message names the file that failed, with the platform's path separators.
        EXPECT_TRUE(dialogs.messages()[0].contains(QDir::toNativeSeparators(c.path))) << c.name;
    }

    // Without the limit the same save succeeds and the new values read back.
    dialogs.clear();
    SaveFormParams("fmTest", &form.root);
    TLanguageSetting(locale).Set("EN");
    EXPECT_TRUE(dialogs.messages().isEmpty());
    TForm again;
    LoadFormParams("fmTest", &again.root);
    EXPECT_EQ(again.edt->text(), QString(3000, u'я'));
    EXPECT_EQ(TLanguageSetting(locale).Get(), "EN");
    QFile::remove(params);
}
#endif

TEST(Language, FileRules)
{
    QTemporaryDir dir;
    QString file;
    int n = 0;
    // Each case gets its own file: the settings reader caches a file it has read.
    auto write = [&](const QString& text) {
        file = dir.filePath(QString("locale%1.ini").arg(++n));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    };
    // With no file, the language is RU.
    EXPECT_EQ(TLanguageSetting(dir.filePath("none.ini")).Get(), "RU") << "no file";
    struct TCase {
        const char* content;
        const char* lang;
    };
    // Only "EN" in the [Locale] section gives EN. Lower case, any other language, or the right key
    // in another section all give RU.
    for (const TCase& c :
        {TCase {"[Locale]\nLang=EN\n", "EN"}, TCase {"[Locale]\nLang=RU\n", "RU"}, TCase {"[Locale]\nLang=en\n", "RU"},
            TCase {"[Locale]\nLang=DE\n", "RU"}, TCase {"[Other]\nLang=EN\n", "RU"}}) {
        write(c.content);
        EXPECT_EQ(TLanguageSetting(file).Get(), c.lang) << c.content;
    }

    file = dir.filePath("chosen.ini");
    // The first Get of this object reads RU and fixes it. Set writes EN to the file, but only a
    // new object reads it.
    TLanguageSetting setting(file);
    EXPECT_EQ(setting.Get(), "RU");
    setting.Set("EN");
    EXPECT_EQ(setting.Get(), "RU") << "the choice read first holds for the whole run";
    EXPECT_EQ(TLanguageSetting(file).Get(), "EN");
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("Locale/Lang").toString(), "EN");
}

TEST(Language, FolderIsKorventFendrixUnderTheUsersDataFolder)
{
    // The path must end in the two folders shown, exist, and lie under the home folder; locale.ini
    // sits directly inside it.
    const QString path = QDir::fromNativeSeparators(GetUserKorventPath());
    EXPECT_TRUE(path.endsWith("/KORVENT/Fendrix"));
    EXPECT_TRUE(QDir(path).exists());
    EXPECT_TRUE(path.startsWith(QDir::homePath()));
    EXPECT_EQ(QDir::fromNativeSeparators(GetLanguageParamsFileName()), path + "/locale.ini");
}
