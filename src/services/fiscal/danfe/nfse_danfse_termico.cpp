/*
 * Composes the receipt version of the DANFSe as marked-up text, and holds the helpers that the A4
 * version shares with it: masks, dates, amounts, the homologation test and the QR link.
 * formatarDanfseTermico feeds a DanfeTextoTermico line by line in printing order and returns its
 * accumulated text. Since both outputs take the QR content and the homologation test from here, a
 * change to a helper shows on paper and in the PDF alike. The helpers are static and keep no state
 * between calls.
 */
#include "services/fiscal/danfe/nfse_danfse_service.h"

#include <QRegularExpression>

#include "core/utils/currency_formatter.h"
#include "core/utils/document_formatter.h"
#include "core/utils/mask_utils.h"
#include "services/fiscal/danfe/danfe_texto_termico.h"

// Created on the first call, with the language guaranteeing a single initialisation even across
// threads. The class has no instance data, so callers share nothing that can change.
NFSeDanfseService& NFSeDanfseService::instance() {
  static NFSeDanfseService s;
  return s;
}

// The environment is trimmed before the comparison, so "2 " counts as homologation too.
bool NFSeDanfseService::comMarcaHomologacao(const NfseDpsModel& dps, const NfseModel& nfse) {
  return nfse.isAutorizada() && dps.ambiente.trimmed() == QLatin1String("2");
}

// A blank base means the default portal. Trailing slashes are all removed, because the path added
// below brings its own. The length of the key is not checked: an empty key gives a link that ends
// in "chave=".
QString NFSeDanfseService::obterUrlQrCodeNacional(const QString& chaveAcesso, const QString& base) {
  QString b = base.trimmed().isEmpty() ? kUrlConsultaPadrao : base.trimmed();
  while (b.endsWith(QLatin1Char('/'))) b.chop(1);
  QString chave;
  // Keeps ASCII letters and digits only, so "ab-12.3" becomes "AB123" and the key needs no
  // percent-encoding in the link.
  for (const QChar c : chaveAcesso)
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('Z')))
      chave += c.toUpper();
  return b + QStringLiteral("/ConsultaPublica/?tpc=1&chave=") + chave;
}

// A stored link without "chave=" would not lead to this note, so it is passed over and the link is
// built from the key.
QString NFSeDanfseService::conteudoQr(const NfseModel& nfse, const ConfiguracaoDanfse& config) {
  if (nfse.linkQrcode && nfse.linkQrcode->contains(QLatin1String("chave="))) return *nfse.linkQrcode;
  return obterUrlQrCodeNacional(nfse.chaveAcesso, config.urlConsultaPublica);
}

// The loop starts groups at 0, 4 and so on up to 48, where mid finds only two characters left. A
// key that already has separators is longer than 50 and comes back untouched.
QString NFSeDanfseService::_formatarChaveNacional(const QString& chave) {
  if (chave.size() != 50) return chave;
  QStringList grupos;
  for (int i = 0; i < 50; i += 4) grupos << chave.mid(i, 4);
  return grupos.join(QLatin1Char(' '));
}

// The formatter's empty result means it had no mask for the text; the original is then shown so
// that the field does not vanish.
QString NFSeDanfseService::_formatarCpfCnpj(const QString& documento) {
  const QString mascarado = DocumentFormatter::formatCpfCnpj(documento);
  return mascarado.isEmpty() ? documento : mascarado;
}

// Only the number of parts is tested, not that they are numbers. A year and month alone make two
// parts and stay as they are.
QString NFSeDanfseService::_formatarData(const QString& data) {
  const QStringList p = data.split(QLatin1Char('-'));
  if (p.size() != 3) return data;
  return p.at(2) + QLatin1Char('/') + p.at(1) + QLatin1Char('/') + p.at(0);
}

// The formatter gets the absolute amount and the sign is put in front here: -98760 gives
// "-987.60".
QString NFSeDanfseService::_valor(qint64 centavos) {
  const QString t = CurrencyFormatter::formatCentavos(qAbs(centavos), false);
  return centavos < 0 ? QLatin1Char('-') + t : t;
}

QString NFSeDanfseService::formatarDanfseTermico(const NfseDpsModel& dps, const EmpresaModel& e, bool papelLargo,
                                                 const NfseModel& nfse, const ConfiguracaoDanfse& config) const {
  DanfeTextoTermico t(papelLargo ? 44 : 30);
  // Absent and empty count alike, so no label is printed without a value.
  const auto preenchido = [](const std::optional<QString>& v) { return v && !v->isEmpty(); };
  const auto real = [](qint64 c) { return QStringLiteral("R$ ") + _valor(c); };

  t.regra(QLatin1Char('='));
  const QString nome = e.nomeExibicao();
  t.centro(QStringLiteral("<<BOLD_ON>>") + nome.toUpper() + QStringLiteral("<<BOLD_OFF>>"));
  // The legal name is skipped when it equals the display name, which would otherwise appear twice
  // in a row.
  if (!e.razaoSocial.isEmpty() && e.razaoSocial != nome) t.centroQuebrado(e.razaoSocial);
  t.centro(QStringLiteral("CNPJ: ") + _formatarCpfCnpj(e.cnpj));
  if (preenchido(e.inscricaoMunicipal)) t.centro(QStringLiteral("Insc. Municipal: ") + *e.inscricaoMunicipal);
  if (preenchido(e.logradouro))
    t.centro(*e.logradouro + QStringLiteral(", ") + e.numero.value_or(QStringLiteral("S/N")));
  if (preenchido(e.cidade)) t.centro(*e.cidade + QLatin1Char('/') + e.uf);
  t.regra(QLatin1Char('-'));
  t.reverseBanner(QStringLiteral("DANFSe - NOTA FISCAL DE SERVICO"));
  t.centro(QStringLiteral("SISTEMA NACIONAL NFS-E (ADN)"));
  t.regra(QLatin1Char('-'));
  if (comMarcaHomologacao(dps, nfse)) {
    // The separator must match the one inside kMarcaHomologacao exactly. The first half has 44
    // characters, one full line on wide paper, and wraps on narrow. Bold marks are added after
    // wrapping, so they take no columns and each line closes its own.
    for (const QString& parte : kMarcaHomologacao.split(QStringLiteral(" — ")))
      for (const QString& l : t.wrapText(parte, t.largura()))
        t.centro(QStringLiteral("<<BOLD_ON>>") + l + QStringLiteral("<<BOLD_OFF>>"));
    t.regra(QLatin1Char('-'));
  }
  t.row(QStringLiteral("Numero NFS-e:"), QStringLiteral("<<BOLD_ON>>") +
                                            QString::number(nfse.numeroNfse).rightJustified(9, QLatin1Char('0')) +
                                            QStringLiteral("<<BOLD_OFF>>"));
  t.row(QStringLiteral("Serie DPS:"), dps.serie);
  t.row(QStringLiteral("Numero DPS:"), QString::number(dps.numero));
  t.row(QStringLiteral("Emissao:"), nfse.dataEmissao.toString(_dtFormat));
  t.row(QStringLiteral("Competencia:"), _formatarData(dps.competencia));
  t.row(QStringLiteral("Cod. Verificacao:"), nfse.codigoVerificacao.value_or(QStringLiteral("N/A")));
  t.row(QStringLiteral("Status:"), nfse.status);
  t.regra(QLatin1Char('-'));
  t.centro(QStringLiteral("<<BOLD_ON>>TOMADOR DO SERVICO<<BOLD_OFF>>"));
  if (!dps.tomadorRazao.isEmpty())
    t.centroQuebrado(dps.tomadorRazao);
  else
    t.centro(QStringLiteral("CONSUMIDOR / TOMADOR NAO IDENTIFICADO"));
  if (preenchido(dps.tomadorCnpjCpf)) t.centro(QStringLiteral("CPF/CNPJ: ") + _formatarCpfCnpj(*dps.tomadorCnpjCpf));
  if (preenchido(dps.tomadorMunicipioIbge))
    t.centro(QStringLiteral("Municipio Tomador (IBGE): ") + *dps.tomadorMunicipioIbge);
  t.regra(QLatin1Char('-'));
  t.centro(QStringLiteral("<<BOLD_ON>>SERVICO PRESTADO<<BOLD_OFF>>"));
  t.row(QStringLiteral("Cod. Trib. Nac.:"), dps.codigoTributacaoNacional);
  if (preenchido(dps.nbsCodigo)) t.row(QStringLiteral("NBS:"), *dps.nbsCodigo);
  if (!dps.discriminacaoServico.isEmpty()) {
    t.linha(QStringLiteral("Discriminacao:"));
    for (const QString& l : t.wrapText(dps.discriminacaoServico, t.largura())) t.linha(QStringLiteral("  ") + l);
  }
  t.regra(QLatin1Char('-'));
  t.row(QStringLiteral("Valor dos Servicos:"), real(dps.valorServicoCentavos));
  // Printed only when above zero, with a minus in front: 1500 centavos show as "- R$ 15.00".
  if (dps.valorDescontoIncondicionadoCentavos > 0)
    t.row(QStringLiteral("Desconto Incond.:"), QStringLiteral("- ") + real(dps.valorDescontoIncondicionadoCentavos));
  if (dps.valorDeducoesCentavos > 0)
    t.row(QStringLiteral("Deducoes / Reducoes:"), QStringLiteral("- ") + real(dps.valorDeducoesCentavos));
  t.row(QStringLiteral("Base Calculo ISS:"), real(dps.baseCalculoIssCentavos));
  t.row(QStringLiteral("Aliquota ISS:"), MaskUtils::formatarPercentual(dps.aliquotaIss) + QLatin1Char('%'));
  t.row(QStringLiteral("Valor ISS:"), real(dps.valorIssCentavos));
  // The withheld amount has its own field, separate from the ISS value in the row above.
  if (dps.issRetido)
    t.row(QStringLiteral("ISS Retido na Fonte:"),
          QStringLiteral("SIM (R$ ") + _valor(dps.valorIssRetidoCentavos) + QLatin1Char(')'));
  t.regra(QLatin1Char('='));
  t.row(QStringLiteral("<<BOLD_ON>>VALOR LIQUIDO:<<BOLD_OFF>>"),
        QStringLiteral("<<BOLD_ON>>") + real(dps.valorLiquidoCentavos) + QStringLiteral("<<BOLD_OFF>>"));
  t.regra(QLatin1Char('='));
  t.centro(QStringLiteral("CHAVE DE ACESSO NACIONAL"));
  // A key of 50 characters exceeds both widths, so it takes more than one line, each with its own
  // pair of bold marks.
  for (const QString& l : t.wrapText(nfse.chaveAcesso, t.largura()))
    t.centro(QStringLiteral("<<BOLD_ON>>") + l + QStringLiteral("<<BOLD_OFF>>"));
  t.regra(QLatin1Char('-'));
  t.centro(QStringLiteral("Consulte pela chave ou QR Code no"));
  t.centro(QStringLiteral("Portal Nacional da NFS-e"));
  // The text carries only the QR content inside a mark. It is the same content that the A4 page
  // draws as an image.
  t.linha(QStringLiteral("<<QRCODE_DATA:") + conteudoQr(nfse, config) + QStringLiteral(">>"));
  t.regra(QLatin1Char('-'));
  t.centro(QDateTime::currentDateTime().toString(_dtFormat));
  // The blank lines feed the last printed text past the cutter before the cut.
  t.bruto(QStringLiteral("\n\n\n<<CUT>>\n"));
  return t.texto();
}
