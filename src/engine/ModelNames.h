#pragma once

#include <QString>
#include <optional>
#include <span>

namespace velnor::engine {

// One row of the marketing-name table: a model identifier and the name people know it by.
struct ModelName {
    const char* identifier;
    const char* name;
};

// The whole table, in its published order (Macs, then iPhones, then iPads).
std::span<const ModelName> modelNameTable();

// The marketing name of an identifier, matched exactly and case-sensitively.
std::optional<QString> lookupModelName(const QString& identifier);

}  // namespace velnor::engine
