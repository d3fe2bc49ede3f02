// SPDX-License-Identifier: MIT
// Saves one item over and over through the desktop secure store, checking
// each save reads back, while the test opens the same store from another
// process. Arguments: the store's folder and the number of saves.
// Exit status 0 when every save held; otherwise it says which one failed.
#include "platform/filesecurestore.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: filestore_writer FOLDER SAVES\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int saves = std::atoi(argv[2]);
    const QString service = QStringLiteral("orbin.phone");
    const QString account = QStringLiteral("orbin.phone.vault");

    FileSecureStore store(folder);
    for (int i = 0; i < saves; ++i) {
        // A few kilobytes, as a small sealed copy: the write takes long enough to be caught in the middle.
        const QByteArray value = "save " + QByteArray::number(i) + ' ' + QByteArray(4096, char('a' + i % 26));
        StoreStatus status = store.update(service, account, value);
        if (status == StoreStatus::ItemNotFound)
            status = store.add(service, account, value);
        QByteArray read;
        if (status != StoreStatus::Success || store.copyMatching(service, account, read) != StoreStatus::Success || read != value) {
            std::fprintf(stderr, "save %d of %d was lost\n", i + 1, saves);
            return 1;
        }
    }
    std::printf("%d saves held\n", saves);
    return 0;
}
