/*
 * Builds a preset's device configuration: Base keeps the member defaults, while T and Legacy
 * overwrite identity and firmware fields.
 */
#include "EmuConfig.h"

TEmuDeviceConfig TEmuDeviceConfig::make(TEmuPreset preset)
{
    TEmuDeviceConfig config;
    config.preset = preset;
    switch (preset) {
    case TEmuPreset::Base: break;
    case TEmuPreset::T:
        config.uModel = 19;
        config.modelId = 19;
        config.uDescription = QStringLiteral("Эмулятор ККТ Т");
        config.softVersion = QStringLiteral("E.3");
        break;
    case TEmuPreset::Legacy:
        config.uModel = 4;
        config.modelId = 4;
        config.uDescription = QStringLiteral("Эмулятор ККТ с ФП");
        config.softVersion = QStringLiteral("D.2");
        // Legacy has no fiscal storage, so its firmware version and serial are emptied and its
        // phase is set to Fresh.
        config.fnSoftVersion.clear();
        config.fnSerial.clear();
        config.fnPhase = TEmuFNPhase::Fresh;
        config.taxPassword = 12345678;
        break;
    }
    return config;
}
