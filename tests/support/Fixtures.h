#pragma once

// The captured machines and files under tests/fixtures.

#include <QString>

#ifndef VELNOR_FIXTURES_DIR
#error "VELNOR_FIXTURES_DIR names the tests/fixtures folder; the test targets define it"
#endif

namespace velnor::test {

// The tree or file at `path` below the fixtures folder, e.g. fixture("laptop").
inline QString fixture(const char* path) {
    return QStringLiteral(VELNOR_FIXTURES_DIR "/") + QLatin1String(path);
}

}  // namespace velnor::test
