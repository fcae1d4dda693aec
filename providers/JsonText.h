// Reading JSON members as the providers need them: any scalar as text, an
// absent or null member as the empty text.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace vantorel {

inline QString jsonText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

inline QString jsonText(const QJsonObject& object, const char* member) {
    return jsonText(object.value(QLatin1String(member)));
}

} // namespace vantorel
