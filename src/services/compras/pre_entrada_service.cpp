/*
 * Takes a supplier's NF-e from its XML to a pre-entry that people link, count and close. Both
 * import doors fill an Importacao and meet in importar, which checks the note, finds or registers
 * its supplier, matches its items to products and stores the result. The later methods work on
 * that stored note: they take the user's right first, then write through PreEntradaRepository or
 * direct SQL, many of them with an audit event in the same transaction. Links made here also feed
 * the supplier-code memory that importar consults for the next note.
 */
#include "services/compras/pre_entrada_service.h"

#include "services/auth/guarda_de_acesso.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/colunas_conhecidas.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/identidade/gtin.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/dinheiro_exato.h"
#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/movimentacao_estoque_model.h"
#include "models/produto_embalagem_model.h"
#include "repositories/compras_outbox.h"
#include "repositories/configuracao_repository.h"
#include "repositories/dfe_document_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/produto_embalagem_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/registro_vivo.h"
#include "services/compras/entrada_mercadoria_service.h"
#include "services/compras/pre_entrada_produto_fiscal.h"
#include "services/fiscal/nfe_recebida_conferencia.h"
#include "services/fiscal/nfe_xml_parser_service.h"
#include "services/sync_service/sync_outbox_port.h"

using peJson = nlohmann::ordered_json;

namespace {

const QString kPeTag = QStringLiteral("[PreEntradaService] ");

// The pending note's item writers: the act of preparing the entry, held while they write.
GuardaDeAcesso::Resultado peAtoDaEntrada(const QString& oQue, const std::shared_ptr<Database>& d) {
  return GuardaDeAcesso::exigir({.codigo = QStringLiteral("ENTRY_CREATE"), .descricao = oQue}, d);
}

// What was changed in a pending note, in the transaction of the change: the factor or the link of
// an item decides what its confirmation stocks, and at which cost.
void peAuditar(DatabaseExecutor& tx, const QString& evento, const QString& preEntradaId, const QString& descricao,
               std::optional<AuditDetails> detalhes = std::nullopt) {
  AuditEventOptions o;
  // The audited entity is the note even when a single item changed, so callers name the item by
  // its number in the description.
  o.entidadeId = preEntradaId;
  o.modulo = QStringLiteral("ENTRADAS");
  o.descricao = descricao;
  o.detalhes = std::move(detalhes);
  // Hands the caller's transaction to the audit service. The event is meant to share the fate of
  // the change, so call this from inside the transaction lambda and not after it.
  o.executor = &tx;
  AuditService::instance().recordEvent(AuditAction::update, QStringLiteral("pre_entrada"), evento, o);
}

QString peAgoraIso() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }

// Keeps absent and blank apart: a missing value stays null, while one made of spaces becomes an
// empty string.
std::optional<QString> peAparadoOuNulo(const std::optional<QString>& v) {
  if (!v) return std::nullopt;
  return v->trimmed();
}

// The JSON library works on UTF-8 std::string, and toStdString encodes as UTF-8, so accented names
// pass through dump() intact.
std::string peUtf8(const QString& s) { return s.toStdString(); }

// An absent field is written as JSON null and not left out, so the keys of the stored object are
// the same for every note.
peJson peTextoOuNulo(const std::optional<QString>& v) { return v ? peJson(peUtf8(*v)) : peJson(nullptr); }
peJson peRealOuNulo(const std::optional<double>& v) { return v ? peJson(*v) : peJson(nullptr); }

// Precondition: n.transporte is set, since it is dereferenced without a test. importar checks it
// before calling. The keys come out in the order written here because peJson is the ordered
// variant.
QString peJsonTransporte(const NfeXmlModel& n) {
  const NfeTransporteXmlModel& t = *n.transporte;
  peJson j = peJson::object();
  j["modalidade_frete"] = peUtf8(t.modalidadeFrete);
  j["transportadora_nome"] = peTextoOuNulo(t.transportadoraNome);
  j["transportadora_cnpj"] = peTextoOuNulo(t.transportadoraCnpj);
  j["quantidade_volumes"] = peRealOuNulo(t.quantidadeVolumes);
  j["peso_bruto"] = peRealOuNulo(t.pesoBruto);
  j["peso_liquido"] = peRealOuNulo(t.pesoLiquido);
  return QString::fromStdString(j.dump());
}

// A note without instalments gives an empty array, "[]", not a null. The billing JSON is therefore
// filled on every import, unlike the transport JSON, which stays unset when the note has no
// transport group.
QString peJsonCobranca(const NfeXmlModel& n) {
  peJson a = peJson::array();
  for (const NfeDuplicataXmlModel& d : n.duplicatas) {
    peJson o = peJson::object();
    o["numero"] = peUtf8(d.numero);
    o["data_vencimento"] = peUtf8(DateFormatter::toIsoString(d.dataVencimento));
    o["valor_centavos"] = d.valorCentavos;
    a.push_back(o);
  }
  return QString::fromStdString(a.dump());
}

// The few product columns the item matching needs, in place of a full ProdutoModel. They are
// copied onto the item once a product is found.
struct peProdutoEncontrado {
  QString id;
  QString codigoInterno;
  QString descricao;
  QString unidade;
};

// Looks at the first row alone, so the query decides which product wins through its ORDER BY and
// LIMIT. No row means no match. A NULL unit is read as UN, which then takes part in the unit
// comparison; an empty unit stays empty.
std::optional<peProdutoEncontrado> peProdutoDaLinha(const DbRows& r) {
  if (r.isEmpty()) return std::nullopt;
  const DbRow& p = r.first();
  return peProdutoEncontrado{
      p.value(QStringLiteral("id")).toString(), p.value(QStringLiteral("codigo_interno")).toString(),
      p.value(QStringLiteral("descricao")).toString(),
      p.value(QStringLiteral("unidade")).isNull() ? QStringLiteral("UN")
                                                  : p.value(QStringLiteral("unidade")).toString()};
}

// Ends in a space because each caller appends its own WHERE. The columns must keep matching the
// names peProdutoDaLinha reads.
const QString kPeColunasProduto = QStringLiteral("SELECT id, codigo_interno, descricao, unidade FROM produtos ");

// Compares spelling, not meaning: "cx " equals "CX", but "UN" and "UND" differ and leave an item
// waiting for a conversion.
bool peMesmaUnidade(const QString& a, const QString& b) { return a.trimmed().toUpper() == b.trimmed().toUpper(); }

// The CNPJs the company answers to: its own and its stores', canonical; the company the caller
// named, else every company of the file.
QSet<QString> documentosDaEmpresa(DatabaseExecutor& db, const QString& empresaId, const QString& cnpjInformado) {
  QSet<QString> out;
  // Reads a column called cnpj from whatever query it is given, which is why the settings query
  // below renames valor to cnpj. Blank documents are skipped: an empty string in the set would
  // make a note without recipient look like the company's own.
  const auto juntar = [&](const DbRows& linhas) {
    for (const DbRow& r : linhas) {
      const QString c = DocumentNormalizer::normalizeCpfCnpj(r.value(QStringLiteral("cnpj")).toString());
      if (!c.isEmpty()) out.insert(c);
    }
  };
  juntar(db.rawQuery(QStringLiteral("SELECT cnpj FROM empresa WHERE id = ?"), {empresaId}));
  // The table is asked for first, so a database without stores still answers with the company's
  // own document.
  if (db.hasTable(QStringLiteral("filiais")))
    juntar(db.rawQuery(QStringLiteral("SELECT cnpj FROM filiais WHERE empresa_id = ?"), {empresaId}));
  // This test comes before the settings and the caller's number are added. Were it later, either
  // of those would fill the set and the search over the other companies and stores would not run.
  if (out.isEmpty()) {
    juntar(db.rawQuery(QStringLiteral("SELECT cnpj FROM empresa")));
    if (db.hasTable(QStringLiteral("filiais"))) juntar(db.rawQuery(QStringLiteral("SELECT cnpj FROM filiais")));
  }
  // the company's document as its settings hold it
  juntar(db.rawQuery(QStringLiteral("SELECT valor AS cnpj FROM configuracoes WHERE chave = 'cnpj_cpf'")));
  // The caller's number joins what was found and does not replace it. The set ends up empty when
  // no source holds a document, a case importar treats apart.
  const QString informado = DocumentNormalizer::normalizeCpfCnpj(cnpjInformado);
  if (!informado.isEmpty()) out.insert(informado);
  return out;
}

// What a note proves by itself, before the authority is asked.
QString situacaoFiscalLocal(const ConferenciaNfeRecebida& c) {
  using A = ConferenciaNfeRecebida::Assinatura;
  // Goes from the weakest proof to the strongest and stops at the first one lacking. Even a file
  // that passes all three ends as kFiscalNaoConfirmada, because nothing inside the file can speak
  // for the authority.
  if (c.assinatura == A::ausente) return PreEntradaService::kFiscalSemAssinatura;
  if (!c.autentica()) return PreEntradaService::kFiscalNaoAutenticada;
  if (!c.protocolada) return PreEntradaService::kFiscalSemProtocolo;
  return PreEntradaService::kFiscalNaoConfirmada;
}

// The same note again: the same signed content (its protocol may be written apart), or, unsigned,
// the same text.
bool mesmaNota(const PreEntradaModel& existente, const QString& xml, const ConferenciaNfeRecebida& nova) {
  // The text comparison comes first because it settles the common case without checking the old
  // file again. The digest must be non-empty: two unsigned notes would otherwise agree on an empty
  // digest and pass for the same one.
  const QString anterior = existente.xmlOriginal.value_or(QString());
  if (anterior.trimmed() == xml.trimmed()) return true;
  const ConferenciaNfeRecebida c = ConferenciaNfeRecebida::conferir(anterior);
  return !nova.digest.isEmpty() && nova.digest == c.digest;
}

// What frees the key for another file: the earlier import discarded, where it can be.
QString comoImportarEste(const PreEntradaModel& existente) {
  // recusaDescarte gives the reason an entry cannot be discarded, or nothing when it can. Each
  // reason leads to different advice, so the branches below run from the simplest way out to the
  // longest.
  const std::optional<QString> recusa = PreEntradaService::recusaDescarte(existente);
  if (!recusa)
    return QStringLiteral("Se este for o autêntico, descarte antes a importação anterior (%1 %2) e importe-o de novo.")
        .arg(PreEntradaService::kOndeDescartar, existente.numeroNfe);
  // For an entry already processed or concluded the refusal itself is the whole answer; advice
  // about discarding and importing again would lead nowhere.
  if (existente.status == StatusPreEntrada::entradaConcluida || existente.status == StatusPreEntrada::processada)
    return *recusa;
  if (existente.statusFiscalNfe.trimmed().toUpper() == PreEntradaService::kFiscalAutorizada)
    return QStringLiteral("A importação anterior é a que a SEFAZ confirmou como autorizada.");
  return QStringLiteral(
             "A importação anterior só pode ser descartada quando a consulta à SEFAZ a apontar como diferente "
             "da autorizada (importe de novo o arquivo anterior para consultá-la); então descarte-a %1 %2 e "
             "importe este de novo.")
      .arg(PreEntradaService::kOndeDescartar, existente.numeroNfe);
}

// Expects the two files to differ already, as importar establishes through mesmaNota. The stored
// note is described by its recorded fiscal status, the new one by what its own file proves, since
// it has no record yet.
QString mensagemOutroArquivo(const PreEntradaModel& existente, const NfeXmlModel& nova,
                             const ConferenciaNfeRecebida& conferencia) {
  // All six values go into a single arg call, which fills the markers in one pass. Text that
  // happens to contain a percent sign and a digit, such as a reason taken from the check, is then
  // not mistaken for a marker.
  return QStringLiteral(
             "Esta chave de acesso já foi importada de outro arquivo, com conteúdo diferente deste.\n"
             "Importado em %1: valor total %2, situação: %3.\n"
             "Este arquivo: valor total %4, situação: %5.\n"
             "Nenhum dos dois substitui o outro: confira com o fornecedor qual é o autêntico. %6")
      .arg(DateFormatter::formatDateTime(existente.criadoEm),
           CurrencyFormatter::formatCentavos(existente.valorTotalCentavos),
           PreEntradaService::textoSituacaoFiscal(existente.statusFiscalNfe),
           CurrencyFormatter::formatCentavos(nova.valorTotalCentavos),
           PreEntradaService::textoSituacaoFiscal(situacaoFiscalLocal(conferencia)) +
               (conferencia.motivoNaoAutentica.isEmpty()
                    ? QString()
                    : QStringLiteral(" (") + conferencia.motivoNaoAutentica + QLatin1Char(')')),
           comoImportarEste(existente));
}

}  // namespace

// Input is trimmed and upper-cased before the lookup, so a stored " cancelada " finds its text.
// Anything outside the table, an empty value included, reads as "não identificada".
QString PreEntradaService::textoSituacaoFiscal(const QString& situacao) {
  static const QMap<QString, QString> textos{
      {kFiscalAutorizada, QStringLiteral("autorizada, confirmada pela SEFAZ")},
      {kFiscalNaoConfirmada, QStringLiteral("Autorização não confirmada")},
      {kFiscalNaoAutenticada, QStringLiteral("XML não autenticado")},
      {kFiscalDivergente, QStringLiteral("XML diferente do autorizado pela SEFAZ")},
      {kFiscalNaoConsta, QStringLiteral("chave não consta na SEFAZ")},
      {kFiscalSemAssinatura, QStringLiteral("XML sem assinatura digital")},
      {kFiscalSemProtocolo, QStringLiteral("XML sem protocolo de autorização")},
      {QStringLiteral("CANCELADA"), QStringLiteral("cancelada na SEFAZ")},
      {QStringLiteral("DENEGADA"), QStringLiteral("denegada na SEFAZ")},
  };
  return textos.value(situacao.trimmed().toUpper(), QStringLiteral("não identificada"));
}

// What both import doors hand to importar. The manual door leaves dfe false, cnpjEmpresa empty and
// documento null.
struct PreEntradaService::Importacao {
  // The first five fields are filled by position in both import methods. Reordering them, or
  // inserting one among them, would shift values silently, since most are strings.
  QString empresaId;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  QString chave;
  QString xml;
  bool dfe = false;
  QString cnpjEmpresa;
  // Not owned: it points at the caller's document, which outlives the call to importar. It must be
  // set whenever dfe is true, because importar then reads it without a null test.
  const DocumentoDfeParaEntrada* documento = nullptr;
  bool aceitarOutroDestinatario = false;
};

// The shared instance holds no database of its own, so db() asks DatabaseHelper at each use
// instead of keeping the one that was open at first call.
PreEntradaService& PreEntradaService::instance() {
  static PreEntradaService servico(nullptr, SyncOutboxPort::padrao());
  return servico;
}

PreEntradaService::PreEntradaService(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// A database given to the constructor wins over the application's. Methods that need it more than
// once mostly keep the result in a local, so that the guard, the transaction and the repositories
// work on the same one.
std::shared_ptr<Database> PreEntradaService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// ---------------------------------------------------------------- import

PreEntradaModel PreEntradaService::importarXmlManual(const QString& empresaId, const std::optional<QString>& usuarioId,
                                                     const std::optional<QString>& usuarioNome, const QString& xml,
                                                     bool aceitarOutroDestinatario) const {
  // Measures UTF-8 bytes, not characters: an accented letter counts as two. It runs before the key
  // search and the parse, so an oversized text is turned away before any work is done on it.
  if (xml.toUtf8().size() > NfeXmlParserService::kTamanhoMaximoBytes)
    throw AppException(QStringLiteral("O arquivo XML excede o tamanho máximo de %1 MB.")
                           .arg(NfeXmlParserService::kTamanhoMaximoBytes / (1024 * 1024)));
  // The key is searched for in the raw text, ahead of the full parse, so a file that is no NF-e
  // gets a message about the key and not a parser error.
  const QString chave = NfeXmlParserService::chaveDoTexto(xml);
  if (!NfeXmlParserService::chaveValida(chave))
    throw AppException(
        QStringLiteral("Chave de acesso da NF-e inválida ou ausente no XML (deve conter 44 dígitos numéricos)."));
  Importacao imp{empresaId, usuarioId, usuarioNome, chave, xml};
  imp.aceitarOutroDestinatario = aceitarOutroDestinatario;
  return importar(imp);
}

// Adapter for the model kept by the DF-e module: it turns the two enums into the text form the
// other overload compares, then delegates. The rules live there and should not be repeated here.
PreEntradaModel PreEntradaService::importarXmlParaPreEntrada(const DfeDocumentoModel& documento,
                                                             const QString& cnpjEmpresa, const QString& empresaId,
                                                             const std::optional<QString>& usuarioId,
                                                             const std::optional<QString>& usuarioNome,
                                                             bool aceitarOutroDestinatario) const {
  DocumentoDfeParaEntrada d;
  d.id = documento.id;
  d.chaveAcesso = documento.chaveAcesso;
  d.disponibilidadeDocumento = DfeTextos::disponibilidade(documento.disponibilidadeDocumento);
  d.situacaoFiscal = DfeTextos::situacao(documento.situacaoFiscal);
  d.tipoDocumento = documento.tipoDocumento;
  d.xmlOriginal = documento.xmlOriginal;
  return importarXmlParaPreEntrada(d, cnpjEmpresa, empresaId, usuarioId, usuarioNome, aceitarOutroDestinatario);
}

PreEntradaModel PreEntradaService::importarXmlParaPreEntrada(const DocumentoDfeParaEntrada& documento,
                                                             const QString& cnpjEmpresa, const QString& empresaId,
                                                             const std::optional<QString>& usuarioId,
                                                             const std::optional<QString>& usuarioNome,
                                                             bool aceitarOutroDestinatario) const {
  // Both conditions are needed: a document may be marked as complete and still carry no XML, and a
  // summary may carry some. Neither has the items the entry is built from.
  if (documento.disponibilidadeDocumento != QLatin1String("XML_COMPLETO_DISPONIVEL") || documento.xmlOriginal.isEmpty())
    throw AppException(QStringLiteral(
        "Apenas notas com XML completo (procNFe) podem ser importadas para a Entrada. Efetue a Ciência da Operação "
        "ou Confirmação para autorizar a SEFAZ a liberar o XML completo."));
  // The key comes from the document record, not from the XML text as in the manual import. A
  // missing key becomes an empty string and fails the validation below.
  const QString chave = documento.chaveAcesso.value_or(QString()).trimmed().toUpper();
  if (!NfeXmlParserService::chaveValida(chave))
    throw AppException(QStringLiteral("Chave de acesso da NF-e inválida ou ausente no documento."));
  Importacao imp{empresaId, usuarioId, usuarioNome, chave, QString::fromUtf8(documento.xmlOriginal)};
  imp.dfe = true;
  imp.cnpjEmpresa = cnpjEmpresa;
  // Safe for the length of the call only, as imp does not outlive this method.
  imp.documento = &documento;
  imp.aceitarOutroDestinatario = aceitarOutroDestinatario;
  return importar(imp);
}

// A question without side effects, for callers who want the answer before importing. It differs
// from the check in importar when no company document is known: here the answer is false, there
// the note passes.
bool PreEntradaService::destinadaAEmpresa(const NfeXmlModel& nfe, const QString& empresaId,
                                          const QString& cnpjEmpresa) const {
  const QString dest = nfe.destinatario ? DocumentNormalizer::normalizeCpfCnpj(nfe.destinatario->cnpjCpf) : QString();
  return !dest.isEmpty() && documentosDaEmpresa(*db(), empresaId, cnpjEmpresa).contains(dest);
}

// Sums the stock movements that name this pre-entry as their origin. COALESCE is needed because
// SUM over no rows is NULL; a note that has moved nothing gives 0.
double PreEntradaService::quantidadeEntradaNoEstoque(const QString& preEntradaId) const {
  const DbRows r = db()->rawQuery(QStringLiteral("SELECT COALESCE(SUM(quantidade), 0) AS q FROM movimentacoes_estoque "
                                                 "WHERE origem_tipo = ? AND origem_id = ?"),
                                  {OrigemMovimentacao::kEntradaNfe, preEntradaId});
  return r.isEmpty() ? 0.0 : r.first().value(QStringLiteral("q")).toDouble();
}

// The single path behind both imports. In order: look for an earlier import, refuse what must not
// enter, settle the supplier, work out the fiscal status, find the purchase order, match each
// item, then save. Supplier and order come before the items because the matching uses both.
PreEntradaModel PreEntradaService::importar(const Importacao& imp) const {
  auto d = db();
  // the import registers the note's supplier and the pre-entry: the act holds its right until both are written
  const GuardaDeAcesso::Resultado direito = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("ENTRY_CREATE"), .descricao = QStringLiteral("importar notas de entrada")}, d);
  PreEntradaRepository repo(d, outbox_);
  const auto existente = repo.obterPorChave(imp.chave);
  // Tested before the parse, so a cancelled note is refused whatever file is offered for its key,
  // even the very same one.
  if (existente && existente->status == StatusPreEntrada::cancelada)
    throw AppException(QStringLiteral("Esta NF-e já foi importada anteriormente e encontra-se cancelada."));
  // every check before the first write (the supplier comes before the pre-entry)
  const NfeXmlModel nfe = NfeXmlParserService::instance().parse(imp.xml);
  const NfeEmitenteXmlModel& e = nfe.emitente;
  const ConferenciaNfeRecebida conferencia = ConferenciaNfeRecebida::conferir(imp.xml);
  if (existente) {
    // Importing the same note twice is harmless: the stored pre-entry is returned and nothing is
    // written. It also returns ahead of the issuer and recipient checks, which are for new notes.
    if (mesmaNota(*existente, imp.xml, conferencia)) return *existente;
    Log::warn(kPeTag + QStringLiteral("NF-e %1: outro arquivo da mesma chave recusado.").arg(imp.chave));
    // The error carries its own code, so a caller can tell a rival file for the same key from the
    // other refusals without reading the message.
    throw AppException(mensagemOutroArquivo(*existente, nfe, conferencia), kCodigoOutroArquivoMesmaChave);
  }
  // Only a signature that does not match stops the import. A missing signature or protocol lets
  // the note in, and statusFiscalNfe records what was lacking.
  if (conferencia.assinatura == ConferenciaNfeRecebida::Assinatura::naoConfere) {
    Log::warn(kPeTag + QStringLiteral("NF-e %1 recusada: %2").arg(imp.chave, conferencia.motivo));
    throw AppException(kMensagemAssinaturaNaoConfere);
  }
  // the shop's own note is no purchase: neither its own goods nor a debt to itself enter
  {
    // Compared in canonical form, because the note and the company tables may punctuate the number
    // differently. The size test limits the rule to a CNPJ; an issuer identified by an 11-digit
    // CPF goes past both checks.
    const QString emitente = DocumentNormalizer::normalizeCpfCnpj(e.cnpjCpf);
    const QSet<QString> daEmpresa = documentosDaEmpresa(*d, imp.empresaId, imp.cnpjEmpresa);
    if (emitente.size() == 14 && daEmpresa.contains(emitente))
      throw AppException(QStringLiteral("NF-e emitida pela própria empresa (CNPJ %1): não é uma compra de fornecedor "
                                        "e não dá entrada no estoque nem no contas a pagar.")
                             .arg(DocumentFormatter::formatCpfCnpj(emitente)));
    // The first eight digits of a CNPJ name the company and the rest the establishment. Issuer
    // 12345678000276 against own 12345678000195 shares 12345678, so it is another store of the
    // same company, even one absent from filiais. The identical number was already refused above,
    // which is why this message can speak of another establishment.
    if (emitente.size() == 14)
      for (const QString& c : daEmpresa)
        if (c.size() == 14 && c.left(8) == emitente.left(8))
          throw AppException(QStringLiteral("NF-e emitida pela própria empresa, por outro estabelecimento (CNPJ %1): "
                                            "é uma transferência entre lojas, que a importação de NF-e não faz. "
                                            "Lance a mercadoria como transferência de estoque.")
                                 .arg(DocumentFormatter::formatCpfCnpj(emitente)));
  }
  // This is the one check the user may waive. The refusals above stand whatever
  // aceitarOutroDestinatario says.
  if (!imp.aceitarOutroDestinatario) {
    const QString dest = nfe.destinatario ? DocumentNormalizer::normalizeCpfCnpj(nfe.destinatario->cnpjCpf) : QString();
    // a file without any company document cannot be compared: nothing to hold against
    const QSet<QString> daEmpresa = documentosDaEmpresa(*d, imp.empresaId, imp.cnpjEmpresa);
    // A note without recipient has an empty dest, which the set cannot contain, so it is refused
    // too, with the wording for an unidentified recipient. With no company document on record the
    // check is skipped, or no note could enter.
    if (!daEmpresa.isEmpty() && !daEmpresa.contains(dest))
      throw AppException(
          QStringLiteral("Esta NF-e é destinada a %1, que não é o CNPJ desta empresa nem de uma de suas lojas. "
                         "Confira o arquivo: importá-la lança mercadorias e contas de outro destinatário.")
              .arg(dest.isEmpty() ? QStringLiteral("um destinatário não identificado")
                                  : DocumentFormatter::formatCpfCnpj(dest)),
          kCodigoOutroDestinatario);
  } else {
    Log::warn(kPeTag +
              QStringLiteral("NF-e %1 importada por confirmação do usuário apesar do destinatário.").arg(imp.chave));
  }

  // the supplier: found by its document in canonical form, else registered from the note
  FornecedorRepository fornecedores(d, outbox_);
  std::optional<FornecedorModel> fornecedor;
  const QString documento = DocumentNormalizer::normalizeCpfCnpj(e.cnpjCpf);
  // Without a document the supplier is neither searched nor created, since there would be nothing
  // to recognise it by next time. The import goes on with the note's supplier data and no supplier
  // link.
  if (!documento.isEmpty()) {
    fornecedor = fornecedores.getFornecedorByCnpjCpf(documento);
    if (!fornecedor) {
      // Registering the supplier is a convenience, so its failure must not cost the user the note.
      // It runs ahead of the save of the pre-entry; when a later step fails, the next attempt
      // finds the supplier by its document and does not create a second one.
      try {
        FornecedorModel novo(e.razaoSocial.trimmed());
        const QString fantasia = e.nomeFantasia.value_or(QString()).trimmed();
        if (!fantasia.isEmpty()) novo.nomeFantasia = fantasia;
        novo.cnpjCpf = documento;
        novo.ieRg = peAparadoOuNulo(e.inscricaoEstadual);
        novo.logradouro = peAparadoOuNulo(e.logradouro);
        novo.numero = peAparadoOuNulo(e.numero);
        novo.bairro = peAparadoOuNulo(e.bairro);
        novo.cidadeNome = peAparadoOuNulo(e.municipio);
        novo.estadoSigla = peAparadoOuNulo(e.uf);
        if (e.cep) novo.cep = DocumentNormalizer::normalizeCep(*e.cep);
        novo.telefone = peAparadoOuNulo(e.telefone);
        fornecedores.insert(novo);
        fornecedor = novo;
        Log::info(kPeTag +
                  (imp.dfe ? QStringLiteral("Fornecedor auto-cadastrado do DFe: ")
                           : QStringLiteral("Fornecedor auto-cadastrado do XML: ")) +
                  novo.nomeExibicao() + QStringLiteral(" (") + documento + QLatin1Char(')'));
      } catch (const std::exception& ex) {
        Log::warn(kPeTag +
                  (imp.dfe ? QStringLiteral("Aviso ao auto-cadastrar fornecedor DFe: ")
                           : QStringLiteral("Aviso ao auto-cadastrar fornecedor: ")) +
                  QString::fromUtf8(ex.what()));
        // Drops the supplier, so the code below sees none: the order lookup and the supplier-code
        // memory are skipped. vincularFornecedorExistente or cadastrarFornecedor can attach one
        // afterwards.
        fornecedor.reset();
      }
    }
  }

  PreEntradaModel pre;
  pre.id = UuidUtil::v7();
  pre.empresaId = imp.empresaId;
  if (fornecedor) pre.fornecedorId = fornecedor->id;
  // The note's own supplier data is copied whether or not a supplier was linked, so the pre-entry
  // can show who issued it and the supplier can be registered later.
  pre.fornecedorCnpjCpf = documento;
  pre.fornecedorRazaoSocial = e.razaoSocial;
  pre.fornecedorNomeFantasia = e.nomeFantasia;
  pre.fornecedorIe = e.inscricaoEstadual;
  pre.fornecedorUf = e.uf;
  pre.fornecedorMunicipio = e.municipio;
  pre.chaveNfe = imp.chave;
  pre.numeroNfe = nfe.numero;
  pre.serie = nfe.serie;
  pre.dataEmissao = nfe.dataEmissao;
  // Totals come from the note as stated and are not added up from the items.
  pre.valorTotalCentavos = nfe.valorTotalCentavos;
  pre.valorProdutosCentavos = nfe.valorProdutosCentavos;
  pre.valorFreteCentavos = nfe.valorFreteCentavos;
  pre.valorSeguroCentavos = nfe.valorSeguroCentavos;
  pre.valorDescontoCentavos = nfe.valorDescontoCentavos;
  pre.valorOutrasDespesasCentavos = nfe.valorOutrasDespesasCentavos;
  pre.valorStCentavos = nfe.valorStCentavos;
  pre.valorIpiCentavos = nfe.valorIpiCentavos;
  pre.status = StatusPreEntrada::aguardandoMercadoria;
  if (nfe.transporte) pre.dadosTransporteJson = peJsonTransporte(nfe);
  pre.dadosCobrancaJson = peJsonCobranca(nfe);
  pre.informacoesAdicionais = nfe.informacoesComplementares;
  pre.usuarioId = imp.usuarioId;
  pre.usuarioNome = imp.usuarioNome;
  // The text is kept whole because later steps need it: mesmaNota compares a new file against it,
  // and cadastrarProdutoDoXml parses it again for the CEST and the ICMS code.
  pre.xmlOriginal = imp.xml;

  std::optional<PedidoCompraModel> pedido;
  // a protocol written in the file is the authority's word only once the authority says so
  pre.statusFiscalNfe = situacaoFiscalLocal(conferencia);
  // Replaces the verdict set just above only where the download has more to say. A manual import
  // keeps what its file proved.
  if (imp.dfe) {
    // the download is the authority's own channel: its cancellation or denial is said whatever
    // the file proves, its authorisation only of a note that proves its issuer and figures
    const QString situacao = imp.documento->situacaoFiscal.trimmed().toUpper();
    // These two situations override every doubt about the file, because a cancelled or denied note
    // must show as such even when its XML fails the check.
    const bool palavraDaSefaz = situacao == QLatin1String("CANCELADA") || situacao == QLatin1String("DENEGADA");
    // a file that fails its own check keeps that verdict (its row says it is not authorised)
    const bool falhouConferencia =
        conferencia.assinatura == ConferenciaNfeRecebida::Assinatura::confere && !conferencia.autentica();
    // A protocol belonging to other content gives kFiscalDivergente, unless the download says
    // cancelled or denied. Otherwise the download's situation is taken, with two exceptions:
    // kFiscalAutorizada also needs protocoloProprio(), and a file that failed its own check yields
    // just to a cancellation or denial. Where neither branch applies the local verdict stands: an
    // authentic file without protocol, downloaded as authorised, stays kFiscalSemProtocolo.
    if (!palavraDaSefaz && conferencia.protocoloDeOutroConteudo())
      pre.statusFiscalNfe = kFiscalDivergente;
    else if (!(falhouConferencia && !palavraDaSefaz) &&
             (conferencia.protocoloProprio() || situacao != kFiscalAutorizada))
      pre.statusFiscalNfe = situacao.isEmpty() ? QStringLiteral("NAOIDENTIFICADA") : situacao;
    pre.dfeDocumentoId = imp.documento->id;
  }
  // the note may name the buyer's purchase order in its items, a file as a download: its entry is
  // then a receipt of that order
  QString numeroPedido;
  // The first item with a non-blank xPed speaks for the whole note, as a pre-entry links to one
  // order. Each item still keeps its own xPed.
  for (const NfeItemXmlModel& i : nfe.itens)
    if (i.xPed && !i.xPed->trimmed().isEmpty()) {
      numeroPedido = i.xPed->trimmed();
      break;
    }
  if (!numeroPedido.isEmpty()) {
    // The number is stored even if no order matches, so the reference the supplier gave is not
    // lost.
    pre.numeroPedidoRelacionado = numeroPedido;
    if (fornecedor) {
      PedidoCompraRepository pedidos(d, outbox_);
      PedidoCompraRepository::Filtro f;
      f.fornecedorId = fornecedor->id;
      // The search stays within this supplier's orders: another supplier may have an order with
      // the same number. Case is ignored, so "pc-10" finds "PC-10".
      for (const PedidoCompraModel& p : pedidos.getPedidos(f))
        if (p.numeroPedido.compare(numeroPedido, Qt::CaseInsensitive) == 0) {
          // Read again by id, and it is this copy whose lines the item loop below walks.
          pedido = pedidos.getPedidoPorId(p.id);
          break;
        }
      if (pedido) pre.pedidoCompraId = pedido->id;
    }
  }

  ProdutoFornecedorRepository vinculos(d, outbox_);
  // Each item is tried against three sources, from the surest to the weakest: the supplier-code
  // memory, the barcode, then the shop's internal code. The first hit settles the product, and an
  // item without one is stored unlinked for later classification.
  for (const NfeItemXmlModel& i : nfe.itens) {
    PreEntradaItemModel item;
    item.id = UuidUtil::v7();
    item.preEntradaId = pre.id;
    item.numeroItem = i.numeroItem;
    item.codigoProdutoFornecedor = i.codigoProduto;
    item.descricaoXml = i.descricao;
    item.eanXml = i.codigoBarras;
    item.ncmXml = i.ncm;
    item.cfopXml = i.cfop;
    item.unidadeXml = i.unidade;
    item.quantidadeXml = i.quantidade;
    // Scaled to centavos, so 12.345 loses its third decimal. The line total is therefore taken
    // from the note on the next line and not computed from this value. A price that cannot be
    // scaled becomes 0.
    item.valorUnitarioXmlCentavos = DinheiroExato::escalar(i.valorUnitario, 2).value_or(0);
    item.valorTotalXmlCentavos = i.valorTotalCentavos;
    item.valorFreteCentavos = i.valorFreteCentavos;
    item.valorSeguroCentavos = i.valorSeguroCentavos;
    item.valorDescontoCentavos = i.valorDescontoCentavos;
    item.valorOutrasCentavos = i.valorOutrasDespesasCentavos;
    item.valorStCentavos = i.valorIcmsStCentavos;
    item.valorIpiCentavos = i.valorIpiCentavos;
    item.xPed = i.xPed;
    item.nItemPed = i.nItemPed;

    std::optional<peProdutoEncontrado> produto;
    // The factor is how many stock units one unit of the note holds. It stays 1 until a link or a
    // package says otherwise.
    double fator = 1;
    StatusPreEntradaItem status = StatusPreEntradaItem::naoVinculado;
    // The memory is kept per supplier and code, so both must exist. Two suppliers may use the same
    // code for different goods.
    if (fornecedor && !i.codigoProduto.trimmed().isEmpty()) {
      if (const auto v = vinculos.obterPorFornecedorECodigo(fornecedor->id, i.codigoProduto)) {
        // A remembered product that was deleted since is not accepted; the item then goes on to
        // the barcode and the internal code as if nothing had been remembered.
        produto = peProdutoDaLinha(d->rawQuery(
            kPeColunasProduto + QStringLiteral("WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {v->produtoId}));
        if (produto) {
          // A link remembered with a multiple of 12 makes a box of the note enter as 12 units, and
          // a zero or negative multiple counts as 1. The status is ok without comparing units,
          // because the factor was already settled when the link was saved.
          fator = v->multiploEmbalagem > 0 ? v->multiploEmbalagem : 1.0;
          status = StatusPreEntradaItem::ok;
        }
      }
    }
    const QString ean = i.codigoBarras.value_or(QString()).trimmed();
    // the note's GTIN finds the product by any spelling of it (13 or 14 digits)
    const Gtin::ListaDaBusca grafias = Gtin::listaDaBusca(ean);
    // A download must also pass the item's own barcode check, while a manual file goes by the
    // spellings alone. The empty list is ruled out in both cases, as it would leave the IN clause
    // below without values.
    const bool tentarEan = (imp.dfe ? i.temCodigoBarrasValido() : true) && !grafias.vazia();
    if (!produto && tentarEan) {
      // Several products may share a barcode. The fixed order by description and id makes the same
      // note pick the same product each time.
      produto = peProdutoDaLinha(d->rawQuery(
          kPeColunasProduto + QStringLiteral("WHERE deletado_em IS NULL AND TRIM(codigo_barras) IN (%1) ORDER BY "
                                             "descricao ASC, id ASC LIMIT 1")
                                  .arg(grafias.marcas),
          grafias.valores));
      if (produto) {
        // With equal units one of the note is one of stock, so factor 1 is right. With different
        // units the product is known but the quantity is not: the item waits as conversaoPendente
        // until a package below or the user gives the factor.
        status = peMesmaUnidade(produto->unidade, i.unidade) ? StatusPreEntradaItem::ok
                                                             : StatusPreEntradaItem::conversaoPendente;
        // A package may resolve the pending unit. With a product sold in UN, a note line in CX and
        // a package CX of 12, the factor becomes 12 and the status ok.
        if (imp.dfe) {
          for (const ProdutoEmbalagemModel& emb : ProdutoEmbalagemRepository::getByProdutoId(*d, produto->id)) {
            // The first package matching by barcode or by unit ends the search, even if its factor
            // is not positive; in that case factor and status stay as the unit comparison left
            // them.
            if (emb.codigoBarras.trimmed() == ean || peMesmaUnidade(emb.tipoEmbalagem, i.unidade)) {
              if (emb.fatorConversao > 0) {
                fator = emb.fatorConversao;
                status = StatusPreEntradaItem::ok;
              }
              break;
            }
          }
        }
      }
    }
    // Last resort, for suppliers whose codes coincide with the shop's own. Both sides are trimmed
    // and lower-cased. No package is consulted here, so a different unit leaves the conversion
    // pending.
    if (!produto && !i.codigoProduto.trimmed().isEmpty()) {
      produto =
          peProdutoDaLinha(d->rawQuery(kPeColunasProduto + QStringLiteral("WHERE deletado_em IS NULL AND "
                                                                          "LOWER(TRIM(codigo_interno)) = ? "
                                                                          "ORDER BY descricao ASC, id ASC LIMIT 1"),
                                       {i.codigoProduto.trimmed().toLower()}));
      if (produto)
        status = peMesmaUnidade(produto->unidade, i.unidade) ? StatusPreEntradaItem::ok
                                                             : StatusPreEntradaItem::conversaoPendente;
    }
    if (produto) {
      // Code, description and unit are copied next to the id, so the item can be shown without
      // reading the product again.
      item.produtoId = produto->id;
      item.produtoCodigoInterno = produto->codigoInterno;
      item.produtoDescricao = produto->descricao;
      item.unidadeEstoque = produto->unidade;
    }
    if (pedido) {
      // order lines carry no number of their own: nItemPed is the line's position
      for (qsizetype k = 0; k < pedido->itens.size(); ++k) {
        const PedidoCompraItemModel& pi = pedido->itens.at(k);
        // Either sign is enough, and the first line that shows one is taken. An nItemPed of "2"
        // points at k = 1, the second line, and works even when no product was found for the item.
        if ((produto && pi.produtoId == produto->id) ||
            (i.nItemPed && QString::number(k + 1) == i.nItemPed->trimmed())) {
          item.pedidoCompraItemId = pi.id;
          break;
        }
      }
    }
    item.fatorConversao = fator;
    item.statusItem = status;
    // Nothing has been counted yet; the conference fills this in. It starts at zero and not at the
    // note's quantity, so an uncounted item does not look received.
    item.quantidadeFisica = 0;
    // Must follow the assignments above, since it takes no argument and works from the item's own
    // fields, the factor among them.
    item.derivar();
    pre.itens << item;
  }

  const QString usuario = imp.usuarioNome.value_or(QStringLiteral("Sistema"));
  FiscalAuditOptions o;
  o.entidadeTipo = QStringLiteral("pre_entradas");
  o.entidadeId = pre.id;
  o.usuarioId = imp.usuarioId;
  // The value_or above covers a missing name and this test an empty one, so the audit row has an
  // actor in both cases.
  o.usuarioNome = usuario.isEmpty() ? QStringLiteral("Sistema") : usuario;
  // The callback runs with the transaction of the save. The reapplied events and the audit row
  // belong to it, so they should go through tx and not through a connection of their own.
  repo.salvarPreEntradaCompleta(pre, [&](DatabaseExecutor& tx) {
    // what the issuer said of the note before this import (a cancellation, a correction) reaches it
    if (!ColunasConhecidas::de(tx, QStringLiteral("dfe_documento")).isEmpty())
      DfeDocumentRepository(d, outbox_).reaplicarEventos(tx, pre.chaveNfe);
    if (imp.dfe)
      FiscalAuditService::instance().registrar(
          tx, QStringLiteral("RECEBIMENTO_DFE"),
          QStringLiteral("Processo de Entrada criado para NF-e %1 da chave %2. Status: AGUARDANDO_MERCADORIA. Zero "
                         "estoque movimentado e zero obrigação financeira gerada.")
              .arg(pre.numeroNfe, pre.chaveNfe),
          pre.empresaId, QStringLiteral("IMPORTAR_XML_PRE_ENTRADA"), QStringLiteral("SUCESSO"), o);
    else
      FiscalAuditService::instance().registrar(
          tx, QStringLiteral("RECEBIMENTO_XML"),
          QStringLiteral("NF-e %1 importada com sucesso. Status: AGUARDANDO_MERCADORIA. Zero estoque movimentado.")
              .arg(pre.numeroNfe),
          pre.empresaId, QStringLiteral("IMPORTAR_XML_MANUAL"), QStringLiteral("SUCESSO"), o);
  });
  // what was stored, read back
  if (auto gravado = repo.obterPorIdComItens(pre.id)) return *gravado;
  // Reached when the save reported no error and yet the row cannot be read. The caller gets an
  // error and not the in-memory copy, which may differ from what the database holds.
  throw AppException(QStringLiteral("A pré-entrada da NF-e %1 não foi encontrada após a gravação.").arg(pre.numeroNfe));
}

// ---------------------------------------------------------------- automatic import folder

QString PreEntradaService::pastaImportacaoAutomatica() const {
  // A blank setting means the default folder under the application's storage. The path is worked
  // out at each call, so a change of setting takes effect at the next scan.
  const QString configurada = ConfiguracaoRepository(db()).get(kChavePastaAutomatica).trimmed();
  if (!configurada.isEmpty()) return QDir::cleanPath(configurada);
  return QDir(AppStorageService::instance().getBaseDirPath()).filePath(QStringLiteral("xml_importacao_automatica"));
}

void PreEntradaService::definirPastaImportacaoAutomatica(const QString& pasta) const {
  // Choosing the folder is a company setting, so it asks for the company management right and not
  // for the right to create entries.
  const auto ato =
      GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("definir a pasta de importação automática"), db());
  // Saving an empty path goes back to the default folder, because the reader takes a blank value
  // as not configured.
  ConfiguracaoRepository(db()).set(kChavePastaAutomatica, pasta.trimmed());
}

// Lists what could be imported without importing it. The few fields shown are picked from the text
// by pattern, which spares a full parse of every file in the folder; the real checks happen in
// importar when a file is chosen.
QList<XmlArquivoInfo> PreEntradaService::escanearPastaAutomatica() const {
  QList<XmlArquivoInfo> out;
  const QString pasta = pastaImportacaoAutomatica();
  // A missing folder gives an empty list, not an error, and is not created here.
  if (!QFileInfo(pasta).isDir()) return out;
  auto d = db();
  static const QRegularExpression reNumero(QStringLiteral("<nNF>(\\d+)</nNF>"));
  static const QRegularExpression reSerie(QStringLiteral("<serie>(\\d+)</serie>"));
  // Starts at the issuer group and stops at the first name after it. A plain search for xNome
  // could return a name from another group, such as the recipient's.
  static const QRegularExpression reEmitente(QStringLiteral("<emit>[\\s\\S]*?<xNome>([^<]+)</xNome>"));
  static const QRegularExpression reTotal(QStringLiteral("<vNF>([0-9.]+)</vNF>"));
  static const QRegularExpression reItem(QStringLiteral("<det\\s+nItem="));

  // symbolic links are not followed: the folder's tree is what is listed
  QDirIterator it(pasta, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString caminho = it.next();
    if (!caminho.toLower().endsWith(QLatin1String(".xml"))) continue;
    // One try per file: whatever goes wrong with a file is logged with its path, that file is left
    // out and the scan goes on.
    try {
      const QFileInfo info(caminho);
      // Uses the size known to the file system, before opening, so an oversized file is not read
      // into memory.
      if (info.size() > NfeXmlParserService::kTamanhoMaximoBytes)
        throw AppException(QStringLiteral("arquivo acima do tamanho máximo"));
      QFile f(caminho);
      if (!f.open(QIODevice::ReadOnly)) throw AppException(f.errorString());
      const QByteArray bytes = f.readAll();
      // Stateless makes a sequence cut off at the end of the file count as an error, where the
      // default would wait for more bytes. The decoding happens when the result becomes a QString
      // on the next line, so hasError has to be asked after it.
      QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString texto = dec(bytes);
      if (dec.hasError()) throw AppException(QStringLiteral("o arquivo não é texto UTF-8 válido"));

      XmlArquivoInfo x;
      x.caminho = caminho;
      x.nomeArquivo = info.fileName();
      x.tamanhoBytes = info.size();
      x.dataModificacao = info.lastModified();
      const QString chave = NfeXmlParserService::chaveDoTexto(texto);
      // A file without a key is still listed, with its name, size and date, so the user can see it
      // lies there. The note's fields then stay at their defaults.
      if (!chave.isEmpty()) {
        auto grupo = [&](const QRegularExpression& re) -> std::optional<QString> {
          const auto m = re.match(texto);
          if (!m.hasMatch()) return std::nullopt;
          return m.captured(1);
        };
        x.numeroNfe = grupo(reNumero);
        x.serie = grupo(reSerie);
        x.emitenteNome = grupo(reEmitente);
        if (const auto total = grupo(reTotal)) {
          bool ok = false;
          const double v = total->toDouble(&ok);
          x.valorTotalCentavos = ok ? DinheiroExato::escalar(v, 2).value_or(0) : 0;
        }
        auto itens = reItem.globalMatch(texto);
        while (itens.hasNext()) {
          itens.next();
          ++x.quantidadeItens;
        }
        // Goes by the key alone, whatever the status, so a cancelled note also shows as already
        // imported. That agrees with importar, which refuses it.
        const DbRows r =
            d->rawQuery(QStringLiteral("SELECT id, status FROM pre_entradas WHERE chave_nfe = ? LIMIT 1"), {chave});
        if (!r.isEmpty()) {
          x.jaImportado = true;
          x.preEntradaId = r.first().value(QStringLiteral("id")).toString();
        }
      }
      out << x;
    } catch (const std::exception& ex) {
      Log::warn(kPeTag + QStringLiteral("Erro ao ler XML ") + caminho + QStringLiteral(": ") +
                QString::fromUtf8(ex.what()));
    }
  }
  // Newest file first. The stable sort keeps files with the same time in the order the scan found
  // them.
  std::stable_sort(out.begin(), out.end(), [](const XmlArquivoInfo& a, const XmlArquivoInfo& b) {
    return a.dataModificacao > b.dataModificacao;
  });
  return out;
}

// ---------------------------------------------------------------- classification

void PreEntradaService::vincularProdutoExistente(const PreEntradaItemModel& item, const PreEntradaModel& pre,
                                                 const ProdutoModel& produto, double fator,
                                                 const std::optional<QString>& fornecedorId) const {
  // Links an item to a product and teaches the supplier memory in one go. The changes are prepared
  // on a copy, while the item as the caller read it is kept for the repository to compare or
  // locate.
  PreEntradaItemModel::Alteracoes a;
  a.produtoId = produto.id;
  a.produtoCodigoInterno = produto.codigoInterno;
  a.produtoDescricao = produto.descricao;
  a.unidadeEstoque = produto.unidade;
  a.fatorConversao = fator;
  // A zero or negative factor still records the product but leaves the item pending, so the link
  // can be made before the conversion is known.
  a.statusItem = fator > 0 ? StatusPreEntradaItem::ok : StatusPreEntradaItem::conversaoPendente;
  PreEntradaItemModel novo = item.copyWith(a);
  novo.preEntradaId = pre.id;
  auto d = db();
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("vincular produtos aos itens da nota"), d);
  d->transaction([&](DatabaseTransaction& tx) {
    // Asked inside the transaction and ahead of the writes: if it throws, neither the item nor the
    // memory has been touched.
    RegistroVivo::exigir(tx, RegistroVivo::Tipo::produto, produto.id);
    PreEntradaRepository(d, outbox_).atualizarItem(item, novo);
    // The caller's supplier wins when it is given and not empty; otherwise the note's. With
    // neither, or without a supplier code, the item is linked but nothing is remembered.
    const QString fornecedor =
        fornecedorId && !fornecedorId->isEmpty() ? *fornecedorId : pre.fornecedorId.value_or(QString());
    // This is the record importar looks up first for the next note of the same supplier. It needs
    // a usable multiple, so an unknown factor is stored as 1 there, while the item keeps its
    // pending status.
    if (!fornecedor.isEmpty() && !item.codigoProdutoFornecedor.isEmpty())
      ProdutoFornecedorRepository(d, outbox_)
          .salvarOuAtualizarVinculo(item.codigoProdutoFornecedor, fornecedor, item.valorUnitarioXmlCentavos, produto.id,
                                    fator > 0 ? fator : 1.0);
    peAuditar(tx, QStringLiteral("PRE_ENTRADA_ITEM_VINCULADO"), pre.id,
              QStringLiteral("Item %1 da NF-e %2 vinculado ao produto %3 (%4), fator %5")
                  .arg(item.numeroItem)
                  .arg(pre.numeroNfe, produto.codigoInterno, produto.descricao)
                  .arg(fator));
  });
}

// Changes the factor of one item and everything that depends on it: the stock quantity, the unit
// cost in stock and, for a linked item, the remembered multiple.
void PreEntradaService::atualizarFatorConversaoItem(const PreEntradaItemModel& item, const PreEntradaModel& pre,
                                                    double fator) const {
  // Written as a negation so that NaN falls here too, along with zero and negatives. A factor of 1
  // means the note's unit is the stock unit.
  if (!(fator > 0)) fator = 1;
  auto d = db();
  const GuardaDeAcesso::Resultado ato =
      peAtoDaEntrada(QStringLiteral("alterar o fator de conversão dos itens da nota"), d);
  d->transaction([&](DatabaseTransaction& tx) {
    const qint64 milesimos = DinheiroExato::escalar(fator, 3).value_or(1000);
    // The division is done in integers, with both sides in thousandths, so no binary fraction
    // enters the money. A box at 12000 centavos with factor 12 gives 12000 * 1000 / 12000 = 1000
    // centavos a unit. A factor so small that it scales to 0 thousandths keeps the note's price,
    // which avoids dividing by zero.
    const qint64 custo = milesimos > 0
                             ? DinheiroExato::dividirArredondado(item.valorUnitarioXmlCentavos * 1000, milesimos)
                             : item.valorUnitarioXmlCentavos;
    // Quantity and cost move together with the factor: two boxes by 12 become 24 units at a
    // twelfth of the price, and the value of the line holds. Updating one without the others would
    // change what the entry is worth.
    tx.rawUpdate(QStringLiteral("UPDATE pre_entrada_itens SET fator_conversao = ?, quantidade_estoque = ?, "
                                "custo_unitario_estoque_centavos = ?, atualizado_em = ? WHERE id = ?"),
                 {fator, item.quantidadeXml * fator, custo, peAgoraIso(), item.id});
    // The update above is plain SQL, so the change has to be queued for synchronisation by hand,
    // in the same transaction.
    PreEntradaRepository::enfileirar(tx, outbox_, QStringLiteral("pre_entrada_itens"), item.id);
    // The memory is updated only when supplier, product and supplier code are all known. The first
    // two tests also cover the dereferences below.
    if (pre.fornecedorCadastrado() && item.temProdutoVinculado() && !item.codigoProdutoFornecedor.isEmpty())
      ProdutoFornecedorRepository(d, outbox_)
          .salvarOuAtualizarVinculo(item.codigoProdutoFornecedor, *pre.fornecedorId, item.valorUnitarioXmlCentavos,
                                    *item.produtoId, fator);
    AuditDetails det;
    // The former factor is the one in the caller's copy of the item, so pass the item as it was
    // before the edit.
    det.insert(QStringLiteral("fator_conversao"),
               QVariantMap{{QStringLiteral("de"), item.fatorConversao}, {QStringLiteral("para"), fator}});
    peAuditar(tx, QStringLiteral("PRE_ENTRADA_ITEM_FATOR"), pre.id,
              QStringLiteral("Fator de conversão do item %1 da NF-e %2: %3 → %4")
                  .arg(item.numeroItem)
                  .arg(pre.numeroNfe)
                  .arg(item.fatorConversao)
                  .arg(fator),
              det);
  });
}

// Returns an item to the state of one that matched nothing: no product, unit UN, factor 1, and the
// note's own quantity and price as stock quantity and cost.
void PreEntradaService::desvincularItem(const PreEntradaItemModel& item, const PreEntradaModel& pre,
                                        bool removerMemoriaFornecedor) const {
  auto d = db();
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("desvincular itens da nota"), d);
  d->transaction([&](DatabaseTransaction& tx) {
    // over the item as read: one another terminal changed meanwhile is not unlinked from the older copy
    if (tx.rawUpdate(QStringLiteral("UPDATE pre_entrada_itens SET produto_id = NULL, produto_codigo_interno = NULL, "
                                    "produto_descricao = NULL, unidade_estoque = 'UN', fator_conversao = 1.0, "
                                    "quantidade_estoque = ?, custo_unitario_estoque_centavos = ?, status_item = ?, "
                                    "atualizado_em = ? WHERE id = ? AND status_item = ?"),
                     {item.quantidadeXml, item.valorUnitarioXmlCentavos, QStringLiteral("NAO_VINCULADO"), peAgoraIso(),
                      item.id, StatusPreEntradaItemTexto::paraDb(item.statusItem)}) != 1)
      throw AppException(
          QStringLiteral("O item %1 desta nota mudou em outro terminal. Abra-a novamente.").arg(item.numeroItem));
    PreEntradaRepository::enfileirar(tx, outbox_, QStringLiteral("pre_entrada_itens"), item.id);
    // Optional, because unlinking may concern this note alone. While the memory stays, the next
    // import of the same supplier code links that product again.
    if (removerMemoriaFornecedor && pre.fornecedorCadastrado() && !item.codigoProdutoFornecedor.isEmpty()) {
      // The rows are read and queued before the delete: the deletion message is built from the
      // row, which is gone afterwards.
      for (const DbRow& v : tx.rawQuery(QStringLiteral("SELECT * FROM produto_fornecedor WHERE fornecedor_id = ? AND "
                                                       "codigo_no_fornecedor = ?"),
                                        {*pre.fornecedorId, item.codigoProdutoFornecedor}))
        ComprasOutbox::enfileirarExclusao(tx, outbox_, QStringLiteral("produto_fornecedor"), v);
      tx.rawDelete(
          QStringLiteral("DELETE FROM produto_fornecedor WHERE fornecedor_id = ? AND codigo_no_fornecedor = ?"),
          {*pre.fornecedorId, item.codigoProdutoFornecedor});
    }
    peAuditar(tx, QStringLiteral("PRE_ENTRADA_ITEM_DESVINCULADO"), pre.id,
              QStringLiteral("Item %1 da NF-e %2 desvinculado do produto").arg(item.numeroItem).arg(pre.numeroNfe));
  });
}

// Registers a product from a note item and links the two. The rights are taken and the fiscal
// codes worked out before the transaction opens, so the parse of the XML does not hold it.
ProdutoModel PreEntradaService::cadastrarProdutoDoXml(const std::optional<QString>& categoriaId,
                                                      const std::optional<QString>& codigoBarras,
                                                      const QString& codigoInterno, const QString& descricao,
                                                      const PreEntradaItemModel& item, double fator,
                                                      const PreEntradaModel& pre, qint64 precoCustoCentavos,
                                                      qint64 precoVendaCentavos, const QString& unidade) const {
  auto d = db();
  // a product registered from the note is the product register's act and the entry's
  const GuardaDeAcesso::Resultado cadastro =
      GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("cadastrar produtos da nota"), d);
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("vincular produtos aos itens da nota"), d);
  ProdutoModel p(codigoInterno.trimmed(), descricao.trimmed(), precoCustoCentavos, precoVendaCentavos);
  const QString ean = codigoBarras.value_or(QString()).trimmed();
  // A blank barcode is left unset and not stored as an empty string, so products without a barcode
  // do not share one.
  if (!ean.isEmpty()) p.codigoBarras = ean;
  if (categoriaId && !categoriaId->isEmpty()) p.categoriaId = categoriaId;
  p.fornecedorId = pre.fornecedorId;
  // Registering brings in no stock. The goods are still on a pending note and their quantity
  // belongs to its confirmation.
  p.estoque = 0.0;
  p.unidade = unidade.trimmed().toUpper();
  // NCM, CEST and the shop's own sale codes for the item, as the wizard's product form fills them
  const auto empresa = EmpresaRepository(d).getEmpresaPrincipal();
  // Without a main company the regime is empty, which paraProduto reads as Simples.
  const QString crt = empresa ? empresa->crt : QString();
  // The note's version of the item, found by its number. The CEST and the ICMS code are taken from
  // here.
  std::optional<NfeItemXmlModel> ni;
  if (pre.xmlOriginal && !pre.xmlOriginal->isEmpty()) {
    // An unreadable XML is logged and the registration goes on. paraProduto then gets no CEST and
    // no ICMS code, and NCM and CFOP come from the item alone.
    try {
      for (const NfeItemXmlModel& i : NfeXmlParserService::instance().parse(*pre.xmlOriginal).itens)
        if (i.numeroItem == item.numeroItem) ni = i;
    } catch (const std::exception& e) {
      Log::warn(kPeTag + QStringLiteral("XML da nota ilegível ao cadastrar o item %1: %2")
                             .arg(item.numeroItem)
                             .arg(QString::fromUtf8(e.what())));
    }
  }
  // For NCM and CFOP the stored item goes first and the XML fills the gap. What comes back are the
  // shop's codes for selling, not the supplier's.
  const FiscalProdutoDaNota fiscal = PreEntradaProdutoFiscal::paraProduto(
      d, crt,
      item.ncmXml ? item.ncmXml
      : ni        ? ni->ncm
                  : std::nullopt,
      ni ? ni->cest : std::nullopt, ni ? ni->csosnCst.value_or(QString()) : QString(),
      item.cfopXml.value_or(ni ? ni->cfop.value_or(QString()) : QString()));
  p.ncm = fiscal.ncm;
  p.cest = fiscal.cest;
  p.csosnCst = fiscal.icms;
  p.cfopPadrao = fiscal.cfop;
  // the product, its package and the item's link stand or fall together: a product is never
  // left behind by a link that failed
  d->transaction([&](DatabaseTransaction&) {
    ProdutoRepository produtos(d, outbox_);
    // The id is needed at once: the package and the item's link below both refer to it.
    p.id = produtos.insert(p);
    // A factor above 1 means the supplier sells a package of the stock unit. Recording it lets a
    // later downloaded note find the factor by the package's barcode or unit.
    if (fator > 1 && !item.unidadeXml.isEmpty()) {
      ProdutoEmbalagemModel emb;
      emb.produtoId = p.id;
      const QString eanXml = item.eanXml.value_or(QString());
      // The package takes the barcode of the note, else the product's, else the internal code. The
      // line after it catches a product barcode that is present but empty, so the package is not
      // left without a code.
      emb.codigoBarras = !eanXml.isEmpty() ? eanXml : p.codigoBarras.value_or(p.codigoInterno);
      if (emb.codigoBarras.isEmpty()) emb.codigoBarras = p.codigoInterno;
      emb.tipoEmbalagem = item.unidadeXml.toUpper();
      // For the reader alone: CX with 12 of UN gives "CX c/ 12 UN". Decimals are cut from the
      // text, while fatorConversao below keeps the exact number.
      emb.descricaoEmbalagem =
          QStringLiteral("%1 c/ %2 %3").arg(item.unidadeXml).arg(static_cast<qint64>(std::trunc(fator))).arg(p.unidade);
      emb.fatorConversao = fator;
      ProdutoEmbalagemRepository(d).insert(emb, outbox_);
    }
    // Runs inside this transaction, with p already carrying its new id. It repeats the right to
    // link and writes the item, the supplier memory and the audit event.
    vincularProdutoExistente(item, pre, p, fator, pre.fornecedorId);
  });
  return p;
}

// Returns how many products were created; 0 when every item was linked already. Both rights are
// asked once at the start, so a user lacking one is stopped before anything is read or written.
int PreEntradaService::cadastrarTodosProdutosNaoVinculados(const QString& preEntradaId) const {
  auto d = db();
  const GuardaDeAcesso::Resultado cadastro =
      GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("cadastrar produtos da nota"), d);
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("vincular produtos aos itens da nota"), d);
  const auto pre = PreEntradaRepository(d, outbox_).obterPorIdComItens(preEntradaId);
  if (!pre) throw AppException(QStringLiteral("Pré-entrada não localizada."));
  QList<PreEntradaItemModel> itens = pre->itens;
  // Products are created in the order of the note, whatever order the items were read in.
  std::stable_sort(itens.begin(), itens.end(),
                   [](const auto& a, const auto& b) { return a.numeroItem < b.numeroItem; });
  int n = 0;
  // all of the note's products, or none
  d->transaction([&](DatabaseTransaction&) {
    for (const PreEntradaItemModel& i : itens) {
      // Leaves existing links alone, so the action can be repeated on a note that is partly
      // classified.
      if (i.temProdutoVinculado()) continue;
      QString codigo = i.codigoProdutoFornecedor.trimmed();
      if (codigo.isEmpty())
        codigo = QStringLiteral("PRD-") + QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000);
      std::optional<QString> ean = i.eanXml ? std::optional<QString>(i.eanXml->trimmed()) : std::nullopt;
      // Drops the texts that stand for "no barcode". Kept, they would be stored as the barcode of
      // every such product and the next import would match them to one another.
      if (ean && Gtin::semCodigo(*ean)) ean.reset();
      const qint64 custo = i.valorUnitarioXmlCentavos;
      // The suggested price is the cost plus 40 percent, in whole centavos: 1000 gives 14000 / 10
      // = 1400. It is a starting value for the shop to revise.
      qint64 venda = DinheiroExato::dividirArredondado(custo * 14, 10);
      if (venda <= custo) venda = DinheiroExato::dividirArredondado(custo * 13, 10);
      // A box is taken to hold 12 and its product is kept in UN; any other unit is kept as it is
      // with factor 1. Where a box holds another number, correct it through
      // atualizarFatorConversaoItem.
      const bool caixa = i.unidadeXml.toUpper() == QLatin1String("CX");
      cadastrarProdutoDoXml(std::nullopt, ean, codigo, i.descricaoXml, i, caixa ? 12.0 : 1.0, *pre, custo, venda,
                            caixa ? QStringLiteral("UN") : i.unidadeXml.toUpper());
      ++n;
    }
  });
  return n;
}

// Puts a registered supplier on the note's header. The items are not matched again here, so links
// the supplier's memory could have given are still to be made by hand.
void PreEntradaService::vincularFornecedorExistente(const FornecedorModel& f, const QString& preEntradaId) const {
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("vincular o fornecedor da nota"), db());
  PreEntradaRepository(db(), outbox_)
      .atualizarFornecedor(
          preEntradaId, f.id, f.razaoSocial, f.nomeFantasia,
          f.cnpjCpf ? std::optional<QString>(DocumentNormalizer::normalizeCpfCnpj(*f.cnpjCpf)) : std::nullopt, f.ieRg);
}

// Builds the supplier from the fields of the form and leaves the writing to cadastrarFornecedor.
// The caller gets back the same model that was stored.
FornecedorModel PreEntradaService::cadastrarFornecedorDoXml(const QString& cidade, const QString& cnpjCpf,
                                                            const QString& uf, const QString& ie,
                                                            const QString& nomeFantasia, const QString& preEntradaId,
                                                            const QString& razaoSocial) const {
  FornecedorModel f(razaoSocial.trimmed());
  const QString fantasia = nomeFantasia.trimmed();
  if (!fantasia.isEmpty()) f.nomeFantasia = fantasia;
  // Kept in canonical form because importar searches suppliers by the normalised document; a
  // punctuated one might not be found by the next note.
  f.cnpjCpf = DocumentNormalizer::normalizeCpfCnpj(cnpjCpf);
  f.ieRg = ie.trimmed();
  f.cidadeNome = cidade.trimmed();
  f.estadoSigla = uf.trimmed();
  cadastrarFornecedor(f, preEntradaId);
  return f;
}

void PreEntradaService::cadastrarFornecedor(const FornecedorModel& f, const QString& preEntradaId) const {
  const GuardaDeAcesso::Resultado direito = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("ENTRY_CREATE"), .descricao = QStringLiteral("cadastrar o fornecedor da nota")}, db());
  // The supplier goes in first, since the note will point at it. f is constant here, so it must
  // already carry the id that the link then uses.
  FornecedorRepository(db(), outbox_).insert(f);
  vincularFornecedorExistente(f, preEntradaId);
}

// lido is the item as the screen read it and item the edited version. Both are needed: the
// repository receives the pair, and the audit compares them.
void PreEntradaService::salvarItemClassificacao(const PreEntradaItemModel& lido,
                                                const PreEntradaItemModel& item) const {
  auto d = db();
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("classificar os itens da nota"), d);
  d->transaction([&](DatabaseTransaction& tx) {
    PreEntradaRepository(d, outbox_).atualizarItem(lido, item);
    AuditDetails det;
    // Only a changed factor gets a before and after, as it alters quantity and cost. Other edits
    // leave the event with its description and empty details.
    if (lido.fatorConversao != item.fatorConversao)
      det.insert(QStringLiteral("fator_conversao"), QVariantMap{{QStringLiteral("de"), lido.fatorConversao},
                                                                {QStringLiteral("para"), item.fatorConversao}});
    peAuditar(tx, QStringLiteral("PRE_ENTRADA_ITEM_CLASSIFICADO"), item.preEntradaId,
              QStringLiteral("Item %1 da nota classificado").arg(item.numeroItem), det);
  });
}

// Applies the same CFOP and deposit to all the items given, and the factor where one is given. The
// new versions are built before the transaction, in the order of itens, so that position n of both
// lists is the same item.
void PreEntradaService::aplicarEmLote(const QString& cfopEntrada, const QString& deposito, std::optional<double> fator,
                                      const QList<PreEntradaItemModel>& itens, const QString& preEntradaId) const {
  QList<PreEntradaItemModel> novos;
  for (const PreEntradaItemModel& i : itens) {
    PreEntradaItemModel::Alteracoes a;
    // No factor, or one not above zero, leaves each item's own factor and status as they were.
    // CFOP and deposit are written in any case, even when empty.
    if (fator && *fator > 0) {
      a.fatorConversao = *fator;
      // A factor completes an item just if it has a product. Marking an unlinked one as ok would
      // hide that its product is still missing.
      if (i.temProdutoVinculado()) a.statusItem = StatusPreEntradaItem::ok;
    }
    PreEntradaItemModel c = i.copyWith(a);
    c.depositoLocalId = deposito;
    c.cfopEntradaInterno = cfopEntrada;
    novos << c;
  }
  auto d = db();
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("classificar os itens da nota"), d);
  d->transaction([&](DatabaseTransaction& tx) {
    PreEntradaRepository(d, outbox_).atualizarItensEmLote(itens, novos, preEntradaId);
    peAuditar(tx, QStringLiteral("PRE_ENTRADA_ITENS_EM_LOTE"), preEntradaId,
              QStringLiteral("%1 itens da nota alterados em lote (CFOP %2, depósito %3%4)")
                  .arg(itens.size())
                  .arg(cfopEntrada, deposito, fator ? QStringLiteral(", fator %1").arg(*fator) : QString()));
  });
}

// ---------------------------------------------------------------- arrival and conference

void PreEntradaService::registrarChegada(const QString& condicaoCarga, const QDateTime& dataChegada,
                                         const std::optional<QString>& observacoes, const QString& preEntradaId,
                                         const QString& responsavel, int volumes) const {
  // Records the arrival and its audit event together. No stock is entered at this point; the goods
  // have still to be counted.
  auto d = db();
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("registrar a chegada da mercadoria"), d);
  d->transaction([&](DatabaseTransaction& tx) {
    PreEntradaRepository(d, outbox_)
        .registrarChegada(preEntradaId, dataChegada, volumes, condicaoCarga, responsavel, observacoes);
    peAuditar(tx, QStringLiteral("PRE_ENTRADA_CHEGADA"), preEntradaId,
              QStringLiteral("Chegada da mercadoria registrada: %1 volumes, carga %2, por %3")
                  .arg(volumes)
                  .arg(condicaoCarga, responsavel));
  });
}

void PreEntradaService::atualizarPrevisaoChegada(const std::optional<QDateTime>& data,
                                                 const std::optional<QString>& observacoes,
                                                 const QString& preEntradaId) const {
  auto d = db();
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("registrar a previsão de chegada"), d);
  // A forecast is a note for planning, so it is saved without an audit event, unlike the arrival
  // itself.
  PreEntradaRepository(d, outbox_).atualizarPrevisaoChegada(data, observacoes, preEntradaId);
}

void PreEntradaService::iniciarConferencia(const QString& preEntradaId, const std::optional<QString>& usuarioId,
                                           const std::optional<QString>& usuarioNome) const {
  auto d = db();
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("conferir a mercadoria"), d);
  // The users and the state are left to the repository; this layer adds the right to prepare
  // entries, and the same right covers saving the progress and closing.
  PreEntradaRepository(d, outbox_).iniciarConferencia(preEntradaId, usuarioId, usuarioNome);
}

// Saves a count that is not finished, so it can be resumed. No divergence is worked out here; that
// waits for concluirConferencia.
void PreEntradaService::salvarProgressoConferencia(const QString& preEntradaId, const QList<PreEntradaItemModel>& itens,
                                                   const std::optional<QString>& usuarioId,
                                                   const std::optional<QString>& usuarioNome) const {
  auto d = db();
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("conferir a mercadoria"), d);
  PreEntradaRepository(d, outbox_).salvarProgressoConferencia(preEntradaId, itens, usuarioId, usuarioNome);
}

void PreEntradaService::aprovarDivergencias(const QStringList& ids, const QString& aprovador,
                                            const QString& justificativa) const {
  auto d = db();
  // Asks for ENTRY_CONFIRM, where counting asks for ENTRY_CREATE. Someone who may count the goods
  // does not, by that alone, get to approve the differences found.
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("ENTRY_CONFIRM"), .descricao = QStringLiteral("aprovar divergências da conferência")},
      d);
  PreEntradaRepository(d, outbox_).aprovarDivergencias(ids, aprovador, justificativa);
}

// Closes the count: reads the note, works out the divergences from the counted items, and stores
// items and divergences in one repository call.
void PreEntradaService::concluirConferencia(const std::optional<QString>& usuarioId,
                                            const std::optional<QString>& usuarioNome,
                                            const QList<PreEntradaItemModel>& itens, const QString& preEntradaId,
                                            const std::optional<StatusPreEntrada>& vista) const {
  const GuardaDeAcesso::Resultado ato = peAtoDaEntrada(QStringLiteral("concluir a conferência da mercadoria"), db());
  PreEntradaRepository repo(db(), outbox_);
  const auto lida = repo.obterPorIdComItens(preEntradaId);
  if (!lida) throw AppException(QStringLiteral("Entrada não encontrada."));
  // Worked out from the items passed in, which hold the final count, and not from lida, whose
  // items may still have the last saved progress.
  const QList<QVariantMap> divergencias = EntradaMercadoriaService::divergenciasDaContagem(preEntradaId, itens);
  // the divergences were counted against the note as read: the close holds only from that state
  repo.concluirConferenciaComDivergencias(preEntradaId, itens, usuarioId, usuarioNome, divergencias,
                                          vista.value_or(lida->status));
}
