// SPDX-License-Identifier: MIT
// Development tool: seals a small sample copy into the app's secure store, so
// the app starts on its unlock screen without a computer to admit it.
#include "copy/phonemac.h"
#include "copy/vault.h"
#include "keys/devicekeyforms.h"
#include "platform/filesecurestore.h"
#include "platform/legacypreferences.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

Pocket samplePocket()
{
    Pocket pocket;
    pocket.name = QStringLiteral("ann");
    pocket.door = QStringLiteral("http://127.0.0.1:4782");
    pocket.messages = {{.from = QStringLiteral("ben"), .to = QStringLiteral("ann"), .text = QStringLiteral("Dinner at seven?"), .time = QStringLiteral("18:02")}};
    pocket.notes = {{.name = QStringLiteral("ann"), .text = QStringLiteral("Bought milk"), .time = QStringLiteral("on this phone")}};
    pocket.members = {{.name = QStringLiteral("ann"), .active = true}, {.name = QStringLiteral("ben"), .active = false}};
    pocket.radio = QStringLiteral("Household radio · Evening mix");
    const DeviceKeyTexts key = makeDeviceKey().value();
    pocket.devicePrivate = key.devicePrivate;
    pocket.devicePublic = key.devicePublic;
    return pocket;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The same names as the app, so both find the same data folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Orbin"));
    QCoreApplication::setApplicationName(QStringLiteral("OrbinPhone"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Seals a sample copy under a passcode read from standard input (one line) into the app's secure store."));
    parser.addHelpOption();
    QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Secure store folder (default: the app's)."), QStringLiteral("path"),
                              FileSecureStore::defaultFolder());
    parser.addOption(folder);
    parser.process(app);

    // Read from standard input so the passcode never shows in the process list.
    QTextStream input(stdin);
    const QString passcode = input.readLine();

    FileSecureStore store(parser.value(folder));
    SettingsPreferences preferences;
    Vault vault(store, preferences);
    Pocket pocket = samplePocket();
    pocket.mac = vault.items().readSecureItem(account::link).value_or(QString());
    if (pocket.mac.isEmpty())
        pocket.mac = newPhoneMac();
    const auto sealed = vault.sealVault(passcode, pocket);
    if (!sealed) {
        std::fprintf(stderr, "%s\n", qPrintable(sealed.error().description()));
        return 1;
    }
    std::fprintf(stdout, "Sealed a sample copy into %s\n", qPrintable(parser.value(folder)));
    return 0;
}
