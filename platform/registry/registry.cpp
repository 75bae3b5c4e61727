#include "platform/registry/registry.h"

#include "platform/registry/standindevices.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTextStream>

#include <vector>

namespace {

const QString kRoot = QStringLiteral("HKEY_LOCAL_MACHINE\\");

struct Key {
    QString path;  // normalised: no root, no trailing backslash, single backslashes
    QMap<QString, QString> values;
};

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

// Parses the whole file; nullopt when it cannot be read.
std::optional<std::vector<Key>> load()
{
    QFile file(Registry::filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    std::vector<Key> keys;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            keys.push_back({normalised(line.mid(1, line.size() - 2)), {}});
        } else if (line.startsWith(QLatin1Char('"')) && !keys.empty()) {
            const int eq = line.indexOf(QStringLiteral("\"=\""));
            if (eq > 0 && line.endsWith(QLatin1Char('"')))
                keys.back().values.insert(unquoted(line.left(eq + 1)), unquoted(line.mid(eq + 2)));
        }
    }
    return keys;
}

}  // namespace

namespace Registry {

QString filePath()
{
    const QByteArray path = qgetenv("PELORIAN_REGISTRY_INI");
    if (!path.isEmpty())
        return QString::fromLocal8Bit(path);
    return QDir(standInPlatformDirectory()).filePath(QStringLiteral("registry.ini"));
}

bool keyExists(const QString& keyPath)
{
    const auto keys = load();
    if (!keys)
        return false;
    const QString path = normalised(keyPath);
    for (const Key& k : *keys)
        if (k.path.compare(path, Qt::CaseInsensitive) == 0
            || k.path.startsWith(path + QLatin1Char('\\'), Qt::CaseInsensitive))
            return true;
    return false;
}

int enumSubKey(const QString& keyPath, int index, QString* name)
{
    const auto keys = load();
    if (!keys)
        return -2;
    const QString prefix = normalised(keyPath) + QLatin1Char('\\');
    bool opened = false;
    QStringList children;
    for (const Key& k : *keys) {
        if (k.path.compare(prefix.chopped(1), Qt::CaseInsensitive) == 0)
            opened = true;
        if (!k.path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        opened = true;
        const QString child = k.path.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        if (!child.isEmpty() && !children.contains(child, Qt::CaseInsensitive))
            children.append(child);
    }
    if (!opened)
        return 0;
    if (index < 0 || index >= children.size())
        return -1;
    if (name)
        *name = children[index];
    return 1;
}

std::optional<QString> readString(const QString& keyPath, const QString& valueName)
{
    const auto keys = load();
    if (!keys)
        return std::nullopt;
    const QString path = normalised(keyPath);
    for (const Key& k : *keys)
        if (k.path.compare(path, Qt::CaseInsensitive) == 0) {
            auto it = k.values.find(valueName);
            if (it != k.values.end())
                return *it;
        }
    return std::nullopt;
}

QString devicePathForPort(const QString& comName)
{
    const auto keys = load();
    if (!keys)
        return QString();
    const QString path = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    for (const Key& k : *keys)
        if (k.path.compare(path, Qt::CaseInsensitive) == 0)
            for (auto it = k.values.begin(); it != k.values.end(); ++it)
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
