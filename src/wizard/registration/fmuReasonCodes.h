#pragma once
// "Коды причин изменения сведений о ККТ": the wizard's dialog for the reasons of changing the
// registration data, one box per reason, turned into a 32-bit mask and back. One instance is
// created at program start; the work mode step shows it modally.
#include <QDialog>

#include <vector>

class QCheckBox;
class QPushButton;
class QScrollArea;

namespace wizard {

// Zelvik has a dialog of the same class name: the wizard's lives in this namespace.
class TfmReasonCodes : public QDialog {
    Q_OBJECT
public:
    explicit TfmReasonCodes(QWidget* parent = nullptr);
    ~TfmReasonCodes() override;

    // Each box shows the bit of the mask that its tag names.
    void SetCode(quint32 code);
    // The mask of the checked boxes.
    quint32 GetCode() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QScrollArea* scrlbx;
    std::vector<QCheckBox*> FBoxes;
    QPushButton* btnOk;
};

// The dialog created at program start; raises an error when there is none.
TfmReasonCodes& ReasonCodesDialog();

} // namespace wizard
