/*
 * Fills and selects the shared port and baud-rate lists. Port items are numbered from 1, so the
 * item at index i is port i + 1.
 */
#include "pages/service/PortLists.h"

#include <QComboBox>

void FillComNumbers(QComboBox* combo)
{
    constexpr int PortCount = 256;
    const int index = combo->currentIndex();
    combo->clear();
    for (int number = 1; number <= PortCount; ++number)
        combo->addItem(QStringLiteral("COM%1").arg(number), number);
    // The old index is clamped into 0..255, so an empty combo's -1 becomes 0 and selects COM1.
    combo->setCurrentIndex(qBound(0, index, PortCount - 1));
}

void SelectComNumber(QComboBox* combo, int number)
{
    combo->setCurrentIndex(number >= 1 && number <= combo->count() ? number - 1 : -1);
}

QStringList BaudRateItems()
{
    return {QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
        QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200"), QStringLiteral("230400"),
        QStringLiteral("460800"), QStringLiteral("921600")};
}
