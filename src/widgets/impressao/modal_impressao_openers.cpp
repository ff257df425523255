// The openers of the print and export dialog: each turns one record into the document the
// dialog shows (thermal text, table form, totals, heading context) and opens it.
#include "widgets/impressao/modal_impressao_exportacao.h"

#include <QRegularExpression>
#include <QTimer>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/plural.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "models/livro_caixa_model.h"
#include "services/printing/documento_impressao_apoio.h"
#include "services/printing/export_service.h"
#include "services/printing/impressao_service.h"
#include "widgets/blurred_popup.h"

namespace {

QString moeda(qint64 c) { return CurrencyFormatter::formatCentavos(c); }
QString dataHora(const QDateTime& d, bool segundos = false) { return DateFormatter::formatDateTime(d, segundos); }

// Replaces each character outside the ASCII letters and digits by an underscore, one for one, so
// the length stays the same: "12/A-3" becomes "12_A_3". Accented letters are replaced too. The
// result goes into file names only; titles keep the number as it is stored.
QString numeroLimpo(const QString& numero) {
  QString r = numero;
  for (QChar& c : r) {
    const char16_t u = c.unicode();
    if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))) c = QLatin1Char('_');
  }
  return r;
}

// QString::number writes a point whatever the locale, so the swap to a comma is done by hand. The
// three places are fixed: 1.5 gives "1,500" and 2 gives "2,000", with no thousands separator.
QString quantidadeTresCasas(double q) { return QString::number(q, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')); }

// A missing, empty or blank name falls back to the generic consumer. Trimming serves the test
// alone: a real name is returned with its spaces as stored.
QString clienteOuConsumidor(const std::optional<QString>& nome) {
  return nome && !nome->trimmed().isEmpty() ? *nome : QStringLiteral("Consumidor Final");
}

// One row per item, in the order of the list. The five cells must follow the order of
// kColunasVenda, since nothing but position ties a value to its caption; an empty list gives a
// table without rows.
LinhasImpressao linhasItens(const QList<VendaItemModel>& itens) {
  LinhasImpressao r;
  for (const VendaItemModel& i : itens)
    r << QStringList{i.codigoProduto, i.descricaoProduto, quantidadeTresCasas(i.quantidade),
                     moeda(i.precoUnitarioCentavos), moeda(i.totalCentavos)};
  return r;
}

// Shared by construirVenda and construirComprovanteFiado, whose rows both come from linhasItens; a
// column added here needs its cell added there.
const QStringList kColunasVenda{QStringLiteral("Código"), QStringLiteral("Descrição do Produto"), QStringLiteral("Qtd"),
                                QStringLiteral("Unitário"), QStringLiteral("Total")};

// Resolves the heading (and the suggested e-mail) off the UI thread, then opens the dialog
// unless the calling screen has gone or is no longer shown. A print again asks its right first.
void abrirDepois(QWidget* tela, ModalImpressaoExportacao::Construcao c, std::function<std::optional<QString>()> email,
                 std::optional<Reimpressao> reimpressao = std::nullopt) {
  // The screen is the parent of the dialog and of the messages, so without one the work is not
  // even started.
  if (!tela) return;
  // The first lambda does the work and the second receives its result or its exception. Everything
  // the work needs is captured by value, because the caller's objects may be gone by the time it
  // runs.
  runInBackground<DocumentoImpressao>(
      tela,
      [c, email, reimpressao] {
        // Comes before the lookups: an exception thrown here skips the e-mail and the heading, and
        // reaches the second lambda as erro, so the dialog does not open.
        if (reimpressao) Reimpressoes::exigir(*reimpressao);
        // Captures are const in a lambda that is not mutable, so the document is copied before the
        // last fields are filled in.
        DocumentoImpressao d = c.documento;
        // An opener that passes {} for the e-mail gives an empty std::function, and the recipient
        // stays as the builder left it.
        if (email) d.emailDestinatario = email();
        // This is where the three context fields of Construcao are used up: the builders only
        // describe the heading, and its resolution waits for this step.
        d.contexto = PrintContextResolver::resolverContexto(c.nomeArquivoContexto, c.tituloContexto, c.opcoesContexto);
        return d;
      },
      [tela = QPointer<QWidget>(tela)](DocumentoImpressao d, std::exception_ptr erro) {
        // The QPointer turns null if the screen was destroyed during the work. A screen that still
        // exists but is hidden drops the result as well, and drops an error without a log entry or
        // a message.
        if (!tela || !tela->isVisible()) return;
        if (erro) {
          // A refusal has already been shown in its own popup at this point, so it is neither
          // logged nor shown again as a failed preparation.
          if (ModalImpressaoExportacao::mostrarRecusa(tela, erro)) return;
          const QString msg = describeException(erro);
          Log::warn(QStringLiteral("[MODAL_IMPRESSAO] Documento não preparado: ") + msg);
          AppToast::error(tela, QStringLiteral("Não foi possível preparar o documento para impressão: ") + msg, msg);
          return;
        }
        ModalImpressaoExportacao::abrir(tela, std::move(d));
      });
}

}  // namespace

// Rethrowing is how the type behind an exception_ptr is reached. True means the popup was shown
// and the caller has nothing more to say; false leaves the message to the caller. The pointer must
// not be null, since std::rethrow_exception has no defined behaviour for that.
bool ModalImpressaoExportacao::mostrarRecusa(QWidget* tela, const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const AppException& e) {
    // Other application errors share this exception type, so the code, and not the type, decides
    // what counts as a refusal.
    if (e.codigo() != GuardaDeAcesso::kCodigoRecusa) return false;
    showBlurredPopup(tela, e.mensagem(), QStringLiteral("Acesso Negado"), PopupType::error);
    return true;
  } catch (...) {
  }
  return false;
}

// Builds everything for the sale without opening anything. The status first settles the wording,
// then the same values feed the thermal text, the item table, the totals and the heading context,
// and the dialog's own title and file name are copied from the context at the end.
ModalImpressaoExportacao::Construcao ModalImpressaoExportacao::construirVenda(
    const VendaModel& venda, const std::optional<QString>& nomeOperador, const ConfiguracaoImpressao& config) {
  QString sufixo, statusTotal, statusFiltro;
  // the dialog's instruction is the dialog's; the document's own line says what it is
  const QString instrucao = QStringLiteral("Escolha como deseja imprimir ou exportar este registro.");
  // Reaches the printed heading of a finished sale; the other statuses overwrite it with a
  // warning.
  QString subtitulo = QStringLiteral("Registro de venda finalizada.");
  const QString rascunho = QStringLiteral("Atenção: Venda em rascunho / espera não finalizada (sem valor fiscal).");
  // Picks a title suffix, a long status for the totals, a short one for the heading filters and
  // the subtitle. A SUSPENSA sale numbered 15 gets "Venda #15 (EM ESPERA)", the total line "EM
  // ESPERA (SUSPENSA)" and the filter "EM ESPERA".
  switch (venda.status) {
    case StatusVenda::CANCELADA:
      sufixo = QStringLiteral(" (CANCELADA)");
      statusTotal = QStringLiteral("CANCELADA / ANULADA");
      statusFiltro = QStringLiteral("CANCELADA");
      subtitulo = QStringLiteral("Atenção: Venda cancelada no sistema (sem valor fiscal).");
      break;
    case StatusVenda::SUSPENSA:
      sufixo = QStringLiteral(" (EM ESPERA)");
      statusTotal = QStringLiteral("EM ESPERA (SUSPENSA)");
      statusFiltro = QStringLiteral("EM ESPERA");
      subtitulo = rascunho;
      break;
    case StatusVenda::EM_ABERTO:
      sufixo = QStringLiteral(" (RASCUNHO)");
      statusTotal = QStringLiteral("RASCUNHO (EM ABERTO)");
      statusFiltro = QStringLiteral("RASCUNHO");
      subtitulo = rascunho;
      break;
    // Any status without a case of its own is labelled as finished and gets no suffix, so a new
    // status that is not a finished sale needs its own case here.
    default:
      statusTotal = statusFiltro = QStringLiteral("FINALIZADA");
  }
  Construcao c;
  // A reference into c: filling d fills the value that is returned.
  DocumentoImpressao& d = c.documento;
  d.textoTermico = ImpressaoService::instance().formatarCupomVenda(
      venda.clienteCpfCnpj, venda.clienteNome, config, venda.formaPagamento, venda.itens, nomeOperador,
      venda.pagamentos, venda.trocoCentavos, venda.valorRecebidoCentavos, venda);
  d.colunas = kColunasVenda;
  d.linhas = linhasItens(venda.itens);
  const QString cliente = clienteOuConsumidor(venda.clienteNome);
  d.resumoTotais = {{QStringLiteral("Venda"), QStringLiteral("#") + venda.numeroVenda},
                    {QStringLiteral("Status"), statusTotal},
                    {QStringLiteral("Data / Hora"), dataHora(venda.dataHora)},
                    {QStringLiteral("Cliente"), cliente},
                    {QStringLiteral("Subtotal"), moeda(venda.subtotalCentavos)}};
  // Discount and surcharge lines appear only when above zero, and their signs are part of the
  // text. With a subtotal of 10000 centavos, a discount of 500 and no surcharge, the list runs
  // Subtotal, Descontos, TOTAL DA VENDA.
  if (venda.descontoCentavos > 0)
    d.resumoTotais.append({QStringLiteral("Descontos"), QStringLiteral("- ") + moeda(venda.descontoCentavos)});
  if (venda.acrescimoCentavos > 0)
    d.resumoTotais.append({QStringLiteral("Acréscimos"), QStringLiteral("+ ") + moeda(venda.acrescimoCentavos)});
  // The total is the stored one; it is not worked out again from the lines above it.
  d.resumoTotais.append({QStringLiteral("TOTAL DA VENDA"), moeda(venda.totalCentavos)});
  d.resumoTotais.append({QStringLiteral("Forma de Pagamento"), venda.formaPagamento});
  // Only the file name takes the cleaned number: sale "A/12" is saved as "venda_A_12" but titled
  // "Venda #A/12".
  c.nomeArquivoContexto = QStringLiteral("venda_") + numeroLimpo(venda.numeroVenda);
  c.tituloContexto = QStringLiteral("Venda #") + venda.numeroVenda + sufixo;
  c.opcoesContexto.subtitulo = subtitulo;
  c.opcoesContexto.filtros = FiltrosImpressao{{QStringLiteral("Venda"), QStringLiteral("#") + venda.numeroVenda},
                                              {QStringLiteral("Data / Hora"), dataHora(venda.dataHora)},
                                              {QStringLiteral("Cliente"), cliente},
                                              {QStringLiteral("Status"), statusFiltro},
                                              {QStringLiteral("Pagamento"), venda.formaPagamento}};
  c.opcoesContexto.filialId = venda.filialId;
  c.opcoesContexto.operadorNome = nomeOperador;
  d.titulo = c.tituloContexto;
  // Only a finished sale shows the neutral instruction in the dialog. Any other one shows its
  // heading subtitle, so the warning about a cancelled sale or a draft is seen before printing.
  d.subtitulo = venda.status == StatusVenda::FINALIZADA ? instrucao : subtitulo;
  d.nomeArquivo = c.nomeArquivoContexto;
  d.clienteNome = venda.clienteNome;
  d.opcaoInicial = TipoOpcaoImpressao::termica;
  return c;
}

// The document is built at once on the calling thread; the reprint right, the e-mail and the
// heading are left to abrirDepois. The right is a required argument here, so this opener has no
// way round the check.
void ModalImpressaoExportacao::abrirParaVenda(QWidget* tela, const VendaModel& venda, Reimpressao reimpressao,
                                              const std::optional<QString>& nomeOperador) {
  Construcao c = construirVenda(venda, nomeOperador, ImpressaoService::instance().configuracaoAtual());
  std::function<std::optional<QString>()> email;
  // The lookup is set up only for a sale with a customer id. The id is copied into the lambda
  // because the lookup runs later, when the sale passed by reference may no longer exist.
  if (venda.clienteId && !venda.clienteId->isEmpty())
    email = [id = *venda.clienteId] { return DocumentoImpressaoApoio::emailDoCliente(id); };
  abrirDepois(tela, std::move(c), email, reimpressao);
}

// Items and payments come from their own arguments, not from the lists inside venda, which
// supplies the number, the total, the customer and the branch. The due date depends on agora
// alone, so equal arguments give an equal date.
ModalImpressaoExportacao::Construcao ModalImpressaoExportacao::construirComprovanteFiado(
    const QList<VendaItemModel>& itens, const QList<VendaPagamentoModel>& pagamentos, const VendaModel& venda,
    const ConfiguracaoImpressao& config, const QDateTime& agora) {
  Construcao c;
  DocumentoImpressao& d = c.documento;
  d.textoTermico = ImpressaoService::instance().formatarComprovanteVendaPrazo(std::nullopt, config, itens, std::nullopt,
                                                                              pagamentos, std::nullopt, venda);
  // Adds up the payments whose method name contains one of the three credit markers, in upper or
  // lower case. With 3000 centavos in "Dinheiro" and 7000 in "Fiado", the amount on credit is
  // 7000.
  qint64 noFiado = 0;
  for (const VendaPagamentoModel& p : pagamentos) {
    const QString n = p.formaPagamentoNome.toUpper();
    if (n.contains(QLatin1String("FIADO")) || n.contains(QLatin1String("CREDITO LOJA")) ||
        n.contains(QLatin1String("CREDIARIO")))
      noFiado += p.valorCentavos;
  }
  // When no payment matches, or the matches add up to nothing, the whole sale counts as credit: a
  // sale of 10000 centavos without a matching payment shows 10000.
  if (noFiado < 1) noFiado = venda.totalCentavos;
  // 2592000 seconds are 30 days of 86400 seconds, and only the date is kept: a receipt made at
  // noon on 10 March falls due on 9 April.
  const QString vencimento = DateFormatter::formatDate(agora.addSecs(2592000));
  d.colunas = kColunasVenda;
  d.linhas = linhasItens(itens);
  const QString cliente = clienteOuConsumidor(venda.clienteNome);
  d.resumoTotais = {{QStringLiteral("Venda"), QStringLiteral("#") + venda.numeroVenda},
                    {QStringLiteral("Cliente"), cliente},
                    {QStringLiteral("CPF/CNPJ"), QStringLiteral("-")},
                    {QStringLiteral("Total da Venda"), moeda(venda.totalCentavos)},
                    {QStringLiteral("Valor no Fiado"), moeda(noFiado)},
                    {QStringLiteral("Vencimento"), vencimento}};
  c.nomeArquivoContexto = QStringLiteral("comprovante_fiado_venda_") + numeroLimpo(venda.numeroVenda);
  c.tituloContexto = QStringLiteral("Comprovante de Venda a Prazo - Venda #") + venda.numeroVenda;
  c.opcoesContexto.subtitulo = QStringLiteral("Via de assinatura do cliente para reconhecimento de dívida comercial.");
  c.opcoesContexto.filtros = FiltrosImpressao{{QStringLiteral("Venda"), QStringLiteral("#") + venda.numeroVenda},
                                              {QStringLiteral("Cliente"), cliente},
                                              {QStringLiteral("Vencimento"), vencimento}};
  c.opcoesContexto.filialId = venda.filialId;
  // The dialog's title and subtitle are worded apart from the heading's here, so changing one does
  // not change the other; only the file name is shared.
  d.titulo = QStringLiteral("Comprovante de Venda a Prazo #") + venda.numeroVenda;
  d.subtitulo = QStringLiteral("Via de assinatura do cliente para venda no fiado.");
  d.nomeArquivo = c.nomeArquivoContexto;
  d.clienteNome = venda.clienteNome;
  d.opcaoInicial = TipoOpcaoImpressao::termica;
  return c;
}

// The reprint right passes through as given: when it is absent, the background work skips the
// check. No e-mail is looked up for this receipt.
void ModalImpressaoExportacao::abrirParaComprovanteFiado(QWidget* tela, const QList<VendaItemModel>& itens,
                                                         const QList<VendaPagamentoModel>& pagamentos,
                                                         const VendaModel& venda,
                                                         std::optional<Reimpressao> reimpressao) {
  abrirDepois(tela,
              construirComprovanteFiado(itens, pagamentos, venda, ImpressaoService::instance().configuracaoAtual(),
                                        QDateTime::currentDateTime()),
              {}, reimpressao);
}

// Customer and operator are separate arguments because they may be missing; each is tested once,
// and the result then decides the totals, the filters and the heading alike.
ModalImpressaoExportacao::Construcao ModalImpressaoExportacao::construirDevolucao(
    const DevolucaoVendaModel& dev, const std::optional<QString>& clienteNome,
    const std::optional<QString>& operadorNome, const ConfiguracaoImpressao& config) {
  Construcao c;
  DocumentoImpressao& d = c.documento;
  // The short id that labels the return in the title, totals, filters and file name: "a1b2c3d4e5"
  // becomes "a1b2c3d4", and a shorter id is used whole.
  const QString curto = dev.id.size() >= 8 ? dev.id.left(8) : dev.id;
  const QString tipo = dev.isTotal ? QStringLiteral("Estorno Total") : QStringLiteral("Devolução Parcial");
  d.textoTermico = ImpressaoService::instance().formatarCupomDevolucao(clienteNome, config, dev, operadorNome);
  d.colunas = {QStringLiteral("Código"), QStringLiteral("Descrição do Item"), QStringLiteral("Qtd Devolvida"),
               QStringLiteral("Preço Unit."), QStringLiteral("Total Estornado")};
  // The cells follow the order of the captions above. A product without a code shows "-" instead
  // of a blank cell.
  for (const ItemDevolucaoModel& i : dev.itens)
    d.linhas << QStringList{i.codigoProduto.isEmpty() ? QStringLiteral("-") : i.codigoProduto, i.descricaoProduto,
                            CurrencyFormatter::formatQuantity(i.quantidadeDevolver) + QStringLiteral(" UN"),
                            moeda(i.precoUnitarioCentavos), moeda(i.totalCentavos)};
  // The operator passed in wins, then the user stored in the return, then "Não informado". The
  // tests look for an empty text, not a blank one.
  const bool temOperador = operadorNome && !operadorNome->isEmpty();
  const bool temUsuario = dev.usuarioNome && !dev.usuarioNome->isEmpty();
  const QString responsavel =
      temOperador ? *operadorNome : (temUsuario ? *dev.usuarioNome : QStringLiteral("Não informado"));
  const bool temCliente = clienteNome && !clienteNome->isEmpty();
  d.resumoTotais = {{QStringLiteral("Operação"), tipo},
                    {QStringLiteral("Devolução ID"), QStringLiteral("#") + curto},
                    {QStringLiteral("Venda Original"), QStringLiteral("#") + dev.numeroVenda},
                    {QStringLiteral("Data / Hora"), dataHora(dev.dataHora, true)},
                    {QStringLiteral("Responsável"), responsavel}};
  // Without a customer the line is left out, here and in the filters below, where a sale would
  // name the generic consumer.
  if (temCliente) d.resumoTotais.append({QStringLiteral("Cliente"), *clienteNome});
  d.resumoTotais.append({QStringLiteral("Forma de Reembolso"), dev.formaReembolso});
  if (!dev.motivo.isEmpty()) d.resumoTotais.append({QStringLiteral("Motivo Declarado"), dev.motivo});
  d.resumoTotais.append({QStringLiteral("TOTAL ESTORNADO"), moeda(dev.valorTotalCentavos)});
  // Counts the entries of the return, not the units: a single product returned five times over
  // reads as one product.
  d.resumoTotais.append({QStringLiteral("Itens Retornados"),
                         Plural::contagem(dev.itens.size(), QStringLiteral("produto"), QStringLiteral("produtos"))});
  c.nomeArquivoContexto = QStringLiteral("devolucao_") + dev.numeroVenda + QLatin1Char('_') + curto;
  c.tituloContexto = QStringLiteral("Comprovante de Devolução #") + curto;
  c.opcoesContexto.subtitulo = QStringLiteral("Venda Original #") + dev.numeroVenda + QStringLiteral(" • ") + tipo;
  FiltrosImpressao f{{QStringLiteral("Devolução"), QStringLiteral("#") + curto},
                     {QStringLiteral("Venda"), QStringLiteral("#") + dev.numeroVenda},
                     {QStringLiteral("Tipo"), tipo}};
  if (temCliente) f.append({QStringLiteral("Cliente"), *clienteNome});
  c.opcoesContexto.filtros = f;
  // The heading receives the optional itself, so a missing operator stays missing there and the
  // wording "Não informado" is not passed on as a name.
  c.opcoesContexto.operadorNome = temOperador ? operadorNome : dev.usuarioNome;
  d.titulo = c.tituloContexto;
  // The subtitle was assigned a few steps above, which is what makes reading the optional without
  // a test valid; keep that order.
  d.subtitulo = *c.opcoesContexto.subtitulo;
  d.nomeArquivo = c.nomeArquivoContexto;
  d.clienteNome = clienteNome;
  d.opcaoInicial = TipoOpcaoImpressao::termica;
  return c;
}

void ModalImpressaoExportacao::abrirParaDevolucao(QWidget* tela, const DevolucaoVendaModel& devolucao,
                                                  const std::optional<QString>& clienteNome,
                                                  const std::optional<QString>& operadorNome) {
  abrirDepois(
      tela, construirDevolucao(devolucao, clienteNome, operadorNome, ImpressaoService::instance().configuracaoAtual()),
      {});
}

// Turns a till session and its movements into the closing summary. An open session goes through
// the same path, only without its closing lines.
ModalImpressaoExportacao::Construcao ModalImpressaoExportacao::construirCaixa(
    const CaixaModel& caixa, const QList<MovimentacaoCaixaModel>& movs, const std::optional<QString>& operadorNome,
    const ConfiguracaoImpressao& config, const QDateTime& agora) {
  Construcao c;
  DocumentoImpressao& d = c.documento;
  // The session number labels the till when there is one; otherwise the first eight characters of
  // the id stand in for it.
  const QString rotulo = caixa.numeroSessao && !caixa.numeroSessao->isEmpty()
                             ? *caixa.numeroSessao
                             : (caixa.id.size() >= 8 ? caixa.id.left(8) : caixa.id);
  d.textoTermico = ImpressaoService::instance().formatarResumoCaixa(caixa, config, movs, operadorNome);
  d.colunas = {QStringLiteral("Data / Hora"), QStringLiteral("Tipo"), QStringLiteral("Descrição"),
               QStringLiteral("Valor")};
  for (const MovimentacaoCaixaModel& m : movs)
    d.linhas << QStringList{dataHora(m.dataHora), nomeTipoMovimentacao(m.tipo).toUpper(), m.descricao,
                            moeda(m.valorCentavos)};
  // An invalid closing date marks a till that is still open, and then both the totals and the
  // filters leave out "Fechamento".
  const bool fechado = caixa.dataFechamento.isValid();
  d.resumoTotais = {{QStringLiteral("Caixa"), QStringLiteral("Caixa #") + rotulo},
                    {QStringLiteral("Abertura"), dataHora(caixa.dataAbertura)}};
  if (fechado) d.resumoTotais.append({QStringLiteral("Fechamento"), dataHora(caixa.dataFechamento)});
  d.resumoTotais.append({QStringLiteral("Saldo Inicial"), moeda(caixa.valorAberturaCentavos)});
  d.resumoTotais.append({QStringLiteral("Total Vendas"), moeda(caixa.totalVendasCentavos)});
  // One line per payment method, between the sales total and the cash movements, with the number
  // of sales in the caption, such as "PIX (3x)".
  for (const TotalFormaPagamentoModel& t : caixa.totaisPorForma)
    d.resumoTotais.append({t.nome + QStringLiteral(" (") + QString::number(t.quantidadeVendas) + QStringLiteral("x)"),
                           moeda(t.totalCentavos)});
  d.resumoTotais.append({QStringLiteral("Suprimentos (+)"), moeda(caixa.suprimentosCentavos)});
  d.resumoTotais.append({QStringLiteral("Sangrias (-)"), moeda(caixa.sangriasCentavos)});
  // The expected cash comes from the model's own calculation, not from adding up the lines listed
  // here.
  d.resumoTotais.append({QStringLiteral("Dinheiro Esperado (Gaveta)"), moeda(caixa.saldoEsperadoCentavos())});
  const QString base = QStringLiteral("caixa_") + caixa.id + QLatin1Char('_');
  // The stamp stops at the minute: at 14:05 on 9 March it ends in "0309_1405". The name carries
  // the full id, unlike the titles, which use the label.
  c.nomeArquivoContexto = base + agora.toString(QStringLiteral("yyyyMMdd_HHmm"));
  c.tituloContexto = QStringLiteral("Resumo do Caixa #") + rotulo;
  c.opcoesContexto.subtitulo = QStringLiteral("Fechamento e Resumo Operacional de Caixa");
  FiltrosImpressao f{{QStringLiteral("Caixa"), QStringLiteral("#") + rotulo},
                     {QStringLiteral("Abertura"), dataHora(caixa.dataAbertura)}};
  if (fechado) f.append({QStringLiteral("Fechamento"), dataHora(caixa.dataFechamento)});
  // The filter line always names someone, with "Caixa" as the fallback, while operadorNome below
  // is passed on as it came.
  f.append(
      {QStringLiteral("Operador"), operadorNome && !operadorNome->isEmpty() ? *operadorNome : QStringLiteral("Caixa")});
  c.opcoesContexto.filtros = f;
  c.opcoesContexto.operadorNome = operadorNome;
  d.titulo = c.tituloContexto;
  d.subtitulo = QStringLiteral("Escolha como deseja imprimir ou exportar este fechamento.");
  d.nomeArquivo = base + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmm"));
  d.opcaoInicial = TipoOpcaoImpressao::termica;
  return c;
}

void ModalImpressaoExportacao::abrirParaCaixa(QWidget* tela, const CaixaModel& caixa,
                                              const QList<MovimentacaoCaixaModel>& movimentacoes,
                                              const std::optional<QString>& operadorNome) {
  abrirDepois(tela,
              construirCaixa(caixa, movimentacoes, operadorNome, ImpressaoService::instance().configuracaoAtual(),
                             QDateTime::currentDateTime()),
              {});
}

// Lays out one ledger entry as a form of field and value pairs instead of an item table. No
// thermal text is made, which is why the option list at the end leaves the thermal print out.
ModalImpressaoExportacao::Construcao ModalImpressaoExportacao::construirLivroCaixa(const LivroCaixaModel& l) {
  Construcao c;
  DocumentoImpressao& d = c.documento;
  const QString curto = l.id ? l.id->left(8) : QString();
  // The sign comes from the kind of entry, not from the amount; an entry that is neither in nor
  // out gets none.
  const QString sinal = l.isEntrada() ? QStringLiteral("+ ") : (l.isSaida() ? QStringLiteral("- ") : QString());
  // Gives the fallback for a missing or blank text, and otherwise the text untrimmed.
  const auto ou = [](const std::optional<QString>& v, const QString& padrao) {
    return v && !v->trimmed().isEmpty() ? *v : padrao;
  };
  d.colunas = {QStringLiteral("Campo"), QStringLiteral("Informação")};
  d.linhas = {{QStringLiteral("Descrição / Histórico"), l.descricao},
              {QStringLiteral("Tipo de Movimentação"), l.tipoFormatado()},
              {QStringLiteral("Valor do Lançamento"), sinal + moeda(l.valorCentavos)},
              {QStringLiteral("Data do Movimento"), dataHora(l.dataMovimento)},
              {QStringLiteral("Origem do Registro"), l.origemFormatada()},
              {QStringLiteral("Conta Bancária / Caixa"), ou(l.localContaNome, QStringLiteral("Caixa Principal / Loja"))},
              {QStringLiteral("Forma de Pagamento"), ou(l.formaPagamentoNome, QStringLiteral("Não informada"))},
              {QStringLiteral("Nº Documento / Recibo"), ou(l.documentoNumero, QStringLiteral("—"))}};
  // The category row needs a name; the code is only a prefix to it, as in "3.1 - Aluguel", and a
  // code without a name adds no row.
  if (l.planoContaNome)
    d.linhas.append({QStringLiteral("Categoria / Plano de Contas"),
                     (l.planoContaCodigo ? *l.planoContaCodigo + QStringLiteral(" - ") : QString()) + *l.planoContaNome});
  if (l.usuarioNome && !l.usuarioNome->isEmpty()) d.linhas.append({QStringLiteral("Registrado por"), *l.usuarioNome});
  if (l.observacao && !l.observacao->trimmed().isEmpty())
    d.linhas.append({QStringLiteral("Observações Adicionais"), *l.observacao});
  d.resumoTotais = {{QStringLiteral("Valor"), sinal + moeda(l.valorCentavos)}};
  // Tests whether a balance is present, not its value, so a balance of zero is still listed.
  if (l.saldoAcumuladoCentavos)
    d.resumoTotais.append({QStringLiteral("Saldo Após Movimento"), moeda(*l.saldoAcumuladoCentavos)});
  // An entry without an id has an empty short id, and the word "lancamento" takes its place so
  // that the name does not end in an underscore.
  c.nomeArquivoContexto = QStringLiteral("livro_caixa_") + (curto.isEmpty() ? QStringLiteral("lancamento") : curto);
  c.tituloContexto = QStringLiteral("Comprovante de Lançamento");
  c.opcoesContexto.subtitulo = l.tipoFormatado() + QStringLiteral(" • ") + dataHora(l.dataMovimento);
  d.titulo = c.tituloContexto;
  d.subtitulo = *c.opcoesContexto.subtitulo;
  d.nomeArquivo = c.nomeArquivoContexto;
  d.opcoesDisponiveis = QList<TipoOpcaoImpressao>{TipoOpcaoImpressao::a4, TipoOpcaoImpressao::pdf,
                                                  TipoOpcaoImpressao::email};
  // The starting choice has to be one of the options offered just above.
  d.opcaoInicial = TipoOpcaoImpressao::a4;
  return c;
}

void ModalImpressaoExportacao::abrirParaLivroCaixa(QWidget* tela, const LivroCaixaModel& lancamento) {
  abrirDepois(tela, construirLivroCaixa(lancamento), {});
}

// Fills the construction directly, as the rows arrive already turned into text. Each row must have
// its cells in the order of colunas. Excel is offered here, and thermal printing is not, because
// no thermal text is made.
void ModalImpressaoExportacao::abrirParaListagem(QWidget* tela, const QStringList& colunas,
                                                 const LinhasImpressao& linhas, const QString& nomeArquivo,
                                                 const ResumoTotais& totais, const QString& titulo) {
  Construcao c;
  c.nomeArquivoContexto = nomeArquivo;
  c.tituloContexto = titulo;
  c.opcoesContexto.subtitulo = QStringLiteral("Listagem e Relatório Administrativo");
  DocumentoImpressao& d = c.documento;
  d.titulo = titulo;
  d.subtitulo = QStringLiteral("Escolha como deseja exportar ou imprimir esta listagem.");
  d.nomeArquivo = nomeArquivo;
  d.colunas = colunas;
  d.linhas = linhas;
  d.resumoTotais = totais;
  d.opcoesDisponiveis = QList<TipoOpcaoImpressao>{TipoOpcaoImpressao::a4, TipoOpcaoImpressao::pdf,
                                                  TipoOpcaoImpressao::excel, TipoOpcaoImpressao::email};
  d.opcaoInicial = TipoOpcaoImpressao::pdf;
  abrirDepois(tela, std::move(c), {});
}

// An empty listing stops here with a warning, before any background work starts. abrirParaListagem
// makes no such test itself, so a direct caller has to make its own.
void ExportService::exportarListagem(QWidget* tela, const Listagem& l) {
  if (l.linhas.isEmpty()) {
    showBlurredPopup(tela, kSemDados, kSemDadosTitulo, PopupType::warning);
    return;
  }
  ModalImpressaoExportacao::abrirParaListagem(tela, l.colunas, l.linhas, l.nomeArquivo, l.totais, l.titulo);
}
