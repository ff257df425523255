// The cancellation event, the correction letter and the number voiding, built by FiscalXmlBuilder.

#include "core/app_exception.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/fiscal/fiscal_xml_escrita.h"

namespace fiscalxml {
namespace {

// Trimmed; shorter than 15 characters padded with dots, longer than 255 cut. Nothing is
// removed: the serialisation escapes what needs it.
QString justificativaEvento(const QString& texto) {
  // Trimmed before measuring, so outer blanks do not count towards the minimum: "Erro" gets eleven
  // dots, and a blank text becomes fifteen dots.
  QString j = texto.trimmed();
  if (j.size() < 15) j = j.leftJustified(15, QLatin1Char('.'));
  // The cut counts UTF-16 units; if it splits a surrogate pair, texto drops the half that is left.
  if (j.size() > 255) j = j.left(255);
  return j;
}

// The company's two-digit state code; without it the tax authority of another state would
// receive the request.
QString codigoUfObrigatorio(const EmpresaModel& empresa) {
  // Separators are removed before the length test, so only the count of digits matters; a value
  // without digits fails like a missing one.
  const QString codigo = soDigitos(empresa.codigoUfIbge);
  if (codigo.size() != 2)
    throw AppException(QStringLiteral("Não é possível gerar XML fiscal: Código IBGE da UF da empresa não está "
                                      "configurado (") +
                       empresa.uf + QStringLiteral(")."));
  return codigo;
}

QString textoAmbiente(AmbienteFiscal ambiente) {
  // Only production gives "1"; any other value of the enumeration is written as "2".
  return ambiente == AmbienteFiscal::producao ? QStringLiteral("1") : QStringLiteral("2");
}

}  // namespace
}  // namespace fiscalxml

// The state code and the access key are checked before the tree is started, so a refused request
// builds nothing. The protocol is written as the caller gives it, while the justification is
// brought to the permitted length first. The result is still unsigned.
QString FiscalXmlBuilder::construirXmlCancelamento(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                                   const QString& justificativa, const QString& protocolo) const {
  using namespace fiscalxml;
  const QString cOrgao = codigoUfObrigatorio(empresa);
  const QString chave = documento.chaveAcesso;
  // The length is tested first, so the helper sees only keys of 44 characters. The same key then
  // goes unchanged into both the Id and chNFe.
  if (chave.size() != 44 || !FiscalChaveAcessoHelper::validarChaveAcesso(chave))
    throw AppException(QStringLiteral("Não é possível gerar o cancelamento: o documento nº %1 não tem uma chave de "
                                      "acesso válida.")
                           .arg(documento.numero));
  // formatarDataHoraUtc writes the value's own fields and offset, so this conversion decides that
  // the event carries local time with the local offset.
  const QDateTime agora = Clock::system().now().toLocalTime();
  Arvore arvore("evento");
  atributo(arvore.raiz(), "versao", QStringLiteral("1.00"));
  xmlNodePtr inf = filho(arvore.raiz(), "infEvento");
  // "ID", the event type, the key and a two-digit sequence: 2 + 6 + 44 + 2 = 54 characters. The
  // type and sequence must agree with tpEvento and nSeqEvento below, where the sequence is written
  // without padding.
  atributo(inf, "Id", QStringLiteral("ID110111") + chave + QStringLiteral("01"));
  texto(inf, "cOrgao", cOrgao);
  texto(inf, "tpAmb", textoAmbiente(ambienteFiscalFromString(documento.ambiente)));
  texto(inf, "CNPJ", DocumentNormalizer::normalizeCnpj(empresa.cnpj));
  texto(inf, "chNFe", chave);
  texto(inf, "dhEvento", formatarDataHoraUtc(agora));
  texto(inf, "tpEvento", QStringLiteral("110111"));
  texto(inf, "nSeqEvento", QStringLiteral("1"));
  texto(inf, "verEvento", QStringLiteral("1.00"));
  xmlNodePtr det = filho(inf, "detEvento");
  atributo(det, "versao", QStringLiteral("1.00"));
  texto(det, "descEvento", QStringLiteral("Cancelamento"));
  texto(det, "nProt", protocolo);
  texto(det, "xJust", justificativaEvento(justificativa));
  return arvore.serializar();
}

// The adjacent literals are joined without a separator, so the blank at the end of each piece
// belongs to the text.
QString FiscalXmlBuilder::condicoesUsoCartaCorrecao() {
  // one of the two texts the event's schema enumerates, word for word
  return QStringLiteral(
      "A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N, de 15 de dezembro de 1970 e pode "
      "ser utilizada para regularização de erro ocorrido na emissão de documento fiscal, desde que o erro não esteja "
      "relacionado com: I - as variáveis que determinam o valor do imposto tais como: base de cálculo, alíquota, "
      "diferença de preço, quantidade, valor da operação ou da prestação; II - a correção de dados cadastrais que "
      "implique mudança do remetente ou do destinatário; III - a data de emissão ou de saída.");
}

// Has the same frame as the cancellation, but with a sequence chosen by the caller and a
// correction text that is neither trimmed, padded nor cut here. A change to the common event
// fields belongs in both methods.
QString FiscalXmlBuilder::construirXmlCartaCorrecao(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                                    const QString& correcao, int sequencia) const {
  using namespace fiscalxml;
  const QString cOrgao = codigoUfObrigatorio(empresa);
  const QString chave = documento.chaveAcesso;
  if (chave.size() != 44 || !FiscalChaveAcessoHelper::validarChaveAcesso(chave))
    throw AppException(QStringLiteral("Não é possível gerar a Carta de Correção: o documento nº %1 não tem uma chave "
                                      "de acesso válida.")
                           .arg(documento.numero));
  // The upper limit also keeps the sequence within the two digits reserved for it in the Id.
  if (sequencia < 1 || sequencia > 20)
    throw AppException(QStringLiteral("A NF-e já tem 20 Cartas de Correção, o máximo que a SEFAZ registra."));
  const QString seq = QString::number(sequencia);
  const QDateTime agora = Clock::system().now().toLocalTime();
  Arvore arvore("evento");
  atributo(arvore.raiz(), "versao", QStringLiteral("1.00"));
  xmlNodePtr inf = filho(arvore.raiz(), "infEvento");
  // Padded here only: the third letter ends the Id with "03" but has "3" in nSeqEvento.
  atributo(inf, "Id", QStringLiteral("ID110110") + chave + seq.rightJustified(2, QLatin1Char('0')));
  texto(inf, "cOrgao", cOrgao);
  texto(inf, "tpAmb", textoAmbiente(ambienteFiscalFromString(documento.ambiente)));
  texto(inf, "CNPJ", DocumentNormalizer::normalizeCnpj(empresa.cnpj));
  texto(inf, "chNFe", chave);
  texto(inf, "dhEvento", formatarDataHoraUtc(agora));
  texto(inf, "tpEvento", QStringLiteral("110110"));
  texto(inf, "nSeqEvento", seq);
  texto(inf, "verEvento", QStringLiteral("1.00"));
  xmlNodePtr det = filho(inf, "detEvento");
  atributo(det, "versao", QStringLiteral("1.00"));
  texto(det, "descEvento", QStringLiteral("Carta de Correção"));
  texto(det, "xCorrecao", correcao);
  texto(det, "xCondUso", condicoesUsoCartaCorrecao());
  return arvore.serializar();
}

// No document exists for voided numbers, so the environment comes as a parameter, and the identity
// is made of the company, year, model, series and number range. Each of these is written twice,
// joined in the Id and as separate elements, and both must come from the same values.
QString FiscalXmlBuilder::construirXmlInutilizacao(const EmpresaModel& empresa, AmbienteFiscal ambiente,
                                                   const QString& justificativa, const QString& modelo,
                                                   qint64 numeroInicial, qint64 numeroFinal, int serie) const {
  using namespace fiscalxml;
  const QString cUf = codigoUfObrigatorio(empresa);
  // The current local year, not one derived from the numbers; 2005 would give "05", as the padding
  // restores the zero lost by the remainder.
  const QString ano =
      QString::number(Clock::system().now().toLocalTime().date().year() % 100).rightJustified(2, QLatin1Char('0'));
  const QString cnpj = DocumentNormalizer::normalizeCnpj(empresa.cnpj);
  // With a CNPJ of 14 characters the Id has 2 + 2 + 2 + 14 + 2 + 3 + 9 + 9 = 43. Series 1 and
  // numbers 10 to 12 end it with "001", "000000010" and "000000012". rightJustified only fills and
  // does not cut, so the fixed length holds for a series up to 999 and numbers up to 999999999.
  const QString id = QStringLiteral("ID") + cUf + ano + cnpj + modelo.rightJustified(2, QLatin1Char('0')) +
                     QString::number(serie).rightJustified(3, QLatin1Char('0')) +
                     QString::number(numeroInicial).rightJustified(9, QLatin1Char('0')) +
                     QString::number(numeroFinal).rightJustified(9, QLatin1Char('0'));
  Arvore arvore("inutNFe");
  atributo(arvore.raiz(), "versao", QStringLiteral("4.00"));
  xmlNodePtr inf = filho(arvore.raiz(), "infInut");
  atributo(inf, "Id", id);
  texto(inf, "tpAmb", textoAmbiente(ambiente));
  texto(inf, "xServ", QStringLiteral("INUTILIZAR"));
  texto(inf, "cUF", cUf);
  texto(inf, "ano", ano);
  texto(inf, "CNPJ", cnpj);
  texto(inf, "mod", modelo);
  // From here the series and the numbers are plain, without the leading zeros they have in the Id.
  texto(inf, "serie", QString::number(serie));
  texto(inf, "nNFIni", QString::number(numeroInicial));
  texto(inf, "nNFFin", QString::number(numeroFinal));
  texto(inf, "xJust", justificativaEvento(justificativa));
  return arvore.serializar();
}
