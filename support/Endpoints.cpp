/*
 * Reads the base URLs of the map services from an INI-style file into an Endpoints table, with one
 * key per service under a single [endpoints] section. load() checks every line and writes the
 * caller's table only when the whole file passes and at least one URL is set. The process-wide
 * table is built from the file named by the VANTOREL_ENDPOINTS variable on the first endpoints()
 * call. setEndpoints() may replace it afterwards.
 */
#include "support/Endpoints.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>

namespace vantorel {

namespace {
// A function-local static, so it is initialised once, on first use, from the environment. The
// language guarantees that this initialisation happens once even under concurrent first calls.
Endpoints& current() {
    static Endpoints table = Endpoints::fromEnvironment();
    return table;
}

// Maps INI keys to Endpoints members through pointers to members. Keys match exactly and
// case-sensitively. An unknown key gives nullptr, which load() reports with the list of known
// keys.
QString* fieldByKey(Endpoints& table, const QString& key) {
    const struct {
        const char* key;
        QString Endpoints::*field;
    } kKeys[] = {{"gaode", &Endpoints::gaode}, {"qihoo360", &Endpoints::qihoo360}, {"baidu", &Endpoints::baidu},
                 {"sogou", &Endpoints::sogou}, {"tencent", &Endpoints::tencent},   {"tuba", &Endpoints::tuba},
                 {"tianditu", &Endpoints::tianditu}};
    for (const auto& k : kKeys)
        if (key == QLatin1String(k.key))
            return &(table.*(k.field));
    return nullptr;
}

// Why a base URL cannot be used, or an empty text.
QString badBaseUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("not a URL");
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QStringLiteral("not an http or https URL");
    if (url.host().isEmpty())
        return QStringLiteral("no host");
    if (url.hasQuery() || url.hasFragment())
        return QStringLiteral("a base URL has no query or fragment");
    return {};
}

} // namespace

bool Endpoints::load(const QString& iniPath, Endpoints* table, QString* error) {
    const QString name = QDir::toNativeSeparators(iniPath);
    QFile file(iniPath);
    if (iniPath.isEmpty() || !QFileInfo(iniPath).isFile()) {
        *error = QStringLiteral("endpoints file not found: %1").arg(name);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("endpoints file %1 cannot be read: %2").arg(name, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    // Drops a UTF-8 byte-order mark, which would otherwise stick to the first section header or
    // key.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    Endpoints result;
    QString section;
    int lineNumber = 0;
    int set = 0;
    // Splitting on '\n' and then trimming also removes a '\r', so CRLF files parse the same.
    // lineNumber is 1-based for the error texts.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QString line = raw.trimmed();
        const auto fail = [&](const QString& why) {
            *error = QStringLiteral("endpoints file %1, line %2: %3").arg(name).arg(lineNumber).arg(why);
            return false;
        };
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return fail(QStringLiteral("\"%1\" is not a section header").arg(line));
            section = line.mid(1, line.size() - 2).trimmed();
            if (section != QLatin1String("endpoints"))
                return fail(QStringLiteral("unknown section [%1] (only [endpoints])").arg(section));
            continue;
        }
        // The key ends at the first '=', so a URL may itself contain '='. A key repeated later
        // overwrites the earlier value, and set counts both lines.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            return fail(QStringLiteral("\"%1\" is neither a section nor key=URL").arg(line));
        if (section.isEmpty())
            return fail(QStringLiteral("\"%1\" comes before the [endpoints] section").arg(line));
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        QString* field = fieldByKey(result, key);
        if (!field)
            return fail(QStringLiteral("unknown key \"%1\" (known: gaode, qihoo360, baidu, sogou, tencent, tuba, "
                                       "tianditu)")
                            .arg(key));
        while (value.endsWith(QLatin1Char('/')))
            value.chop(1);
        const QString bad = badBaseUrl(value);
        if (!bad.isEmpty())
            return fail(QStringLiteral("%1=%2: %3").arg(key, value, bad));
        *field = value;
        ++set;
    }
    if (set == 0) {
        // An empty file (or one of comments) would send every request to
        // the real services while the user believes otherwise.
        *error =
            QStringLiteral("endpoints file %1 sets no service's URL; without one every request would go to "
                           "the real services")
                .arg(name);
        return false;
    }
    *table = result;
    return true;
}

Endpoints Endpoints::fromFile(const QString& iniPath) {
    Endpoints table;
    QString error;
    // The error text is dropped. A file that fails to load yields a default-constructed table.
    load(iniPath, &table, &error);
    return table;
}

QString Endpoints::environmentFile() { return qEnvironmentVariable("VANTOREL_ENDPOINTS"); }

Endpoints Endpoints::fromEnvironment() {
    Endpoints table;
    const QString path = environmentFile();
    QString error;
    // An unset or empty variable gives the default table silently. A file that fails to load is
    // reported on stderr, and the defaults are kept.
    if (!path.isEmpty() && !load(path, &table, &error))
        std::fprintf(stderr, "VANTOREL_ENDPOINTS: %s\n", error.toUtf8().constData());
    return table;
}

QString Endpoints::byKey(const QString& key) const {
    // fieldByKey() needs a non-const table, so the lookup runs on a copy.
    Endpoints copy = *this;
    const QString* field = fieldByKey(copy, key);
    return field ? *field : QString();
}

QString Endpoints::hostOf(const QString& baseUrl) {
    const QUrl url(baseUrl);
    QString host = url.host();
    if (url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    return host;
}

const Endpoints& endpoints() { return current(); }

// Overwrites the shared table, so references already returned by endpoints() see the new values.
void setEndpoints(const Endpoints& table) { current() = table; }

} // namespace vantorel
