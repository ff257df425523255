/*
 * Builds a ZIP archive as one byte array from entries queued in memory. `adicionar` only stores
 * name, bytes and time; `gerar` does the work in one pass, writing each local header and its
 * deflated data to the archive while collecting the matching directory record on the side. The
 * directory follows the last entry, then the closing record that says where it starts. `gerar`
 * leaves the entries untouched, so it can be called again after more are added.
 */
#include "core/utils/zip_writer.h"

#include <QtEndian>

#include <zlib.h>

namespace {
void u16(QByteArray& b, quint16 v) {
  char x[2];
  qToLittleEndian(v, x);
  b.append(x, 2);
}
void u32(QByteArray& b, quint32 v) {
  char x[4];
  qToLittleEndian(v, x);
  b.append(x, 4);
}
// raw deflate, as the ZIP method 8 stores it
bool deflateBruto(const QByteArray& in, QByteArray& out) {
  // Zeroed so that zlib uses its default allocators; the negative window bits below leave out the
  // zlib header and checksum, which ZIP does not store.
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // The whole output must fit, since `deflate` is called once with Z_FINISH; anything but
  // Z_STREAM_END counts as failure.
  out.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(in.size())) + 16));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return r == Z_STREAM_END;
}
}  // namespace

void ZipWriter::adicionar(const QString& nome, const QByteArray& conteudo, const QDateTime& quando) {
  entradas_ << Entrada{nome.toUtf8(), conteudo, quando};
}

QByteArray ZipWriter::gerar() const {
  QByteArray arquivo;
  QByteArray central;
  for (const Entrada& e : entradas_) {
    QByteArray comprimido;
    if (!deflateBruto(e.conteudo, comprimido)) return {};
    const quint32 crc = static_cast<quint32>(
        crc32(0L, reinterpret_cast<const Bytef*>(e.conteudo.constData()), static_cast<uInt>(e.conteudo.size())));
    const QDateTime t = e.quando.toLocalTime();
    // DOS time has 5, 6 and 5 bits, with seconds halved: 14:30:10 becomes 14<<11 | 30<<5 | 5 =
    // 29637, and odd seconds round down.
    const quint16 hora = static_cast<quint16>((t.time().hour() << 11) | (t.time().minute() << 5) | (t.time().second() / 2));
    const quint16 dia = static_cast<quint16>(((std::max(t.date().year(), 1980) - 1980) << 9) | (t.date().month() << 5) |
                                             t.date().day());
    // Taken before the header is written, so it is the offset of this entry's signature.
    const quint32 deslocamento = static_cast<quint32>(arquivo.size());
    u32(arquivo, 0x04034b50);
    u16(arquivo, 20);
    u16(arquivo, 0x0800);  // names in UTF-8
    u16(arquivo, 8);
    u16(arquivo, hora);
    u16(arquivo, dia);
    u32(arquivo, crc);
    u32(arquivo, static_cast<quint32>(comprimido.size()));
    u32(arquivo, static_cast<quint32>(e.conteudo.size()));
    u16(arquivo, static_cast<quint16>(e.nome.size()));
    u16(arquivo, 0);
    arquivo += e.nome;
    arquivo += comprimido;

    u32(central, 0x02014b50);
    u16(central, (3 << 8) | 20);  // made on Unix, so that the mode below counts
    u16(central, 20);
    u16(central, 0x0800);
    u16(central, 8);
    u16(central, hora);
    u16(central, dia);
    u32(central, crc);
    u32(central, static_cast<quint32>(comprimido.size()));
    u32(central, static_cast<quint32>(e.conteudo.size()));
    u16(central, static_cast<quint16>(e.nome.size()));
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u32(central, (0100644u) << 16);
    u32(central, deslocamento);
    central += e.nome;
  }
  const quint32 inicioCentral = static_cast<quint32>(arquivo.size());
  arquivo += central;
  u32(arquivo, 0x06054b50);
  u16(arquivo, 0);
  u16(arquivo, 0);
  u16(arquivo, static_cast<quint16>(entradas_.size()));
  u16(arquivo, static_cast<quint16>(entradas_.size()));
  u32(arquivo, static_cast<quint32>(central.size()));
  u32(arquivo, inicioCentral);
  u16(arquivo, 0);
  return arquivo;
}
