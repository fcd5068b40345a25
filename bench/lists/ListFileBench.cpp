// Reading and writing a playlist file of 1,000 to 1,000,000 entries, in
// process: the direct route the program takes for its own files and the
// general one (QXmlStreamReader, QXmlStreamWriter) every other file takes,
// and loading the playlist file as the start does (read, parse, renumber,
// write back, flushed to the disk). Bytes per second are the file's bytes.

#include "ListFileXml.h"
#include "PlayListFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// A playlist as the program writes it: a media library's paths, every
// fiftieth with non-ASCII letters and an ampersand, the title the file name.
QByteArray MakePlayList(int Entries) {
  lists::TListRows rows;
  for (int i = 0; i < Entries; ++i) {
    const QString name =
        i % 50 == 0
            ? QStringLiteral("\u00c9pisode %1 & \u00dcnterwegs.flv").arg(i, 7, 10, QLatin1Char('0'))
            : QStringLiteral("Episode %1 - a longer name.flv").arg(i, 7, 10, QLatin1Char('0'));
    const QString dir = QStringLiteral("/home/user/Videos/Series %1/Season %2")
                            .arg(i % 997, 3, 10, QLatin1Char('0'))
                            .arg(i % 13, 2, 10, QLatin1Char('0'));
    rows.Append(dir + u'/' + name, name);
  }
  auto doc = TXMLProfileDocument::New(QStringLiteral("bench"));
  for (int i = 0; i < rows.Count(); ++i)
    doc->AppendEntry(i, rows, i);
  doc->SetMaxID(Entries - 1);
  return doc->XML();
}

const QByteArray &PlayList(int Entries) {
  static std::map<int, QByteArray> files;
  auto it = files.find(Entries);
  if (it == files.end())
    it = files.emplace(Entries, MakePlayList(Entries)).first;
  return it->second;
}

void Parse(benchmark::State &State, TListCodec Codec) {
  const QByteArray &data = PlayList(int(State.range(0)));
  for (auto _ : State) {
    auto doc = TXMLProfileDocument::Parse(data, QStringLiteral("bench"), Codec);
    benchmark::DoNotOptimize(doc->Count());
  }
  State.SetBytesProcessed(State.iterations() * data.size());
}

void Write(benchmark::State &State, TListCodec Codec) {
  const QByteArray &data = PlayList(int(State.range(0)));
  const auto doc = TXMLProfileDocument::Parse(data, QStringLiteral("bench"));
  for (auto _ : State) {
    const QByteArray bytes = doc->XML(Codec);
    benchmark::DoNotOptimize(bytes.constData());
  }
  State.SetBytesProcessed(State.iterations() * data.size());
}

void BM_ParseDirect(benchmark::State &State) {
  Parse(State, TListCodec::Auto);
}
void BM_ParseGeneral(benchmark::State &State) {
  Parse(State, TListCodec::General);
}
void BM_WriteDirect(benchmark::State &State) {
  Write(State, TListCodec::Auto);
}
void BM_WriteGeneral(benchmark::State &State) {
  Write(State, TListCodec::General);
}

// What the start does with "PlayList.xml": read it, take its entries, set
// "MaxID" and write it back through the atomic replacement.
void BM_LoadPlayListFile(benchmark::State &State) {
  const QByteArray &data = PlayList(int(State.range(0)));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("PlayList.xml"));
  for (auto _ : State) {
    State.PauseTiming();
    {
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(data);
    }
    State.ResumeTiming();
    const auto rows = lists::LoadPlayListFile(path);
    benchmark::DoNotOptimize(rows->Count());
  }
  State.SetBytesProcessed(State.iterations() * data.size());
}

void Sizes(benchmark::internal::Benchmark *B) {
  B->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ParseDirect)->Apply(Sizes);
BENCHMARK(BM_ParseGeneral)->Apply(Sizes);
BENCHMARK(BM_WriteDirect)->Apply(Sizes);
BENCHMARK(BM_WriteGeneral)->Apply(Sizes);
BENCHMARK(BM_LoadPlayListFile)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
