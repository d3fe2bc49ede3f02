// SPDX-License-Identifier: MIT
// The reference household computer: an honest stand-in for the household's
// main program, for the phone's tests, benchmarks and demos on loopback.
#include "householdserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Every startup error goes through here: one line on stderr, and 2 as the status main returns.
int refuse(const QString &text)
{
    std::fprintf(stderr, "orbin-household: %s\n", qPrintable(text));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object must exist before parser.process(app). There is no GUI, only an event
    // loop for the server.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"orbin-household"_qs);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"The reference household computer: answers the phone's requests over plain HTTP, checks their "
                                     "signatures and keeps the household's state in memory.\n\n"
                                     "Controls for tests, JSON in and out, answered to loopback peers only:\n"
                                     "  POST /control/fail {path, status, error?, times?}\n"
                                     "  POST /control/delay {path, ms, times?}\n"
                                     "  POST /control/malformed {path, body, status?, times?}\n"
                                     "  POST /control/silent {path?, times?}   (no path: every path)\n"
                                     "  POST /control/hold {path, times?}   (answers wait until released)\n"
                                     "  POST /control/release {path?} -> {released}   (no path: every hold)\n"
                                     "  POST /control/reset   (answers what was held)\n"
                                     "  POST /control/member {name} -> {public}   (a new member with a fresh key)\n"
                                     "  POST /control/member-key {name} -> {public}\n"
                                     "  POST /control/message {from, text, sealed, mac?}\n"
                                     "  POST /control/fill {directory, stories, storyChars, movies, events, shares, messages, sealedMessages, ownMessages, notes, mac}\n"
                                     "  GET /control/log, /control/sends, /control/notes, /control/shares, /control/phones, /control/held -> {waiting}\n"
                                     "  GET /control/connections -> {open, most, acceptFailures}   (most: served at once since the start)\n"
                                     "A path ending in \"*\" is a prefix. Without \"times\" a fault lasts until reset."_qs);
    parser.addHelpOption();
    // The default is loopback, which is also the only peer the control paths answer.
    const QCommandLineOption listen(u"listen"_qs, u"Address to listen on (default 127.0.0.1)."_qs, u"ADDR"_qs, u"127.0.0.1"_qs);
    // With 0 the system picks the port, and the bound one is what the ready line below prints.
    const QCommandLineOption port(u"port"_qs, u"Port to listen on; 0 picks a free one (default 4782)."_qs, u"N"_qs, u"4782"_qs);
    // This option has no default value, so without it shown is an empty list and the six-word
    // check is skipped.
    const QCommandLineOption words(u"words"_qs, u"The six words shown to the phone, separated by spaces (default: drawn from the key)."_qs,
                                   u"\"w1 w2 w3 w4 w5 w6\""_qs);
    const QCommandLineOption sealKey(u"seal-key"_qs, u"File holding the computer's own key, created (0600) when missing; without it a fresh key per run."_qs,
                                     u"FILE"_qs);
    const QCommandLineOption fail(u"fail"_qs, u"Answer requests to PATH with STATUS and an optional \"error\" text (repeatable)."_qs,
                                  u"PATH=STATUS[:error text]"_qs);
    const QCommandLineOption delay(u"delay"_qs, u"Hold answers to PATH back by MS milliseconds (repeatable)."_qs, u"PATH=MS"_qs);
    const QCommandLineOption malformed(u"malformed"_qs, u"Answer requests to PATH with the raw BODY (repeatable)."_qs, u"PATH=BODY"_qs);
    const QCommandLineOption silent(u"silent"_qs, u"Accept every request and never answer it."_qs);
    // The defaults are read from HttpLimits, so the help text and the fallback values cannot drift
    // apart.
    const HttpLimits defaults;
    const QCommandLineOption idle(u"idle-ms"_qs,
                                  u"Close a connection that sends no request, or takes no answer, for MS milliseconds (default %1)."_qs.arg(defaults.idleMs),
                                  u"MS"_qs, QString::number(defaults.idleMs));
    const QCommandLineOption requestTime(u"request-ms"_qs,
                                         u"Answer 408 to a request still arriving MS milliseconds after its first byte (default %1)."_qs.arg(defaults.requestMs),
                                         u"MS"_qs, QString::number(defaults.requestMs));
    const QCommandLineOption maxConnections(u"max-connections"_qs,
                                            u"Serve at most N connections at once; more wait to be accepted (default %1)."_qs.arg(defaults.maxConnections),
                                            u"N"_qs, QString::number(defaults.maxConnections));
    parser.addOptions({listen, port, words, sealKey, fail, delay, malformed, silent, idle, requestTime, maxConnections});
    // process() ends the program by itself on --help or on an option it cannot parse.
    parser.process(app);

    // 1. Faults from the command line, as the controls would set them. A PATH
    //    ending in "*" is a prefix.
    Faults faults;
    // The values are parsed in the order given. The first bad one stops startup before any key is
    // read or made.
    for (const QString &written : parser.values(fail))
        if (auto error = faults.failFromText(written))
            return refuse(*error);
    for (const QString &written : parser.values(delay))
        if (auto error = faults.delayFromText(written))
            return refuse(*error);
    for (const QString &written : parser.values(malformed))
        if (auto error = faults.malformedFromText(written))
            return refuse(*error);
    // An empty path, like the control with no path, silences every path.
    if (parser.isSet(silent))
        faults.silence(QString());

    // 2. The computer's key and words.
    const QStringList shown = parser.value(words).split(u' ', Qt::SkipEmptyParts);
    // Runs of spaces are skipped, so "w1  w2 w3 w4 w5 w6" still counts as six words.
    if (parser.isSet(words) && shown.size() != 6)
        return refuse(u"--words wants exactly six words."_qs);
    // Both branches give a result that carries either a key or an error with a description.
    auto key = parser.isSet(sealKey) ? sealKeyFromFile(parser.value(sealKey)) : freshSealKey();
    if (!key)
        return refuse(key.error().description());

    // 3. Listening.
    bool numeric = false;
    // "-1" and "abc" fail to convert and "70000" converts but exceeds the range, so all three are
    // refused.
    const uint portNumber = parser.value(port).toUInt(&numeric);
    // Only literal addresses parse, so a host name such as "localhost" gives a null address and is
    // refused below.
    const QHostAddress address(parser.value(listen));
    if (!numeric || portNumber > 65535)
        return refuse(u"--port wants a number from 0 to 65535."_qs);
    if (address.isNull())
        return refuse(u"--listen wants an IP address, not \"%1\"."_qs.arg(parser.value(listen)));
    HttpLimits limits;
    // The same check applies to three options through pointers into limits. The accept pause has
    // no option and keeps its default.
    for (auto [option, limit] : {std::pair{&idle, &limits.idleMs}, {&requestTime, &limits.requestMs}, {&maxConnections, &limits.maxConnections}}) {
        *limit = parser.value(*option).toInt(&numeric);
        // Zero and negatives are refused along with non-numbers, so "--idle-ms 0" stops startup.
        if (!numeric || *limit < 1)
            return refuse(u"--%1 wants a whole number above 0."_qs.arg(option->names().constFirst()));
    }
    // The key and faults are moved into the server, which lives on main's stack for as long as
    // app.exec() runs.
    HouseholdServer server(sealIdentity(std::move(key).value(), shown), std::move(faults), limits);
    // Fails when the port is taken or the address is not local to this machine; Qt's error text is
    // passed on.
    if (!server.listen(address, quint16(portNumber)))
        return refuse(u"cannot listen on %1:%2: %3"_qs.arg(address.toString()).arg(portNumber).arg(server.errorString()));

    // The one line a starter waits for.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
    // port() reports the bound port, so with --port 0 this line is the only way to learn it. IPv6
    // hosts are bracketed as URLs require.
    std::printf("listening on http://%s:%u\n", qPrintable(host), unsigned(server.port()));
    // stdout to a pipe is block-buffered, so without the flush a waiting reader might not see the
    // line until the program exits.
    std::fflush(stdout);
    // Requests are served only from here on; the event loop's exit code becomes the program's.
    return app.exec();
}
