// WAV images of the POS sounds: exact header and samples, volume scaling, and an independent
// reader (soxi / sox stat) on the written file.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <numbers>

#include "services/sound/pdv_wav.h"

namespace {

// Header fields are read byte by byte as little-endian, so the checks hold on any host and at any
// alignment. Offsets are not range-checked; callers assert the size first.
quint32 u32(const QByteArray& b, int off) { return qFromLittleEndian<quint32>(b.constData() + off); }
quint16 u16(const QByteArray& b, int off) { return qFromLittleEndian<quint16>(b.constData() + off); }
// Sample i starts at byte 44 + 2 * i, which is right only when "data" directly follows the format
// chunk. Images with an extra chunk need encontrarOffsetData.
int amostra(const QByteArray& b, qsizetype i) { return qFromLittleEndian<qint16>(b.constData() + 44 + 2 * i); }
qsizetype amostras(const QByteArray& b) { return (b.size() - 44) / 2; }

// A program's output, or nothing when the program is not installed.
std::optional<QString> executar(const QString& programa, const QStringList& args) {
  // The result is also empty when the program fails to start or runs past 30 seconds. The exit
  // code is not looked at, so callers judge by the text.
  if (QStandardPaths::findExecutable(programa).isEmpty()) return std::nullopt;
  QProcess p;
  // sox writes its stat report to standard error, so both channels have to be merged to capture
  // it.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(programa, args);
  if (!p.waitForFinished(30000)) return std::nullopt;
  return QString::fromUtf8(p.readAll());
}

}  // namespace

TEST(PdvWav, ShortBeepHasTheExactImage) {
  const QByteArray w = PdvWav::gerarWavSintetizado(QStringLiteral("bip_simples_curto"), 1.0);
  // 38 ms at 44,100 Hz is 1675.8, rounded to 1676 samples; at two bytes each that makes 3352, plus
  // the 44-byte header.
  ASSERT_EQ(w.size(), 3396);
  EXPECT_EQ(w.left(4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 3396 - 8 = 3388.
  EXPECT_EQ(u32(w, 4), 3388u);
  EXPECT_EQ(w.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(w, 16), 16u);
  EXPECT_EQ(u16(w, 20), 1);
  EXPECT_EQ(u16(w, 22), 1);
  EXPECT_EQ(u32(w, 24), 44100u);
  // Bytes per second: 44,100 samples of 2 bytes on one channel.
  EXPECT_EQ(u32(w, 28), 88200u);
  EXPECT_EQ(u16(w, 32), 2);
  EXPECT_EQ(u16(w, 34), 16);
  EXPECT_EQ(w.mid(36, 4), "data");
  EXPECT_EQ(u32(w, 40), 3352u);
  EXPECT_EQ(amostra(w, 0), 0);
  // every sample recomputed from the formula: envelope a 1 ms, r 3 ms, gain 0.95
  for (qsizetype i = 0; i < 1676; ++i) {
    const double t = static_cast<double>(i) / 44100;
    const double s = 0.74 * std::sin(2 * std::numbers::pi * 2100 * t) +
                     0.18 * std::sin(2 * std::numbers::pi * 6300 * t) +
                     0.08 * std::sin(2 * std::numbers::pi * 10500 * t);
    // The envelope rises over the first 1 ms, holds at 1.0 and falls from 35 ms to 38 ms. The last
    // sample, at about 37.98 ms, gets roughly 0.006, which limits it to about 188, well below the
    // bound of 400 checked after the loop.
    const double env = t < 0.001 ? t / 0.001 : t > 0.035 ? (0.038 - t) / 0.003 : 1.0;
    const double v = std::clamp(s * env * 0.95, -1.0, 1.0);
    // The two signs scale differently so that both ends of the 16-bit range are reachable: 1.0
    // becomes 32767 and -1.0 becomes -32768.
    const int esperado = static_cast<int>(std::round(v >= 0 ? v * 32767 : v * 32768));
    ASSERT_EQ(amostra(w, i), esperado) << "amostra " << i;
  }
  EXPECT_LT(std::abs(amostra(w, 1675)), 400) << "the release fades to near zero";
}

TEST(PdvWav, LengthsGapsAndTheDefaultTone) {
  struct Caso {
    const char* id;
    qsizetype n;
  };
  // Each count is the tone's length in seconds times 44,100, rounded: 40 ms gives 1764 and 106 ms
  // gives 4675. Gaps between beeps are included.
  const Caso casos[] = {{"bip_simples_suave", 1764},
                        {"dois_bips_confirmacao", 2381},
                        {"dois_tons_ascendentes", 2337},
                        {"confirmacao_conclusao", 4057},
                        {"dois_bips_graves", 4675},
                        {"erro_curto", 2426},
                        {"alerta_critico", 5204},
                        {"sino_caixa", 1764},
                        {"nao_existe", 1764}};
  for (const Caso& c : casos)
    EXPECT_EQ(amostras(PdvWav::gerarWavSintetizado(QString::fromLatin1(c.id), 1.0)), c.n) << c.id;

  const QByteArray duplo = PdvWav::gerarWavSintetizado(QStringLiteral("dois_bips_confirmacao"), 1.0);
  // The gap must be exact zeros for 441 samples, or 10 ms. Index 1412 is in neither check; the
  // samples on either side, 970 and 1413, must be audible.
  for (qsizetype i = 971; i < 1412; ++i) ASSERT_EQ(amostra(duplo, i), 0) << i;
  EXPECT_NE(amostra(duplo, 970), 0);
  EXPECT_NE(amostra(duplo, 1413), 0);

  const QByteArray critico = PdvWav::gerarWavSintetizado(QStringLiteral("alerta_critico"), 1.0);
  for (qsizetype i = 1147; i < 1764; ++i) ASSERT_EQ(amostra(critico, i), 0) << "between pulses " << i;

  // unknown ids and ids without a tone of their own share the 1,850 Hz tone at 0.9
  const QByteArray desconhecido = PdvWav::gerarWavSintetizado(QStringLiteral("nao_existe"), 1.0);
  EXPECT_EQ(desconhecido, PdvWav::gerarWavSintetizado(QStringLiteral("sino_caixa"), 1.0));
  // Spot checks every 97 samples. The formula has no envelope, so this tone starts and ends
  // without a fade.
  for (qsizetype i = 0; i < 1764; i += 97) {
    const double v = 0.9 * std::sin(2 * std::numbers::pi * 1850 * i / 44100.0);
    EXPECT_EQ(amostra(desconhecido, i), static_cast<int>(std::round(v >= 0 ? v * 32767 : v * 32768)));
  }
}

TEST(PdvWav, VolumeScalesClipsAndSilences) {
  // The default tone peaks near 0.9, so doubling it goes past full scale. Unclamped, 0.9 * 2 *
  // 32767 is about 58981, which would wrap to -6555 in 16 bits; the sign checks would catch that.
  const QByteArray cheio = PdvWav::gerarWavSintetizado(QStringLiteral("nao_existe"), 1.0);
  const QByteArray dobro = PdvWav::gerarWavSintetizado(QStringLiteral("nao_existe"), 2.0);
  int maximo = 0, minimo = 0;
  for (qsizetype i = 0; i < amostras(dobro); ++i) {
    // clipped at full scale, never wrapped to the other sign
    if (amostra(cheio, i) > 0) {
      ASSERT_GT(amostra(dobro, i), 0) << i;
    }
    if (amostra(cheio, i) < 0) {
      ASSERT_LT(amostra(dobro, i), 0) << i;
    }
    maximo = std::max(maximo, amostra(dobro, i));
    minimo = std::min(minimo, amostra(dobro, i));
  }
  EXPECT_EQ(maximo, 32767);
  EXPECT_EQ(minimo, -32768);

  // Volume 0 still yields an image of full length, with zero samples. Skipping playback is decided
  // by the service, not here.
  const QByteArray mudo = PdvWav::gerarWavSintetizado(QStringLiteral("erro_curto"), 0.0);
  EXPECT_EQ(amostras(mudo), 2426);
  for (qsizetype i = 0; i < amostras(mudo); ++i) ASSERT_EQ(amostra(mudo, i), 0);
}

TEST(PdvWav, ApplyingVolumeToBytes) {
  const QByteArray w = PdvWav::gerarWavSintetizado(QStringLiteral("bip_simples_curto"), 1.0);
  const QByteArray quase = PdvWav::aplicarVolumeWav(w, 0.99);
  EXPECT_EQ(quase, w);
  EXPECT_TRUE(quase.isSharedWith(w)) << "no copy within 0.02 of full volume";

  // Only the samples change. Halves round away from zero, so 101 becomes 51 and -101 becomes -51.
  const QByteArray metade = PdvWav::aplicarVolumeWav(w, 0.5);
  ASSERT_EQ(metade.size(), w.size());
  EXPECT_EQ(metade.left(44), w.left(44));
  for (qsizetype i = 0; i < amostras(w); ++i)
    ASSERT_EQ(amostra(metade, i), static_cast<int>(std::round(amostra(w, i) * 0.5))) << i;

  // an extra chunk before "data": the samples start after it, the chunk is left alone
  QByteArray comLista =
      w.left(36) + QByteArray("LIST\x04\x00\x00\x00", 8) + QByteArray("\x10\x27\x10\x27", 4) + w.mid(36);
  // The samples start at 36 + 8 + 4 + 8 = 56: format part, LIST header, its payload, then the
  // "data" header. The payload holds two values of 10000, so scaling from a fixed offset of 44
  // would visibly alter it.
  const QByteArray escalada = PdvWav::aplicarVolumeWav(comLista, 0.5);
  EXPECT_EQ(PdvWav::encontrarOffsetData(comLista), 56);
  EXPECT_EQ(escalada.left(56), comLista.left(56));

  // no "data" chunk: scaled from offset 44, a trailing odd byte untouched
  QByteArray semData(44, 'x');
  // Two samples, 4096 and -4096, and a fifth byte that cannot form a sample. At 0.5 they become
  // 2048 and -2048.
  semData += QByteArray("\x00\x10\x00\xF0\x7F", 5);
  const QByteArray r = PdvWav::aplicarVolumeWav(semData, 0.5);
  EXPECT_EQ(qFromLittleEndian<qint16>(r.constData() + 44), 0x0800);
  EXPECT_EQ(qFromLittleEndian<qint16>(r.constData() + 46), -0x0800);
  EXPECT_EQ(r.at(48), '\x7F');
  // A header with no samples after it comes back unchanged.
  EXPECT_EQ(PdvWav::aplicarVolumeWav(QByteArray(44, 'x'), 0.5), QByteArray(44, 'x'));

  // louder than full scale clamps instead of wrapping
  const QByteArray alto = PdvWav::aplicarVolumeWav(w, 3.0);
  for (qsizetype i = 0; i < amostras(w); ++i) {
    // 11000 * 3 = 33000 exceeds 32767, so samples beyond this threshold must sit exactly at the
    // limit. Smaller ones are not checked.
    if (amostra(w, i) > 11000) {
      ASSERT_EQ(amostra(alto, i), 32767);
    }
    if (amostra(w, i) < -11000) {
      ASSERT_EQ(amostra(alto, i), -32768);
    }
  }
}

TEST(PdvWav, KeepAliveClip) {
  const QByteArray k = PdvWav::keepAliveWav();
  // 2,400,000 samples at 8,000 Hz last 300 seconds.
  ASSERT_EQ(k.size(), 4800044);
  EXPECT_EQ(u32(k, 4), 4800036u);
  EXPECT_EQ(u32(k, 24), 8000u);
  EXPECT_EQ(u32(k, 28), 16000u);
  EXPECT_EQ(u32(k, 40), 4800000u);
  // The samples alternate between 1 and -1, the smallest non-zero steps, so the clip is
  // practically inaudible without being digital silence. Even indices hold 1 and odd ones -1, up
  // to the last.
  EXPECT_EQ(amostra(k, 0), 1);
  EXPECT_EQ(amostra(k, 1), -1);
  EXPECT_EQ(amostra(k, 2399999), -1);
}

TEST(PdvWav, AnIndependentReaderAgrees) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString caminho = dir.filePath(QStringLiteral("bip.wav"));
  const QByteArray wav = PdvWav::gerarWavSintetizado(QStringLiteral("dois_bips_graves"), 1.0);
  // The peak is taken from the bytes in memory, to compare with what sox later reads from the
  // file.
  int pico = 0;
  for (qsizetype i = 0; i < amostras(wav); ++i) pico = std::max(pico, std::abs(amostra(wav, i)));
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(wav);
  f.close();

  const auto info = executar(QStringLiteral("soxi"), {caminho});
  // GTEST_SKIP leaves the test, so the sox checks below only run when soxi was found.
  if (!info) GTEST_SKIP() << "soxi não instalado (scripts/setup instala sox)";
  EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Channels\\s*:\\s*1")))) << info->toStdString();
  EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Sample Rate\\s*:\\s*44100")))) << info->toStdString();
  EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Precision\\s*:\\s*16-bit")))) << info->toStdString();
  EXPECT_TRUE(info->contains(QStringLiteral("4675 samples"))) << info->toStdString();

  // The -n argument is sox's null output: the file is read and measured, and nothing is written.
  const auto stat = executar(QStringLiteral("sox"), {caminho, QStringLiteral("-n"), QStringLiteral("stat")});
  ASSERT_TRUE(stat);
  const QRegularExpressionMatch dur =
      QRegularExpression(QStringLiteral("Length \\(seconds\\):\\s*([0-9.]+)")).match(*stat);
  ASSERT_TRUE(dur.hasMatch()) << stat->toStdString();
  // 4675 samples / 44,100 Hz is about 0.10601 seconds.
  EXPECT_NEAR(dur.captured(1).toDouble(), 0.106, 0.0005);
  const QRegularExpressionMatch amp =
      QRegularExpression(QStringLiteral("Maximum amplitude:\\s*([0-9.]+)")).match(*stat);
  ASSERT_TRUE(amp.hasMatch());
  // sox reports amplitude as a fraction of 32768. The tolerance of 0.0001 amounts to about three
  // sample steps.
  EXPECT_NEAR(amp.captured(1).toDouble(), pico / 32768.0, 0.0001) << "the reader sees the samples we wrote";
  // Guards against both sides agreeing on a silent or very faint file.
  EXPECT_GT(pico, 16000);
}
