// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>

/**
 * A secure link to the computer's own web ports (https on 4780, 4790 or no
 * port, to "localhost" or an IPv4 address) as plain HTTP on 4782, the one
 * port the phone talks to, without user information; every other URL as it is.
 */
QUrl rewriteLink(const QUrl &url);
