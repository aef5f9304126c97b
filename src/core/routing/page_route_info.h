#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <QMap>
#include <QString>

namespace kelvora {

// The typed arguments of one route. Records compare by value; the key is an
// optional identity of the screen that no caller sets.
class RouteArgs {
public:
    virtual ~RouteArgs() = default;
    virtual bool equals(const RouteArgs &other) const = 0;
    virtual std::size_t hash() const = 0;
    virtual QString toString() const = 0;
};

inline bool operator==(const RouteArgs &a, const RouteArgs &b)
{
    return a.equals(b);
}

// Shared by the records: equality through the record's own defaulted ==.
template <class Record> class RouteArgsRecord : public RouteArgs {
public:
    bool equals(const RouteArgs &other) const override
    {
        const auto *same = dynamic_cast<const Record *>(&other);
        return same && *static_cast<const Record *>(this) == *same;
    }
};

namespace route_args {
QString keyText(const std::optional<QString> &key);
std::size_t combine(std::size_t seed, std::size_t value);
std::size_t hashText(const std::optional<QString> &text);
} // namespace route_args

// A navigation request: the route's name, its argument record (none for a
// route without arguments) and the query of a location opened by path.
class PageRouteInfo {
public:
    explicit PageRouteInfo(QString routeName, std::shared_ptr<const RouteArgs> args = {},
                           QMap<QString, QString> queryParams = {})
        : m_routeName(std::move(routeName)), m_args(std::move(args)), m_queryParams(std::move(queryParams))
    {
    }

    const QString &routeName() const { return m_routeName; }
    const std::shared_ptr<const RouteArgs> &args() const { return m_args; }
    template <class Args> const Args *argsAs() const { return dynamic_cast<const Args *>(m_args.get()); }
    const QMap<QString, QString> &queryParams() const { return m_queryParams; }
    QString fragment() const { return {}; }

    // The same screen: the same route, equal arguments and the same query.
    bool operator==(const PageRouteInfo &other) const
    {
        if (m_routeName != other.m_routeName || m_queryParams != other.m_queryParams)
            return false;
        if (!m_args || !other.m_args)
            return !m_args && !other.m_args;
        return *m_args == *other.m_args;
    }

private:
    QString m_routeName;
    std::shared_ptr<const RouteArgs> m_args;
    QMap<QString, QString> m_queryParams;
};

} // namespace kelvora
