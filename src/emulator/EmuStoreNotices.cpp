#include "EmuStoreNotices.h"

QString EmuStoreNotices::Unavailable(const QString& reason)
{
    return QStringLiteral("Память ККТ недоступна: %1").arg(reason);
}

QString EmuStoreNotices::NotSaved(const QString& reason)
{
    return QStringLiteral("Не удалось сохранить память ККТ: %1").arg(reason);
}

QString EmuStoreNotices::Damaged()
{
    return QStringLiteral("Память ККТ повреждена и будет сохранена отдельно; начата работа с новой ККТ");
}

void TEmuStoreFailures::set(const QString& error, const QString& cause, bool atBegin)
{
    FError = error;
    FCause = cause;
    FCauseAtBegin = atBegin;
}

void TEmuStoreFailures::begun()
{
    if (FToldAtBegin)
        FToldCause.clear();
}

QString TEmuStoreFailures::take()
{
    FPending = false;
    if (FError.isEmpty() || FCause == FToldCause)
        return {};
    FToldCause = FCause;
    FToldAtBegin = FCauseAtBegin;
    return FError;
}
