#pragma once

// Scriptable stand-ins for the power-supply, graphics and USB sources.

#include <map>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/PowerSupply.h"
#include "platform/UsbDevices.h"

namespace velnor::test {

class FakePowerSupplySource : public platform::PowerSupplySource {
public:
    std::vector<platform::PowerSupply> list;
    std::vector<platform::PowerSupply> supplies() override { return list; }
};

class FakeGraphicsSource : public platform::GraphicsSource {
public:
    std::vector<platform::GraphicsCard> list;
    std::map<std::string, std::optional<double>> busy;  // by card name; missing reads as nullopt
    std::vector<std::string> reads;                     // cards asked for a figure, in order

    std::vector<platform::GraphicsCard> cards() override { return list; }
    std::optional<double> busyPercent(const platform::GraphicsCard& card) override {
        reads.push_back(card.name);
        auto it = busy.find(card.name);
        return it == busy.end() ? std::nullopt : it->second;
    }
};

class FakeUsbSource : public platform::UsbSource {
public:
    std::vector<platform::UsbDevice> list;
    std::vector<long long> limits;
    std::vector<platform::UsbDevice> devices() override { return list; }
    std::vector<long long> portCurrentLimits() override { return limits; }
};

}  // namespace velnor::test
