/*
 * Builds a three-tab dialog around one service invoice. exibir first lets completar fill in the
 * records the caller did not pass, then draws the summary, the audit history and the XML from that
 * single result. The result is held by a shared pointer which the button handlers capture, because
 * they run long after exibir has returned. xmlAtivo decides which text the XML tab shows, and
 * copying and downloading ask it again, so the three agree on the current choice.
 */
#include "screens/nfse/nfse_detalhes_modal.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/audit/fiscal_audit_service.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "repositories/empresa_repository.h"
#include "repositories/nfse_dps_repository.h"
#include "repositories/nfse_repository.h"
#include "services/nfse/dps_xml_builder.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/modal_impressao_exportacao.h"

namespace {

// Text made of spaces counts as missing and gives the alternative. A value that passes is returned
// as it came, not trimmed.
QString dtOu(const std::optional<QString>& v, const QString& alternativa = QStringLiteral("—")) {
  return v && !v->trimmed().isEmpty() ? *v : alternativa;
}
QString dtOu(const QString& v, const QString& alternativa = QStringLiteral("—")) {
  return v.trimmed().isEmpty() ? alternativa : v;
}

// The label has no parent yet; the layout it is added to takes it over. Callers that pass markup
// wrap the result in rico() and escape the data they insert.
QLabel* dtRotulo(const QString& t, const QString& estilo = {}) {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  return l;
}

// The title spans both columns of row 0 and the pairs follow from row 1. An entry is bold when its
// label is found in negrito, compared as whole text, so the caller has to pass exactly the same
// string in both places.
QWidget* dtCartao(const QString& titulo, const QList<QPair<QString, QString>>& itens, const QStringList& negrito = {}) {
  auto* w = new QFrame;
  w->setObjectName(QStringLiteral("cartaoDetalhe"));
  // The selector names the object, so the border stays on the frame and is not inherited by the
  // labels inside it.
  w->setStyleSheet(QStringLiteral("#cartaoDetalhe{background:white;border:1px solid #E2E8F0;border-radius:8px;}"));
  auto* g = new QGridLayout(w);
  g->addWidget(rico(dtRotulo(QStringLiteral("<b>") + titulo.toHtmlEscaped() + QStringLiteral("</b>"))), 0, 0, 1, 2);
  int r = 1;
  for (const auto& [k, v] : itens) {
    g->addWidget(dtRotulo(k, QStringLiteral("color:#64748B;")), r, 0);
    auto* valor = dtRotulo(
        v,
        negrito.contains(k)
            ? QStringLiteral("font-weight:700;color:%1;").arg(QApplication::palette().color(QPalette::Highlight).name())
            : QString());
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The row advances here, after label and value have both used it, which keeps a pair on one
    // line.
    g->addWidget(valor, r++, 1);
  }
  return w;
}

QString dtMoeda(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

}  // namespace

// What the caller passes wins; a lookup runs just for a record that is still empty. The order
// matters: company, then the work order's records, then the NFS-e and the DPS from each other.
// Given a DPS alone, for example, the NFS-e is looked up by that DPS's id.
NfseDetalhesModal::Dados NfseDetalhesModal::completar(const std::optional<EmpresaModel>& empresa, const Opcoes& o) {
  Dados d;
  d.empresa = empresa;
  d.nfse = o.nfse;
  d.dps = o.dps;
  // A lookup that throws skips the ones after it, but what was found before is kept and returned.
  // The XML choice then stays at its default, NFSE, and xmlAtivo still falls back to a DPS if
  // there is one.
  try {
    if (!d.empresa) d.empresa = EmpresaRepository().getEmpresaPrincipal();
    const NfseRepository nfses({});
    const NfseDpsRepository dpss({});
    if (o.ordemServicoId && !o.ordemServicoId->isEmpty()) {
      if (!d.nfse) d.nfse = nfses.obterPorOrdemServico(*o.ordemServicoId);
      if (!d.dps) d.dps = dpss.obterPorOrdemServico(*o.ordemServicoId);
    }
    // The DPS that came inside the NFS-e is preferred, which spares a query; the repository is
    // asked when the NFS-e carries none.
    if (d.nfse && !d.dps) d.dps = d.nfse->dps ? d.nfse->dps : dpss.obterPorId(d.nfse->dpsId);
    if (d.dps && !d.nfse) d.nfse = nfses.obterPorDpsId(d.dps->id);
    // NFSE is chosen when there is NFS-e text to show, not merely an NFS-e record.
    d.xmlEscolha = d.nfse && !d.nfse->xmlNfse.isEmpty() ? QStringLiteral("NFSE") : QStringLiteral("DPS");
  } catch (const std::exception& e) {
    Log::info(QStringLiteral("[NfseDetalhesModal] Erro ao carregar dados complementares: ") +
              QString::fromUtf8(e.what()));
  }
  return d;
}

// The choice is a preference, not a filter. The order is the NFS-e if chosen, the signed DPS, the
// NFS-e whatever the choice, and last an XML built now from the DPS fields. With the choice DPS,
// no signed text and no NFS-e text, the result is that freshly built, unsigned XML. Empty means
// nothing could be shown, and callers test for it.
QString NfseDetalhesModal::xmlAtivo(const Dados& d, const QString& escolha) {
  if (escolha == QLatin1String("NFSE") && d.nfse && !d.nfse->xmlNfse.isEmpty()) return d.nfse->xmlNfse;
  if (d.dps && d.dps->xmlDpsAssinado && !d.dps->xmlDpsAssinado->isEmpty()) return *d.dps->xmlDpsAssinado;
  if (d.nfse && !d.nfse->xmlNfse.isEmpty()) return d.nfse->xmlNfse;
  if (d.dps) {
    try {
      return DpsXmlBuilder::construirXmlDps(*d.dps);
    } catch (const std::exception&) {
      return {};
    }
  }
  return {};
}

// Returns the dialog already opened. It deletes itself on closing, so a caller that keeps the
// pointer needs a guarded one.
AppOverlayDialog* NfseDetalhesModal::exibir(QWidget* tela, const std::optional<EmpresaModel>& empresa,
                                            const Opcoes& opcoes) {
  // Handlers below capture this shared pointer, not the reference d: the reference is a local
  // shortcut and is gone when this function returns.
  auto dados = std::make_shared<Dados>(completar(empresa, opcoes));
  const Dados& d = *dados;
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);

  // header chips and key
  const QString status = d.nfse ? d.nfse->status : d.dps ? d.dps->status : QStringLiteral("RASCUNHO");
  // The NFS-e comes before the DPS here as it does for the status. Without either, the code is 1,
  // which the chip shows as PRODUÇÃO.
  const QString ambiente = d.nfse ? d.nfse->ambiente : d.dps ? d.dps->ambiente : QStringLiteral("1");
  // Holds a text colour followed by a background declaration, because it is inserted right after
  // "color:". An authorised document gives "color:#15803D;background:#DCFCE7;" and then the rest
  // of the chip's style.
  QString cores = QStringLiteral("#475569;background:#F1F5F9");
  if (status == QLatin1String("AUTORIZADA"))
    cores = QStringLiteral("#15803D;background:#DCFCE7");
  else if (status == QLatin1String("REJEITADA") || status == QLatin1String("CANCELADA"))
    cores = QStringLiteral("#B91C1C;background:#FEE2E2");
  else if (status == QLatin1String("TRANSMITINDO"))
    cores = QStringLiteral("#B45309;background:#FEF3C7");
  auto* chips = new QHBoxLayout;
  auto* chipStatus =
      dtRotulo(status, QStringLiteral("color:%1;border-radius:6px;padding:2px 8px;font-weight:600;").arg(cores));
  chipStatus->setObjectName(QStringLiteral("chipStatus"));
  chipStatus->setWordWrap(false);
  chips->addWidget(chipStatus);
  auto* chipAmb = dtRotulo(ambiente == QLatin1String("1") ? QStringLiteral("PRODUÇÃO") : QStringLiteral("HOMOLOGAÇÃO"),
                           ambiente == QLatin1String("1")
                               ? QStringLiteral("color:#475569;background:#F1F5F9;border-radius:6px;padding:2px 8px;")
                               : QStringLiteral("color:#B45309;background:#FEF3C7;border-radius:6px;padding:2px 8px;"));
  chipAmb->setObjectName(QStringLiteral("chipAmbiente"));
  chipAmb->setWordWrap(false);
  chips->addWidget(chipAmb);
  chips->addStretch();
  v->addLayout(chips);
  // The access key exists once there is an NFS-e; before that the DPS tag identifies the document.
  // The copy button keeps its own copy of this text.
  const QString chave = d.nfse ? d.nfse->chaveAcesso : d.dps ? d.dps->dpsIdTag : QStringLiteral("Não gerada");
  auto* linhaChave = new QHBoxLayout;
  auto* chaveLabel = dtRotulo(QStringLiteral("Chave / Tag: ") + chave, QStringLiteral("font-family:monospace;"));
  chaveLabel->setObjectName(QStringLiteral("chaveTag"));
  chaveLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  linhaChave->addWidget(chaveLabel, 1);
  auto* copiarChave = AppButton::ghost(QStringLiteral("content_copy"), {}, [tela, chave] {
    QApplication::clipboard()->setText(chave);
    AppToast::info(tela, QStringLiteral("Chave copiada!"));
  });
  linhaChave->addWidget(copiarChave);
  v->addLayout(linhaChave);

  auto* abas = new QTabWidget;
  abas->setObjectName(QStringLiteral("abasDetalhesNfse"));
  abas->setUsesScrollButtons(true);

  // summary
  {
    auto* pagina = new QWidget;
    auto* pv = new QVBoxLayout(pagina);
    // The company alone does not fill a summary: without a DPS and an NFS-e the tab shows just the
    // notice.
    if (!d.dps && !d.nfse) {
      auto* nada = dtRotulo(QStringLiteral("Nenhum dado fiscal localizado para este registro."));
      nada->setObjectName(QStringLiteral("resumoVazio"));
      nada->setAlignment(Qt::AlignCenter);
      pv->addWidget(nada);
    } else {
      // A stored error message is enough to show the banner, even when the status is not
      // REJEITADA. Code and message are escaped because the label renders markup.
      if (d.dps &&
          (d.dps->status == QLatin1String("REJEITADA") || !d.dps->erroMensagem.value_or(QString()).isEmpty())) {
        auto* banner = rico(
            dtRotulo(QStringLiteral("<b>Rejeição SEFIN Nacional: ") +
                         d.dps->erroCodigo.value_or(QString()).toHtmlEscaped() + QStringLiteral("</b><br>") +
                         dtOu(d.dps->erroMensagem, QStringLiteral("DPS não autorizada pela SEFIN.")).toHtmlEscaped(),
                     QStringLiteral(
                         "background:#FEF2F2;border:1px solid #FECACA;color:#B91C1C;border-radius:8px;padding:8px;")));
        banner->setObjectName(QStringLiteral("bannerRejeicao"));
        pv->addWidget(banner);
      }
      const std::optional<NfseDpsModel>& p = d.dps;
      const std::optional<EmpresaModel>& e = d.empresa;
      auto* h = new QHBoxLayout;
      // For name, document and municipality, the value declared on the DPS is preferred. If it is
      // blank the company record is used, and then a dash.
      h->addWidget(dtCartao(
          QStringLiteral("Prestador do Serviço"),
          {{QStringLiteral("Razão Social"), p ? dtOu(p->prestadorRazao, e ? dtOu(e->razaoSocial) : QStringLiteral("—"))
                                            : e ? dtOu(e->razaoSocial)
                                                : QStringLiteral("—")},
           {QStringLiteral("CNPJ / CPF"),
            DocumentFormatter::formatCpfCnpj(p   ? dtOu(p->prestadorCnpjCpf, e ? dtOu(e->cnpj) : QStringLiteral("—"))
                                               : e ? dtOu(e->cnpj)
                                                 : QStringLiteral("—"))},
           {QStringLiteral("Inscrição Municipal"), p && p->prestadorIm ? dtOu(p->prestadorIm)
                                                   : e                 ? dtOu(e->inscricaoMunicipal)
                                                                       : QStringLiteral("—")},
           {QStringLiteral("Município IBGE"),
            p   ? dtOu(p->prestadorMunicipioIbge, e ? dtOu(e->codigoMunicipioIbge) : QStringLiteral("—"))
              : e ? dtOu(e->codigoMunicipioIbge)
                : QStringLiteral("—")}}));
      // These values come from the DPS alone. A missing or empty document reads "Consumidor
      // Final", the other gaps a dash.
      h->addWidget(dtCartao(QStringLiteral("Tomador do Serviço"),
                            {{QStringLiteral("Nome / Razão"), p ? dtOu(p->tomadorRazao) : QStringLiteral("—")},
                             {QStringLiteral("Documento"), p && p->tomadorCnpjCpf && !p->tomadorCnpjCpf->isEmpty()
                                                               ? DocumentFormatter::formatCpfCnpj(*p->tomadorCnpjCpf)
                                                               : QStringLiteral("Consumidor Final")},
                             {QStringLiteral("Telefone"), p ? dtOu(p->tomadorTelefone) : QStringLiteral("—")},
                             {QStringLiteral("E-mail"), p ? dtOu(p->tomadorEmail) : QStringLiteral("—")}}));
      pv->addLayout(h);
      pv->addWidget(dtCartao(
          QStringLiteral("Discriminação do Serviço"),
          {{QStringLiteral("Código Tributação Nacional (cTribNac)"),
            p ? dtOu(p->codigoTributacaoNacional) : QStringLiteral("—")},
           {QStringLiteral("Município de Prestação"), p ? dtOu(p->municipioPrestacaoIbge) : QStringLiteral("—")},
           {QStringLiteral("Descrição:"), p ? dtOu(p->discriminacaoServico) : QStringLiteral("—")}},
          {QStringLiteral("Código Tributação Nacional (cTribNac)")}));
      const qint64 bruto = p ? p->valorServicoCentavos : 0;
      // A stored net value of zero counts as not filled in and the gross value is shown instead.
      // With a gross of 15000 centavos, a net of 0 shows 150,00 and a net of 14250 shows 142,50.
      const qint64 liquido = p && p->valorLiquidoCentavos > 0 ? p->valorLiquidoCentavos : bruto;
      // The label serves as the row's key and again in the bold list below, so the bold follows
      // whichever wording is chosen.
      const QString rotuloIss = p && p->issRetido ? QStringLiteral("ISS Retido") : QStringLiteral("ISS Devido");
      QList<QPair<QString, QString>> valores{
          {QStringLiteral("Valor Bruto do Serviço"), dtMoeda(bruto)},
          {QStringLiteral("Alíquota ISS"),
           MaskUtils::formatarQuantidade(p ? p->aliquotaIss : 0.0, 2) + QStringLiteral("%")},
          {rotuloIss, dtMoeda(p ? p->valorIssCentavos : 0)}};
      // each federal withholding the DPS carries is shown with the net value it explains
      if (p) {
        const QList<QPair<QString, qint64>> ret{{QStringLiteral("Retenção PIS"), p->valorRetPisCentavos},
                                                {QStringLiteral("Retenção COFINS"), p->valorRetCofinsCentavos},
                                                {QStringLiteral("Retenção INSS"), p->valorRetInssCentavos},
                                                {QStringLiteral("Retenção IR"), p->valorRetIrCentavos},
                                                {QStringLiteral("Retenção CSLL"), p->valorRetCsllCentavos}};
        // A withholding of zero adds no row, so a DPS without any goes straight from the ISS to
        // the net value.
        for (const auto& [k, c] : ret)
          if (c > 0) valores.append({k, dtMoeda(c)});
      }
      // Appended after the withholdings so that the card reads from gross, through what is taken
      // off, to net.
      valores.append({QStringLiteral("Valor Líquido"), dtMoeda(liquido)});
      pv->addWidget(
          dtCartao(QStringLiteral("Valores & Apuração do ISS"), valores, {rotuloIss, QStringLiteral("Valor Líquido")}));
    }
    pv->addStretch();
    auto* s = new QScrollArea;
    // The page follows the width of the scroll area, which lets its labels wrap instead of being
    // cut off at the side.
    s->setWidgetResizable(true);
    s->setWidget(pagina);
    abas->addTab(s, QStringLiteral("Resumo"));
  }

  // history
  {
    auto* pagina = new QWidget;
    auto* pv = new QVBoxLayout(pagina);
    const QString empresaId = d.empresa ? d.empresa->id
                              : d.nfse  ? d.nfse->empresaId
                              : d.dps   ? d.dps->empresaId
                                        : QString();
    // Events of one document may be filed under the work order, the record ids, the DPS tag or the
    // access key, so the history is asked for with all those known. Blank ones are left out.
    QStringList ids;
    const auto junta = [&ids](const QString& t) {
      if (!t.isEmpty()) ids << t;
    };
    junta(opcoes.ordemServicoId.value_or(QString()));
    if (d.dps) {
      junta(d.dps->id);
      junta(d.dps->dpsIdTag);
    }
    if (d.nfse) {
      junta(d.nfse->id);
      junta(d.nfse->chaveAcesso);
    }
    QList<AuditoriaFiscalModel> historico;
    if (!ids.isEmpty()) {
      // A history that cannot be read does not stop the modal: the error is logged and the tab
      // shows the same notice as for an empty list.
      try {
        historico = FiscalAuditService::instance().listarHistoricoDeEntidades(empresaId, ids);
      } catch (const std::exception& e) {
        Log::info(QStringLiteral("[NfseDetalhesModal] Histórico não lido: ") + QString::fromUtf8(e.what()));
      }
    }
    if (historico.isEmpty()) {
      auto* nada = dtRotulo(QStringLiteral("Nenhum log ou registro de transmissão encontrado para este documento."));
      nada->setObjectName(QStringLiteral("historicoVazio"));
      nada->setAlignment(Qt::AlignCenter);
      pv->addWidget(nada);
    }
    for (const AuditoriaFiscalModel& a : historico) {
      const QString r = a.resultado;
      // FALHA, or a result containing ERRO or REJEIC, is red; ALERTA and INFO are amber; anything
      // else is green. ERRO_SCHEMA is therefore red without being listed.
      const QString cor =
          r == QLatin1String("FALHA") || r.contains(QStringLiteral("ERRO")) || r.contains(QStringLiteral("REJEIC"))
              ? QStringLiteral("#DC2626")
          : r == QLatin1String("ALERTA") || r == QLatin1String("INFO") ? QStringLiteral("#D97706")
                                                                       : QStringLiteral("#16A34A");
      // The four values are filled in by one arg() call, so a percent sign followed by a digit
      // inside the data is not taken for a placeholder. The colour is used twice, for the dot and
      // the operation.
      auto* linha = rico(dtRotulo(QStringLiteral("<span style='color:%1'>●</span> <b style='color:%1'>%2</b> [%3] — %4")
                                      .arg(cor, a.operacao.toHtmlEscaped(), r.toHtmlEscaped(),
                                           a.criadoEm.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))));
      linha->setObjectName(QStringLiteral("historicoLinha"));
      pv->addWidget(linha);
      if (a.detalhes && !a.detalhes->isEmpty()) {
        auto* det = dtRotulo(a.detalhes->toHtmlEscaped(),
                             QStringLiteral("font-family:monospace;font-size:11px;background:#F8FAFC;padding:4px;"));
        det->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pv->addWidget(det);
      }
    }
    pv->addStretch();
    auto* s = new QScrollArea;
    s->setWidgetResizable(true);
    s->setWidget(pagina);
    // The doubled ampersand shows as one; a single one would be read as the mark of a keyboard
    // shortcut.
    abas->addTab(s, QStringLiteral("Histórico && Logs"));
  }

  // XML
  auto escolha = std::make_shared<QString>(d.xmlEscolha);
  auto* xmlTexto = dtRotulo({}, QStringLiteral("font-family:monospace;font-size:11px;"));
  xmlTexto->setObjectName(QStringLiteral("xmlDetalhe"));
  // Plain text makes the label show the XML tags as written instead of interpreting them as
  // markup.
  xmlTexto->setTextFormat(Qt::PlainText);
  xmlTexto->setTextInteractionFlags(Qt::TextSelectableByMouse);
  xmlTexto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The text is worked out again on each call from the shared choice. The segment buttons change
  // that choice, so copying and downloading follow the switch too.
  const auto mostrarXml = [dados, escolha, xmlTexto] {
    const QString x = xmlAtivo(*dados, *escolha);
    xmlTexto->setText(x.isEmpty() ? QStringLiteral("Conteúdo XML não disponível para este documento.") : x);
  };
  const auto copiarXml = [tela, dados, escolha] {
    const QString x = xmlAtivo(*dados, *escolha);
    if (x.isEmpty()) {
      AppToast::warning(tela, QStringLiteral("Nenhum conteúdo XML disponível para copiar."));
      return;
    }
    QApplication::clipboard()->setText(x);
    AppToast::info(tela, *escolha == QLatin1String("NFSE")
                             ? QStringLiteral("XML oficial da NFS-e copiado para a área de transferência!")
                             : QStringLiteral("XML assinado da DPS copiado para a área de transferência!"));
  };
  const auto baixarXml = [tela, dados, escolha] {
    const QString x = xmlAtivo(*dados, *escolha);
    if (x.isEmpty()) {
      AppToast::warning(tela, QStringLiteral("Nenhum conteúdo XML disponível para exportar."));
      return;
    }
    const Dados& dd = *dados;
    const qint64 numero = dd.nfse ? dd.nfse->numeroNfse : dd.dps ? dd.dps->numero : 0;
    const QString ident = dd.nfse ? dd.nfse->chaveAcesso : dd.dps ? dd.dps->dpsIdTag : QStringLiteral("documento");
    // The prefix follows the choice, while number and identifier come from the NFS-e whenever
    // there is one. Choosing the DPS of NFS-e 42 with key K suggests DPS_42_K.xml.
    const QString nome = (*escolha == QLatin1String("NFSE") ? QStringLiteral("NFSe_") : QStringLiteral("DPS_")) +
                         QString::number(numero) + QLatin1Char('_') + ident + QStringLiteral(".xml");
    const auto caminho =
        SeletorArquivos::salvarArquivo(QStringLiteral("Exportar XML"), nome, {}, QStringLiteral("xml"));
    // No path means the operator cancelled, which ends the action without a message.
    if (!caminho) return;
    QFile f(*caminho);
    const QByteArray bytes = x.toUtf8();
    // The count is compared in UTF-8 bytes, not characters, since accented letters take more than
    // one. The flush brings out a full disk here, before success is announced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
      AppToast::error(tela, QStringLiteral("Falha ao exportar arquivo XML: ") + f.errorString());
      return;
    }
    f.close();
    AppToast::success(tela, QStringLiteral("XML exportado com sucesso em: ") + QDir::toNativeSeparators(*caminho));
  };
  {
    auto* pagina = new QWidget;
    auto* pv = new QVBoxLayout(pagina);
    auto* topo = new QHBoxLayout;
    // The two segment buttons need both texts. With one of them missing there is nothing to
    // switch, and a heading is shown in their place.
    const bool ambos =
        d.nfse && !d.nfse->xmlNfse.isEmpty() && d.dps && d.dps->xmlDpsAssinado && !d.dps->xmlDpsAssinado->isEmpty();
    if (ambos) {
      auto* a = AppButton::secondary(QStringLiteral("NFS-e Autorizada"), {});
      auto* b = AppButton::secondary(QStringLiteral("DPS Assinada (Envio)"), {});
      a->setObjectName(QStringLiteral("segmentoNfse"));
      b->setObjectName(QStringLiteral("segmentoDps"));
      a->setOnPressed([escolha, mostrarXml] {
        *escolha = QStringLiteral("NFSE");
        mostrarXml();
      });
      b->setOnPressed([escolha, mostrarXml] {
        *escolha = QStringLiteral("DPS");
        mostrarXml();
      });
      topo->addWidget(a);
      topo->addWidget(b);
    } else {
      topo->addWidget(rico(dtRotulo(*escolha == QLatin1String("NFSE") ? QStringLiteral("<b>XML da NFS-e Autorizada</b>")
                                                                      : QStringLiteral("<b>XML da DPS Assinada</b>"))));
    }
    topo->addStretch();
    topo->addWidget(AppButton::secondary(QStringLiteral("Copiar XML"), copiarXml));
    topo->addWidget(AppButton::secondary(QStringLiteral("Download XML"), baixarXml));
    pv->addLayout(topo);
    auto* s = new QScrollArea;
    s->setWidgetResizable(true);
    s->setWidget(xmlTexto);
    pv->addWidget(s, 1);
    abas->addTab(pagina, QStringLiteral("XML SEFIN / DPS"));
  }
  // The label was created empty, so it has to be filled once before the dialog opens; later calls
  // come from the segment buttons.
  mostrarXml();
  // Tabs are numbered in the order they were added: 0 summary, 1 history, 2 XML. A request of 7
  // opens the XML and one of -1 the summary.
  abas->setCurrentIndex(std::clamp(opcoes.initialTabIndex, 0, 2));
  v->addWidget(abas, 1);

  QList<QWidget*> acoes;
  if (d.nfse && d.nfse->status == QLatin1String("AUTORIZADA")) {
    auto* danfse = AppButton::secondary(QStringLiteral("Visualizar DANFSe"), [tela, dados] {
      const Dados& dd = *dados;
      // Without a company record the press does nothing, since the printed document needs the DPS,
      // the company and the NFS-e together.
      if (!dd.nfse || !dd.empresa) return;
      try {
        std::optional<NfseDpsModel> dps = dd.dps;
        // completar may have ended early without the DPS, so it is looked up once more at the
        // moment of printing. If it is still missing, the throw below leads to the same error
        // message as a failed print.
        if (!dps && !dd.nfse->dpsId.isEmpty()) dps = NfseDpsRepository({}).obterPorId(dd.nfse->dpsId);
        if (!dps) throw std::runtime_error("Dados da DPS vinculada não encontrados para impressão.");
        ModalImpressaoExportacao::abrirParaNfse(tela, *dps, *dd.empresa, *dd.nfse);
      } catch (const std::exception& e) {
        AppToast::error(tela, QStringLiteral("Erro ao imprimir/visualizar DANFSe: ") + QString::fromUtf8(e.what()));
      }
    });
    danfse->setObjectName(QStringLiteral("visualizarDanfse"));
    danfse->setIconName(QStringLiteral("picture_as_pdf"));
    acoes << danfse;
  }
  // These are the same handlers as in the XML tab, so they act on whichever XML is selected there.
  acoes << AppButton::secondary(QStringLiteral("Download XML"), baixarXml)
        << AppButton::secondary(QStringLiteral("Copiar XML"), copiarXml);
  auto* fechar = AppButton::primary(QStringLiteral("Fechar"), {});
  acoes << fechar;
  AppDialog::Options o;
  o.actions = acoes;
  o.maxWidth = 1050;
  const QString titulo = d.nfse  ? QStringLiteral("NFS-e Nº %1").arg(d.nfse->numeroNfse)
                         : d.dps ? QStringLiteral("DPS Nº %1").arg(d.dps->numero)
                                 : QStringLiteral("Documento Fiscal");
  auto* dialogo = new AppDialog(tela ? tela->window() : nullptr, titulo, conteudo, o);
  dialogo->setObjectName(QStringLiteral("nfseDetalhesModal"));
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  // The content follows the window within limits, less a margin for the dialog's frame. A window
  // of 1200 by 800 gives 900 - 48 = 852 wide and 680 - 160 = 520 high. Without a screen no minimum
  // is set.
  if (QWidget* janela = tela ? tela->window() : nullptr)
    conteudo->setMinimumSize(std::clamp(janela->width() * 3 / 4, 700, 1050) - 48,
                             std::clamp(janela->height() * 85 / 100, 520, 780) - 160);
  // The close button was made before the dialog existed, so its handler is attached now. The
  // guarded pointer turns a press after deletion into nothing.
  QPointer<AppDialog> dp(dialogo);
  fechar->setOnPressed([dp] {
    if (dp) dp->accept();
  });
  dialogo->openOver();
  return dialogo;
}
