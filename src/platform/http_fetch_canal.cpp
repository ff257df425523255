/*
 * Turns one request or one result into bytes and back. Each writer puts a mark and a version
 * first, then the fields in a fixed order that the matching reader repeats, so a field added on
 * one side has to be added at the same place on the other. A reader yields nullopt unless the
 * header matches, the stream stayed Ok and no byte is left over.
 */
#include "platform/http_fetch_canal.h"

#include <QDataStream>
#include <QIODevice>

namespace HttpFetch::Canal {
namespace {

constexpr quint32 kMarcaPedido = 0x42485251;     // "BHRQ"
constexpr quint32 kMarcaResultado = 0x42485253;  // "BHRS"
constexpr quint16 kVersao = 1;
// fixed, so that a program of another Qt build still reads the same bytes
constexpr QDataStream::Version kVersaoStream = QDataStream::Qt_6_0;

// The flag ahead of the bytes keeps an absent body apart from a present but empty one.
void gravarOpcional(QDataStream& s, const std::optional<QByteArray>& v) {
  s << v.has_value();
  if (v) s << *v;
}

std::optional<QByteArray> lerOpcional(QDataStream& s) {
  bool tem = false;
  s >> tem;
  if (!tem) return std::nullopt;
  QByteArray v;
  s >> v;
  return v;
}

// Input that is too short spoils the stream's status, so empty bytes already fail here.
bool cabecalhoConfere(QDataStream& s, quint32 marcaEsperada) {
  quint32 marca = 0;
  quint16 versao = 0;
  s >> marca >> versao;
  return s.status() == QDataStream::Ok && marca == marcaEsperada && versao == kVersao;
}

// the whole input read and nothing after it
bool inteiro(const QDataStream& s) { return s.status() == QDataStream::Ok && s.atEnd(); }

}  // namespace

QByteArray gravarPedido(const Request& pedido) {
  QByteArray bytes;
  QDataStream s(&bytes, QIODevice::WriteOnly);
  s.setVersion(kVersaoStream);
  s << kMarcaPedido << kVersao << pedido.url << pedido.method << static_cast<quint32>(pedido.headers.size());
  for (const auto& [nome, valor] : pedido.headers) s << nome << valor;
  // Fixed widths, so that the layout does not depend on the size of int or long.
  s << static_cast<qint32>(pedido.timeoutMs) << static_cast<qint64>(pedido.maxBodyBytes);
  gravarOpcional(s, pedido.formBody);
  gravarOpcional(s, pedido.jsonBody);
  return bytes;
}

std::optional<Request> lerPedido(const QByteArray& bytes) {
  QDataStream s(bytes);
  s.setVersion(kVersaoStream);
  if (!cabecalhoConfere(s, kMarcaPedido)) return std::nullopt;
  Request p;
  quint32 cabecalhos = 0;
  s >> p.url >> p.method >> cabecalhos;
  // no reserve: a broken count runs out of input instead of allocating it
  for (quint32 i = 0; i < cabecalhos && s.status() == QDataStream::Ok; ++i) {
    std::pair<QByteArray, QByteArray> h;
    s >> h.first >> h.second;
    p.headers.append(std::move(h));
  }
  qint32 timeoutMs = 0;
  qint64 maxBodyBytes = 0;
  s >> timeoutMs >> maxBodyBytes;
  p.timeoutMs = timeoutMs;
  p.maxBodyBytes = maxBodyBytes;
  p.formBody = lerOpcional(s);
  p.jsonBody = lerOpcional(s);
  // One check covers the reads above, because QDataStream keeps its first error until it is reset.
  if (!inteiro(s)) return std::nullopt;
  return p;
}

QByteArray gravarResultado(const Result& resultado) {
  QByteArray bytes;
  QDataStream s(&bytes, QIODevice::WriteOnly);
  s.setVersion(kVersaoStream);
  // The status travels as 64 bits because long has 32 on Windows and 64 on Linux.
  s << kMarcaResultado << kVersao << static_cast<qint64>(resultado.status) << resultado.body << resultado.error
    << resultado.timedOut;
  return bytes;
}

std::optional<Result> lerResultado(const QByteArray& bytes) {
  QDataStream s(bytes);
  s.setVersion(kVersaoStream);
  if (!cabecalhoConfere(s, kMarcaResultado)) return std::nullopt;
  Result r;
  qint64 status = 0;
  s >> status >> r.body >> r.error >> r.timedOut;
  r.status = static_cast<long>(status);
  if (!inteiro(s)) return std::nullopt;
  return r;
}

}  // namespace HttpFetch::Canal
