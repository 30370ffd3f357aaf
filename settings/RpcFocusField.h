#pragma once

#include <QHashFunctions>
#include <QObject>
#include <QString>

#include <optional>

// The focus identity of a window's fields: the stream sidebar's search field, the value field
// of a setting row, or the value field of a slider row (both by setting id).
struct RpcFocusField {
    enum class Kind : int { search, rpc, slider };
    Kind kind = Kind::search;
    QString settingId;

    static RpcFocusField search() { return {Kind::search, {}}; }
    static RpcFocusField rpc(const QString& id) { return {Kind::rpc, id}; }
    static RpcFocusField slider(const QString& id) { return {Kind::slider, id}; }

    friend bool operator==(const RpcFocusField& a, const RpcFocusField& b) {
        return a.kind == b.kind && (a.kind == Kind::search || a.settingId == b.settingId);
    }
};

inline size_t qHash(const RpcFocusField& field, size_t seed = 0) {
    return qHashMulti(seed, int(field.kind),
                      field.kind == RpcFocusField::Kind::search ? QString() : field.settingId);
}

// A window's keyboard focus value, shared by every field of the window (the document window
// owns one). Fields read it, claim it when the user focuses them, and follow it when it
// names them; changed() carries the value before and after.
class RpcFocusBinding final : public QObject {
    Q_OBJECT
public:
    using Value = std::optional<RpcFocusField>;
    explicit RpcFocusBinding(QObject* parent = nullptr) : QObject(parent) {}

    const Value& value() const { return value_; }
    bool holds(const RpcFocusField& field) const { return value_ && *value_ == field; }
    void setValue(const Value& value) {
        if (value == value_)
            return;
        const Value previous = value_;
        value_ = value;
        emit changed(previous, value_);
    }

signals:
    void changed(const RpcFocusBinding::Value& previous, const RpcFocusBinding::Value& current);

private:
    Value value_;
};
