#pragma once

#include <QString>

namespace velnor::storage {

// The text after the last dot of a file name, lower-cased; empty when the name has no dot.
QString fileExtension(const QString& fileName);

}  // namespace velnor::storage
