// SPDX-License-Identifier: MIT
#pragma once

// Where the platform view may go: the computer's building tools stay on the
// computer, and links to its secure web ports are followed on plain HTTP.

#include <QUrl>

#include <optional>

enum class NavigationDecision { Cancel, Allow, CancelAndLoad };

struct NavigationAnswer {
    NavigationDecision decision;
    /** The rewritten address to load instead; set only with CancelAndLoad. */
    QUrl load;

    bool operator==(const NavigationAnswer &) const = default;
};

/**
 * True for "/build" and every path below "/build/", not for "/buildings",
 * read as the computer reads it: "//build/x", "/build%2Fx" and "/%62uild" are
 * build paths too.
 */
bool isBuildPath(const QUrl &url);

/** The answer to a navigation the view asks about. */
NavigationAnswer navigationPolicy(const QUrl &requested);

/** What a request for a new window loads in the same view instead; none when it opens nothing. */
std::optional<QUrl> newWindowTarget(const QUrl &requested);
