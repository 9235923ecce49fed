#pragma once
// Lists shared by the connection pages: the serial ports "COM1" to "COM256" (item index + 1
// is the port number) and the ten baud rates (item index is the driver's rate code).
#include <QStringList>

class QComboBox;

// Refills the combo with "COM1" to "COM256", each item carrying its number; the selection
// is kept when it still exists.
void FillComNumbers(QComboBox* combo);
// Selects the item of the port number; a number outside the list selects nothing.
void SelectComNumber(QComboBox* combo, int number);
// "2400" to "921600".
QStringList BaudRateItems();
