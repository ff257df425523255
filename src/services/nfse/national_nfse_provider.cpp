/*
 * Issues, cancels, replaces and looks up NFS-e documents through the national API, turning raw
 * answers into result objects. An emission builds the DPS, checks it against the schema, signs it,
 * checks it again, stores it and only then sends it; the answer goes to lerAutorizacao or
 * lerRejeicao. An outcome that cannot be told is marked resultadoDesconhecido, and consultarDps is
 * the call that settles it. Processing times found in answers update a process-wide clock offset,
 * which dates later events. Exceptions derived from std::exception become failed results in the
 * four request methods.
 */
#include "services/nfse/national_nfse_provider.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/nfse_model.h"
#include "repositories/empresa_repository.h"
#include "repositories/nfse_dps_repository.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/xsd_validator.h"
#include "services/nfse/dps_xml_builder.h"
#include "services/nfse/national_nfse_api_client.h"
#include "services/nfse/nfse_error_resolver.h"
#include "services/nfse/nfse_event_xml_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <atomic>

namespace {

const QString kTagProvedorNfse = QStringLiteral("[NationalNFSeProvider]");

// Milliseconds to add to the local clock to reach the authority's time; negative when the local
// clock is ahead. It is shared by all provider instances in the process, hence atomic, and 0 until
// a first processing time has been read.
std::atomic<qint64> g_offsetSefinMs{0};

bool sucessoHttpNfse(int status) { return status >= 200 && status <= 299; }

// Gives one text form to fields that may arrive as string or number. Numbers lose their fraction
// and avoid exponent notation: 123.0 becomes "123" and 12.7 becomes "12". Null and missing values
// give an empty text. Arrays recurse, so ["a", 5] becomes "[a, 5]" and an empty one "[]", a form
// lerErrosNfse tests for.
QString textoJsonNfse(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(static_cast<qint64>(v.toDouble()));
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.isArray()) {
    QStringList itens;
    for (const QJsonValue& i : v.toArray()) itens << textoJsonNfse(i);
    return QLatin1Char('[') + itens.join(QStringLiteral(", ")) + QLatin1Char(']');
  }
  if (v.isObject()) return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
  return {};
}

std::optional<QJsonObject> objetoJsonNfse(const QString& corpo) {
  // An empty or XML body is an expected case and leaves here without a warning; only text that
  // starts like an object and fails to parse is logged.
  if (!corpo.trimmed().startsWith(QLatin1Char('{'))) return std::nullopt;
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8(), &erro);
  if (erro.error != QJsonParseError::NoError || !doc.isObject()) {
    Log::warn(kTagProvedorNfse + QStringLiteral(" Aviso ao decodificar JSON de retorno: ") + erro.errorString());
    return std::nullopt;
  }
  return doc.object();
}

// The XML packed under the first of the keys that holds one.
QString xmlCompactadoNfse(const QJsonObject& o, std::initializer_list<const char*> chaves) {
  for (const char* chave : chaves) {
    // toString yields an empty text for a missing key and for a value that is not a string, so
    // both are passed over alike. A value that cannot be unpacked is logged and the next key still
    // gets its turn.
    const QString b64 = o.value(QString::fromLatin1(chave)).toString();
    if (b64.isEmpty()) continue;
    if (const auto xml = NationalNFSeApiClient::descompactarXml(b64)) return *xml;
    Log::warn(kTagProvedorNfse + QStringLiteral(" Aviso: conteúdo compactado inválido em ") + QString::fromLatin1(chave));
  }
  return {};
}

// Raw trimmed texts from an NFS-e document; a field stays empty when its element is absent or
// blank. Conversion and the choice between fields are left to lerAutorizacao.
struct CamposXmlNfse {
  QString chave;
  QString numero;
  QString cVerif;
  QString dhProc;
  QString dhEmi;
  QString idInfNfse;
};

CamposXmlNfse lerCamposXmlNfse(const QString& xml) {
  CamposXmlNfse c;
  QXmlStreamReader r(xml);
  // Malformed XML ends this loop as well, because atEnd turns true on a reader error; the fields
  // collected up to that point are still returned.
  while (!r.atEnd()) {
    if (r.readNext() != QXmlStreamReader::StartElement) continue;
    // name() is the local name, so a namespace prefix on the elements does not matter.
    const QString nome = r.name().toString();
    if (nome == QLatin1String("infNFSe") && c.idInfNfse.isEmpty()) {
      c.idInfNfse = r.attributes().value(QStringLiteral("Id")).toString();
      continue;
    }
    QString* alvo = nullptr;
    if (nome == QLatin1String("chNFSe")) alvo = &c.chave;
    else if (nome == QLatin1String("nNFSe")) alvo = &c.numero;
    else if (nome == QLatin1String("cVerif")) alvo = &c.cVerif;
    else if (nome == QLatin1String("dhProc")) alvo = &c.dhProc;
    else if (nome == QLatin1String("dhEmi")) alvo = &c.dhEmi;
    // The first value that is not blank wins: once a target is filled, later elements of the same
    // name are ignored, while a blank one leaves the field open for the next.
    if (!alvo || !alvo->isEmpty()) continue;
    *alvo = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
  }
  return c;
}

// Brings the time to the local zone: 12:00 with offset -03:00 reads as 11:00 on a machine at
// -04:00. Empty or unreadable text gives an invalid QDateTime, which the caller has to test.
QDateTime lerDataHoraNfse(const QString& texto) {
  if (texto.isEmpty()) return {};
  QDateTime d = QDateTime::fromString(texto, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(texto, Qt::ISODate);
  return d.isValid() ? d.toLocalTime() : QDateTime();
}

// Error lines and the first code of a rejection body (JSON "erros", else "mensagem"; XML "erro").
void lerErrosNfse(const QString& corpo, bool comErrorJson, QStringList& linhas, QString& codigo) {
  // codigo is both input and output: the callers put the HTTP status in it, and only the first
  // code found replaces it. linhas is appended to, and stays as it was when the body is neither a
  // JSON object nor XML.
  const QString t = corpo.trimmed();
  bool codigoTrocado = false;
  if (const auto o = objetoJsonNfse(t)) {
    const QJsonValue erros = o->value(QStringLiteral("erros"));
    if (erros.isArray()) {
      for (const QJsonValue& item : erros.toArray()) {
        // An entry that is not an object, such as a bare string, becomes a line of its own but
        // cannot supply a code.
        if (!item.isObject()) {
          linhas << textoJsonNfse(item);
          continue;
        }
        const QJsonObject e = item.toObject();
        // The lower-case key wins whenever it is present, even with a null value, which then reads
        // as empty.
        const auto campo = [&e](const char* a, const char* b) {
          const QJsonValue v = e.contains(QString::fromLatin1(a)) ? e.value(QString::fromLatin1(a))
                                                                  : e.value(QString::fromLatin1(b));
          return v.isUndefined() || v.isNull() ? QString() : textoJsonNfse(v);
        };
        const QString cod = campo("codigo", "Codigo");
        const QString desc = campo("descricao", "Descricao");
        const QString params = campo("parametros", "Parametros");
        // The parts are put together here: code "E1", description "X" and parameters ["a"] give
        // "[E1] X ([a])". Without a description the line still appears, carrying the code, and
        // parameters that read "[]" are left out.
        QString linha = desc.isEmpty() ? QStringLiteral("Erro não especificado") : desc;
        if (!cod.isEmpty()) linha = QLatin1Char('[') + cod + QStringLiteral("] ") + linha;
        if (!params.isEmpty() && params != QLatin1String("[]")) linha += QStringLiteral(" (") + params + QLatin1Char(')');
        linhas << linha;
        if (!cod.isEmpty() && !codigoTrocado) {
          codigo = cod;
          codigoTrocado = true;
        }
      }
    } else if (o->contains(QStringLiteral("mensagem"))) {
      // Reached only when "erros" is not an array, so the general message does not repeat the
      // detailed lines.
      linhas << textoJsonNfse(o->value(QStringLiteral("mensagem")));
    } else if (comErrorJson && o->contains(QStringLiteral("error"))) {
      linhas << textoJsonNfse(o->value(QStringLiteral("error")));
    }
  } else if (t.startsWith(QLatin1Char('<'))) {
    QXmlStreamReader r(t);
    QString cod;
    QString desc;
    // Used as a flag, 1 while inside an "erro" element. It keeps "codigo" and "descricao" elements
    // elsewhere in the document from being taken for error details.
    int profundidadeErro = 0;
    while (!r.atEnd()) {
      const auto tipo = r.readNext();
      if (tipo == QXmlStreamReader::StartElement) {
        const QString nome = r.name().toString();
        if (nome == QLatin1String("erro")) {
          profundidadeErro = 1;
          cod.clear();
          desc.clear();
        } else if (profundidadeErro > 0) {
          // readElementText also consumes the closing tag, so the end-element branch below does
          // not see these children. Only the first filled value of each kind counts within one
          // "erro".
          if (nome == QLatin1String("codigo") && cod.isEmpty()) cod = r.readElementText().trimmed();
          else if (nome == QLatin1String("descricao") && desc.isEmpty()) desc = r.readElementText().trimmed();
        }
      } else if (tipo == QXmlStreamReader::EndElement && r.name() == QLatin1String("erro") && profundidadeErro > 0) {
        profundidadeErro = 0;
        // The code is taken even when the entry has no description; such an entry changes codigo
        // but adds no line.
        if (!cod.isEmpty() && !codigoTrocado) {
          codigo = cod;
          codigoTrocado = true;
        }
        if (!desc.isEmpty()) linhas << (cod.isEmpty() ? desc : QLatin1Char('[') + cod + QStringLiteral("] ") + desc);
      }
    }
  }
}

}  // namespace

NationalNFSeProvider::NationalNFSeProvider(Dependencias dependencias) : deps_(std::move(dependencias)) {}

// The injected client is used when there is one, otherwise the process-wide instance; clock() and
// database() follow the same pattern.
const NationalNFSeApiClient& NationalNFSeProvider::api() const {
  return deps_.api ? *deps_.api : NationalNFSeApiClient::instance();
}
const Clock& NationalNFSeProvider::clock() const { return deps_.clock ? *deps_.clock : Clock::system(); }
std::shared_ptr<Database> NationalNFSeProvider::database() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

QDateTime NationalNFSeProvider::obterDataHoraSincronizada(const Clock& clock) {
  // Stays two minutes behind the estimated authority time, so small clock differences do not date
  // an event in the future. With an offset of 45000 ms, a local 10:00:00 gives 09:58:45.
  return clock.now().addMSecs(g_offsetSefinMs.load()).addSecs(-120).toLocalTime();
}
QDateTime NationalNFSeProvider::obterDataHoraSincronizada() const { return obterDataHoraSincronizada(clock()); }

// Each readable time replaces the previous offset; there is no averaging. Empty or unreadable text
// returns early and keeps the old value. The time the answer spent travelling is part of the
// measured difference.
void NationalNFSeProvider::registrarDataHoraProcessamentoSefin(const QString& texto, const Clock& clock) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return;
  QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
  if (!d.isValid()) return;
  // Positive when the authority is ahead: a local 10:00:00 against a processing time of 10:00:45
  // gives 45000.
  const qint64 offset = clock.now().msecsTo(d);
  g_offsetSefinMs.store(offset);
  Log::info(kTagProvedorNfse + QStringLiteral(" Calibração de relógio com SEFIN ajustada: offset = %1s").arg(offset / 1000));
}

// Integer division cuts towards zero, so 1500 ms reads as 1 and -1500 ms as -1.
qint64 NationalNFSeProvider::offsetSegundos() { return g_offsetSefinMs.load() / 1000; }
// Goes back to the plain local clock; obterDataHoraSincronizada still subtracts its two minutes.
void NationalNFSeProvider::zerarOffset() { g_offsetSefinMs.store(0); }

NFSeEmissaoResultado NationalNFSeProvider::emitirDps(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                                     const NfseDpsModel& dps) {
  // Declared outside the try so that the handler can return the signed document when a later step
  // throws. It is still empty if the failure came before signing.
  std::optional<QString> assinado;
  try {
    Log::info(QStringList{kTagProvedorNfse + QStringLiteral(" Iniciando emissão da DPS ") + dps.dpsIdTag,
                          QStringLiteral("  • Série/Número: %1/%2").arg(dps.serie).arg(dps.numero),
                          QStringLiteral("  • Ambiente: ") +
                              (producao ? QStringLiteral("1 (PRODUÇÃO)") : QStringLiteral("2 (HOMOLOGAÇÃO)")),
                          QStringLiteral("  • Prestador: ") + dps.prestadorRazao + QStringLiteral(" (") +
                              dps.prestadorCnpjCpf + QLatin1Char(')'),
                          QStringLiteral("  • Tomador: ") + dps.tomadorRazao + QStringLiteral(" (") +
                              dps.tomadorCnpjCpf.value_or(QStringLiteral("Sem CPF/CNPJ")) + QLatin1Char(')'),
                          QStringLiteral("  • Valor Serviço: R$ %1")
                              .arg(static_cast<double>(dps.valorServicoCentavos) / 100.0, 0, 'f', 2)}
                  .join(QLatin1Char('\n')));
    const QString xml = DpsXmlBuilder::construirXmlDps(dps);
    // Checking before signing stops a bad document without using the certificate or the network.
    // The failed result then carries the unsigned XML, the only version that exists at this point.
    const XsdValidationResult v = XsdValidator::instance().validar(xml, TipoDocumentoFiscalXml::nfseDps);
    if (!v.valido) {
      Log::warn(kTagProvedorNfse + QStringLiteral("[BLOQUEIO-XSD-LOCAL] XML não atende ao Schema Oficial da SEFIN Nacional:\n  ") +
                v.erros.join(QStringLiteral("\n  ")));
      // The user sees just the first diagnosis, while the full list of schema errors travels in
      // the last argument.
      const QString msg = v.diagnosticos.isEmpty()
                              ? QStringLiteral("XML da DPS inválido segundo o Schema Nacional NFS-e v1.01.")
                              : QStringLiteral("Não foi possível emitir a NFS-e.\n") + v.diagnosticos.first().problema;
      return NFSeEmissaoResultado::falha(msg, xml, QStringLiteral("ERRO_SCHEMA_LOCAL"), v.erros);
    }
    static const QRegularExpression reId(QStringLiteral("<infDPS\\s+Id=\"([^\"]+)\""));
    // The Id is read from the built XML, so the signature refers to the element as it was really
    // written. The record's own tag is used only when the pattern finds nothing.
    const auto m = reId.match(xml);
    const QString id = m.hasMatch() ? m.captured(1) : dps.dpsIdTag;
    assinado = FiscalSignerService::instance().assinarElementoXml(certificado, id, xml);
    // Signing adds an element to the document, so the earlier check no longer covers what will be
    // sent.
    const XsdValidationResult va = XsdValidator::instance().validar(*assinado, TipoDocumentoFiscalXml::nfseDps);
    if (!va.valido) {
      Log::warn(kTagProvedorNfse + QStringLiteral("[BLOQUEIO-XSD-ASSINADO] XML assinado inválido no Schema XSD:\n  ") +
                va.erros.join(QStringLiteral("\n  ")));
      return NFSeEmissaoResultado::falha(
          QStringLiteral("O XML assinado da DPS violou a estrutura do Schema Nacional (Assinatura XMLDSig fora do "
                         "padrão)."),
          assinado, QStringLiteral("ERRO_SCHEMA_ASSINATURA"), va.erros);
    }
    // Has to come before the POST: the record is handed the exact signed document before anything
    // can reach the authority. If this call throws, the handler below returns a failure and
    // nothing is sent.
    NfseDpsRepository({database(), deps_.outbox}).atualizarXmlAssinado(dps.id, *assinado);
    Log::info(kTagProvedorNfse + QStringLiteral(" Passo 3: Enviando DPS compactada via POST para SEFIN Nacional..."));
    const NationalNFSeHttpResposta resp = api().enviarDps(producao, certificado, *assinado);
    Log::info(kTagProvedorNfse + QStringLiteral(" Passo 4: Processando retorno da SEFIN Nacional (HTTP %1)...").arg(resp.statusCode));
    // Must be tested before the status: such an answer carries 504 and would otherwise go to
    // lerRejeicao and read as a refusal, inviting a second emission of a DPS that may already have
    // been accepted.
    if (resp.semRespostaAposEnvio) {
      NFSeEmissaoResultado r = NFSeEmissaoResultado::falha(
          QStringLiteral("A SEFIN Nacional não respondeu ao envio da DPS (") + resp.error.value_or(QString()) +
              QStringLiteral("). A situação da DPS será confirmada pela consulta antes de nova emissão."),
          assinado, QStringLiteral("SEM_RESPOSTA"));
      r.resultadoDesconhecido = true;
      return r;
    }
    if (sucessoHttpNfse(resp.statusCode)) {
      // A 2xx status alone is not success. lerAutorizacao may still report the outcome as unknown
      // when the answer lacks what an issued NFS-e must have.
      NFSeEmissaoResultado r = lerAutorizacao(resp.body, *assinado);
      if (r.sucesso)
        Log::info(kTagProvedorNfse + QStringLiteral("[SUCESSO] NFS-e Autorizada pelo Sistema Nacional! Chave: ") +
                  r.chaveAcesso.value_or(QString()) + QStringLiteral(" | Nº %1").arg(r.numeroNfse.value_or(0)));
      return r;
    }
    // Also handles requests that failed locally or before sending; those come with an empty body
    // and only resp.error to explain them.
    NFSeEmissaoResultado r = lerRejeicao(resp.statusCode, resp.body, resp.error, *assinado);
    Log::warn(kTagProvedorNfse + QStringLiteral("[REJEICAO] DPS Rejeitada pela SEFIN Nacional:\n  • Mensagem: ") + r.descricao +
              QStringLiteral("\n  • Erro: ") + r.erros.join(QStringLiteral("\n  • Erro: ")));
    return r;
  } catch (const std::exception& e) {
    // An AppException carries its text in mensagem(); for other exceptions what() is read as
    // UTF-8.
    const auto* app = dynamic_cast<const AppException*>(&e);
    const QString texto = app ? app->mensagem() : QString::fromUtf8(e.what());
    Log::warn(kTagProvedorNfse + QStringLiteral("[EXCEÇÃO] Falha ao emitir DPS: ") + texto);
    return NFSeEmissaoResultado::falha(QStringLiteral("Erro interno durante a emissão da DPS: ") + texto, assinado);
  }
}

// Shared by the emission and by both steps of consultarDps. JSON fields are read first and the
// NFS-e XML fills the gaps they leave, so a body that is itself the XML works too. The look-ups
// have no signed DPS at hand and pass an empty text, which becomes an absent value.
NFSeEmissaoResultado NationalNFSeProvider::lerAutorizacao(const QString& corpo, const QString& xmlAssinado) const {
  NFSeEmissaoResultado r;
  r.xmlDpsAssinado = xmlAssinado.isEmpty() ? std::nullopt : std::optional<QString>(xmlAssinado);
  QString xmlNfse;
  QString chave;
  qint64 numero = 0;
  QString cVerif;
  if (const auto o = objetoJsonNfse(corpo)) {
    xmlNfse = xmlCompactadoNfse(*o, {"nfseXmlGZipB64", "xmlNfseGZipB64"});
    if (o->contains(QStringLiteral("dataHoraProcessamento")))
      registrarDataHoraProcessamentoSefin(textoJsonNfse(o->value(QStringLiteral("dataHoraProcessamento"))), clock());
    chave = textoJsonNfse(o->value(QStringLiteral("chaveAcesso"))).trimmed();
    // toLongLong gives 0 for missing or non-numeric text, which the tests for a number below 1
    // treat as absent.
    numero = textoJsonNfse(o->value(QStringLiteral("numeroNfse"))).toLongLong();
    cVerif = textoJsonNfse(o->value(QStringLiteral("codigoVerificacao"))).trimmed();
  }
  // a DPS is not an NFS-e: only the authority's own document counts
  if (xmlNfse.isEmpty() && corpo.contains(QLatin1String("<NFSe"))) xmlNfse = corpo;
  QDateTime processamento;
  if (!xmlNfse.isEmpty()) {
    const CamposXmlNfse c = lerCamposXmlNfse(xmlNfse);
    if (chave.isEmpty()) chave = c.chave;
    // The last source for the key is the Id of infNFSe without its three-letter prefix: "NFS123"
    // gives "123".
    if (chave.isEmpty() && c.idInfNfse.startsWith(QLatin1String("NFS"))) chave = c.idInfNfse.mid(3);
    if (numero < 1) numero = c.numero.toLongLong();
    if (cVerif.isEmpty()) cVerif = c.cVerif;
    // The processing time is preferred; the emission time stands in only when the document has
    // none.
    processamento = lerDataHoraNfse(c.dhProc.isEmpty() ? c.dhEmi : c.dhProc);
  }
  // keys of a lettered CNPJ keep their letters
  chave = DocumentNormalizer::documentCharacters(chave);
  // Key, number and XML are all required. Since the authority did answer with success, a gap here
  // means an unknown outcome rather than a refusal, so that the DPS is looked up before it is
  // issued again. Verification code and processing time may be missing.
  if (chave.isEmpty() || numero < 1 || xmlNfse.isEmpty()) {
    r.resultadoDesconhecido = true;
    r.codigo = QStringLiteral("RETORNO_INCOMPLETO");
    r.descricao = QStringLiteral(
        "A SEFIN Nacional aceitou o envio mas não devolveu a chave de acesso, o número ou o XML da NFS-e. A situação "
        "da DPS será confirmada pela consulta antes de nova emissão.");
    Log::warn(kTagProvedorNfse + QStringLiteral("[RETORNO] ") + r.descricao);
    return r;
  }
  r.sucesso = true;
  r.chaveAcesso = chave;
  r.numeroNfse = numero;
  if (!cVerif.isEmpty()) r.codigoVerificacao = cVerif;
  // Without a readable time in the document, the local clock supplies it, uncorrected by the
  // offset.
  r.dataProcessamento = processamento.isValid() ? processamento : clock().now().toLocalTime();
  r.xmlNfse = xmlNfse;
  // Set here for every authorization and not read from the answer.
  r.codigo = QStringLiteral("100");
  r.descricao = QStringLiteral("NFS-e autorizada com sucesso pelo Sistema Nacional (ADN).");
  return r;
}

// Turns a refusal into one message, one code and a list of errors that is not empty. The code is
// chosen in steps: the one the resolver found, else the first in the body, else the HTTP status.
NFSeEmissaoResultado NationalNFSeProvider::lerRejeicao(int status, const QString& corpo,
                                                       const std::optional<QString>& erro,
                                                       const QString& xmlAssinado) const {
  Log::info(kTagProvedorNfse + QStringLiteral("[CORPO-SEFIN-BRUTO] (HTTP %1):\n").arg(status) + corpo);
  QStringList linhas;
  QString codigo = QString::number(status);
  // A refusal calibrates the clock as well, so a later event is dated with the corrected time even
  // if no emission has succeeded yet.
  if (const auto o = objetoJsonNfse(corpo); o && o->contains(QStringLiteral("dataHoraProcessamento")))
    registrarDataHoraProcessamentoSefin(textoJsonNfse(o->value(QStringLiteral("dataHoraProcessamento"))), clock());
  lerErrosNfse(corpo, true, linhas, codigo);
  const NFSeDiagnosticoCompleto d = NFSeErrorResolver::instance().resolver(corpo, erro, status, codigo, linhas);
  QString mensagem = d.descricao;
  if (d.codigoRetornoSefin) mensagem += QStringLiteral("\nCódigo: ") + *d.codigoRetornoSefin;
  QStringList erros = d.erros;
  // Keeps the list from being empty: first the transport error, then a text built from the status,
  // such as "Erro 422 na SEFIN Nacional".
  if (erros.isEmpty())
    erros << (erro && !erro->isEmpty() ? *erro : QStringLiteral("Erro %1 na SEFIN Nacional").arg(status));
  return NFSeEmissaoResultado::falha(mensagem, xmlAssinado, d.codigoRetornoSefin.value_or(codigo), erros);
}

NFSeEventoResultado NationalNFSeProvider::registrarEvento(bool producao, const QString& cnpjCpfAutor,
                                                          const EmpresaCertificadoDigitalModel& certificado,
                                                          const QString& chaveAcesso, const NfseEventoModel& evento) {
  NFSeEventoResultado r;
  try {
    const QString ambiente = producao ? QStringLiteral("1") : QStringLiteral("2");
    const QString chave = DocumentNormalizer::documentCharacters(chaveAcesso);
    QString autor = DocumentNormalizer::documentCharacters(cnpjCpfAutor);
    // Without an author from the caller, the main company's CNPJ is used; autor stays empty if
    // there is no such company.
    if (autor.isEmpty()) {
      if (const auto e = EmpresaRepository(database()).getEmpresaPrincipal())
        autor = DocumentNormalizer::documentCharacters(e->cnpj);
    }
    // A copy is needed because the date and perhaps the type are replaced, while the caller's
    // event stays as it was. The date given by the caller is not used.
    NfseEventoModel copia = evento;
    copia.dataEvento = obterDataHoraSincronizada();
    // Only "105102" is sent as a substitution. Any other type, including an empty one, becomes
    // "101101" and goes out as a cancellation.
    const bool substituicao = evento.tipoEvento == QLatin1String("105102");
    if (!substituicao) copia.tipoEvento = QStringLiteral("101101");
    const QString xml = substituicao ? NFSeEventXmlBuilder::construirXmlSubstituicao(ambiente, autor, chave, copia)
                                     : NFSeEventXmlBuilder::construirXmlCancelamento(ambiente, autor, chave, copia);
    const XsdValidationResult v = XsdValidator::instance().validar(xml, TipoDocumentoFiscalXml::nfseEvento);
    if (!v.valido) {
      Log::warn(kTagProvedorNfse + QStringLiteral("[BLOQUEIO-XSD-EVENTO] Erro de validação XSD no evento:\n  ") +
                v.erros.join(QStringLiteral("\n  ")));
      r.xmlRetorno = xml;
      // This code is assigned locally; the event was not sent.
      r.codigoRetorno = QStringLiteral("E1235");
      r.mensagemRetorno =
          QStringLiteral("O XML do evento foi rejeitado pela validação local do Schema XSD v1.01:\n") +
          v.erros.join(QLatin1Char('\n'));
      return r;
    }
    // The Id is composed here rather than read from the XML, so it has to match the one the event
    // builder writes. It uses the type in copia, because the caller's type may have been replaced
    // above.
    const QString assinado = FiscalSignerService::instance().assinarElementoXml(
        certificado, QStringLiteral("PRE") + chave + copia.tipoEvento, xml);
    const NationalNFSeHttpResposta resp = api().registrarEvento(producao, certificado, chave, assinado);
    Log::info(kTagProvedorNfse + QStringLiteral("[EVENTO-SEFIN-RETORNO] HTTP %1: ").arg(resp.statusCode) + resp.body);
    if (sucessoHttpNfse(resp.statusCode)) {
      r.sucesso = true;
      r.mensagemRetorno = QStringLiteral("Evento processado pelo Sistema Nacional (ADN).");
      // corpo starts as the raw body and gives way to the unpacked event XML when there is one.
      // The parsing below and xmlRetorno both work on this final value.
      QString corpo = resp.body;
      if (const auto o = objetoJsonNfse(corpo)) {
        const QString xmlEvento = xmlCompactadoNfse(*o, {"eventoXmlGZipB64", "xmlGZipB64"});
        if (!xmlEvento.isEmpty()) corpo = xmlEvento;
        // "numeroSequencial" is consulted only when "protocolo" is absent as a key.
        const QString prot = textoJsonNfse(o->contains(QStringLiteral("protocolo")) ? o->value(QStringLiteral("protocolo"))
                                                                                : o->value(QStringLiteral("numeroSequencial")));
        if (!prot.isEmpty()) r.protocolo = prot;
        const QString cod = textoJsonNfse(o->value(QStringLiteral("codigo")));
        if (!cod.isEmpty()) r.codigoRetorno = cod;
        if (o->contains(QStringLiteral("mensagem"))) r.mensagemRetorno = textoJsonNfse(o->value(QStringLiteral("mensagem")));
      }
      // Values from the XML come second and overwrite those from the JSON. A JSON body that merely
      // contains "<" makes the reader fail at its first step, so the loop ends without changing
      // anything.
      if (corpo.contains(QLatin1Char('<'))) {
        QXmlStreamReader x(corpo);
        int profundidade = 0;
        while (!x.atEnd()) {
          const auto t = x.readNext();
          if (t == QXmlStreamReader::StartElement) {
            if (profundidade == 0 && x.name() == QLatin1String("infEvento")) {
              profundidade = 1;
              const QString id = x.attributes().value(QStringLiteral("Id")).toString();
              // The Id serves as protocol only while none is known; an nProt element further down
              // replaces it.
              if (!r.protocolo && !id.isEmpty()) r.protocolo = id;
              continue;
            }
            if (profundidade == 1) {
              const QString nome = x.name().toString();
              // Reading with child elements consumes the whole subtree, so only direct children of
              // infEvento are compared. An nProt nested inside another child is therefore not
              // picked up.
              const QString texto = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
              if (texto.isEmpty()) continue;
              if (nome == QLatin1String("nProt")) r.protocolo = texto;
              else if (nome == QLatin1String("cStat")) r.codigoRetorno = texto;
              else if (nome == QLatin1String("xMotivo")) r.mensagemRetorno = texto;
            }
          } else if (t == QXmlStreamReader::EndElement && profundidade == 1 && x.name() == QLatin1String("infEvento")) {
            // Stops at the end of the first infEvento, so that a later one cannot replace its
            // values.
            break;
          }
        }
      }
      // With an empty answer, the signed request is kept as the XML of the event.
      r.xmlRetorno = corpo.isEmpty() ? assinado : corpo;
      return r;
    }
    QStringList linhas;
    QString codigo = QString::number(resp.statusCode);
    // The false leaves a JSON "error" field out of the lines; the resolver still receives the
    // whole body.
    lerErrosNfse(resp.body, false, linhas, codigo);
    const NFSeDiagnosticoCompleto d =
        NFSeErrorResolver::instance().resolver(resp.body, resp.error, resp.statusCode, codigo, linhas);
    QString mensagem = d.descricao;
    // The code is appended only when the message does not already contain it, to avoid showing it
    // twice.
    if (d.codigoRetornoSefin && !mensagem.contains(*d.codigoRetornoSefin))
      mensagem += QStringLiteral(" (Código: ") + *d.codigoRetornoSefin + QLatin1Char(')');
    r.xmlRetorno = resp.body;
    r.codigoRetorno = d.codigoRetornoSefin.value_or(codigo);
    r.mensagemRetorno = mensagem;
    return r;
  } catch (const std::exception& e) {
    const auto* app = dynamic_cast<const AppException*>(&e);
    // Starts from a blank result, because sucesso and other fields may already have been set when
    // the exception came.
    r = NFSeEventoResultado{};
    r.mensagemRetorno =
        QStringLiteral("Erro ao registrar evento da NFS-e: ") + (app ? app->mensagem() : QString::fromUtf8(e.what()));
    return r;
  }
}

NFSeConsultaResultado NationalNFSeProvider::consultarNfse(bool producao,
                                                          const EmpresaCertificadoDigitalModel& certificado,
                                                          const QString& chaveAcesso) {
  NFSeConsultaResultado r;
  try {
    const NationalNFSeHttpResposta resp =
        api().consultarNfse(producao, certificado, DocumentNormalizer::documentCharacters(chaveAcesso));
    // A success status with an empty body counts as a failure here, since there would be no
    // document to return.
    if (!sucessoHttpNfse(resp.statusCode) || resp.body.isEmpty()) {
      r.mensagem = NFSeErrorResolver::instance().resolver(resp.body, resp.error, resp.statusCode).descricao;
      return r;
    }
    QString corpo = resp.body;
    // Assumed unless the answer says otherwise: a JSON "status" replaces it, and an event marker
    // found in the document replaces both.
    QString status = QStringLiteral("AUTORIZADA");
    if (const auto o = objetoJsonNfse(corpo)) {
      const QString xml = xmlCompactadoNfse(*o, {"nfseXmlGZipB64", "xmlNfseGZipB64"});
      if (!xml.isEmpty()) corpo = xml;
      if (o->contains(QStringLiteral("status"))) status = textoJsonNfse(o->value(QStringLiteral("status"))).toUpper();
    }
    // The order matters: the substitution text contains "Cancelamento de NFS-e", so testing the
    // shorter text first would report a replaced document as "CANCELADA".
    if (corpo.contains(QLatin1String("<e101101>"))) status = QStringLiteral("CANCELADA");
    else if (corpo.contains(QStringLiteral("Cancelamento de NFS-e por Substituição"))) status = QStringLiteral("SUBSTITUIDA");
    else if (corpo.contains(QLatin1String("Cancelamento de NFS-e"))) status = QStringLiteral("CANCELADA");
    else if (corpo.contains(QLatin1String("<evCancNFSe>"))) status = QStringLiteral("CANCELADA");
    else if (corpo.contains(QLatin1String("<e105102>"))) status = QStringLiteral("SUBSTITUIDA");
    r.sucesso = true;
    r.status = status;
    // Holds the unpacked XML, or the body as received when no packed XML could be read.
    r.xmlNfse = corpo;
    r.mensagem = QStringLiteral("Consulta realizada com sucesso no Sistema Nacional (Status: ") + status +
                 QStringLiteral(").");
    return r;
  } catch (const std::exception& e) {
    r = NFSeConsultaResultado{};
    r.mensagem = QStringLiteral("Falha na consulta da NFS-e: ") + QString::fromUtf8(e.what());
    return r;
  }
}

NFSeConsultaDpsResultado NationalNFSeProvider::consultarDps(bool producao,
                                                            const EmpresaCertificadoDigitalModel& certificado,
                                                            const QString& idDps) {
  NFSeConsultaDpsResultado r;
  try {
    const NationalNFSeHttpResposta resp = api().consultarDps(producao, certificado, idDps);
    // Tested apart from other failures because it is the one answer that says the DPS is not
    // there. No other path sets naoRecebida; a time-out or server error says nothing about the
    // DPS.
    if (resp.statusCode == 404) {
      r.situacao = NFSeConsultaDpsResultado::Situacao::naoRecebida;
      r.mensagem = QStringLiteral("A DPS ") + idDps + QStringLiteral(" não consta no Sistema Nacional.");
      return r;
    }
    if (!sucessoHttpNfse(resp.statusCode)) {
      r.mensagem = QStringLiteral("Não foi possível consultar a DPS ") + idDps + QStringLiteral(": ") +
                   NFSeErrorResolver::instance().resolver(resp.body, resp.error, resp.statusCode).descricao;
      return r;
    }
    // The answer may already hold the whole NFS-e, in which case the second request is skipped.
    NFSeEmissaoResultado emissao = lerAutorizacao(resp.body, {});
    if (!emissao.sucesso) {
      // the look-up gives the key; the NFS-e itself comes from its own resource
      QString chave;
      // The body is read again for its key, because an incomplete result from lerAutorizacao does
      // not carry the key it found.
      if (const auto o = objetoJsonNfse(resp.body)) chave = textoJsonNfse(o->value(QStringLiteral("chaveAcesso")));
      chave = DocumentNormalizer::documentCharacters(chave);
      if (chave.isEmpty()) {
        r.mensagem = QStringLiteral("A consulta da DPS ") + idDps + QStringLiteral(" não trouxe a chave de acesso.");
        return r;
      }
      const NationalNFSeHttpResposta nfse = api().consultarNfse(producao, certificado, chave);
      if (!sucessoHttpNfse(nfse.statusCode)) {
        r.mensagem = QStringLiteral("A NFS-e ") + chave + QStringLiteral(" da DPS não pôde ser obtida: ") +
                     NFSeErrorResolver::instance().resolver(nfse.body, nfse.error, nfse.statusCode).descricao;
        return r;
      }
      // The fetched document must meet the same demand for key, number and XML; if it does not,
      // situacao is left unset and only the message explains why.
      emissao = lerAutorizacao(nfse.body, {});
      if (!emissao.sucesso) {
        r.mensagem = emissao.descricao;
        return r;
      }
    }
    // Set only once a complete authorization is in hand, so autorizada comes with the full data in
    // emissao.
    r.situacao = NFSeConsultaDpsResultado::Situacao::autorizada;
    r.emissao = emissao;
    r.mensagem = QStringLiteral("DPS localizada no Sistema Nacional: NFS-e nº %1.").arg(emissao.numeroNfse.value_or(0));
    return r;
  } catch (const std::exception& e) {
    // Discards whatever was filled in before the exception, so that an interrupted look-up does
    // not pass for a definite answer.
    r = NFSeConsultaDpsResultado{};
    r.mensagem = QStringLiteral("Falha na consulta da DPS: ") + QString::fromUtf8(e.what());
    return r;
  }
}
