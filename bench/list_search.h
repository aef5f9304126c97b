#pragma once

// Timing and checking of list searches: every page is timed through the
// database worker, and its ids kept, so that the indexed answer can be held
// against a full scan's.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include "core/database/app_database.h"

namespace kelvora::bench {

struct SearchKind {
    const char *label;
    const char *search;
    bool remoteCodes = false;
    const char *boardId = nullptr;
};

inline double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct SearchRuns {
    std::map<QString, std::vector<double>> times;
    // Per kind and page, the ids of the page's rows.
    std::map<QString, QString> answers;

    double worst(const QString &label) const
    {
        const std::vector<double> &t = times.at(label);
        return *std::max_element(t.begin(), t.end());
    }
};

// Runs every kind's first pages rounds times; list(kind, page) is the DAO call
// made on the worker, returning the page's ids.
template <class List>
QCoro::Task<SearchRuns> measureSearches(AppDatabase &db, const std::vector<SearchKind> &kinds, int rounds, List list)
{
    SearchRuns runs;
    for (int round = 0; round < rounds; ++round) {
        for (const SearchKind &kind : kinds) {
            for (int page = 0; page < 5; ++page) {
                QElapsedTimer timer;
                timer.start();
                // Named first: g++ 12 destroys a lambda made inside co_await twice.
                const QStringList ids =
                    co_await db.run([list, kind, page](SqliteConnection &) { return list(kind, page); });
                const double ms = timer.nsecsElapsed() / 1e6;
                const QString label = QLatin1String(kind.label);
                runs.times[label].push_back(ms);
                runs.times[QStringLiteral("all")].push_back(ms);
                runs.answers[label + QStringLiteral(" page %1").arg(page)] = ids.join(QLatin1Char(' '));
            }
        }
    }
    co_return runs;
}

// Prints the medians of both runs and flags a kind whose median passes the
// limit; false (and says which) when any page of the indexed run differs from
// the scan's.
inline bool reportSearches(const std::vector<SearchKind> &kinds, const SearchRuns &scan, const SearchRuns &indexed,
                           double limitMs)
{
    bool sound = true;
    std::printf("  %-40s %10s %10s %10s\n", "search", "scan", "indexed", "worst");
    for (const SearchKind &kind : kinds) {
        const QString label = QLatin1String(kind.label);
        std::printf("  %-40s %10.2f %10.2f %10.2f\n", kind.label, median(scan.times.at(label)),
                    median(indexed.times.at(label)), indexed.worst(label));
        if (median(indexed.times.at(label)) >= limitMs) {
            std::printf("  SLOW: \"%s\" takes %.2f ms a page (limit %.0f)\n", kind.search,
                        median(indexed.times.at(label)), limitMs);
        }
    }
    std::printf("  %-40s %10.2f %10.2f %10.2f\n", "all kinds", median(scan.times.at(QStringLiteral("all"))),
                median(indexed.times.at(QStringLiteral("all"))), indexed.worst(QStringLiteral("all")));
    for (const auto &[page, ids] : scan.answers) {
        if (indexed.answers.at(page) != ids) {
            std::printf("  MISMATCH %s:\n    scan    %s\n    indexed %s\n", qPrintable(page), qPrintable(ids),
                        qPrintable(indexed.answers.at(page)));
            sound = false;
        }
    }
    std::printf(sound ? "  every indexed page equals the scan's\n"
                      : "  FAILED: the indexed answer is not the scan's\n");
    return sound;
}

} // namespace kelvora::bench
