/*
 * Answers hardware questions from one struct the test fills in, so the full read and the
 * single-fact getters agree, and counts full reads and load reads separately.
 */
#pragma once

// A scriptable stand-in for the device facts: tests set the facts directly.

#include "platform/DeviceFacts.h"

namespace velnor::test {

class FakeDeviceFacts final : public platform::DeviceFacts {
public:
    platform::HardwareFacts facts;
    std::vector<platform::NeuralProcessorLoad> loads;
    // Counts calls of read() only; the single-fact getters leave it unchanged.
    int reads = 0;
    int loadReads = 0;

    platform::HardwareFacts read() override {
        ++reads;
        return facts;
    }
    std::optional<QString> modelIdentifier() override { return facts.modelIdentifier; }
    std::optional<QString> cpuBrand() override { return facts.cpuBrand; }
    std::optional<QString> machine() override { return facts.machine; }
    std::optional<QString> boardVendor() override { return facts.boardVendor; }
    std::optional<QString> boardName() override { return facts.boardName; }
    bool hasInternalBattery() override { return facts.hasInternalBattery; }
    std::vector<platform::NeuralProcessorLoad> neuralProcessorLoads() override {
        // Counted even when `loads` is empty, as it is until a test fills it.
        ++loadReads;
        return loads;
    }
};

}  // namespace velnor::test
