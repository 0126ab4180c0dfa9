#pragma once

#include <QString>

// The version the user sees: major, minor and revision run together, "1.21" for 1.2.0.1.
inline QString kvqVersion() {
    return QStringLiteral("%1.%2%3")
        .arg(KVQ_VERSION_MAJOR)
        .arg(KVQ_VERSION_MINOR)
        .arg(KVQ_VERSION_REVISION);
}
