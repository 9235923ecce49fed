// The first steps of a re-registration after the state check: the client type and the
// format version, driven through the real wizard window.
#include "JobStepsFixture.h"
#include "common/widgets/FormBuilder.h"
#include "emulator/families/emuOFD.h"
#include "wizard/registration/OFDTemplates.h"

#include <QComboBox>
#include <QDir>

using enum TFendrixMember;

namespace {
// Row 1 of the job list is re-registration without a fiscal storage change.
constexpr int ReRegistrationJob = 1;
// The question is compared exactly, including the \r\n line breaks.
constexpr const char* FFD12Question = "Установленная в ККТ версия прошивки\r\nскорее всего несовместима ФФД 1.2\r\n"
                                      "Вы уверены, что хотите продолжить?";

// The device is taken by value, put in the Fiscalised phase, and made the only device of the
// world.
TEmuWorldConfig Registered(TEmuDeviceConfig device)
{
    device.fnPhase = TEmuFNPhase::Fiscalised;
    TEmuWorldConfig config;
    config.devices = {device};
    return config;
}
} // namespace

class RegistrationSteps : public JobSteps {
protected:
    // From the job choice over the state check to the client type step.
    void ToClientType(const TEmuWorldConfig& config)
    {
        // Each call opens a new window, so the loops below reset the window after every pass.
        OpenAtJobChoice(config);
        EmuOFD::Deliver(EmuWorld().device(), -1);
        ChooseJob(ReRegistrationJob);
        ASSERT_TRUE(Shows("TFmCheckStatusBeforeReRegistration"));
        ClickNext();
        ASSERT_TRUE(Shows("TfmSelectClientType"));
    }
};

TEST_F(RegistrationSteps, ClientTypeChoosesBetweenLegalEntityAndSoleTrader)
{
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        ToClientType(Registered(TEmuDeviceConfig::make(TEmuPreset::Base)));
        auto* list = Control<QListWidget>(Controller().CurrentPage, "listBox");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "Юридическое лицо");
        EXPECT_EQ(list->item(1)->text(), "Индивидуальный предприниматель");
        EXPECT_EQ(list->currentRow(), 0);
        // Yur starts as the inverse of the expected value: row 0 must set it true and row 1 false.
        Controller().Yur = row != 0;
        list->setCurrentRow(row);
        ClickNext();
        EXPECT_EQ(Controller().Yur, row == 0);
        EXPECT_TRUE(Shows("TfmFFD"));
        window.reset();
    }
}

TEST_F(RegistrationSteps, FormatVersionAsksAboutFFD12OnlyForOldFirmware)
{
    // Only the last case asks the question. Each other case differs from it in firmware, in the
    // chosen code, in model, or in both preset and model.
    const struct {
        TEmuPreset preset;
        int model;
        const char* firmware;
        int code;
        bool asks;
    } cases[] = {
        {TEmuPreset::Base, 6, "C.4", 4, false},
        {TEmuPreset::Base, 6, "D.1", 4, false},
        {TEmuPreset::Base, 6, "E.3", 4, false},
        {TEmuPreset::Base, 6, "B.2", 2, false},
        {TEmuPreset::Base, 152, "B.2", 4, false},
        {TEmuPreset::T, 19, "B.2", 4, false},
        {TEmuPreset::Base, 6, "B.2", 4, true},
    };
    // The OFD step that follows lists the templates folder; without it its show reports an error.
    QDir().mkpath(GetTemplatesDir());
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.model).arg(c.firmware).arg(c.code).toStdString());
        TEmuDeviceConfig device = TEmuDeviceConfig::make(c.preset);
        device.uModel = c.model;
        device.softVersion = c.firmware;
        ToClientType(Registered(device));
        ClickNext();
        ASSERT_TRUE(Shows("TfmFFD"));
        auto* combo = Control<QComboBox>(Controller().CurrentPage, "cbbFFD");
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), "ФФД 1.05");
        EXPECT_EQ(combo->itemText(1), "ФФД 1.2");
        // The combo starts at 4 when ReadFFDVersion returns 4 and at 2 otherwise.
        EXPECT_EQ(ComboCode(combo), wizard::ReadFFDVersion() == 4 ? 4 : 2);
        SetComboCode(combo, c.code);
        // FFD is reset to NotSet so the checks can tell whether Next stored the chosen code; a
        // cancelled question leaves it NotSet.
        Controller().RegParams.FFD = TRegParams::NotSet;
        dialogs->clear();
        if (c.asks) {
            // Cancel, the default, stays silently.
            ClickNext();
            ASSERT_EQ(dialogs->shown.size(), 1);
            EXPECT_EQ(dialogs->shown[0].text, FFD12Question);
            EXPECT_EQ(dialogs->shown[0].title, "Внимание!");
            EXPECT_EQ(dialogs->shown[0].defaultButton, TMsgResult::Cancel);
            EXPECT_TRUE(Shows("TfmFFD"));
            EXPECT_EQ(Controller().RegParams.FFD, TRegParams::NotSet);
            dialogs->clear();
            // Queuing Ok lets the second Next pass the question.
            dialogs->answers.enqueue(TMsgResult::Ok);
        }
        ClickNext();
        // The dialogs were cleared after the cancelled try, so in the asking case only the second
        // question is counted.
        EXPECT_EQ(dialogs->shown.size(), c.asks ? 1 : 0);
        EXPECT_EQ(Controller().RegParams.FFD, c.code);
        EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmOFDParams"));
        EXPECT_FALSE(Shows("TfmFFD"));
        window.reset();
    }
}
