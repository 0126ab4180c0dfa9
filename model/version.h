#pragma once

#include <QString>

// The version the user sees, "1.21": the build makes it from the project's version.
inline QString kvqVersion() {
    return QStringLiteral(KVQ_VERSION);
}
