// SPDX-License-Identifier: MIT
// The platform view's rules as tables: its address, the link rewrite, where
// navigations may go, new windows, the load key and the hiding script.
#include "web/coordinator.h"
#include "web/hidescript.h"
#include "web/navigationpolicy.h"
#include "web/platformurl.h"
#include "web/rewritelink.h"

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
// Readable failures: the text, not its bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

struct AddressCase {
    const char *name;
    QString door;
    QString path;
    QString address;
};

void PrintTo(const AddressCase &row, std::ostream *out)
{
    *out << row.name;
}

class PlatformAddress : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(PlatformAddress, JoinsDoorAndPath)
{
    EXPECT_EQ(platformURL(GetParam().door, GetParam().path), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlatformAddress,
    ::testing::Values(AddressCase{"PlainDoor", u"http://10.0.0.5:4782"_qs, u"/calendar"_qs, u"http://10.0.0.5:4782/calendar"_qs},
                      AddressCase{"DoorWithTrailingSlash", u"http://10.0.0.5:4782/"_qs, u"/directory"_qs, u"http://10.0.0.5:4782/directory"_qs},
                      AddressCase{"EverySlashTrimmed", u"//http://10.0.0.5:4782//"_qs, u"/x"_qs, u"http://10.0.0.5:4782/x"_qs},
                      AddressCase{"PathWithoutSlashOpensDirectory", u"http://10.0.0.5:4782"_qs, u"calendar"_qs, u"http://10.0.0.5:4782/directory"_qs},
                      AddressCase{"EmptyPathOpensDirectory", u"http://10.0.0.5:4782"_qs, u""_qs, u"http://10.0.0.5:4782/directory"_qs},
                      AddressCase{"RootPathKept", u"http://10.0.0.5:4782"_qs, u"/"_qs, u"http://10.0.0.5:4782/"_qs},
                      AddressCase{"QueryKept", u"http://10.0.0.5:4782"_qs, u"/directory?q=fish"_qs, u"http://10.0.0.5:4782/directory?q=fish"_qs},
                      AddressCase{"EmptyDoor", u""_qs, u"/calendar"_qs, u"/calendar"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

// One navigation target: what rewriteLink makes of it, and what the policy
// and a new-window request do with it.
struct LinkCase {
    const char *name;
    QString url;
    QString rewritten;
    NavigationDecision decision;
    /** What a new-window request loads; empty when it opens nothing. */
    QString newWindow;
};

void PrintTo(const LinkCase &row, std::ostream *out)
{
    *out << row.name;
}

class LinkRules : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkRules, RewriteLink)
{
    EXPECT_EQ(rewriteLink(QUrl(GetParam().url)).toString(), GetParam().rewritten);
}

TEST_P(LinkRules, NavigationPolicy)
{
    const NavigationAnswer answer = navigationPolicy(QUrl(GetParam().url));
    EXPECT_EQ(answer.decision, GetParam().decision);
    if (answer.decision == NavigationDecision::CancelAndLoad) {
        EXPECT_EQ(answer.load.toString(), GetParam().rewritten);
        // The load it starts instead passes the policy on its way back.
        EXPECT_EQ(navigationPolicy(answer.load).decision, NavigationDecision::Allow);
    } else {
        EXPECT_TRUE(answer.load.isEmpty());
    }
}

TEST_P(LinkRules, NewWindowLoadsInTheSameView)
{
    const auto target = newWindowTarget(QUrl(GetParam().url));
    if (GetParam().newWindow.isEmpty())
        EXPECT_FALSE(target.has_value()) << target->toString().toStdString();
    else
        EXPECT_EQ(target.value_or(QUrl()).toString(), GetParam().newWindow);
}

constexpr auto Allow = NavigationDecision::Allow;
constexpr auto Cancel = NavigationDecision::Cancel;
constexpr auto Rewrite = NavigationDecision::CancelAndLoad;

INSTANTIATE_TEST_SUITE_P(
    Table, LinkRules,
    ::testing::Values(
        LinkCase{"NoUrl", u""_qs, u""_qs, Cancel, u""_qs},
        LinkCase{"AboutBlank", u"about:blank"_qs, u"about:blank"_qs, Allow, u"about:blank"_qs},
        LinkCase{"Blob", u"blob:http://10.0.0.5:4782/4c1e"_qs, u"blob:http://10.0.0.5:4782/4c1e"_qs, Allow, u"blob:http://10.0.0.5:4782/4c1e"_qs},
        LinkCase{"BuildExactly", u"http://10.0.0.5:4782/build"_qs, u"http://10.0.0.5:4782/build"_qs, Cancel, u""_qs},
        LinkCase{"BuildFolder", u"http://10.0.0.5:4782/build/"_qs, u"http://10.0.0.5:4782/build/"_qs, Cancel, u""_qs},
        LinkCase{"BelowBuild", u"http://10.0.0.5:4782/build/x"_qs, u"http://10.0.0.5:4782/build/x"_qs, Cancel, u""_qs},
        LinkCase{"Buildings", u"http://10.0.0.5:4782/buildings"_qs, u"http://10.0.0.5:4782/buildings"_qs, Allow, u"http://10.0.0.5:4782/buildings"_qs},
        LinkCase{"SecureBuildRewrittenThenKeptOut", u"https://10.0.0.5:4780/build/editor"_qs, u"http://10.0.0.5:4782/build/editor"_qs, Cancel, u""_qs},
        LinkCase{"BuildOnAnyHost", u"https://example.org/build/x"_qs, u"https://example.org/build/x"_qs, Cancel, u""_qs},
        LinkCase{"PlainPlatformPage", u"http://10.0.0.5:4782/directory"_qs, u"http://10.0.0.5:4782/directory"_qs, Allow, u"http://10.0.0.5:4782/directory"_qs},
        LinkCase{"Secure4780", u"https://10.0.0.5:4780/calendar?d=1#top"_qs, u"http://10.0.0.5:4782/calendar?d=1#top"_qs, Rewrite,
                 u"http://10.0.0.5:4782/calendar?d=1#top"_qs},
        LinkCase{"Secure4790", u"https://192.168.1.20:4790/directory"_qs, u"http://192.168.1.20:4782/directory"_qs, Rewrite, u"http://192.168.1.20:4782/directory"_qs},
        LinkCase{"Secure4781Followed", u"https://10.0.0.5:4781/calendar"_qs, u"https://10.0.0.5:4781/calendar"_qs, Allow, u"https://10.0.0.5:4781/calendar"_qs},
        LinkCase{"SecureNoPortIPv4", u"https://10.0.0.5/notes"_qs, u"http://10.0.0.5:4782/notes"_qs, Rewrite, u"http://10.0.0.5:4782/notes"_qs},
        LinkCase{"LocalhostWithoutPort", u"https://localhost/calendar"_qs, u"http://localhost:4782/calendar"_qs, Rewrite, u"http://localhost:4782/calendar"_qs},
        LinkCase{"LocalhostOn4780", u"https://localhost:4780/"_qs, u"http://localhost:4782/"_qs, Rewrite, u"http://localhost:4782/"_qs},
        LinkCase{"PlainHttpOn4780Unchanged", u"http://10.0.0.5:4780/calendar"_qs, u"http://10.0.0.5:4780/calendar"_qs, Allow, u"http://10.0.0.5:4780/calendar"_qs},
        LinkCase{"BracketedIPv6NotLocal", u"https://[::1]:4780/calendar"_qs, u"https://[::1]:4780/calendar"_qs, Allow, u"https://[::1]:4780/calendar"_qs},
        LinkCase{"NamedHostNotLocal", u"https://example.org/news"_qs, u"https://example.org/news"_qs, Allow, u"https://example.org/news"_qs},
        LinkCase{"FourPartNameNotLocal", u"https://a.b.c.d:4780/x"_qs, u"https://a.b.c.d:4780/x"_qs, Allow, u"https://a.b.c.d:4780/x"_qs},
        LinkCase{"PublicNameWithFourLabelsStaysSecure", u"https://www.example.co.uk/x"_qs, u"https://www.example.co.uk/x"_qs, Allow,
                 u"https://www.example.co.uk/x"_qs},
        LinkCase{"PublicNameWithFourLabelsKeepsItsPort", u"https://www.example.co.uk:4790/x"_qs, u"https://www.example.co.uk:4790/x"_qs, Allow,
                 u"https://www.example.co.uk:4790/x"_qs},
        LinkCase{"NumberAbove255NotLocal", u"https://10.0.0.256:4780/x"_qs, u"https://10.0.0.256:4780/x"_qs, Allow, u"https://10.0.0.256:4780/x"_qs},
        LinkCase{"NumbersWithLettersNotLocal", u"https://10.0.0.5a:4780/x"_qs, u"https://10.0.0.5a:4780/x"_qs, Allow, u"https://10.0.0.5a:4780/x"_qs},
        LinkCase{"UserInfoDroppedOnRewrite", u"https://ann:secret@10.0.0.5:4780/x?y=1"_qs, u"http://10.0.0.5:4782/x?y=1"_qs, Rewrite,
                 u"http://10.0.0.5:4782/x?y=1"_qs},
        LinkCase{"UserInfoKeptWhereNothingIsRewritten", u"https://ann:secret@example.org/x"_qs, u"https://ann:secret@example.org/x"_qs, Allow,
                 u"https://ann:secret@example.org/x"_qs},
        LinkCase{"RepeatedSlashesBeforeBuild", u"http://10.0.0.5:4782//build/editor"_qs, u"http://10.0.0.5:4782//build/editor"_qs, Cancel, u""_qs},
        LinkCase{"EscapedSlashAfterBuild", u"http://10.0.0.5:4782/build%2Feditor"_qs, u"http://10.0.0.5:4782/build%2Feditor"_qs, Cancel, u""_qs},
        LinkCase{"EscapedSlashesBeforeBuild", u"http://10.0.0.5:4782/%2F%2Fbuild"_qs, u"http://10.0.0.5:4782/%2F%2Fbuild"_qs, Cancel, u""_qs},
        LinkCase{"EscapedLettersOfBuild", u"http://10.0.0.5:4782/%62%75ild/"_qs, u"http://10.0.0.5:4782/build/"_qs, Cancel, u""_qs},
        LinkCase{"EscapedDotsUpIntoBuild", u"http://10.0.0.5:4782/news/%2E%2E/build/editor"_qs, u"http://10.0.0.5:4782/news/../build/editor"_qs, Cancel,
                 u""_qs},
        LinkCase{"SecureRepeatedSlashesBeforeBuild", u"https://10.0.0.5:4780//build/"_qs, u"http://10.0.0.5:4782//build/"_qs, Cancel, u""_qs},
        LinkCase{"BuildingsBehindRepeatedSlashes", u"http://10.0.0.5:4782//buildings"_qs, u"http://10.0.0.5:4782//buildings"_qs, Allow,
                 u"http://10.0.0.5:4782//buildings"_qs},
        LinkCase{"BuildAsAQueryValue", u"http://10.0.0.5:4782/directory?next=/build/"_qs, u"http://10.0.0.5:4782/directory?next=/build/"_qs, Allow,
                 u"http://10.0.0.5:4782/directory?next=/build/"_qs},
        LinkCase{"ThreePartNameNotLocal", u"https://home.example.org:4780/x"_qs, u"https://home.example.org:4780/x"_qs, Allow,
                 u"https://home.example.org:4780/x"_qs},
        LinkCase{"OtherScheme", u"mailto:ann@example.org"_qs, u"mailto:ann@example.org"_qs, Allow, u"mailto:ann@example.org"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

// The load key: one load per attempt and address, whatever re-shows the screen.
struct LoadCase {
    const char *name;
    QString door;
    QString path;
    int attempt;
    /** The address loaded by this update; empty when nothing loads. */
    QString loads;
};

TEST(LoadStep, OneLoadPerAttemptAndAddress)
{
    const QString door = u"http://10.0.0.5:4782"_qs;
    // Each row updates the coordinator that the rows before it left.
    const LoadCase steps[] = {
        {"FirstShow", door, u"/directory"_qs, 0, u"http://10.0.0.5:4782/directory"_qs},
        {"SameAgain", door, u"/directory"_qs, 0, u""_qs},
        {"DoorGainsSlashSameAddress", door + u'/', u"/directory"_qs, 0, u""_qs},
        {"NewPath", door, u"/calendar"_qs, 0, u"http://10.0.0.5:4782/calendar"_qs},
        {"NewPathAgain", door, u"/calendar"_qs, 0, u""_qs},
        {"NextAttemptSamePath", door, u"/calendar"_qs, 1, u"http://10.0.0.5:4782/calendar"_qs},
        {"BackToAnEarlierPage", door, u"/directory"_qs, 1, u"http://10.0.0.5:4782/directory"_qs},
        {"EmptyDoorLoadsNothing", u""_qs, u"/directory"_qs, 1, u""_qs},
        {"DoorBackSameKey", door, u"/directory"_qs, 1, u""_qs},
        {"NewDoor", u"http://10.0.0.9:4782"_qs, u"/directory"_qs, 1, u"http://10.0.0.9:4782/directory"_qs},
    };
    Coordinator coordinator({}, {}, 0);
    for (const LoadCase &step : steps) {
        SCOPED_TRACE(step.name);
        coordinator.update(step.door, step.path, step.attempt);
        EXPECT_EQ(coordinator.loadStep().value_or(QUrl()).toString(), step.loads);
    }
    EXPECT_EQ(coordinator.loaded(), u"1|http://10.0.0.9:4782/directory");
}

TEST(LoadStep, InvalidAddressLeavesTheKey)
{
    Coordinator coordinator(u"http://10.0.0.5:4782"_qs, u"/directory"_qs, 0);
    ASSERT_TRUE(coordinator.loadStep().has_value());
    coordinator.update(u"http://10.0.0.5:47 82"_qs, u"/directory"_qs, 0);
    EXPECT_FALSE(coordinator.loadStep().has_value());
    EXPECT_EQ(coordinator.loaded(), u"0|http://10.0.0.5:4782/directory");
    EXPECT_FALSE(coordinator.failed());
}

TEST(LoadStep, TryAgainReloadsTheSamePage)
{
    Coordinator coordinator(u"http://10.0.0.5:4782"_qs, u"/calendar"_qs, 0);
    ASSERT_TRUE(coordinator.loadStep().has_value());
    coordinator.setFailed(true);
    EXPECT_FALSE(coordinator.loadStep().has_value());
    coordinator.tryAgain();
    EXPECT_FALSE(coordinator.failed());
    EXPECT_EQ(coordinator.attempt(), 1);
    EXPECT_EQ(coordinator.loadStep().value_or(QUrl()).toString(), u"http://10.0.0.5:4782/calendar");
    EXPECT_FALSE(coordinator.loadStep().has_value());
}

TEST(HideScript, CharacterForCharacter)
{
    const QString style = hideStyle();
    EXPECT_EQ(style.size(), 134);
    EXPECT_EQ(style,
              u".pc-only-nav,.pc-only-settings,a[href=\"/build/\"],a[href^=\"/build\"]{display:none!important}"
              "#publish-phone-note{display:block!important}");
    EXPECT_FALSE(style.contains(u' '));
    const QString script = hideScript();
    EXPECT_EQ(script.size(), 302);
    EXPECT_EQ(script,
              u"(function(){\n"
              "  var css = '"_qs + style + u"';\n"
              "  var tag = document.createElement('style');\n"
              "  tag.textContent = css;\n"
              "  (document.head || document.documentElement).appendChild(tag);\n"
              "})();"_qs);
}

} // namespace
