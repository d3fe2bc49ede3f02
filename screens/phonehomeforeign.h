// SPDX-License-Identifier: MIT
#pragma once

// The home as QML sees it: the one PhoneHome main() builds, registered from
// here so that the home itself stays free of QML.

#include "home/phonehome.h"
#include "screens/presetsingleton.h"

#include <QtQml/qqml.h>

struct PhoneHomeForeign : public PresetSingleton<PhoneHome> {
    Q_GADGET
    QML_FOREIGN(PhoneHome)
    QML_NAMED_ELEMENT(PhoneHome)
    QML_SINGLETON
};
