/*
 * Builds the text of two thermal receipts, the NFC-e consumer DANFE and the simplified NF-e DANFE,
 * as lines of plain text mixed with tokens in double angle brackets for logos, bold, QR code and
 * paper cut. Each formatter first settles its texts through fallbacks, from arguments and stored
 * records down to configuration and fixed words, and then writes the sections into a local
 * DanfeTextoTermico. The order of those writes is the order on paper, so moving a call moves a
 * printed line. The helpers in the anonymous namespace keep the rules that both receipts share,
 * such as the state notices, the item total and the foot. Amounts stay in whole centavos until
 * they are formatted.
 */
#include "services/fiscal/danfe/fiscal_danfe_service.h"

#include <QDateTime>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "services/fiscal/danfe/danfe_texto_termico.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_ibpt_service.h"
#include "services/fiscal/nfce_qrcode_service.h"
#include "services/printing/impressao_service.h"

namespace {

// An absent value and a blank one both come out as an empty string, so callers need a single
// isEmpty() test to decide on a fallback.
QString danfeAparado(const std::optional<QString>& v) { return v ? v->trimmed() : QString(); }

// Pads on the left with zeros: 42 becomes 000000042. A number longer than nine digits is kept
// whole, because rightJustified does not truncate by default.
QString danfeNumero9(qint64 numero) { return QString::number(numero).rightJustified(9, QLatin1Char('0')); }

// A default customer's name is not an identified consumer.
bool danfeNomeIdentificado(const QString& nome) {
  // An empty name means no consumer name was given; the callers trim first, so a name made of
  // spaces ends here too.
  if (nome.isEmpty()) return false;
  const QString u = nome.toUpper();
  // The whole upper-case name must match, so "Consumidor Final" is a default while "Consumidor
  // Final Ltda" counts as a real name. toUpper keeps accents, which is why accented and plain
  // spellings are both listed.
  static const QStringList padrao{QStringLiteral("CONSUMIDOR FINAL"), QStringLiteral("CONSUMIDOR NAO IDENTIFICADO"),
                                  QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), QStringLiteral("CLIENTE PADRAO"),
                                  QStringLiteral("CLIENTE PADRÃO")};
  return !padrao.contains(u);
}

// Consumer document characters: digits, and the capital letters of an alphanumeric CNPJ.
QString danfeDocumentoConsumidor(const std::optional<QString>& v) {
  // The callers look at the length of this result to choose between the CNPJ and CPF labels, so
  // separators must be gone by then.
  return v ? DocumentNormalizer::documentCharacters(*v) : QString();
}

// The first text that is not blank wins: the caller's argument, the name in the record, the id in
// the record, the current user of the configuration, then a fixed word. The result is therefore
// never empty.
QString danfeOperador(const std::optional<QString>& argumento, const FiscalDocumentoModel& d,
                      const ConfiguracaoDanfe* cfg) {
  if (const QString a = danfeAparado(argumento); !a.isEmpty()) return a;
  // the record keeps the operator's name beside its id; the name reads better on paper
  if (const QString u = danfeAparado(d.usuarioNome); !u.isEmpty()) return u;
  if (const QString u = danfeAparado(d.usuarioId); !u.isEmpty()) return u;
  // cfg may be null when the NFC-e formatter was given no configuration, so the pointer is tested
  // before it is read.
  if (cfg && !cfg->usuarioAtual.trimmed().isEmpty()) return cfg->usuarioAtual.trimmed();
  return QStringLiteral("Administrador");
}

// An absent argument is passed on as an empty string, which terminalDoDocumento takes as "not
// given" and then looks in the record.
QString danfeTerminal(const std::optional<QString>& argumento, const FiscalDocumentoModel& d) {
  return FiscalDanfeService::terminalDoDocumento(d, argumento.value_or(QString()));
}

// One match is enough, so a company with an empty crt still gets the Simples Nacional text when
// regimeTributario is "1".
bool danfeSimplesNacional(const EmpresaModel& e) {
  return e.crt == QStringLiteral("1") || e.crt == QStringLiteral("2") || e.regimeTributario == QStringLiteral("1");
}

// Share of the taxes in the base, as a percentage: 300 centavos over 2000 gives 15. A zero or
// negative base yields 0 and so avoids a division by zero.
QString danfePercentual(qint64 totalCentavos, qint64 baseCentavos) {
  const double p =
      baseCentavos > 0 ? 100.0 * static_cast<double>(totalCentavos) / static_cast<double>(baseCentavos) : 0.0;
  return MaskUtils::formatarQuantidade(p, 2);
}

// Net value of one item line: gross 2000, surcharge 50 and discount 100 give 1950. Both the
// printed item total and the base of the tax percentage use it, so the two stay in step.
qint64 danfeTotalItem(const FiscalDocumentoItemModel& i) {
  return i.valorTotalBrutoCentavos + i.valorAcrescimoCentavos - i.valorDescontoCentavos;
}

QString danfeMoeda(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// Reads the clock at the moment of formatting, not the issue date, so formatting the same document
// twice can give different text.
QString danfeAgora() { return DateFormatter::formatDateTime(QDateTime::currentDateTime(), true); }

// The state notices shared by both receipts; `fecho` closes each group.
void danfeAvisosEstado(DanfeTextoTermico& t, const FiscalDocumentoModel& d, QChar fecho) {
  // Contingency is tested before authorisation: a document in contingency shows as pending
  // whatever its statusFiscal, and does not also get the "not authorised" banners.
  const bool contingencia = d.isContingencia();
  const bool autorizado = d.statusFiscal == StatusDocumentoFiscal::autorizado;
  if (contingencia) {
    t.reverseBanner(QStringLiteral("EMITIDA EM CONTINGENCIA"), true);
    t.reverseBanner(QStringLiteral("PENDENTE DE AUTORIZACAO"));
    t.regra(fecho);
  } else if (!autorizado) {
    t.reverseBanner(QStringLiteral("DOCUMENTO NAO AUTORIZADO"), true);
    t.reverseBanner(QStringLiteral("SEM VALOR FISCAL"));
    // The reason for rejection is optional; a non-empty trimmed copy proves that the value is
    // present, so it can be dereferenced in the next statement.
    if (const QString m = danfeAparado(d.mensagemRejeicao); !m.isEmpty())
      t.centroQuebrado(QStringLiteral("Motivo: ") + FiscalDanfeService::_removerAcentos(*d.mensagemRejeicao));
    t.regra(fecho);
  }
  // This test stands apart from the one above, so a homologation document can carry both groups of
  // banners. An authorised production document outside contingency gets neither, nor any closing
  // rule.
  if (d.ambiente == QStringLiteral("HOMOLOGACAO")) {
    t.reverseBanner(QStringLiteral("EMITIDA EM HOMOLOGACAO"), true);
    t.reverseBanner(QStringLiteral("SEM VALOR FISCAL"));
    t.regra(fecho);
  }
}

void danfeRodape(DanfeTextoTermico& t) {
  t.linha(QStringLiteral("<<LOGO_FOOTER>>"));
  t.centro(danfeAgora());
  // The line feeds come before the cut token so that blank paper follows the last printed line.
  // This has to be the end of the receipt: text added later would fall after the cut.
  t.linha(QStringLiteral("\n\n\n<<CUT>>"));
}

}  // namespace

FiscalDanfeService& FiscalDanfeService::instance() {
  // The function-local static is built on the first call, and C++ guarantees that this happens
  // once even if several threads arrive together.
  static FiscalDanfeService servico;
  return servico;
}

// A terminal given by the caller overrides the record. After that come the stored name, the stored
// id and a fixed label, so the result is never empty.
QString FiscalDanfeService::terminalDoDocumento(const FiscalDocumentoModel& d, const QString& informado) {
  if (const QString a = informado.trimmed(); !a.isEmpty()) return a;
  // the record keeps the terminal's name beside its id; the name is what the clerk knows
  if (const QString t = danfeAparado(d.terminalNome); !t.isEmpty()) return t;
  if (const QString t = danfeAparado(d.terminalId); !t.isEmpty()) return t;
  return QStringLiteral("Terminal 01");
}

// danfeAvisosEstado is a free function and calls this by its qualified name, so it has to remain
// static and reachable from outside the class.
QString FiscalDanfeService::_removerAcentos(const QString& texto) { return ImpressaoService::_removerAcentos(texto); }

// An empty result is the sign for "not a valid key", and the other methods rely on it. The check
// runs on the text as received; only then is everything except digits and capital letters dropped.
QString FiscalDanfeService::caracteresChave(const QString& chave) {
  if (!FiscalChaveAcessoHelper::validarChaveAcesso(chave)) return {};
  QString limpa;
  for (QChar c : chave)
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
      limpa.append(c);
  return limpa;
}

QString FiscalDanfeService::_formatarChaveEspacada(const QString& chave) {
  const QString c = caracteresChave(chave);
  // An invalid key comes back unchanged rather than empty, so the receipt still shows what the
  // document holds.
  if (c.isEmpty()) return chave;
  QStringList grupos;
  // Splits the 44 characters into eleven groups of four; joined by ten spaces they make a text of
  // 54 characters.
  for (int i = 0; i < 44; i += 4) grupos << c.mid(i, 4);
  return grupos.join(QLatin1Char(' '));
}

// Only the exact value PADRAO_58MM selects the narrow form. Empty or unknown settings give the
// wide one.
bool FiscalDanfeService::isLayoutLargo(const QString& layoutDanfeNfce) {
  return layoutDanfeNfce != QStringLiteral("PADRAO_58MM");
}

// cfg may be null and cfgFiscal may be absent, so each read of them is guarded. For issuer data
// the company record comes first and cfg only fills what is blank there.
QString FiscalDanfeService::formatarDanfeNfceTermico(const FiscalDocumentoModel& d, const EmpresaModel& e,
                                                     const std::optional<EmpresaFiscalConfigModel>& cfgFiscal,
                                                     bool wide, const ConfiguracaoDanfe* cfg,
                                                     const std::optional<QString>& operadorNome,
                                                     const std::optional<QString>& terminalNome) const {
  DanfeTextoTermico t(wide ? 44 : 30);

  const QString operador = danfeOperador(operadorNome, d, cfg);
  const QString terminal = danfeTerminal(terminalNome, d);
  QString nomeFantasia = danfeAparado(e.nomeFantasia);
  if (nomeFantasia.isEmpty() && cfg) nomeFantasia = cfg->nomeFantasia.trimmed();
  QString razao = e.razaoSocial.trimmed();
  // With a cfg, its two names are tried in turn; the fixed word is used only when there is no cfg
  // at all.
  if (razao.isEmpty()) {
    if (cfg) {
      razao = cfg->razaoSocial.trimmed();
      if (razao.isEmpty()) razao = cfg->nomeEstabelecimento.trimmed();
    } else {
      razao = QStringLiteral("EMPRESA");
    }
  }
  // The header has a single name line: the trade name if there is one, otherwise the legal name.
  const QString nomeExibido = nomeFantasia.isEmpty() ? razao : nomeFantasia;
  QString documentoEmitente = e.cnpj.trimmed();
  if (documentoEmitente.isEmpty() && cfg) documentoEmitente = cfg->cnpjCpf.trimmed();
  const auto soDigitos = [](const QString& s) { return DocumentNormalizer::normalizeDigits(s); };
  QString ie = soDigitos(e.inscricaoEstadual.value_or(QString()));
  // The test comes after the reduction to digits, so an inscription that reduces to nothing also
  // falls back to cfg.
  if (ie.isEmpty() && cfg) ie = soDigitos(cfg->inscricaoEstadual);
  QString rua = danfeAparado(e.logradouro);
  if (rua.isEmpty() && cfg) rua = cfg->endereco.trimmed();
  const QString numero = danfeAparado(e.numero).isEmpty() ? QStringLiteral("S/N") : danfeAparado(e.numero);
  // The district, like the CEP below, brings its own separator, so a missing one leaves no stray
  // dash on the address line.
  const QString bairro = danfeAparado(e.bairro).isEmpty() ? QString() : QStringLiteral(" - ") + danfeAparado(e.bairro);
  const QString cidade = danfeAparado(e.cidade);
  QString uf = e.uf.trimmed();
  if (uf.isEmpty() && cfg) uf = cfg->uf;
  const QString cep =
      danfeAparado(e.cep).isEmpty() ? QString() : QStringLiteral(" - CEP: ") + MaskUtils::formatarCep(*e.cep);
  QString fone = danfeAparado(e.telefone);
  if (fone.isEmpty() && cfg) fone = cfg->telefone.trimmed();
  // Unlike uf, which is only printed, this state drives the consultation address, the QR code and
  // the tax calculation, so it needs a last default even without a cfg.
  const QString ufFiscal = !e.uf.isEmpty() ? e.uf : (cfg ? cfg->uf : QStringLiteral("PA"));

  const bool contingencia = d.isContingencia();
  // The fiscal configuration decides the environment when there is one. Without it, any text in
  // the document other than PRODUCAO is treated as homologation.
  const AmbienteFiscal ambienteUrl =
      cfgFiscal ? cfgFiscal->ambiente
                : (d.ambiente == QStringLiteral("PRODUCAO") ? AmbienteFiscal::producao : AmbienteFiscal::homologacao);
  const QString chave = d.chaveAcesso;
  // An address stored with the document is taken as it is; the lookup by environment and state
  // runs only when none is stored.
  const QString urlConsulta = d.urlConsultaChave
                                  ? *d.urlConsultaChave
                                  : NfceQrCodeService::instance().obterUrlConsultaPorChave(ambienteUrl, ufFiscal);
  QString urlQr;
  // The stored QR address has priority, so a reprint carries the same code. It is generated only
  // for model 65; for another model it stays empty and section N is left out.
  if (d.qrcodeUrl && !d.qrcodeUrl->isEmpty()) {
    urlQr = *d.qrcodeUrl;
  } else if (d.modelo == QStringLiteral("65")) {
    urlQr = NfceQrCodeService::instance().gerarQrCode(
        ambienteUrl, chave, cfgFiscal ? cfgFiscal->cscNfce.value_or(QString()) : QString(),
        cfgFiscal ? cfgFiscal->cscIdToken.value_or(QString()) : QString(), d.dataEmissao, d.valorTotalCentavos,
        ufFiscal, d.emitidaOffline());
  }
  const QString docConsumidor = danfeDocumentoConsumidor(d.destinatarioCpfCnpj);
  const QString nomeConsumidor = danfeAparado(d.destinatarioNome);
  const bool identificado = danfeNomeIdentificado(nomeConsumidor);

  // Collected before printing so that section M can drop its heading and rule together when there
  // is nothing to say.
  QStringList complementares;
  if (danfeSimplesNacional(e)) {
    complementares << QStringLiteral("Documento emitido por ME ou EPP optante pelo Simples Nacional.")
                   << QStringLiteral("Nao gera direito a credito fiscal de IPI.");
  }
  if (cfgFiscal && !danfeAparado(cfgFiscal->informacoesComplementares).isEmpty())
    complementares << danfeAparado(cfgFiscal->informacoesComplementares);
  // The promotional message of the fiscal configuration beats the receipt message of cfg. If both
  // are blank this stays empty and section O prints its two fixed lines.
  QString mensagemFinal;
  if (cfgFiscal && !danfeAparado(cfgFiscal->mensagemPromocional).isEmpty()) {
    mensagemFinal = danfeAparado(cfgFiscal->mensagemPromocional);
  } else if (cfg && !cfg->mensagemComprovante.trimmed().isEmpty()) {
    mensagemFinal = cfg->mensagemComprovante.trimmed();
  }
  const FiscalIbptResultado tributos = FiscalIbptService::instance().calcularTributosDocumento(d, ufFiscal);

  // A. header
  t.linha(QStringLiteral("<<LOGO_HEADER>>"));
  t.centro(_removerAcentos(nomeExibido.toUpper()));
  if (!documentoEmitente.isEmpty()) t.centro(MaskUtils::formatarComRotulo(documentoEmitente));
  if (!ie.isEmpty()) t.centro(QStringLiteral("IE: ") + ie);
  // The city line depends on the street: without a street the whole address is left out. With
  // street "Rua A", no number and district "Centro", the first line reads "Rua A, S/N - Centro".
  if (!rua.isEmpty()) {
    t.centro(_removerAcentos(rua + QStringLiteral(", ") + numero + bairro));
    if (!cidade.isEmpty() || !uf.isEmpty()) t.centro(_removerAcentos(cidade + QStringLiteral(" - ") + uf + cep));
  }
  if (!fone.isEmpty()) t.centro(QStringLiteral("Tel: ") + MaskUtils::formatarTelefone(fone));
  t.regra(QLatin1Char('='));

  // B. title
  t.centro(QStringLiteral("DANFE NFC-e"));
  t.centro(QStringLiteral("Documento Auxiliar da"));
  t.centro(QStringLiteral("Nota Fiscal de Consumidor Eletronica"));
  t.centro(QStringLiteral("Nao permite aproveitamento de credito de ICMS"));
  t.regra(QLatin1Char('='));

  // C. notices
  danfeAvisosEstado(t, d, QLatin1Char('='));

  // D. identification
  t.row(QStringLiteral("NFC-e: #") + danfeNumero9(d.numero),
        QStringLiteral("Serie: ") + d.serie.rightJustified(3, QLatin1Char('0')));
  t.row(QStringLiteral("Emissao: ") + DateFormatter::formatDateTime(d.dataEmissao), QStringLiteral("Via Consumidor"));
  t.row(QStringLiteral("Operador: ") + _removerAcentos(operador), QStringLiteral("Term: ") + _removerAcentos(terminal));
  t.regra(QLatin1Char('-'));

  // E. items
  if (wide) {
    t.row(QStringLiteral("ITEM CODIGO DESCRICAO"), QStringLiteral("QTD x UNIT    TOTAL"));
  } else {
    t.row(QStringLiteral("ITEM DESCRICAO"), QStringLiteral("TOTAL"));
  }
  t.regra(QLatin1Char('-'));
  int n = 0;
  for (const FiscalDocumentoItemModel& i : d.itens) {
    ++n;
    // Positions are padded to two digits, so 7 prints as 07, while 120 keeps its three.
    const QString numeroItem = QString::number(n).rightJustified(2, QLatin1Char('0'));
    const QString descricao = _removerAcentos(i.descricao.toUpper());
    const QString qtd = CurrencyFormatter::formatQuantity(i.quantidadeComercial);
    const QString unit = danfeMoeda(i.valorUnitarioComercialCentavos);
    if (wide) {
      const QString codigo = i.codigoProduto.isEmpty() ? QStringLiteral("PROD") : i.codigoProduto;
      t.linha(numeroItem + QLatin1Char(' ') + codigo + QLatin1Char(' ') + descricao);
      // The amount on the right is already net of discount and surcharge, so it can differ from
      // quantity times unit price. With 2 x 1000 centavos and a discount of 100 it is 1900, and
      // the row below explains the gap rather than being subtracted again.
      t.row(QStringLiteral("   ") + qtd + QStringLiteral(" x ") + unit, danfeMoeda(danfeTotalItem(i)));
      if (i.valorDescontoCentavos > 0)
        t.row(QStringLiteral("   Desconto item:"), QStringLiteral("- ") + danfeMoeda(i.valorDescontoCentavos));
      if (i.valorAcrescimoCentavos > 0)
        t.row(QStringLiteral("   Acrescimo item:"), QStringLiteral("+ ") + danfeMoeda(i.valorAcrescimoCentavos));
    } else {
      // The narrow form leaves out the product code to give the description more room.
      t.linha(numeroItem + QLatin1Char(' ') + descricao);
      t.row(QStringLiteral("  ") + qtd + QStringLiteral("x") + unit, danfeMoeda(danfeTotalItem(i)));
      if (i.valorDescontoCentavos > 0)
        t.row(QStringLiteral("  Desconto:"), QStringLiteral("- ") + danfeMoeda(i.valorDescontoCentavos));
      if (i.valorAcrescimoCentavos > 0)
        t.row(QStringLiteral("  Acrescimo:"), QStringLiteral("+ ") + danfeMoeda(i.valorAcrescimoCentavos));
    }
  }

  // F. totals
  t.regra(QLatin1Char('-'));
  // the layout counts the lines, not the quantities (2 kg of one product is one item)
  t.row(QStringLiteral("Qtd. Total de Itens:"), QString::number(d.itens.size()));
  // The totals are the amounts stored in the document; they are not summed again from the items
  // here.
  t.row(QStringLiteral("Subtotal:"), danfeMoeda(d.valorProdutosCentavos));
  if (d.valorDescontoCentavos > 0)
    t.row(QStringLiteral("Desconto:"), QStringLiteral("- ") + danfeMoeda(d.valorDescontoCentavos));
  if (d.valorFreteCentavos > 0)
    t.row(QStringLiteral("Frete:"), QStringLiteral("+ ") + danfeMoeda(d.valorFreteCentavos));
  if (d.valorOutrosCentavos > 0)
    t.row(QStringLiteral("Acrescimo:"), QStringLiteral("+ ") + danfeMoeda(d.valorOutrosCentavos));
  t.regra(QLatin1Char('='));
  t.row(QStringLiteral("VALOR A PAGAR:"), danfeMoeda(d.valorTotalCentavos));
  t.regra(QLatin1Char('='));

  // G. payments
  t.linha(QStringLiteral("FORMAS DE PAGAMENTO:"));
  // With no payment recorded, the full amount is shown as paid in cash, so the section is never
  // left blank.
  if (d.pagamentos.isEmpty()) {
    t.row(QStringLiteral("  - DINHEIRO"), danfeMoeda(d.valorTotalCentavos));
  } else {
    for (const FiscalDocumentoPagamentoModel& p : d.pagamentos)
      t.row(QStringLiteral("  - ") + _removerAcentos(p.descricaoForma.toUpper()), danfeMoeda(p.valorCentavos));
  }
  if (d.valorTrocoCentavos > 0) t.row(QStringLiteral("  Troco:"), danfeMoeda(d.valorTrocoCentavos));
  t.regra(QLatin1Char('-'));

  // H. approximate taxes
  if (tributos.totalCentavos > 0) {
    qint64 base = 0;
    // The base is the sum of the net item values, so document-level freight does not dilute the
    // percentage.
    for (const FiscalDocumentoItemModel& i : d.itens) base += danfeTotalItem(i);
    // Without items, or with items that net to nothing, the document total takes over as base. If
    // that is zero too, danfePercentual returns 0.
    if (base < 1) base = d.valorTotalCentavos;
    const QString pct = danfePercentual(tributos.totalCentavos, base);
    const QString fonte = QStringLiteral("Fonte: ") + _removerAcentos(tributos.fonte);
    if (wide) {
      t.centro(QStringLiteral("Tributos Totais Incidentes (Lei 12.741/2012)"));
      t.centro(QStringLiteral("Total Aprox: ") + danfeMoeda(tributos.totalCentavos) + QStringLiteral(" (") + pct +
               QStringLiteral("%)"));
      t.centro(QStringLiteral("Fed: ") + danfeMoeda(tributos.federalCentavos) + QStringLiteral(" | Est: ") +
               danfeMoeda(tributos.estadualCentavos) + QStringLiteral(" | Mun: ") +
               danfeMoeda(tributos.municipalCentavos));
      t.centro(fonte + QLatin1Char(' ') + _removerAcentos(tributos.chave));
    } else {
      t.centro(QStringLiteral("Trib. Incidentes (Lei 12.741)"));
      t.centro(QStringLiteral("Total: ") + danfeMoeda(tributos.totalCentavos) + QStringLiteral(" (") + pct +
               QStringLiteral("%)"));
      // The narrow form drops the municipal share and the table key, so the two parts shown can
      // add up to less than the total above them.
      t.centro(QStringLiteral("Fed: ") + danfeMoeda(tributos.federalCentavos) + QStringLiteral(" | Est: ") +
               danfeMoeda(tributos.estadualCentavos));
      t.centro(fonte);
    }
  }

  // I. tax reform
  if (d.valorIbsCentavos > 0 || d.valorCbsCentavos > 0) {
    // One positive amount is enough to open the block, and then both rows print, even if the other
    // is zero.
    t.regra(QLatin1Char('-'));
    t.centro(QStringLiteral("REFORMA TRIBUTARIA (RTC 2026)"));
    t.row(QStringLiteral("  Total IBS:"), danfeMoeda(d.valorIbsCentavos));
    t.row(QStringLiteral("  Total CBS:"), danfeMoeda(d.valorCbsCentavos));
  }

  // J. consultation and key
  t.regra(QLatin1Char('-'));
  t.centro(QStringLiteral("Consulte pela Chave de Acesso em:"));
  t.centro(urlConsulta);
  t.centro(QStringLiteral("CHAVE DE ACESSO"));
  const QString espacada = _formatarChaveEspacada(chave);
  // The split below fits only a grouped 44-character key, so validity is tested again here and an
  // invalid key goes out on one line, untouched.
  if (!caracteresChave(chave).isEmpty()) {
    // Six groups and their five spaces make 29 characters. The next line starts at index 30 to
    // skip the space at index 29, and takes the other five groups, 24 characters.
    t.centro(espacada.left(29));
    t.centro(espacada.mid(30));
  } else {
    t.centro(chave);
  }
  t.regra(QLatin1Char('-'));

  // K. consumer
  if (!docConsumidor.isEmpty()) {
    // A length of 14 is labelled CNPJ, and any other length CPF.
    t.centro(QStringLiteral("CONSUMIDOR: ") +
             (docConsumidor.size() == 14 ? QStringLiteral("CNPJ") : QStringLiteral("CPF")) + QLatin1Char(' ') +
             MaskUtils::formatarCpfCnpj(docConsumidor));
  }
  if (identificado) t.centro(_removerAcentos(nomeConsumidor.toUpper()));
  // The notice appears only when both document and name are missing. A CPF with a default name
  // such as "Consumidor Final" prints the CPF alone.
  if (docConsumidor.isEmpty() && !identificado) t.centro(QStringLiteral("CONSUMIDOR NAO IDENTIFICADO"));
  t.regra(QLatin1Char('-'));

  // L. contingency or authorisation
  if (contingencia) {
    // Contingency wins over the protocol, so a document still marked as such shows its pending
    // state and not an authorisation number.
    t.centro(QStringLiteral("EMISSAO EM CONTINGENCIA OFFLINE"));
    t.centro(QStringLiteral("Pendente de autorizacao pela SEFAZ"));
    if (d.dataEntradaContingencia)
      t.centro(QStringLiteral("Entrada: ") + DateFormatter::formatDateTime(*d.dataEntradaContingencia));
    if (const QString m = danfeAparado(d.motivoContingencia); !m.isEmpty())
      t.centroQuebrado(QStringLiteral("Motivo: ") + _removerAcentos(m));
    t.regra(QLatin1Char('-'));
  } else if (d.protocoloAutorizacao && !d.protocoloAutorizacao->isEmpty()) {
    t.centro(QStringLiteral("Protocolo de Autorizacao: ") + *d.protocoloAutorizacao);
    if (d.dataAutorizacao)
      t.centro(QStringLiteral("Data Autorizacao: ") + DateFormatter::formatDateTime(*d.dataAutorizacao));
    t.regra(QLatin1Char('-'));
  }

  // M. complementary information
  if (!complementares.isEmpty()) {
    t.centro(QStringLiteral("INFORMACOES COMPLEMENTARES"));
    for (const QString& c : complementares) t.esquerdaQuebrado(_removerAcentos(c));
    t.regra(QLatin1Char('-'));
  }

  // N. QR code
  if (!urlQr.isEmpty()) {
    t.centro(QStringLiteral("Consulta via Leitor de QR Code:"));
    // The address goes into the token as it is, without accent removal or wrapping, since any
    // changed character would change what the QR code leads to.
    t.linha(QStringLiteral("<<QRCODE_DATA:") + urlQr + QStringLiteral(">>"));
    t.regra(QLatin1Char('-'));
  }

  // O. closing message
  if (!mensagemFinal.isEmpty()) {
    t.centroQuebrado(_removerAcentos(mensagemFinal));
  } else {
    t.centro(QStringLiteral("Obrigado pela preferencia!"));
    t.centro(QStringLiteral("Volte Sempre!"));
  }

  // P. foot
  t.regra(QLatin1Char('-'));
  danfeRodape(t);
  return t.texto();
}

// Here cfg is a reference and thus present, so its fallbacks need no null test. This receipt has
// no QR code and points to a fixed portal address instead.
QString FiscalDanfeService::formatarDanfeNfeTermico(const ConfiguracaoDanfe& cfg, const FiscalDocumentoModel& d,
                                                    const EmpresaModel& e, bool wide, const QString& operadorArg,
                                                    const QString& terminalArg) const {
  DanfeTextoTermico t(wide ? 44 : 30);
  // The argument turns into an optional that holds a value even when it is an empty string;
  // danfeOperador trims it and moves on to the record.
  const QString operador = danfeOperador(operadorArg, d, &cfg);
  const QString terminal = danfeTerminal(terminalArg, d);
  QString nomeFantasia = danfeAparado(e.nomeFantasia);
  if (nomeFantasia.isEmpty()) nomeFantasia = cfg.nomeFantasia.trimmed();
  QString razao = e.razaoSocial.trimmed();
  if (razao.isEmpty()) razao = cfg.razaoSocial.trimmed();
  // nomeFantasia must be settled before this step, because the legal name borrows it when blank.
  // In that case the header shows the same name twice; the fixed text is left for when all the
  // names are blank.
  if (razao.isEmpty()) razao = nomeFantasia;
  if (razao.isEmpty()) razao = QStringLiteral("EMPRESA EMITENTE");
  const QString cnpjBruto = e.cnpj.isEmpty() ? cfg.cnpjCpf : e.cnpj;
  const QString cnpj = MaskUtils::formatarCpfCnpj(cnpjBruto);
  const QString ie =
      (e.inscricaoEstadual && !e.inscricaoEstadual->isEmpty()) ? *e.inscricaoEstadual : cfg.inscricaoEstadual;
  const QString docDest = danfeDocumentoConsumidor(d.destinatarioCpfCnpj);
  const QString nomeDest = danfeAparado(d.destinatarioNome);
  const bool identificado = danfeNomeIdentificado(nomeDest);
  const FiscalIbptResultado tributos = FiscalIbptService::instance().calcularTributosDocumento(d, e.uf);

  // A. header
  t.linha(QStringLiteral("<<LOGO_HEADER>>"));
  const bool comFantasia = !nomeFantasia.isEmpty();
  if (comFantasia)
    t.centro(QStringLiteral("<<BOLD_ON>>") + _removerAcentos(nomeFantasia.toUpper()) + QStringLiteral("<<BOLD_OFF>>"));
  const QString razaoLinha = _removerAcentos(razao.toUpper());
  // The plus signs bind tighter than the conditional, so both bold tokens belong to the second
  // branch. Bold therefore marks one line: the trade name, or the legal name when there is no
  // trade name.
  t.centro(comFantasia ? razaoLinha : QStringLiteral("<<BOLD_ON>>") + razaoLinha + QStringLiteral("<<BOLD_OFF>>"));
  if (!cnpj.isEmpty()) t.centro(QStringLiteral("CNPJ: ") + cnpj);
  if (!ie.isEmpty()) t.centro(QStringLiteral("Inscricao Estadual: ") + ie);
  t.regra(QLatin1Char('='));

  // B. title and identification
  t.reverseBanner(QStringLiteral("DANFE SIMPLIFICADO - NF-e"));
  t.centro(QStringLiteral("Documento Auxiliar da Nota Fiscal Eletronica"));
  t.centro(QStringLiteral("MOD. 55 - Serie: ") + d.serie + QStringLiteral(" - No: ") + danfeNumero9(d.numero));
  t.centro(QStringLiteral("Emissao: ") + DateFormatter::formatDateTime(d.dataEmissao));
  t.row(QStringLiteral("Operador: ") + _removerAcentos(operador), QStringLiteral("Term: ") + _removerAcentos(terminal));
  t.regra(QLatin1Char('-'));

  // C. notices
  danfeAvisosEstado(t, d, QLatin1Char('-'));

  // D. key and authorisation
  t.centro(QStringLiteral("CHAVE DE ACESSO:"));
  t.centro(QStringLiteral("<<BOLD_ON>>") + _formatarChaveEspacada(d.chaveAcesso) + QStringLiteral("<<BOLD_OFF>>"));
  t.regra(QLatin1Char('-'));
  // The protocol depends only on being present, not on the contingency state as in the NFC-e
  // receipt.
  if (d.protocoloAutorizacao && !d.protocoloAutorizacao->isEmpty()) {
    t.centro(QStringLiteral("Protocolo SEFAZ: ") + *d.protocoloAutorizacao);
    if (d.dataAutorizacao)
      t.centro(QStringLiteral("Autorizacao: ") + DateFormatter::formatDateTime(*d.dataAutorizacao));
    t.regra(QLatin1Char('-'));
  }

  // E. recipient
  t.centro(QStringLiteral("DESTINATARIO / REMETENTE"));
  // A document or a real name is enough to open this block. With a document alone, the name line
  // falls back to the word CONSUMIDOR, so a default name is not printed as if it were a customer.
  if (!docDest.isEmpty() || identificado) {
    t.linha(QStringLiteral("Cliente: ") +
            _removerAcentos(identificado ? nomeDest.toUpper() : QStringLiteral("CONSUMIDOR")));
    if (!docDest.isEmpty())
      t.linha((docDest.size() == 14 ? QStringLiteral("CNPJ") : QStringLiteral("CPF")) + QStringLiteral(": ") +
              MaskUtils::formatarCpfCnpj(docDest));
    // Address and city are separate optional lines; a missing number or state simply adds no text
    // to its line.
    if (d.destinatarioLogradouro && !d.destinatarioLogradouro->isEmpty())
      t.linha(QStringLiteral("End: ") + _removerAcentos(*d.destinatarioLogradouro) + QLatin1Char(' ') +
              d.destinatarioNumero.value_or(QString()));
    if (d.destinatarioMunicipio && !d.destinatarioMunicipio->isEmpty())
      t.linha(QStringLiteral("Cidade: ") + _removerAcentos(*d.destinatarioMunicipio) + QStringLiteral(" - ") +
              d.destinatarioUf.value_or(QString()));
  } else {
    t.centro(QStringLiteral("CONSUMIDOR NAO IDENTIFICADO"));
  }
  t.regra(QLatin1Char('-'));

  // F. items
  t.centro(QStringLiteral("ITENS DA NOTA FISCAL"));
  t.row(QStringLiteral("COD | DESC | QTD x UNIT"), QStringLiteral("TOTAL"));
  t.regra(QLatin1Char('-'));
  int n = 0;
  for (const FiscalDocumentoItemModel& i : d.itens) {
    ++n;
    // An item without a code shows its position in the list instead, so the line still starts with
    // something that tells it apart.
    const QString codigo = i.codigoProduto.isEmpty() ? QString::number(n) : i.codigoProduto;
    t.linha(codigo + QLatin1Char(' ') + _removerAcentos(i.descricao));
    // The total is net of the item's discount and surcharge, which get no rows of their own in
    // this receipt.
    t.row(QStringLiteral("  ") + CurrencyFormatter::formatQuantity(i.quantidadeComercial) + QStringLiteral(" x ") +
              danfeMoeda(i.valorUnitarioComercialCentavos),
          danfeMoeda(danfeTotalItem(i)));
  }

  // G. totals
  t.regra(QLatin1Char('-'));
  // Counts item lines, not units, as the NFC-e receipt does.
  t.row(QStringLiteral("QTD TOTAL DE ITENS:"), QString::number(d.itens.size()));
  t.row(QStringLiteral("VALOR PRODUTOS:"), danfeMoeda(d.valorProdutosCentavos));
  if (d.valorDescontoCentavos > 0)
    t.row(QStringLiteral("DESCONTO:"), QStringLiteral("- ") + danfeMoeda(d.valorDescontoCentavos));
  if (d.valorFreteCentavos > 0) t.row(QStringLiteral("FRETE:"), danfeMoeda(d.valorFreteCentavos));
  t.regra(QLatin1Char('='));
  // Each side of the row opens and closes its own large-type token, so the size does not leak into
  // the padding between them or into later lines.
  t.row(QStringLiteral("<<BIG_ON>>VALOR TOTAL DA NOTA:<<BIG_OFF>>"),
        QStringLiteral("<<BIG_ON>>") + danfeMoeda(d.valorTotalCentavos) + QStringLiteral("<<BIG_OFF>>"));
  t.regra(QLatin1Char('='));

  // H. taxes
  if (tributos.totalCentavos > 0) {
    // Same base as in the NFC-e receipt, so one document shows the same percentage on either
    // layout for the same tax total.
    qint64 base = 0;
    for (const FiscalDocumentoItemModel& i : d.itens) base += danfeTotalItem(i);
    if (base < 1) base = d.valorTotalCentavos;
    t.centro(QStringLiteral("Tributos Totais Incidentes (Lei 12.741/12):"));
    t.centro(danfeMoeda(tributos.totalCentavos) + QStringLiteral(" (") + danfePercentual(tributos.totalCentavos, base) +
             QStringLiteral("%)"));
    t.regra(QLatin1Char('-'));
  }
  if (d.valorIbsCentavos > 0 || d.valorCbsCentavos > 0) {
    t.centro(QStringLiteral("REFORMA TRIBUTARIA (RTC 2026)"));
    t.row(QStringLiteral("Total IBS:"), danfeMoeda(d.valorIbsCentavos));
    t.row(QStringLiteral("Total CBS:"), danfeMoeda(d.valorCbsCentavos));
    t.regra(QLatin1Char('-'));
  }
  if (danfeSimplesNacional(e)) {
    t.centro(QStringLiteral("Doc. emitido por ME/EPP optante pelo Simples Nacional"));
    t.centro(QStringLiteral("Nao gera direito a credito fiscal de IPI"));
  }

  // I. portal and foot
  t.regra(QLatin1Char('-'));
  t.centro(QStringLiteral("Consulta de autenticidade no portal:"));
  t.centro(QStringLiteral("www.nfe.fazenda.gov.br/portal"));
  t.regra(QLatin1Char('-'));
  // Must stay the last write, because it ends with the cut token.
  danfeRodape(t);
  return t.texto();
}
