// Pagrin.ini as anything a damaged disk or a hand edit can leave behind.
// Loading must never crash, and every value it yields must be one the file
// could have held as an integer or the key's default.

#include "app/Settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("Pagrin.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    pagrin::setSettingsFilePath(path);
    pagrin::AppState state;
    pagrin::ExportOptions options;
    pagrin::loadSettings(state, options);
    // The page options are ones the window and the workers take.
    if (!pagrin::isAllowedGamma(options.gamma) || !pagrin::isAllowedJpegQuality(options.jpegQuality))
        __builtin_trap();
    // Saving what was read back must not crash either.
    pagrin::saveState(state, options);
    pagrin::savePageOptions(options);
    return 0;
}
