#pragma once

#include <QByteArray>
#include <QString>

// WAV images of the POS sounds (RIFF, PCM, mono, 16 bits, little-endian, one 44-byte header):
// plain functions of their inputs, no state.
namespace PdvWav {

inline constexpr int kTaxaTons = 44100;
inline constexpr int kTaxaKeepAlive = 8000;
inline constexpr int kAmostrasKeepAlive = 2400000;  // 300 s

// The tone of a (normalised) sound id at `volume`; ids without a tone of their own get the
// default 40 ms tone.
QByteArray gerarWavSintetizado(const QString& somId, double volume);

// The bytes scaled by `volume` after the "data" header (a copy), or the same bytes when the
// volume is within 0.02 of 1.0 or there is nothing past a header. Read as 16-bit PCM.
QByteArray aplicarVolumeWav(const QByteArray& wav, double volume);

// Where the samples begin: 8 past the first "data" found from offset 12, else 44.
int encontrarOffsetData(const QByteArray& wav);

// The inaudible clip that keeps the audio output open: a +1/-1 square wave at 8 kHz.
QByteArray keepAliveWav();

// A 44-byte header for `amostras` mono 16-bit samples at `taxa`.
QByteArray cabecalho(int taxa, qint64 amostras);

}  // namespace PdvWav
