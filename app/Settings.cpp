#include "app/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QMetaType>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pagrin {

namespace {

QString& settingsPathOverride()
{
    static QString path;
    return path;
}

// "State"/recentList1 to recentList5: the saved clip lists, the latest first.
QString recentListKey(int32_t number)
{
    return QStringLiteral("State/recentList%1").arg(number);
}

QString optionsKey(const char* key)
{
    return QStringLiteral("Options/") + QLatin1String(key);
}

QString stateKey(const char* key)
{
    return QStringLiteral("State/") + QLatin1String(key);
}

// Only a decimal number counts. Anything else (hand-edited, damaged, or a
// list such as "1,2" that the INI reader splits) gives the default rather
// than 0, which for imageMaxWidth or the width would be a useless value.
int32_t readInt(const QSettings& settings, const QString& key, int32_t fallback)
{
    const QVariant value = settings.value(key);
    if (!value.isValid() || value.typeId() == QMetaType::QStringList
        || value.typeId() == QMetaType::QVariantList)
        return fallback;
    bool ok = false;
    const int number = value.toString().toInt(&ok, 10);
    return ok ? static_cast<int32_t>(number) : fallback;
}

// A decimal fraction such as "1.8", read with a point whatever the process's
// locale; none when the value is no single such number.
std::optional<double> readDecimal(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (!value.isValid() || value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return std::nullopt;
    bool ok = false;
    const double number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// How a switch's stored number reads: for imageAutoPaging and
// imageAutoSizing only 1 is on; for the others any value but 0 is.
enum class SwitchRule { onlyOne, nonZero };

bool readSwitch(const QSettings& settings, const QString& key, bool fallback, SwitchRule rule)
{
    const int32_t unset = fallback ? 1 : 0;
    const int32_t value = readInt(settings, key, unset);
    return rule == SwitchRule::onlyOne ? value == 1 : value != 0;
}

int32_t switchValue(bool on)
{
    return on ? 1 : 0;
}

// Text keys: only a single string counts (a list such as "a,b" written by
// hand is not one).
QString readText(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

struct Entry {
    QString key;     // "Section/key"
    QVariant value;  // an int or a string; none: the key goes
};

// QSettings only ever works on private copies of the settings file, which
// this module reads and replaces itself. Its own way of replacing the file
// (QSaveFile) loses an error of the last, buffered write in this Qt and
// renames the cut-off text over the old file as if all went well. And it
// keeps a per-process cache of the files it has read, trusted as long as
// size and modification time (in milliseconds) look unchanged, which also
// holds on to changes that could not be written. So the keys are merged into
// a private copy, the text QSettings makes of it is checked by reading it
// back, and only then is the real file replaced, whole, with every write
// checked; loading reads a fresh copy too.

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

bool writeWholeFile(QFileDevice& file, const QByteArray& text)
{
    return file.write(text) == text.size() && file.flush();
}

bool writeCopy(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && writeWholeFile(file, text);
}

// A value as text, the same for what QSettings holds in memory and what it
// reads back from its own file.
QString comparable(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return value.toStringList().join(QChar(0x1f));
    return value.toString();
}

bool sameSettings(const QSettings& a, const QSettings& b)
{
    const QStringList keys = a.allKeys();
    if (keys != b.allKeys())
        return false;
    for (const QString& key : keys) {
        if (comparable(a.value(key)) != comparable(b.value(key)))
            return false;
    }
    return true;
}

// The text of the settings file with the keys set; none when it cannot be
// made. Keys already in the file stay (QSettings keeps what it read).
std::optional<QByteArray> mergedText(const QByteArray& current, const std::vector<Entry>& keys)
{
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return std::nullopt;
    const QString mergedPath = scratch.filePath(QStringLiteral("merged.ini"));
    const QString checkPath = scratch.filePath(QStringLiteral("check.ini"));

    if (!writeCopy(mergedPath, current))
        return std::nullopt;

    QSettings merged(mergedPath, QSettings::IniFormat);
    for (const Entry& entry : keys) {
        // Ints are stored as such so that the INI writer puts them down
        // bare, exactly as "%d" would.
        if (entry.value.isValid())
            merged.setValue(entry.key, entry.value);
        else
            merged.remove(entry.key);
    }
    merged.sync();
    if (merged.status() == QSettings::AccessError)
        return std::nullopt;

    const std::optional<QByteArray> text = readWholeFile(mergedPath);
    if (!text)
        return std::nullopt;
    if (!writeCopy(checkPath, *text))
        return std::nullopt;
    const QSettings readBack(checkPath, QSettings::IniFormat);
    if (!sameSettings(merged, readBack))
        return std::nullopt;
    return text;
}

bool writeKeys(const std::vector<Entry>& keys)
{
    const QString path = settingsFilePath();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;

    // Two instances saving at once would each lose the other's keys.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.lock())
        return false;

    // A file that exists but cannot be read is not overwritten.
    const std::optional<QByteArray> current = readWholeFile(path);
    if (!current)
        return false;
    const std::optional<QByteArray> text = mergedText(*current, keys);
    if (!text)
        return false;

    // The new text goes to a temporary file that is renamed over the old one
    // only once all of it has been written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!writeWholeFile(file, *text)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString settingsFilePath()
{
    if (!settingsPathOverride().isEmpty())
        return settingsPathOverride();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Pagrin.ini"));
}

QString setSettingsFilePath(const QString& path)
{
    return std::exchange(settingsPathOverride(), path);
}

void loadSettings(AppState& state, ExportOptions& options)
{
    // Should no private copy be possible, the file itself is read: a missing
    // or unreadable file gives the defaults either way.
    const QString path = settingsFilePath();
    QString readPath = path;
    const QTemporaryDir scratch;
    const std::optional<QByteArray> text = readWholeFile(path);
    if (text && scratch.isValid()) {
        const QString copyPath = scratch.filePath(QStringLiteral("read.ini"));
        if (writeCopy(copyPath, *text))
            readPath = copyPath;
    }

    const QSettings settings(readPath, QSettings::IniFormat);
    const AppState stateDefaults;
    const ExportOptions optionDefaults;

    WindowGeometry& geometry = state.geometry;
    geometry.x = readInt(settings, stateKey("x"), stateDefaults.geometry.x);
    geometry.y = readInt(settings, stateKey("y"), stateDefaults.geometry.y);
    geometry.width = readInt(settings, stateKey("cx"), stateDefaults.geometry.width);
    geometry.height = readInt(settings, stateKey("cy"), stateDefaults.geometry.height);
    state.autoSort = readSwitch(settings, stateKey("autoSort"), stateDefaults.autoSort, SwitchRule::nonZero);
    state.previewVisible =
        readSwitch(settings, stateKey("previewVisible"), stateDefaults.previewVisible, SwitchRule::nonZero);
    state.previewWidth = readInt(settings, stateKey("previewWidth"), stateDefaults.previewWidth);
    state.maximized = readSwitch(settings, stateKey("maximized"), stateDefaults.maximized, SwitchRule::nonZero);
    state.lastImportFolder = readText(settings, stateKey("lastImportFolder")).toStdString();
    state.lastExportFolder = readText(settings, stateKey("lastExportFolder")).toStdString();
    state.recentLists.clear();
    for (int32_t i = 1; i <= maxRecentLists; ++i) {
        const QString list = readText(settings, recentListKey(i));
        if (!list.isEmpty())
            state.recentLists.push_back(list.toStdString());
    }

    options.imageAutoPaging = readSwitch(settings, optionsKey("imageAutoPaging"), optionDefaults.imageAutoPaging,
                                         SwitchRule::onlyOne);
    options.imageLeftPageFirst = readSwitch(settings, optionsKey("imageLeftPageFirst"),
                                            optionDefaults.imageLeftPageFirst, SwitchRule::nonZero);
    options.imageAutoSizing = readSwitch(settings, optionsKey("imageAutoSizing"), optionDefaults.imageAutoSizing,
                                         SwitchRule::onlyOne);
    options.imageMaxWidth = readInt(settings, optionsKey("imageMaxWidth"), optionDefaults.imageMaxWidth);
    options.maxPartSize = readInt(settings, optionsKey("maxPartSize"), optionDefaults.maxPartSize);
    options.maxClipCount = readInt(settings, optionsKey("maxClipCount"), optionDefaults.maxClipCount);
    options.naturalSort = readSwitch(settings, optionsKey("naturalSort"), optionDefaults.naturalSort,
                                     SwitchRule::nonZero);
    // Changed only by editing the file, and never written back; a cap that
    // could not be set gives the default.
    const int32_t workerMemory = readInt(settings, optionsKey("workerMemoryMiB"), optionDefaults.workerMemoryMiB);
    options.workerMemoryMiB = isAllowedWorkerMemory(workerMemory) ? workerMemory : optionDefaults.workerMemoryMiB;
    // How the pages are made better for the small screen; a value that
    // could not be chosen gives the default.
    options.trimMargins =
        readSwitch(settings, optionsKey("trimMargins"), optionDefaults.trimMargins, SwitchRule::nonZero);
    options.autoLevels = readSwitch(settings, optionsKey("autoLevels"), optionDefaults.autoLevels, SwitchRule::nonZero);
    const std::optional<double> gamma = readDecimal(settings, optionsKey("gamma"));
    options.gamma = gamma && isAllowedGamma(*gamma) ? *gamma : optionDefaults.gamma;
    options.sharpen = readSwitch(settings, optionsKey("sharpen"), optionDefaults.sharpen, SwitchRule::nonZero);
    const int32_t quality = readInt(settings, optionsKey("jpegQuality"), optionDefaults.jpegQuality);
    options.jpegQuality = isAllowedJpegQuality(quality) ? quality : optionDefaults.jpegQuality;
}

bool saveOptions(const ExportOptions& options)
{
    return writeKeys({
        {optionsKey("imageAutoPaging"), switchValue(options.imageAutoPaging)},
        {optionsKey("imageLeftPageFirst"), switchValue(options.imageLeftPageFirst)},
        {optionsKey("imageAutoSizing"), switchValue(options.imageAutoSizing)},
        {optionsKey("imageMaxWidth"), options.imageMaxWidth},
    });
}

bool saveNaturalSort(const ExportOptions& options)
{
    return writeKeys({{optionsKey("naturalSort"), switchValue(options.naturalSort)}});
}

bool savePageOptions(const ExportOptions& options)
{
    return writeKeys({
        {optionsKey("trimMargins"), switchValue(options.trimMargins)},
        {optionsKey("autoLevels"), switchValue(options.autoLevels)},
        // The shortest text that reads back as the same number, with a
        // point: "1.8", "1".
        {optionsKey("gamma"), QString::number(options.gamma, 'g', QLocale::FloatingPointShortest)},
        {optionsKey("sharpen"), switchValue(options.sharpen)},
        {optionsKey("jpegQuality"), options.jpegQuality},
    });
}

bool saveState(const AppState& state, const ExportOptions& options)
{
    // maxClipCount is never written: it is changed only by editing the file.
    std::vector<Entry> keys{
        {stateKey("x"), state.geometry.x},
        {stateKey("y"), state.geometry.y},
        {stateKey("cx"), state.geometry.width},
        {stateKey("cy"), state.geometry.height},
        {stateKey("autoSort"), switchValue(state.autoSort)},
        {stateKey("previewVisible"), switchValue(state.previewVisible)},
        {stateKey("previewWidth"), state.previewWidth},
        {optionsKey("maxPartSize"), options.maxPartSize},
        {stateKey("maximized"), state.maximized ? QVariant(1) : QVariant()},
    };
    if (!state.lastImportFolder.empty())
        keys.push_back({stateKey("lastImportFolder"), QString::fromStdString(state.lastImportFolder)});
    if (!state.lastExportFolder.empty())
        keys.push_back({stateKey("lastExportFolder"), QString::fromStdString(state.lastExportFolder)});
    for (int32_t i = 1; i <= maxRecentLists; ++i) {
        const size_t at = size_t(i - 1);
        keys.push_back({recentListKey(i), at < state.recentLists.size()
                                              ? QVariant(QString::fromStdString(state.recentLists[at]))
                                              : QVariant()});
    }
    return writeKeys(keys);
}

} // namespace pagrin
