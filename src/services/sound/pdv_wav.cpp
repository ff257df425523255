/*
 * Builds WAV bytes for short tones and rescales the samples of existing WAV bytes. A sound id
 * picks a tone made of timed segments; for each sample the generator finds the segment covering
 * that instant, sums its sine waves, shapes them with the envelope and writes the result behind
 * the header. Samples go through one little-endian helper, into buffers that must be sized
 * beforehand.
 */
#include "services/sound/pdv_wav.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace PdvWav {
namespace {

// A sine component, frequency in Hz. Within a segment below the amplitudes add up to at most 1, so
// only the volume can cause clipping.
struct Parcial {
  double amplitude;
  double frequencia;
};

// One sounding stretch of a tone; times in milliseconds, a segment covers [inicio, fim).
struct Segmento {
  int inicioMs;
  int fimMs;
  std::vector<Parcial> onda;
  double ataqueMs;  // < 0: no envelope
  double releaseMs;
  double ganho;
};

struct Tom {
  int duracaoMs;
  std::vector<Segmento> segmentos;
};

std::vector<Parcial> harmonicos(double f, double a1, double a3, double a5) {
  return {{a1, f}, {a3, 3 * f}, {a5, 5 * f}};
}

// Segments are in time order and do not overlap; uncovered time is silence, as from 22 to 32 ms in
// the two-beep confirmation. The duration equals the last segment's end.
Tom tomDe(const QString& id) {
  if (id == QLatin1String("bip_simples_curto"))
    return {38, {{0, 38, {{0.74, 2100}, {0.18, 6300}, {0.08, 10500}}, 1, 3, 0.95}}};
  if (id == QLatin1String("bip_simples_suave")) return {40, {{0, 40, {{0.85, 1600}, {0.15, 3200}}, 1.5, 4, 0.90}}};
  if (id == QLatin1String("dois_bips_confirmacao"))
    return {54, {{0, 22, {{1, 1900}}, 1, 2, 0.92}, {32, 54, {{1, 1900}}, 1, 2, 0.92}}};
  if (id == QLatin1String("dois_tons_ascendentes"))
    return {53, {{0, 20, {{1, 1500}}, 1, 2, 0.88}, {28, 53, {{1, 2200}}, 1, 2, 0.92}}};
  if (id == QLatin1String("confirmacao_conclusao"))
    return {92,
            {{0, 24, {{1, 1320}}, 1, 2, 0.88}, {24, 48, {{1, 1760}}, 1, 2, 0.90}, {48, 92, {{1, 2200}}, 1, 3, 0.95}}};
  if (id == QLatin1String("dois_bips_graves"))
    return {106,
            {{0, 40, {{0.70, 520}, {0.22, 1560}, {0.08, 2600}}, 1.5, 3, 0.95},
             {58, 106, {{0.72, 420}, {0.20, 1260}, {0.08, 2100}}, 1.5, 3, 0.95}}};
  if (id == QLatin1String("erro_curto")) return {55, {{0, 55, harmonicos(450, 0.75, 0.18, 0.07), 1.5, 5, 0.95}}};
  if (id == QLatin1String("alerta_critico")) {
    auto pulso = [](int inicio, int duracao, double f) {
      return Segmento{inicio, inicio + duracao, {{0.75, f}, {0.25, 3 * f}}, 1, 2, 0.95};
    };
    return {118, {pulso(0, 26, 580), pulso(40, 26, 580), pulso(80, 38, 450)}};
  }
  // 1850 Hz for 40 ms is exactly 74 cycles, so the wave ends near zero even without an envelope.
  return {40, {{0, 40, {{0.9, 1850}}, -1, 0, 1.0}}};
}

// Arguments are seconds from the segment's start. With a 38 ms segment and a 3 ms release, 36.5 ms
// gives (38 - 36.5) / 3 = 0.5.
double envelope(double tau, double a, double d, double r) {
  if (tau < a) return tau / a;
  if (tau > d - r) return (d - tau) / r;
  return 1.0;
}

void escrever16(QByteArray& out, qsizetype offset, int valor) {
  qToLittleEndian<qint16>(static_cast<qint16>(valor), out.data() + offset);
}

}  // namespace

QByteArray cabecalho(int taxa, qint64 amostras) {
  const quint32 dados = static_cast<quint32>(amostras * 2);
  QByteArray h(44, '\0');
  char* p = h.data();
  std::copy_n("RIFF", 4, p);
  // Counts the bytes after this field: 36 of header plus the samples.
  qToLittleEndian<quint32>(36 + dados, p + 4);
  std::copy_n("WAVE", 4, p + 8);
  std::copy_n("fmt ", 4, p + 12);
  qToLittleEndian<quint32>(16, p + 16);
  qToLittleEndian<quint16>(1, p + 20);
  qToLittleEndian<quint16>(1, p + 22);
  qToLittleEndian<quint32>(static_cast<quint32>(taxa), p + 24);
  qToLittleEndian<quint32>(static_cast<quint32>(taxa * 2), p + 28);
  qToLittleEndian<quint16>(2, p + 32);
  qToLittleEndian<quint16>(16, p + 34);
  std::copy_n("data", 4, p + 36);
  qToLittleEndian<quint32>(dados, p + 40);
  return h;
}

QByteArray gerarWavSintetizado(const QString& somId, double volume) {
  const Tom tom = tomDe(somId);
  // integer arithmetic keeps the segment edges exact (t < end <=> 1000 i < 44100 ms)
  const qint64 n = (static_cast<qint64>(kTaxaTons) * tom.duracaoMs + 500) / 1000;
  QByteArray out = cabecalho(kTaxaTons, n);
  // The added bytes are uninitialised, so the loop must write silent samples too.
  out.resize(44 + 2 * n);
  for (qint64 i = 0; i < n; ++i) {
    double valor = 0;
    for (const Segmento& s : tom.segmentos) {
      if (1000 * i < static_cast<qint64>(kTaxaTons) * s.inicioMs) continue;
      if (1000 * i >= static_cast<qint64>(kTaxaTons) * s.fimMs) continue;
      // Time restarts at each segment, so its sines begin at phase zero.
      const double tau = static_cast<double>(i) / kTaxaTons - s.inicioMs / 1000.0;
      double onda = 0;
      for (const Parcial& p : s.onda) onda += p.amplitude * std::sin(2 * std::numbers::pi * p.frequencia * tau);
      const double env =
          s.ataqueMs < 0 ? 1.0
                         : envelope(tau, s.ataqueMs / 1000.0, (s.fimMs - s.inicioMs) / 1000.0, s.releaseMs / 1000.0);
      valor = onda * env * s.ganho;
      break;  // the first segment that holds t
    }
    const double v = std::clamp(valor * volume, -1.0, 1.0);
    // Each sign has its own scale: +1 gives 32767 and -1 gives -32768, both within 16 bits.
    escrever16(out, 44 + 2 * i, static_cast<int>(std::round(v >= 0 ? v * 32767.0 : v * 32768.0)));
  }
  return out;
}

int encontrarOffsetData(const QByteArray& wav) {
  // The size is signed: input shorter than 8 bytes makes the bound negative and skips the loop.
  for (qsizetype p = 12; p < wav.size() - 8; ++p) {
    if (wav.at(p) == 'd' && wav.at(p + 1) == 'a' && wav.at(p + 2) == 't' && wav.at(p + 3) == 'a')
      return static_cast<int>(p + 8);
  }
  return 44;
}

QByteArray aplicarVolumeWav(const QByteArray& wav, double volume) {
  if (std::abs(volume - 1.0) < 0.02 || wav.size() <= 44) return wav;
  QByteArray out(wav.constData(), wav.size());  // a real copy: the caller's bytes stay as they are
  for (qsizetype i = encontrarOffsetData(wav); i + 2 <= out.size(); i += 2) {
    const double s = qFromLittleEndian<qint16>(out.constData() + i) * volume;
    // Clamped before the narrowing write: 20000 at volume 2 gives 40000, stored as 32767.
    escrever16(out, i, static_cast<int>(std::round(std::clamp(s, -32768.0, 32767.0))));
  }
  return out;
}

QByteArray keepAliveWav() {
  QByteArray out = cabecalho(kTaxaKeepAlive, kAmostrasKeepAlive);
  out.resize(44 + 2 * static_cast<qsizetype>(kAmostrasKeepAlive));
  // The alternating samples average zero, so the clip has no constant offset.
  for (qsizetype i = 0; i < kAmostrasKeepAlive; ++i) escrever16(out, 44 + 2 * i, i % 2 == 0 ? 1 : -1);
  return out;
}

}  // namespace PdvWav
