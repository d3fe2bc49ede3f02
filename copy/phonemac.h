// SPDX-License-Identifier: MIT
#pragma once

#include "platform/randomsource.h"

#include <QString>

/**
 * A new phone identifier: six random bytes in hardware-address form with the
 * unicast bit set, e.g. "3e:91:07:c4:5b:d2". Empty when the random source
 * fails, so that nothing is settled on a weak identifier.
 */
QString newPhoneMac(RandomSource &random = systemRandom());
