#pragma once
// The page "Агент": sends the agent sign, the agent data and the supplier data of a sale made
// by an agent, bound either to the item just added or to the receipt as a whole. The receipt
// operations page calls the four item-level operations after adding an item.
#include "shell/Page.h"

#include <QStringList>

#include <array>

class QCheckBox;
class TDriver;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Splits a comma-separated list the lenient way: blanks and control characters around parts
// are skipped, a part ends at a comma or a blank, a part in double quotes (a doubled quote
// standing for one) may hold blanks and commas, an empty part between two commas or after a
// final comma is an empty string. An empty text gives no parts.
QStringList SplitDelimitedText(const QString& text);

class TfmFNAgent : public TPage {
    Q_OBJECT
public:
    explicit TfmFNAgent(QWidget* parent = nullptr);

    // Item level.
    void SendAgentSignPosition(TDriver& driver);
    void SendAgentDataPosition(TDriver& driver);
    void SendSupplierINN(TDriver& driver);
    void SendSupplierDataPosition(TDriver& driver);
    // Document level.
    void SendAgentSignDocument(TDriver& driver);
    void SendAgentDataDocument(TDriver& driver);
    void SendSupplierDataDocument(TDriver& driver);

    // The supplier INN button stays disabled at document level after an operation ends.
    void EnableButtons(bool value) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One agent-data field: its tag, whether it may hold several phone numbers, edit and box.
    struct TAgentField {
        int tag;
        bool multi;
        QLineEdit* edit;
        QCheckBox* use;
    };

    bool PositionLevel() const;
    int GetAgentSign() const;
    // The agent sign as a one-byte tag, sent by the given method and checked.
    void SendAgentSign(TDriver& driver, int tag, int (TDriver::*send)());
    bool AnyAgentData() const;
    void UpdateLevel();

    void AddStrTag(TDriver& driver, int tag, const QString& text);
    void AddStrMultiTag(TDriver& driver, int tag, const QString& text);
    void SendStrTag(TDriver& driver, int tag, const QString& text);
    void SendStrMultiTag(TDriver& driver, int tag, const QString& text);

    void AgentSignClick();
    void AgentDataClick();
    void SupplierINNClick();
    void SupplierDataClick();

    QRadioButton* rbTagsPosition;
    QRadioButton* rbTagsDocument;
    std::array<QCheckBox*, 7> chkAgent {};
    QLineEdit* edt1075;
    QCheckBox* chkUse1075;
    QLineEdit* edt1044;
    QCheckBox* chkUse1044;
    QLineEdit* edt1073;
    QCheckBox* chkUse1073;
    QLineEdit* edt1074;
    QCheckBox* chkUse1074;
    QLineEdit* edt1026;
    QCheckBox* chkUse1026;
    QLineEdit* edt1005;
    QCheckBox* chkUse1005;
    QLineEdit* edt1016;
    QCheckBox* chkUse1016;
    QLineEdit* edt1171;
    QCheckBox* chkUse1171;
    QLineEdit* edt1225;
    QCheckBox* chkUse1225;
    QLineEdit* edtSupplierINN;
    QCheckBox* chkUse1226;
    QPushButton* btnSendSupplierINN;
    std::array<TAgentField, 7> FAgentFields {};
};
