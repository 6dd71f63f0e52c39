#include "translate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "benchmain.h"

// 2,000 pairs and 100,000 look-ups, as a large language file and a busy start-up would give.
static void BM_TranslateLookups(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/lang.txt");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QTextStream out(&f);
        out.setCodec("UTF-16LE");
        out.setGenerateByteOrderMark(true);
        for (int i = 0; i < 2000; ++i)
            out << QStringLiteral("Source text number %1##Translated text %1\n").arg(i);
    }
    CTranslate tr;
    tr.setLang(path);
    QStringList keys;
    for (int i = 0; i < 100000; ++i)
        keys << QStringLiteral("Source text number %1").arg((i * 7919) % 2500); // some misses
    // The indexed look-up must answer exactly as a walk over the table in file order would.
    for (int i = 0; i < 2500; i += 7) {
        const QString k = QStringLiteral("Source text number %1").arg(i);
        QString expected = k;
        for (const CTranslate::stext& p : tr.pairs()) {
            if (p.source == k) {
                expected = p.translation;
                break;
            }
        }
        if (tr.t(k) != expected) {
            state.SkipWithError("indexed look-up differs from the table walk");
            return;
        }
    }
    for (auto _ : state) {
        int hits = 0;
        for (const QString& k : qAsConst(keys))
            hits += tr.t(k) != k;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_TranslateLookups)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
