#pragma once
// The large choice list of the wizard's choice steps (job, client type): items 30 pixels
// high, no border, a double click acting as "Далее >", kept centred on the step.
#include <QStringList>

class QListWidget;
class QWidget;

namespace wizard {

QListWidget* NewChoiceList(QWidget* step, const char* name, const QStringList& items = {});
// Centres the list horizontally on its step: (step width - list width) / 2.
void CentreChoiceList(QListWidget* list);

} // namespace wizard
