// Zelvik's settings file (Param.ini) holding the input's bytes, through two starts of a
// program that keeps two forms in it, as the main window and its dialogs do:
// - the first start shows at most one message, the notice that the file was damaged; then the
//   file is kept beside itself byte for byte, once; without it nothing is kept beside it and
//   every value of the file that the program did not change is still there as it was;
// - every save passes, and the file left reads back with no complaint;
// - the second start shows nothing (the repair is a fixed point), makes no second copy, and
//   reads every value the first one saved as it was saved (texts made of the input's bytes
//   among them).
#include "FuzzSupport.h"
#include "SettingsForm.h"
#include "common/settings/ParamStore.h"
#include "common/widgets/FormBuilder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// What ControlParams keeps of a text.
constexpr int StoredTextLength = 4096;

// The values a form holds as the store keeps them.
TValues StoredValuesOf(const TForm& form)
{
    TValues values = ValuesOf(form);
    values.edt.truncate(StoredTextLength);
    values.memo.truncate(StoredTextLength);
    return values;
}

// The values the controls hold once given these (a control takes a text its own way).
TValues GivenValues(TForm& form, const TValues& values)
{
    SetValues(form, values);
    return StoredValuesOf(form);
}

struct TRun {
    TValues readA, readB, savedA, savedB;
    QStringList messages;
};

// One start: both forms read through one shared copy, given the values and saved at the close.
TRun Start(const TValues& a, const TValues& b)
{
    TakeFuzzMessages();
    TRun run;
    TForm formA, formB;
    {
        const TParamsReadSharing sharing;
        LoadFormParams(QStringLiteral("fmA"), &formA.root);
        LoadFormParams(QStringLiteral("fmB"), &formB.root);
    }
    run.readA = StoredValuesOf(formA);
    run.readB = StoredValuesOf(formB);
    run.savedA = GivenValues(formA, a);
    run.savedB = GivenValues(formB, b);
    SaveFormParams(QStringLiteral("fmA"), &formA.root);
    SaveFormParams(QStringLiteral("fmB"), &formB.root);
    run.messages = TakeFuzzMessages();
    return run;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList DamagedCopies()
{
    const QFileInfo store(ParamsStoreLocation());
    return QDir(store.absolutePath()).entryList({store.fileName() + QStringLiteral(".damaged*")}, QDir::Files);
}

// The keys and values a plain settings reader finds in a file, as texts that compare. Read
// from a copy under a new name: the settings library caches what it read by file name.
QMap<QString, QString> Read(const QString& path, bool* whole = nullptr)
{
    static int count = 0;
    static QTemporaryDir copies;
    const QString copy = copies.filePath(QStringLiteral("copy%1.ini").arg(++count));
    QFile::copy(path, copy);
    QMap<QString, QString> values;
    {
        const QSettings settings(copy, QSettings::IniFormat);
        for (const QString& key : settings.allKeys()) {
            const QVariant value = settings.value(key);
            const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QChar(0x1F))
                : value.typeId() == QMetaType::QByteArray ? QString::fromLatin1(value.toByteArray().toHex())
                                                          : value.toString();
            values.insert(key, QString::fromLatin1(value.typeName()) + QStringLiteral(": ") + text);
        }
        if (whole)
            *whole = settings.status() == QSettings::NoError;
    }
    QFile::remove(copy);
    return values;
}

bool OfTheForms(const QString& key)
{
    return key.startsWith(QLatin1String("fmA.")) || key.startsWith(QLatin1String("fmB."));
}

QString Show(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = ParamsStoreLocation();
    const QDir folder = QFileInfo(path).absoluteDir();
    QDir().mkpath(folder.path());
    for (const QString& copy : DamagedCopies())
        QFile::remove(folder.filePath(copy));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            file.errorString());
    }
    const QMap<QString, QString> before = Read(path);

    // Texts made of the input: its first line and the whole of it.
    const TValues a {
        QString::fromUtf8(bytes.left(bytes.indexOf('\n'))), QString::fromUtf8(bytes), int(size % 1001), size % 2 == 1};
    const TValues b {QStringLiteral("вторая форма"), QStringLiteral("строка 1\nстрока 2"), 7, true};

    const TRun first = Start(a, b);
    FUZZ_CHECK(first.messages.size() <= 1, first.messages.join('\n') + "\nfile: " + Show(bytes));
    const QStringList copies = DamagedCopies();
    if (first.messages.isEmpty()) {
        FUZZ_CHECK(copies.isEmpty(), copies.join(' ') + "\nfile: " + Show(bytes));
        // Nothing of the file is lost or changed but what the program itself saved.
        const QMap<QString, QString> after = Read(path);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            FUZZ_CHECK(OfTheForms(it.key()) || after.value(it.key()) == *it,
                it.key() + ": " + *it + " became " + after.value(it.key()) + "\nfile: " + Show(bytes));
    } else {
        FUZZ_CHECK(first.messages[0].startsWith(QStringLiteral("Файл настроек"))
                && first.messages[0].contains(QStringLiteral("повреждён")),
            first.messages[0]);
        FUZZ_CHECK(copies.size() == 1, copies.join(' ') + "\nfile: " + Show(bytes));
        FUZZ_CHECK(Bytes(folder.filePath(copies[0])) == bytes, "the copy is not the file as found: " + Show(bytes));
    }
    bool whole = false;
    Read(path, &whole);
    FUZZ_CHECK(whole, "the file left does not read back: " + Show(Bytes(path)) + "\nfile: " + Show(bytes));

    const TRun second = Start(b, a);
    FUZZ_CHECK(second.messages.isEmpty(), second.messages.join('\n') + "\nfile: " + Show(bytes));
    FUZZ_CHECK(DamagedCopies() == copies, DamagedCopies().join(' '));
    FUZZ_CHECK(second.readA == first.savedA,
        "saved " + first.savedA.text() + ", read " + second.readA.text() + "\nfile: " + Show(bytes));
    FUZZ_CHECK(second.readB == first.savedB,
        "saved " + first.savedB.text() + ", read " + second.readB.text() + "\nfile: " + Show(bytes));
    const TRun third = Start(a, b);
    FUZZ_CHECK(third.messages.isEmpty(), third.messages.join('\n'));
    FUZZ_CHECK(third.readA == second.savedA, "saved " + second.savedA.text() + ", read " + third.readA.text());
    FUZZ_CHECK(third.readB == second.savedB, "saved " + second.savedB.text() + ", read " + third.readB.text());
    return 0;
}
