#include "core/database/sync_payload_codec.h"

#include <zlib.h>
#include <zstd.h>

#include <memory>

#include "core/database/sqlite/sqlite_executor.h"

namespace {

// zlib stream (checksummed) deflated against kDicionario
constexpr char kTagDeflate = '\x01';
// zstd frame (with its content size and checksum) against kDicionario as raw content: read
// here so that the release which writes it, about three times quicker than deflate, leaves
// files the one before it reads
constexpr char kTagZstd = '\x02';
// what a frame may claim to hold before it is taken as damaged instead of allocated
constexpr unsigned long long kMaiorTextoZstd = 512ULL * 1024 * 1024;

// Fragments the queued payloads share (sales and their lines, stock and cash movements), the
// most frequent last, where deflate reaches them cheapest. Never edit it: stored payloads were
// deflated against it (the stream names it by checksum); another dictionary takes another tag.
constexpr char kDicionario[] =
    R"({"empresa_id":"","loja_id":"","filial_id":"","armazem_id":"","terminal_id":"","terminal_nome":"",)"
    R"("usuario_id":"","usuario_nome":"","cliente_id":null,"cliente_nome":null,"cliente_cpf_cnpj":null,)"
    R"("documento_fiscal_id":null,"modelo_fiscal":null,"serie_fiscal":null,"numero_fiscal":null,)"
    R"("chave_acesso_fiscal":null,"status_fiscal":null,"natureza_operacao_id":null,"observacao":null,)"
    R"("dia_operacional_id":"","numero_venda":,"data_hora":"","forma_pagamento_id":"","forma_pagamento":"",)"
    R"("subtotal_centavos":,"desconto_centavos":0,"acrescimo_centavos":0,"total_centavos":,)"
    R"("valor_recebido_centavos":,"troco_centavos":0,"status":"FINALIZADA","caixa_id":"",)"
    R"("itens":[{"venda_id":"","produto_nome":"","codigo_barras":"","quantidade":1,"unidade":"UN",)"
    R"("preco_unitario_centavos":,"preco_custo_centavos":,"subtotal_centavos":,"desconto_centavos":0,)"
    R"("cfop":"5102","ncm":"","cest":null,"csosn":"102","cst":null,"origem":0,"aliquota_icms":0,)"
    R"("pagamentos":[{"forma_pagamento_id":"","valor_centavos":,"troco_centavos":0,)"
    R"("movimentacoes_estoque","tipo":"SAIDA","motivo":"VENDA","origem":"VENDA","origem_id":"",)"
    R"("quantidade_anterior":,"quantidade_nova":,"custo_unitario_centavos":,"documento":null,)"
    R"("referencia_id":"","referencia_tipo":"venda","lote_id":null,"validade":null,)"
    R"("criado_em":"","atualizado_em":"","deletado_em":null,"criado_por":"","created_at":"","updated_at":"",)"
    R"("produto_id":"","quantidade":,"version":1,"sync_status":"PENDING","sync_id":"","id":"")";

[[noreturn]] void danificado() {
  throw AppException(
      QStringLiteral("Os dados de uma alteração da fila de sincronização estão danificados e não podem ser lidos."));
}

const Bytef* dicionario() { return reinterpret_cast<const Bytef*>(kDicionario); }
constexpr uInt kTamanhoDicionario = sizeof(kDicionario) - 1;

QString inflar(const QByteArray& bytes) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) danificado();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()) + 1);
  z.avail_in = static_cast<uInt>(bytes.size() - 1);
  QByteArray out;
  out.resize(std::max<qsizetype>(256, bytes.size() * 6));
  int rc = Z_OK;
  qsizetype escritos = 0;
  while (true) {
    if (escritos == out.size()) out.resize(out.size() * 2);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + escritos);
    z.avail_out = static_cast<uInt>(out.size() - escritos);
    rc = inflate(&z, Z_NO_FLUSH);
    escritos = out.size() - z.avail_out;
    if (rc == Z_NEED_DICT) {
      rc = inflateSetDictionary(&z, dicionario(), kTamanhoDicionario);
      if (rc != Z_OK) break;
      continue;
    }
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && z.avail_out == 0) continue;
    break;  // damaged, or cut short
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) danificado();
  out.truncate(escritos);
  return QString::fromUtf8(out);
}

QString descompactarZstd(const QByteArray& bytes) {
  const char* quadro = bytes.constData() + 1;
  const auto tamanho = static_cast<size_t>(bytes.size() - 1);
  // one whole frame: cut short or followed by anything is damage
  if (ZSTD_findFrameCompressedSize(quadro, tamanho) != tamanho) danificado();
  const unsigned long long conteudo = ZSTD_getFrameContentSize(quadro, tamanho);
  if (conteudo == ZSTD_CONTENTSIZE_UNKNOWN || conteudo == ZSTD_CONTENTSIZE_ERROR || conteudo > kMaiorTextoZstd)
    danificado();
  static const std::unique_ptr<ZSTD_DDict, size_t (*)(ZSTD_DDict*)> dicionarioDigerido(
      ZSTD_createDDict(kDicionario, kTamanhoDicionario), ZSTD_freeDDict);
  const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> leitor(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!dicionarioDigerido || !leitor) danificado();
  QByteArray out(static_cast<qsizetype>(conteudo), Qt::Uninitialized);
  const size_t n = ZSTD_decompress_usingDDict(leitor.get(), out.data(), static_cast<size_t>(out.size()), quadro,
                                              tamanho, dicionarioDigerido.get());
  if (ZSTD_isError(n) || n != conteudo) danificado();
  return QString::fromUtf8(out);
}

}  // namespace

namespace {

// A payload is a few KB: an 8 KB window still reaches the whole dictionary from the whole
// text, and its tables are a quarter of the default ones, whose set-up (not the compression)
// was most of the time. The stream is the same zlib stream with the same dictionary: a reader
// with the default window takes it.
constexpr int kJanelaBits = 13;
constexpr int kMemoriaNivel = 6;
// A large payload (a signed fiscal document's row, a megabyte or two of XML) at the default
// level took longer than the write it goes with; the fastest level still shrinks XML several
// times, and readers take any level.
constexpr qsizetype kGrande = 64 * 1024;

QByteArray compactarUtf8(const QByteArrayView texto) {
  z_stream z{};
  const int nivel = texto.size() >= kGrande ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION;
  if (deflateInit2(&z, nivel, Z_DEFLATED, kJanelaBits, kMemoriaNivel, Z_DEFAULT_STRATEGY) != Z_OK ||
      deflateSetDictionary(&z, dicionario(), kTamanhoDicionario) != Z_OK) {
    deflateEnd(&z);
    throw AppException(QStringLiteral("Não foi possível compactar a alteração para sincronização."));
  }
  QByteArray out;
  out.resize(1 + static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(texto.size()))));
  out[0] = kTagDeflate;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
  z.avail_in = static_cast<uInt>(texto.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data() + 1);
  z.avail_out = static_cast<uInt>(out.size() - 1);
  const int rc = deflate(&z, Z_FINISH);
  const qsizetype usados = 1 + static_cast<qsizetype>(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END)
    throw AppException(QStringLiteral("Não foi possível compactar a alteração para sincronização."));
  out.truncate(usados);
  return out;
}

}  // namespace

QByteArray SyncPayloadCodec::compactar(const QString& json) { return compactarUtf8(json.toUtf8()); }

QVariant SyncPayloadCodec::paraGravar(DatabaseExecutor& ex, const QString& json) {
  if (!isSqliteExecutor(ex)) return json;
  const QByteArray texto = json.toUtf8();
  QByteArray bytes = compactarUtf8(texto);
  if (bytes.size() >= texto.size()) return json;
  return bytes;
}

QVariant SyncPayloadCodec::paraGravarUtf8(DatabaseExecutor& ex, QByteArrayView json) {
  // the text goes as text (a string), never as a blob
  if (!isSqliteExecutor(ex)) return QString::fromUtf8(json);
  QByteArray bytes = compactarUtf8(json);
  if (bytes.size() >= json.size()) return QString::fromUtf8(json);
  return bytes;
}

bool SyncPayloadCodec::compactado(const QVariant& armazenado) {
  if (armazenado.typeId() != QMetaType::QByteArray) return false;
  const QByteArray b = armazenado.toByteArray();
  return !b.isEmpty() && (b.at(0) == kTagDeflate || b.at(0) == kTagZstd);
}

QString SyncPayloadCodec::texto(const QVariant& armazenado) {
  if (!armazenado.isValid() || armazenado.isNull()) return {};
  if (armazenado.typeId() != QMetaType::QByteArray) return armazenado.toString();
  const QByteArray b = armazenado.toByteArray();
  if (!b.isEmpty() && b.at(0) == kTagZstd) return descompactarZstd(b);
  if (b.isEmpty() || b.at(0) != kTagDeflate) return QString::fromUtf8(b);
  return inflar(b);
}

QString SyncPayloadCodec::textoOuVazio(const QVariant& armazenado) {
  try {
    return texto(armazenado);
  } catch (const AppException&) {
    return {};
  }
}

DbRow SyncPayloadCodec::comTexto(DbRow linha) {
  const auto it = linha.find(QStringLiteral("payload"));
  if (it != linha.end() && it.value().typeId() == QMetaType::QByteArray) it.value() = textoOuVazio(it.value());
  return linha;
}
