#pragma once

#include <cstring>

#include <QHash>
#include <QString>
#include <QStringList>

namespace kelvora::bench {

// A benchmark's command line: "--quick", anywhere, asks for a small size, so
// that CI can run every benchmark once in seconds to see that it still builds
// and runs to its end (its figures mean nothing then). The other arguments are
// the benchmark's own, counted from 1 without it and without the named ones
// ("--latency 20").
class Args final {
public:
    Args(int argc, char **argv)
    {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0)
                m_quick = true;
            else if (std::strncmp(argv[i], "--", 2) == 0 && i + 1 < argc) {
                m_options.insert(QString::fromLocal8Bit(argv[i] + 2), QString::fromLocal8Bit(argv[i + 1]));
                ++i;
            } else
                m_values << QString::fromLocal8Bit(argv[i]);
        }
    }

    bool quick() const { return m_quick; }
    // The size to use: full, or small under "--quick".
    int size(int full, int small) const { return m_quick ? small : full; }
    // Argument n (from 1) as a number, or fallback when it is absent.
    int number(int n, int fallback) const
    {
        bool ok = false;
        const int value = m_values.value(n - 1).toInt(&ok);
        return ok ? value : fallback;
    }

    // The value of "--name VALUE" as a number, or fallback when it is absent.
    int option(const QString &name, int fallback) const
    {
        bool ok = false;
        const int value = m_options.value(name).toInt(&ok);
        return ok ? value : fallback;
    }

private:
    bool m_quick = false;
    QStringList m_values;
    QHash<QString, QString> m_options;
};

} // namespace kelvora::bench
