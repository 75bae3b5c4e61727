#include "platform/registry/registry.h"

#include "platform/registry/standindevices.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QTextStream>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const QString kRoot = QStringLiteral("HKEY_LOCAL_MACHINE\\");

// A registry export of many paired devices stays far below this; a larger file is not read.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
// File times move in coarse steps (a clock tick). A write after a read can keep size and time
// alike only while the time read lies this close before the read; such a file is compared
// byte for byte at the next query.
constexpr qint64 kTimeStepNs = 100'000'000;

// Size and modification time; every query asks, so this is one system call and no time zones.
struct Stamp {
    bool isFile = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;  // since the epoch
};

Stamp stampOf(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat s;
    if (::stat(QFile::encodeName(path).constData(), &s) != 0)
        return {};
    return {S_ISREG(s.st_mode), qint64(s.st_size), qint64(s.st_mtim.tv_sec) * 1'000'000'000 + s.st_mtim.tv_nsec};
#else
    const QFileInfo info(path);
    return {info.isFile(), info.size(), info.lastModified().toMSecsSinceEpoch() * 1'000'000};
#endif
}

QString normalised(QString path)
{
    if (path.startsWith(kRoot, Qt::CaseInsensitive))
        path = path.mid(kRoot.size());
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    while (path.contains(QStringLiteral("\\\\")))
        path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return path;
}

// Keys compare without regard to case.
QString folded(const QString& path)
{
    return normalised(path).toCaseFolded();
}

QString unquoted(const QString& text)
{
    QString out;
    for (int i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 2 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// The parsed file, indexed so that each query costs a look-up: listing n paired devices asks
// about every device's keys once per device.
struct Tree {
    QHash<QString, QMap<QString, QString>> values;  // by folded key path; the first value wins
    QHash<QString, QStringList> children;           // by folded key path, in order of appearance
    QHash<QString, bool> exists;                    // every key and every key above one

    void addKey(const QString& path)
    {
        const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        QString above;
        for (const QString& part : parts) {
            const QString here = above.isEmpty() ? part.toCaseFolded()
                                                 : above + QLatin1Char('\\') + part.toCaseFolded();
            if (!above.isEmpty() && !exists.contains(here))
                children[above].append(part);
            exists.insert(here, true);
            above = here;
        }
    }
};

std::shared_ptr<const Tree> parse(const QByteArray& bytes)
{
    auto tree = std::make_shared<Tree>();
    QTextStream in(bytes);
    in.setCodec("UTF-8");
    QString current;  // folded path of the last header; empty before the first
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString path = normalised(line.mid(1, line.size() - 2));
            tree->addKey(path);
            current = path.toCaseFolded();
            tree->values[current];
        } else if (line.startsWith(QLatin1Char('"')) && !current.isEmpty()) {
            const int eq = line.indexOf(QStringLiteral("\"=\""));
            if (eq > 0 && line.endsWith(QLatin1Char('"'))) {
                QMap<QString, QString>& values = tree->values[current];
                const QString name = unquoted(line.left(eq + 1));
                if (!values.contains(name))
                    values.insert(name, unquoted(line.mid(eq + 2)));
            }
        }
    }
    return tree;
}

// The file is parsed once per change: size and time tell a settled file apart, a fresh one is
// compared byte for byte.
struct Cache {
    QMutex mutex;
    QString path;
    Stamp stamp;  // as seen just before the bytes were read
    qint64 readAtNs = 0;
    QByteArray bytes;
    std::shared_ptr<const Tree> tree;
};

Cache& cache()
{
    static Cache c;
    return c;
}

// nullptr when the file cannot be read or is larger than any registry export it stands for.
std::shared_ptr<const Tree> load()
{
    const QString path = Registry::filePath();
    if (path.isEmpty())
        return nullptr;
    const Stamp stamp = stampOf(path);
    if (!stamp.isFile)
        return nullptr;
    if (stamp.size > kMaxFileBytes) {
        logStandInOnce(QStringLiteral("Registry file %1 not read: larger than %2 bytes").arg(path).arg(kMaxFileBytes));
        return nullptr;
    }
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    const bool settled = c.readAtNs - c.stamp.modifiedNs > kTimeStepNs;
    if (c.tree && settled && c.path == path && c.stamp.size == stamp.size && c.stamp.modifiedNs == stamp.modifiedNs)
        return c.tree;
    const qint64 readAtNs = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return nullptr;
    if (!c.tree || c.path != path || c.bytes != bytes) {
        c.tree = parse(bytes);
        c.bytes = bytes;
    }
    c.path = path;
    c.stamp = stamp;
    c.readAtNs = readAtNs;
    return c.tree;
}

}  // namespace

namespace Registry {

QString filePath()
{
    const QByteArray path = qgetenv("PELORIAN_REGISTRY_INI");
    if (path.isEmpty())
        return standInPlatformFile(QStringLiteral("registry.ini"));
    const QString file = QString::fromLocal8Bit(path);
    return isTrustedStandInFolder(QFileInfo(file).absolutePath()) ? file : QString();
}

bool keyExists(const QString& keyPath)
{
    const auto tree = load();
    return tree && tree->exists.contains(folded(keyPath));
}

int enumSubKey(const QString& keyPath, int index, QString* name)
{
    const auto tree = load();
    if (!tree)
        return -2;
    const QString path = folded(keyPath);
    if (!tree->exists.contains(path))
        return 0;
    const QStringList children = tree->children.value(path);
    if (index < 0 || index >= children.size())
        return -1;
    if (name)
        *name = children[index];
    return 1;
}

std::optional<QString> readString(const QString& keyPath, const QString& valueName)
{
    const auto tree = load();
    if (!tree)
        return std::nullopt;
    const auto key = tree->values.constFind(folded(keyPath));
    if (key == tree->values.constEnd())
        return std::nullopt;
    const auto value = key->constFind(valueName);
    if (value == key->constEnd())
        return std::nullopt;
    return *value;
}

QString devicePathForPort(const QString& comName)
{
    const auto tree = load();
    if (!tree)
        return QString();
    const QMap<QString, QString> map = tree->values.value(folded(QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM")));
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it.value().compare(comName, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

}  // namespace Registry
