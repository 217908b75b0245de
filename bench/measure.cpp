#include "measure.h"

#include <sys/resource.h>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace r2t6::bench {

double Samples::sum() const { return std::accumulate(v_.begin(), v_.end(), 0.0); }

double Samples::percentile(double p) const {
    if (v_.empty()) return 0;
    std::vector<double> s = v_;
    const size_t rank = size_t(std::ceil(p / 100.0 * double(s.size())));
    const size_t i = std::clamp<size_t>(rank, 1, s.size()) - 1;
    std::nth_element(s.begin(), s.begin() + long(i), s.end());
    return s[i];
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

double rssMb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void report(const QString& key, double value) {
    std::printf("%s %.6g\n", qPrintable(key), value);
    std::fflush(stdout);
}

void reportSamples(const QString& key, const Samples& s) {
    report(key + QStringLiteral("_median"), s.median());
    report(key + QStringLiteral("_p99"), s.percentile(99));
    report(key + QStringLiteral("_max"), s.max());
    report(key + QStringLiteral("_n"), s.count());
}

Results parseResults(const QByteArray& output) {
    Results r;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> w = line.trimmed().split(' ');
        bool ok = false;
        const double v = w.size() == 2 ? w[1].toDouble(&ok) : 0;
        if (ok) r.insert(QString::fromUtf8(w[0]), v);
    }
    return r;
}

}  // namespace r2t6::bench
