// The print and export dialog for the DANFE of an NF-e or NFC-e and the DANFSe of an NFS-e:
// validity notice, QR code, no spreadsheet, and their own PDF and A4 actions.
#include "widgets/impressao/modal_impressao_exportacao.h"

#include <QDir>
#include <QStandardPaths>

#include "core/audit/audit_context.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "repositories/configuracao_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "services/fiscal/danfe/fiscal_danfe_service.h"
#include "services/fiscal/danfe/nfse_danfse_service.h"
#include "services/fiscal/fiscal_ibpt_service.h"
#include "services/printing/documento_impressao_apoio.h"
#include "services/printing/export_service.h"
#include "services/printing/impressao_service.h"

namespace {

// Every amount in this file is an integer count of centavos, so sums are exact and text is made
// only here, at the point of display.
QString moedaDanfe(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// Carries over the shop's identity and the receipt message only. The paper size is not among these
// fields, which is why callers work out the receipt width separately and pass it as its own
// argument.
ConfiguracaoDanfe configuracaoDanfe(const ConfiguracaoImpressao& c) {
  ConfiguracaoDanfe d;
  d.nomeFantasia = c.nomeFantasia;
  d.razaoSocial = c.razaoSocial;
  d.nomeEstabelecimento = c.nomeEstabelecimento;
  d.cnpjCpf = c.cnpjCpf;
  d.inscricaoEstadual = c.inscricaoEstadual;
  d.endereco = c.endereco;
  d.telefone = c.telefone;
  d.mensagemComprovante = c.mensagemComprovante;
  return d;
}

// Decides between the wide and the narrow receipt. The paper name is asked first; only when it
// holds none of the three marks does the fiscal layout count, and a missing fiscal configuration
// then means wide. So a paper named "58mm" gives the narrow receipt only together with the layout
// PADRAO_58MM.
bool layoutLargo(const QString& papel, const std::optional<EmpresaFiscalConfigModel>& fiscal) {
  if (papel.contains(QLatin1String("80mm")) || papel.contains(QLatin1String("A4")) ||
      papel.contains(QLatin1String("A5")))
    return true;
  return !fiscal || fiscal->layoutDanfeNfce != QLatin1String("PADRAO_58MM");
}

// The DANFE's PDF bytes: the NF-e's own A4, or the DANFE NFC-e itself (QR code, key,
// consultation address, contingency and homologation wording, payments), never a listing.
QByteArray bytesDanfe(const FiscalDocumentoModel& doc, const EmpresaModel& empresa,
                      const std::optional<EmpresaFiscalConfigModel>& fiscal, const ConfiguracaoImpressao& config,
                      const QString& operador, const QString& terminal, const DocumentoImpressao&) {
  const ConfiguracaoDanfe cfg = configuracaoDanfe(config);
  if (doc.isNfe())
    return FiscalDanfeService::instance().gerarDanfeNfeA4Pdf(cfg, doc, empresa, fiscal, operador, terminal);
  // The NFC-e call takes the settings by address, so `cfg` has to stay a named local that lives
  // until the call returns; the NF-e call above takes the same object directly.
  return FiscalDanfeService::instance().gerarDanfeNfcePdf(doc, empresa, fiscal, &cfg, operador, terminal);
}

}  // namespace

// Fills the document in one pass: thermal text, item table, totals, notices, offered options, QR
// content, and last the two actions. The actions capture values worked out earlier, such as the
// file name and the terminal, so they have to come after them. The opener calls this on the
// worker, so it must not touch widgets.
DocumentoImpressao ModalImpressaoExportacao::construirDocumentoFiscal(
    const FiscalDocumentoModel& doc, const EmpresaModel& empresa, const std::optional<EmpresaFiscalConfigModel>& fiscal,
    std::optional<TipoOpcaoImpressao> opcaoInicial, const ConfiguracaoImpressao& config, const QString& operador) {
  DocumentoImpressao d;
  // Taken from the document once and reused for the thermal text, the totals and the PDF, so the
  // three show the same terminal.
  const QString terminal = FiscalDanfeService::terminalDoDocumento(doc);
  const bool nfe = doc.modelo == QLatin1String("55");
  const QString tipo = nfe ? QStringLiteral("NF-e") : QStringLiteral("NFC-e");
  // Pads to nine digits, so 123 becomes 000000123; a longer number is kept whole. Title, totals
  // and file name all use this text.
  const QString numero = QString::number(doc.numero).rightJustified(9, QLatin1Char('0'));
  // Affects the thermal text only; the PDF made for A4, PDF and e-mail does not receive it.
  const bool largo = layoutLargo(config.tamanhoPapel, fiscal);
  const ConfiguracaoDanfe cfgDanfe = configuracaoDanfe(config);
  d.textoTermico =
      nfe ? FiscalDanfeService::instance().formatarDanfeNfeTermico(cfgDanfe, doc, empresa, largo, operador, terminal)
          : FiscalDanfeService::instance().formatarDanfeNfceTermico(doc, empresa, fiscal, largo, &cfgDanfe, operador,
                                                                    terminal);
  // The cells of each row below follow this order, so a column added or moved here needs the same
  // change in the loop.
  d.colunas = {QStringLiteral("Item"), QStringLiteral("Código"),   QStringLiteral("Descrição"),
               QStringLiteral("Qtd"),  QStringLiteral("Unitário"), QStringLiteral("Total")};
  // The row total is gross plus surcharge minus discount, in centavos: 1000 + 50 - 100 gives 950.
  // The unit price is shown as stored, so quantity times unit price need not equal the total. Item
  // 3 is numbered 03, and an empty product code becomes a dash.
  for (const FiscalDocumentoItemModel& i : doc.itens)
    d.linhas << QStringList{QString::number(i.numeroItem).rightJustified(2, QLatin1Char('0')),
                            i.codigoProduto.isEmpty() ? QStringLiteral("-") : i.codigoProduto,
                            i.descricao,
                            CurrencyFormatter::formatQuantity(i.quantidadeComercial),
                            moedaDanfe(i.valorUnitarioComercialCentavos),
                            moedaDanfe(i.valorTotalBrutoCentavos + i.valorAcrescimoCentavos - i.valorDescontoCentavos)};
  // The tax estimate depends on the issuer's state as well as on the document, hence `empresa.uf`.
  // Its total and its source are both shown further down.
  const auto tributos = FiscalIbptService::instance().calcularTributosDocumento(doc, empresa.uf);
  QString status = StatusDocumentoFiscalTexto::nome(doc.statusFiscal).toUpper();
  d.resumoTotais = {{QStringLiteral("Documento"), tipo + QStringLiteral(" nº ") + numero},
                    {QStringLiteral("Série"), doc.serie.rightJustified(3, QLatin1Char('0'))},
                    {QStringLiteral("Chave de Acesso"), doc.chaveAcesso},
                    {QStringLiteral("Data de Emissão"), DateFormatter::formatDateTime(doc.dataEmissao)},
                    {QStringLiteral("Status"), status}};
  // A document without authorization has no protocol to show; testing for an empty text too avoids
  // a row with a label and no value.
  if (doc.protocoloAutorizacao && !doc.protocoloAutorizacao->isEmpty())
    d.resumoTotais.append({QStringLiteral("Protocolo"), *doc.protocoloAutorizacao});
  d.resumoTotais.append({QStringLiteral("Operador"), operador});
  d.resumoTotais.append({QStringLiteral("Terminal"), terminal});
  d.resumoTotais.append({QStringLiteral("Qtd. Itens"), QString::number(doc.itens.size())});
  d.resumoTotais.append({QStringLiteral("Total Produtos"), moedaDanfe(doc.valorProdutosCentavos)});
  // The discount is stored as a positive amount, so the minus sign is added as text here. A zero
  // discount gets no row.
  if (doc.valorDescontoCentavos > 0)
    d.resumoTotais.append({QStringLiteral("Desconto"), QStringLiteral("- ") + moedaDanfe(doc.valorDescontoCentavos)});
  d.resumoTotais.append({QStringLiteral("VALOR TOTAL"), moedaDanfe(doc.valorTotalCentavos)});
  // The share is taken over the document's final total: 1250 centavos of tax on 10000 shows as
  // 12.50%. A total of zero gives 0% instead of a division by zero, and with no tax estimate the
  // whole row is left out.
  if (tributos.totalCentavos > 0) {
    const double pct =
        doc.valorTotalCentavos > 0 ? 100.0 * double(tributos.totalCentavos) / double(doc.valorTotalCentavos) : 0;
    d.resumoTotais.append({QStringLiteral("Tributos Aprox. (Lei 12.741)"),
                           moedaDanfe(tributos.totalCentavos) + QStringLiteral(" (") + QString::number(pct, 'f', 2) +
                               QStringLiteral("%) - Fonte: ") + tributos.fonte});
  }
  // These three flags drive both the subtitle and the notice. Contingency is tested first in each,
  // so a contingency document issued in homologation shows the contingency wording.
  const bool contingencia = doc.isContingencia();
  const bool homologacao = doc.ambiente == QLatin1String("HOMOLOGACAO");
  const bool autorizado = doc.statusFiscal == StatusDocumentoFiscal::autorizado;
  if (contingencia)
    d.subtitulo = QStringLiteral("Atenção: ") + tipo +
                  QStringLiteral(" emitida em Contingência Offline (Pendente de autorização pela SEFAZ).");
  else if (homologacao)
    d.subtitulo = QStringLiteral("Atenção: Documento emitido em Homologação (Sem valor fiscal).");
  else if (nfe)
    d.subtitulo = QStringLiteral("Documento Auxiliar da Nota Fiscal Eletrônica (DANFE NF-e).");
  else
    d.subtitulo = QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica (DANFE NFC-e).");
  // An authorized document outside homologation and contingency leaves `aviso` unset, which is the
  // normal case without a notice. Any status other than authorized, unless in contingency, falls
  // to the last branch and is announced as having no fiscal value.
  if (contingencia) {
    d.aviso = QStringLiteral("DANFE EMITIDO EM CONTINGÊNCIA — PENDENTE DE AUTORIZAÇÃO PELA SEFAZ");
  } else if (autorizado) {
    if (homologacao) d.aviso = QStringLiteral("DOCUMENTO EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO — SEM VALOR FISCAL");
  } else {
    // `xmotivo` is used only when the rejection message has no value. The reason goes on a second
    // line of the notice, and an empty one adds nothing.
    const QString motivo = doc.mensagemRejeicao ? *doc.mensagemRejeicao : doc.xmotivo.value_or(QString());
    d.aviso = QStringLiteral("DOCUMENTO NÃO AUTORIZADO PELA SEFAZ — SEM VALOR FISCAL");
    if (!motivo.isEmpty()) *d.aviso += QStringLiteral("\nMotivo: ") + motivo;
  }
  // Critical is narrower than having a notice: an authorized homologation document and a
  // contingency one both show a notice but are not critical.
  d.avisoCritico = !autorizado && !contingencia;
  // A choice made by the caller wins over the default for the document's model.
  d.opcaoInicial = opcaoInicial.value_or(nfe ? TipoOpcaoImpressao::a4 : TipoOpcaoImpressao::termica);
  d.opcoesDisponiveis = QList<TipoOpcaoImpressao>{TipoOpcaoImpressao::termica, TipoOpcaoImpressao::a4,
                                                  TipoOpcaoImpressao::pdf, TipoOpcaoImpressao::email};
  // The consultation URL is preferred and the access key is the fallback. With neither, the field
  // stays unset rather than holding an empty text.
  if (doc.qrcodeUrl && !doc.qrcodeUrl->isEmpty())
    d.qrCodeConteudo = doc.qrcodeUrl;
  else if (!doc.chaveAcesso.isEmpty())
    d.qrCodeConteudo = doc.chaveAcesso;
  d.titulo = QStringLiteral("DANFE ") + tipo + QStringLiteral(" nº ") + numero;
  // Lower case applies to the type only, giving for example danfe_nfc-e_000000123. There is no
  // extension here, because each action adds its own ending.
  d.nomeArquivo = QStringLiteral("danfe_") + tipo.toLower() + QLatin1Char('_') + numero;
  d.clienteNome = doc.destinatarioNome;

  // the two actions keep their own copies of the records; each run makes the PDF anew
  DocumentoImpressao tabela;
  tabela.titulo = d.titulo;
  tabela.nomeArquivo = d.nomeArquivo;
  tabela.colunas = d.colunas;
  tabela.linhas = d.linhas;
  tabela.resumoTotais = d.resumoTotais;
  const QString base = d.nomeArquivo;
  // Captures by value because it runs later, after this function's arguments are gone. An empty
  // result and an exception both come out as no file; only the exception is logged.
  d.gerarPdf = [doc, empresa, fiscal, config, operador, terminal, tabela, base]() -> std::optional<QString> {
    try {
      const QByteArray bytes = bytesDanfe(doc, empresa, fiscal, config, operador, terminal, tabela);
      if (bytes.isEmpty()) return std::nullopt;
      // The local time down to the second keeps the PDFs of separate runs apart, so a later export
      // does not take the name of an earlier one.
      const QString nome = base + QLatin1Char('_') +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                           QStringLiteral(".pdf");
      return PrintLayoutService::salvarPdf(bytes, nome);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[MODAL_IMPRESSAO] Erro ao salvar PDF do DANFE: ") + QString::fromUtf8(e.what()));
      return std::nullopt;
    }
  };
  // Reaches paper through a file: the PDF is written to the temporary folder and then opened. True
  // means that bytes were made and neither step threw, not that a page came out. Exceptions end
  // here as false, since this runs on a worker.
  d.imprimirA4 = [doc, empresa, fiscal, config, operador, terminal, tabela, base](const QString&, int) {
    try {
      const QByteArray bytes = bytesDanfe(doc, empresa, fiscal, config, operador, terminal, tabela);
      if (bytes.isEmpty()) return false;
      // Unlike the exported PDF, this name has no time in it, so printing the same document again
      // reuses one temporary path instead of adding files.
      const QString caminho =
          QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(base + QStringLiteral(".pdf"));
      // The file has to be written before it is opened, as the opener gets only the path.
      gravarArquivoImpressao(caminho, bytes);
      ExportService::abrirArquivo(caminho);
      return true;
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[MODAL_IMPRESSAO] Erro ao imprimir A4 do DANFE: ") + QString::fromUtf8(e.what()));
      return false;
    }
  };
  return d;
}

// Works in three steps: settings and operator are read on the calling thread, the worker checks
// the right and builds the document, and the callback opens the dialog or reports the error. The
// worker gets copies, so the caller's records may go away once this returns.
void ModalImpressaoExportacao::abrirParaDocumentoFiscal(QWidget* tela, const FiscalDocumentoModel& documento,
                                                        const EmpresaModel& empresa,
                                                        std::optional<Reimpressao> reimpressao,
                                                        const std::optional<EmpresaFiscalConfigModel>& fiscalConfig,
                                                        std::optional<TipoOpcaoImpressao> opcaoInicial) {
  if (!tela) return;
  const ConfiguracaoImpressao config = ImpressaoService::instance().configuracaoAtual();
  const AuditContext sessao = AuditContext::current();
  // The operator is the logged-in user when the session has both an id and a name. Otherwise the
  // user id stored in the document is shown as it is, and a fixed label is the last resort, so the
  // text is never empty.
  QString operador;
  if (sessao.usuarioId() && !sessao.usuarioNome().isEmpty())
    operador = sessao.usuarioNome();
  else if (documento.usuarioId && !documento.usuarioId->isEmpty())
    operador = *documento.usuarioId;
  else
    operador = QStringLiteral("Administrador");
  runInBackground<DocumentoImpressao>(
      tela,
      [documento, empresa, reimpressao, fiscalConfig, opcaoInicial, config, operador] {
        // Comes before any reading or building: an exception here skips the rest and reaches the
        // callback as `erro`, where a refusal is told apart from other failures. A first print
        // comes without `reimpressao` and is not checked.
        if (reimpressao) Reimpressoes::exigir(*reimpressao);
        // The caller's configuration wins, and the database is read only when none was given. A
        // failed read is logged and leaves `fiscal` empty, so the DANFE is still built; the width
        // choice then treats the missing record as wide.
        std::optional<EmpresaFiscalConfigModel> fiscal = fiscalConfig;
        if (!fiscal) {
          try {
            fiscal = FiscalConfigRepository().getPorEmpresaId(empresa.id);
          } catch (const std::exception& e) {
            Log::warn(QStringLiteral("[MODAL_IMPRESSAO] Configuração fiscal não lida: ") + QString::fromUtf8(e.what()));
          }
        }
        DocumentoImpressao d = construirDocumentoFiscal(documento, empresa, fiscal, opcaoInicial, config, operador);
        // Looked up here and not in the builder, which stays free of database access. It is
        // outside the inner try, so an exception from it stops the preparation and is shown as an
        // error.
        if (documento.destinatarioCpfCnpj && !documento.destinatarioCpfCnpj->isEmpty())
          d.emailDestinatario = DocumentoImpressaoApoio::emailPorDocumento(*documento.destinatarioCpfCnpj);
        return d;
      },
      [tela = QPointer<QWidget>(tela)](DocumentoImpressao d, std::exception_ptr erro) {
        // The screen may have been closed while the worker ran: the QPointer is null once the
        // widget is destroyed, and a hidden screen counts as gone too. This test precedes the
        // error branch, so an error is not shown then either.
        if (!tela || !tela->isVisible()) return;
        if (erro) {
          // The refusal has to be tried first; when it returns true the user has already been
          // told, and the general toast would be a second message for the same event.
          if (ModalImpressaoExportacao::mostrarRecusa(tela, erro)) return;
          const QString msg = describeException(erro);
          AppToast::error(tela, QStringLiteral("Não foi possível preparar o DANFE: ") + msg, msg);
          return;
        }
        ModalImpressaoExportacao::abrir(tela, std::move(d));
      });
}

namespace {

// The stored DANFSe, or one made now (never stored from here).
QByteArray bytesDanfse(const NfseDpsModel& dps, const EmpresaModel& empresa, const NfseModel& nfse,
                       const ConfiguracaoDanfse& cfg) {
  // A stored PDF is returned unchanged, so the settings in `cfg` matter only when a new one is
  // made. A stored but empty value counts as none.
  if (nfse.danfsePdf && !nfse.danfsePdf->isEmpty()) return *nfse.danfsePdf;
  return NFSeDanfseService::instance().gerarDanfsePdf(dps, empresa, nfse, cfg);
}

}  // namespace

// Follows the same course as the DANFE builder, but takes no operator or terminal, and the service
// values come from the DPS while number, key, status and issue date come from the NFS-e.
DocumentoImpressao ModalImpressaoExportacao::construirNfse(const NfseDpsModel& dps, const EmpresaModel& empresa,
                                                           const NfseModel& nfse, const ConfiguracaoImpressao& config,
                                                           const ConfiguracaoDanfse& cfgDanfse) {
  DocumentoImpressao d;
  const QString numero = QString::number(nfse.numeroNfse).rightJustified(9, QLatin1Char('0'));
  // Tests the same paper marks as the DANFE but has no fiscal layout to fall back on, so any other
  // paper name means the narrow receipt.
  const bool largo = config.tamanhoPapel.contains(QLatin1String("80mm")) ||
                     config.tamanhoPapel.contains(QLatin1String("A4")) ||
                     config.tamanhoPapel.contains(QLatin1String("A5"));
  d.textoTermico = NFSeDanfseService::instance().formatarDanfseTermico(dps, empresa, largo, nfse, cfgDanfse);
  d.qrCodeConteudo = NFSeDanfseService::conteudoQr(nfse, cfgDanfse);
  d.titulo = QStringLiteral("DANFSe NFS-e nº ") + numero;
  d.nomeArquivo = QStringLiteral("danfse_") + numero;
  // An empty name becomes no value, so a reader of `clienteNome` need not test for an empty text
  // as well.
  d.clienteNome = dps.tomadorRazao.isEmpty() ? std::nullopt : std::optional<QString>(dps.tomadorRazao);
  // The address comes from the DPS itself, without a lookup. Trimming before the test means an
  // address made only of spaces counts as missing.
  if (dps.tomadorEmail && !dps.tomadorEmail->trimmed().isEmpty()) d.emailDestinatario = dps.tomadorEmail->trimmed();
  d.colunas = {QStringLiteral("Código Trib. Nacional"), QStringLiteral("Discriminação do Serviço"),
               QStringLiteral("Valor")};
  // A DPS is shown as a single service, so the table has exactly one row, in the order of the
  // columns above.
  d.linhas << QStringList{dps.codigoTributacaoNacional, dps.discriminacaoServico, moedaDanfe(dps.valorServicoCentavos)};
  // Two numberings appear side by side: the NFS-e number is padded to nine digits, while the DPS
  // number is shown as it is with its series.
  d.resumoTotais = {{QStringLiteral("Documento"), QStringLiteral("NFS-e nº ") + numero},
                    {QStringLiteral("DPS"),
                     QStringLiteral("Série ") + dps.serie + QStringLiteral(" - Nº ") + QString::number(dps.numero)},
                    {QStringLiteral("Chave de Acesso"), nfse.chaveAcesso},
                    {QStringLiteral("Data de Emissão"), DateFormatter::formatDateTime(nfse.dataEmissao)},
                    {QStringLiteral("Status"), nfse.status},
                    {QStringLiteral("Tomador"), dps.tomadorRazao}};
  if (dps.nbsCodigo && !dps.nbsCodigo->isEmpty()) d.resumoTotais.append({QStringLiteral("NBS"), *dps.nbsCodigo});
  d.resumoTotais.append({QStringLiteral("Valor dos Serviços"), moedaDanfe(dps.valorServicoCentavos)});
  d.resumoTotais.append({QStringLiteral("Base de Cálculo ISS"), moedaDanfe(dps.baseCalculoIssCentavos)});
  d.resumoTotais.append({QStringLiteral("Valor ISS"), moedaDanfe(dps.valorIssCentavos)});
  // The flag decides, not the amount: a retained ISS of zero still gets its row when `issRetido`
  // is set.
  if (dps.issRetido) d.resumoTotais.append({QStringLiteral("ISS Retido"), moedaDanfe(dps.valorIssRetidoCentavos)});
  // The net value is taken from the DPS and not worked out from the rows above, so a change to
  // those rows does not alter it.
  d.resumoTotais.append({QStringLiteral("VALOR LÍQUIDO"), moedaDanfe(dps.valorLiquidoCentavos)});
  // The order matters: cancellation comes before the authorization test so that it keeps its own
  // wording, and the homologation mark is reached only by an authorized NFS-e. The last branch
  // sets a subtitle and no notice.
  if (nfse.isCancelada()) {
    d.aviso = QStringLiteral("NFS-e CANCELADA — SEM VALOR FISCAL");
    d.subtitulo = QStringLiteral("Atenção: esta NFS-e foi cancelada.");
  } else if (!nfse.isAutorizada()) {
    d.aviso = QStringLiteral("DOCUMENTO NÃO AUTORIZADO — SEM VALOR FISCAL");
    d.subtitulo = QStringLiteral("Atenção: documento sem autorização (") + nfse.status + QStringLiteral(").");
  } else if (NFSeDanfseService::comMarcaHomologacao(dps, nfse)) {
    d.aviso = NFSeDanfseService::kMarcaHomologacao;
    d.subtitulo = QStringLiteral("Atenção: Documento emitido em Homologação (Sem valor fiscal).");
  } else {
    d.subtitulo = QStringLiteral("Documento Auxiliar da Nota Fiscal de Serviço Eletrônica (DANFSe).");
  }
  // Follows the authorization alone, so an authorized NFS-e with the homologation mark shows its
  // notice without being critical.
  d.avisoCritico = !nfse.isAutorizada();
  d.opcaoInicial = TipoOpcaoImpressao::a4;
  d.opcoesDisponiveis = QList<TipoOpcaoImpressao>{TipoOpcaoImpressao::a4, TipoOpcaoImpressao::termica,
                                                  TipoOpcaoImpressao::pdf, TipoOpcaoImpressao::email};
  // Keeps its own copies of the records and gets the bytes at each run. No bytes means no file,
  // and the time in the name separates one export from the next.
  d.gerarPdf = [dps, empresa, nfse, cfgDanfse, numero]() -> std::optional<QString> {
    const QByteArray bytes = bytesDanfse(dps, empresa, nfse, cfgDanfse);
    if (bytes.isEmpty()) return std::nullopt;
    const QString nome = QStringLiteral("DANFSe_") + numero + QLatin1Char('_') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                         QStringLiteral(".pdf");
    return PrintLayoutService::salvarPdf(bytes, nome);
  };
  // Writes the DANFSe under a fixed temporary name and opens it, as the DANFE's A4 action does. No
  // bytes or an exception gives false, and the exception is also logged.
  d.imprimirA4 = [dps, empresa, nfse, cfgDanfse, numero](const QString&, int) {
    try {
      const QByteArray bytes = bytesDanfse(dps, empresa, nfse, cfgDanfse);
      if (bytes.isEmpty()) return false;
      const QString caminho = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                  .filePath(QStringLiteral("danfse_") + numero + QStringLiteral(".pdf"));
      gravarArquivoImpressao(caminho, bytes);
      ExportService::abrirArquivo(caminho);
      return true;
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[MODAL_IMPRESSAO] Erro ao imprimir A4 do DANFSe: ") + QString::fromUtf8(e.what()));
      return false;
    }
  };
  return d;
}

// Needs less than the DANFE opener: there is no print-again check and no operator, and the e-mail
// is already in the DPS. The only database read is the public consultation address, done on the
// worker.
void ModalImpressaoExportacao::abrirParaNfse(QWidget* tela, const NfseDpsModel& dps, const EmpresaModel& empresa,
                                             const NfseModel& nfse) {
  if (!tela) return;
  const ConfiguracaoImpressao config = ImpressaoService::instance().configuracaoAtual();
  runInBackground<DocumentoImpressao>(
      tela,
      [dps, empresa, nfse, config] {
        ConfiguracaoDanfse cfg;
        // Only the address is lost when this read fails: `cfg` keeps its default, the failure is
        // logged and the document is still built.
        try {
          cfg.urlConsultaPublica = ConfiguracaoRepository().get(NFSeDanfseService::kSettingUrlConsulta);
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[MODAL_IMPRESSAO] Endereço de consulta da NFS-e não lido: ") +
                    QString::fromUtf8(e.what()));
        }
        return construirNfse(dps, empresa, nfse, config, cfg);
      },
      [tela = QPointer<QWidget>(tela)](DocumentoImpressao d, std::exception_ptr erro) {
        // Same rule as for the DANFE: with the calling screen destroyed or hidden, neither the
        // dialog nor an error appears.
        if (!tela || !tela->isVisible()) return;
        if (erro) {
          const QString msg = describeException(erro);
          AppToast::error(tela, QStringLiteral("Não foi possível preparar o DANFSe: ") + msg, msg);
          return;
        }
        ModalImpressaoExportacao::abrir(tela, std::move(d));
      });
}
