/*
 * Converts favorite RPC ids between the newline-separated text kept in user defaults and a cleaned
 * list, then tests or removes an RPC against such a list. Splitting and joining both go through
 * the same cleaning, so ids are trimmed, with empties and later duplicates dropped in order.
 */
#include "settings/RPCFavorites.h"

#include "core/RpcModel.h"
#include "core/UserDefaults.h"

#include <QSet>

namespace {

bool isNewline(QChar c) {
    const char16_t u = c.unicode();
    // A CR LF pair splits twice; the empty piece between them is dropped by cleaned.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QStringList cleaned(const QStringList& pieces) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& piece : pieces) {
        const QString trimmed = piece.trimmed(); // white space incl. Zs, Zl, Zp, U+0085
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        out.push_back(trimmed);
    }
    return out;
}

} // namespace

namespace RPCFavorites {

QStringList ids(const QString& rawText) {
    QStringList pieces;
    QString current;
    for (QChar c : rawText) {
        if (isNewline(c)) {
            pieces.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The final piece is kept even when empty, so "a\n" yields "a" and "", and cleaned drops the
    // "".
    pieces.push_back(current);
    return cleaned(pieces);
}

QString rawValue(const QStringList& list) {
    return cleaned(list).join(QLatin1Char('\n'));
}

bool matches(const QString& id, const QString& route, const QString& name) {
    // An id with '#' must equal the RPC's full setting id built from route and name.
    if (id.contains(QLatin1Char('#')))
        return id == RpcInfo::rpcSettingId(route, name);
    // A bare name matches that name on any route.
    return id == name;
}

bool contains(const RpcInfo& rpc, const QStringList& list) {
    for (const QString& id : list) {
        if (matches(id, rpc.route, rpc.name))
            return true;
    }
    return false;
}

// Drops every entry matching the RPC, both the full id and the bare name.
QStringList removing(const RpcInfo& rpc, const QStringList& list) {
    QStringList out;
    for (const QString& id : list) {
        if (!matches(id, rpc.route, rpc.name))
            out.push_back(id);
    }
    return out;
}

QStringList storedIds() {
    return ids(UserDefaults::shared().stringValue(QString::fromLatin1(defaultsKey), QString()));
}

void store(const QStringList& list) {
    UserDefaults::shared().setValue(QString::fromLatin1(defaultsKey), rawValue(list));
}

} // namespace RPCFavorites
