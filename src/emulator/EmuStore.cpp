// The store as a whole: made and let go at its end, how long it waits for another program,
// and its condition (open, unavailable with its reason, damaged with its proof, or let go).
#include "EmuStore.h"

#include "emulator/EmuStoreNotices.h"

#include <QStandardPaths>

#include <atomic>

namespace {

// How long a call waits for another program's call on the same store.
std::atomic<int> DefaultBusyMs {15000};

} // namespace

using namespace EmuStoreNotices;

TEmuStore::TEmuStore(QString fileName)
    : FFileName(std::move(fileName)), FFileNameLocal(FFileName.toLocal8Bit()), FBusyMs(DefaultBusyMs)
{ }

TEmuStore::~TEmuStore()
{
    if (FCondition == TCondition::Open && !FFileName.isEmpty())
        letGo(sameFile());
    else
        close(false);
}

QString TEmuStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Lumidor/Emulator/registers.db");
}

void TEmuStore::setDefaultBusyTimeout(int ms) { DefaultBusyMs = ms; }

void TEmuStore::setBusyTimeout(int ms)
{
    std::lock_guard guard(FLock);
    FBusyMs = ms;
    FTables.setBusyTimeout(ms);
}

int TEmuStore::busyTimeout() const
{
    std::lock_guard guard(FLock);
    return FBusyMs;
}

bool TEmuStore::available() const
{
    std::lock_guard guard(FLock);
    return FCondition == TCondition::Open;
}

QString TEmuStore::problem() const
{
    std::lock_guard guard(FLock);
    switch (FCondition) {
    case TCondition::Open: return {};
    case TCondition::Unavailable: return FProblem;
    case TCondition::Damaged: return QStringLiteral("файл повреждён");
    case TCondition::Gone:
        switch (FGone) {
        case TGone::Moved: return QStringLiteral("файл перемещён");
        case TGone::Deleted: return QStringLiteral("файл удалён");
        case TGone::No:
        case TGone::Replaced: break;
        }
        return QStringLiteral("файл заменён другим");
    }
    return {};
}

bool TEmuStore::damaged() const
{
    std::lock_guard guard(FLock);
    return FCondition == TCondition::Damaged;
}

bool TEmuStore::replaced() const
{
    std::lock_guard guard(FLock);
    return FCondition == TCondition::Gone;
}

QString TEmuStore::damage() const
{
    std::lock_guard guard(FLock);
    return FDamage.why();
}

TEmuStore::TDamage TEmuStore::damageKind() const
{
    std::lock_guard guard(FLock);
    return FDamage.damage();
}

void TEmuStore::markDamaged(const QString& why, TDamage kind)
{
    std::lock_guard guard(FLock);
    if (FCondition == TCondition::Damaged || FCondition == TCondition::Gone)
        return;
    FCondition = TCondition::Damaged;
    FDamage = TEmuOutcome::proof(why, kind);
    // Proof of damage: the transaction that found it commits nothing, so that the file is put
    // aside as it was found.
    if (FTx.depth > 0 && FTx.ok) {
        FTx.ok = false;
        FTx.stoppedByDamage = true;
        FFailures.setError(Damaged());
    }
    qWarning("The emulated registers' memory %s is damaged: %s", qPrintable(FFileName), qPrintable(why));
}
