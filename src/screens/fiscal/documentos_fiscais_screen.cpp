/*
 * Shows the fiscal documents of models 55 and 65 as a filtered list with totals and a detail
 * panel, and starts the actions on them. The filter members are the source for the controls: a
 * change updates them, refreshes chips and pickers and calls carregarDados(), whose background
 * result aplicarCarga() spreads over context, totals, list and selection. Selecting a row shows
 * what the list holds, then reads the full document. Consulting, cancelling, correcting and
 * transmitting need the company, configuration and certificate brought by a load, run in the
 * background on copies, and end in a reload.
 */
#include "screens/fiscal/documentos_fiscais_screen.h"

#include "core/app_exception.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/operation/operation_progress_controller.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/fiscal/documentos_fiscais_dialogos.h"
#include "screens/fiscal/inutilizacao_faixa_dialog.h"
#include "screens/fiscal/nfe_emissao_dialog.h"
#include "screens/fiscal/xml_guardado.h"
#include "screens/vendas/cancelamento_venda_dialog.h"
#include "services/fiscal/fiscal_message_resolver.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/fiscal/fiscal_validation_service.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_picker_dialog.h"
#include "widgets/form/app_text_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_flow_layout.h"
#include "widgets/operation_progress_dialog.h"
#include "widgets/page/app_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// Used by both dataMesa() overloads, so the list, panel and events share one date format.
const QString kDataFormato = QStringLiteral("dd/MM/yyyy HH:mm");

// Turns stored cents into Brazilian currency text: 123456 gives "R$ 1.234,56" and 5 gives "R$
// 0,05". The division is for display alone; sums are made on the integer cents before calling it.
QString moedaMesa(qint64 centavos) {
  QLocale br(QLocale::Portuguese, QLocale::Brazil);
  return QStringLiteral("R$ ") + br.toString(static_cast<double>(centavos) / 100.0, 'f', 2);
}

// Converts to the computer's local time before formatting, so a moment stored in UTC shows as
// local time. An invalid date gives an empty text.
QString dataMesa(const QDateTime& d) { return d.isValid() ? d.toLocalTime().toString(kDataFormato) : QString(); }
// Lets optional dates go through the same rule: an absent one gives an empty text, like an invalid
// one.
QString dataMesa(const std::optional<QDateTime>& d) { return d ? dataMesa(*d) : QString(); }

// Differs from rotuloTipoAcao() for a model that is neither 55 nor 65: this one falls back to
// NFC-e, the other to NF-e. For the two known models they agree.
QString rotuloTipoPainel(const FiscalDocumentoModel& d) {
  return d.modelo == QLatin1String("55") ? QStringLiteral("NF-e") : QStringLiteral("NFC-e");
}
// Names the document in the progress and result messages of consultation and cancellation; see
// rotuloTipoPanel's fallback above before merging the two.
QString rotuloTipoAcao(const FiscalDocumentoModel& d) {
  return d.modelo == QLatin1String("65") ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
}

// Text, dot and background colours of a status pill. The pointers refer to string literals, which
// live as long as the program, so the struct can be returned by value without owning anything.
struct CoresFamilia {
  const char* texto;
  const char* ponto;
  const char* fundo;
};

// Resolves the family names given by pill(). "cinza" has no branch of its own: it takes the grey
// at the end, as does a name not listed.
CoresFamilia coresDaFamilia(const QString& f) {
  if (f == QLatin1String("verde")) return {"#166534", "#22C55E", "#DCFCE7"};
  if (f == QLatin1String("ambar")) return {"#92400E", "#F59E0B", "#FEF3C7"};
  if (f == QLatin1String("vermelho")) return {"#991B1B", "#EF4444", "#FEE2E2"};
  if (f == QLatin1String("ardosia")) return {"#334155", "#475569", "#E2E8F0"};
  if (f == QLatin1String("azul")) return {"#1E40AF", "#3B82F6", "#DBEAFE"};
  return {"#475569", "#94A3B8", "#F1F5F9"};
}

// The parent may be left out where the label goes straight into a layout, which then gives it one.
// Without a style the label keeps what it inherits.
QLabel* rotuloMesa(const QString& texto, const QString& estilo = {}, QWidget* pai = nullptr) {
  auto* l = new QLabel(texto, pai);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  return l;
}

// The default replaces an absent value only; a value present but empty is shown empty.
QString opcionalMesa(const std::optional<QString>& v, const QString& padrao) { return v ? *v : padrao; }

// One row of a detail card: label on the left, value right-aligned and selectable.
QWidget* itemPropriedade(const QString& rotulo, const QString& valor, bool negrito = false) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 3, 0, 3);
  h->addWidget(rotuloMesa(rotulo, QStringLiteral("color:#64748B;font-size:12px;")));
  auto* v = rotuloMesa(valor, negrito ? QStringLiteral("font-weight:700;color:#2563EB;font-size:13px;")
                                      : QStringLiteral("color:#0F172A;font-size:12px;"));
  // Lets the user copy a single value, such as the protocol, out of the panel.
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  v->setWordWrap(true);
  h->addWidget(v, 1);
  return w;
}

// Takes the rows over: adding them to the layout makes the card their parent, so they are
// destroyed with it. The style selects the object name, so the border stays on the card and does
// not repeat on the labels inside.
QWidget* cardSecao(const QString& titulo, const QList<QWidget*>& linhas) {
  auto* c = new QFrame;
  c->setObjectName(QStringLiteral("cardSecaoFiscal"));
  c->setStyleSheet(QStringLiteral("#cardSecaoFiscal{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:8px;}"));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(12, 10, 12, 10);
  v->setSpacing(2);
  v->addWidget(rotuloMesa(titulo, QStringLiteral("font-weight:700;color:#334155;font-size:12px;")));
  for (QWidget* l : linhas) v->addWidget(l);
  return c;
}

// The content follows the width of the scroll area, which lets long values wrap instead of running
// out of sight, and scrolls when it is taller. The scroll area owns the content.
QWidget* rolavel(QWidget* conteudo) {
  auto* s = new QScrollArea;
  s->setWidgetResizable(true);
  s->setFrameShape(QFrame::NoFrame);
  s->setWidget(conteudo);
  return s;
}

QString quantidadeMesa(double q) { return MaskUtils::formatarQuantidade(q, 3, true); }

QString aliquotaMesa(double a) { return MaskUtils::formatarQuantidade(a, 4, true); }

}  // namespace

// ---------------------------------------------------------------- static rules

QList<QPair<QString, QString>> DocumentosFiscaisScreen::acoesDoMenu(const FiscalDocumentoModel& d) {
  // Builds the row menu as pairs of action key and label. The keys are the strings
  // executarAcaoContextual() compares, so a new entry needs a branch there too. An authorised
  // document that is neither pending nor in contingency gets five entries: DANFE, XML,
  // DIAGNOSTICAR, CONSULTAR and CANCELAR.
  QList<QPair<QString, QString>> m{{QStringLiteral("DANFE"), QStringLiteral("Visualizar DANFE")},
                                   {QStringLiteral("XML"), QStringLiteral("Download XML")}};
  // Sending is offered while the document is pending or was issued in contingency, whatever its
  // stored status says otherwise.
  if (d.isPendente() || d.isContingencia())
    m << qMakePair(QStringLiteral("TRANSMITIR"), QStringLiteral("Transmitir Agora"));
  m << qMakePair(QStringLiteral("DIAGNOSTICAR"), QStringLiteral("Diagnosticar / Refatorar"));
  m << qMakePair(QStringLiteral("CONSULTAR"), QStringLiteral("Consultar na SEFAZ"));
  if (d.statusFiscal == StatusDocumentoFiscal::autorizado)
    m << qMakePair(QStringLiteral("CANCELAR"), QStringLiteral("Cancelar Documento"));
  return m;
}

// Gives the short label and the colour family of a status; coresDaFamilia() turns the family into
// colours. The labels here are coarser than those of rotuloSituacao().
QPair<QString, QString> DocumentosFiscaisScreen::pill(StatusDocumentoFiscal s, bool contingencia) {
  using S = StatusDocumentoFiscal;
  // Contingency wins over the status: an authorised document for which the flag is set shows the
  // amber contingency pill, not the green one.
  if (contingencia) return {QStringLiteral("Contingência Off"), QStringLiteral("ambar")};
  switch (s) {
    case S::autorizado:
      return {QStringLiteral("Autorizada"), QStringLiteral("verde")};
    case S::rejeitado:
      return {QStringLiteral("Rejeitada"), QStringLiteral("vermelho")};
    case S::cancelado:
      return {QStringLiteral("Cancelada"), QStringLiteral("ardosia")};
    case S::assinado:
      return {QStringLiteral("Assinada"), QStringLiteral("azul")};
    // Four states share one amber pill, because the list tells the user merely that the document
    // is still open; the maintenance dialog shows them apart.
    case S::aguardandoEnvio:
    case S::pendenteTransmissao:
    case S::pendenteConsulta:
    case S::processamentoIndeterminado:
      return {QStringLiteral("Pendente"), QStringLiteral("ambar")};
    case S::rascunho:
      return {QStringLiteral("Rascunho"), QStringLiteral("cinza")};
    case S::emPreparacao:
      return {QStringLiteral("Em Preparação"), QStringLiteral("cinza")};
    case S::validando:
      return {QStringLiteral("Validando"), QStringLiteral("cinza")};
    case S::gerado:
      return {QStringLiteral("XML Gerado"), QStringLiteral("cinza")};
    case S::transmitindo:
      return {QStringLiteral("Transmitindo"), QStringLiteral("cinza")};
    case S::cancelamentoPendente:
      return {QStringLiteral("Cancelamento Pendente"), QStringLiteral("cinza")};
    case S::denegado:
      return {QStringLiteral("Denegado"), QStringLiteral("cinza")};
    case S::inutilizado:
      return {QStringLiteral("Inutilizado"), QStringLiteral("cinza")};
    case S::erroConfiguracao:
      return {QStringLiteral("Erro de Configuração"), QStringLiteral("cinza")};
    case S::erroComunicacao:
      return {QStringLiteral("Erro de Comunicação"), QStringLiteral("cinza")};
    case S::contingencia:
      return {QStringLiteral("Contingência Off"), QStringLiteral("ambar")};
  }
  // Reached for a value outside the enumeration alone. The switch has no default branch, so
  // compilers can warn when a new status is left out.
  return {QStringLiteral("Rascunho"), QStringLiteral("cinza")};
}

// Groups a 44-character access key by four for reading. It collects the digits first, so a key
// already stored with spaces or points is grouped anew. A text that is no full key comes back
// untouched, which keeps partial or odd values visible.
QString DocumentosFiscaisScreen::formatarChaveBlocos(const QString& chave) {
  QString digitos;
  for (QChar c : chave)
    if (c.isDigit()) digitos += c;
  // a key read from outside may carry the letters of an alphanumeric CNPJ: grouped the same way
  QString compacta = chave;
  // Removes spaces and points alone, so that letters survive for the check below.
  compacta.remove(QRegularExpression(QStringLiteral("[\\s.]")));
  static const QRegularExpression alfanumerica(QStringLiteral("^[0-9]{6}[0-9A-Z]{12}[0-9]{26}$"));
  // With 44 digits the key is numeric and goes on. Otherwise it must match the alphanumeric form,
  // 6 digits, 12 digits or capitals and 26 digits, which also makes 44 characters; the loop below
  // relies on that length.
  if (digitos.size() != 44) {
    if (!alfanumerica.match(compacta).hasMatch()) return chave;
    digitos = compacta;
  }
  QStringList grupos;
  // Eleven groups of four joined by ten spaces: a 44-character key becomes 54 characters,
  // beginning like "3524 0112 ...".
  for (int i = 0; i < 44; i += 4) grupos << digitos.mid(i, 4);
  return grupos.join(QLatin1Char(' '));
}

// Gives a label of its own to each status, where pill() merges four into "Pendente". The
// maintenance dialog receives it from abrirDiagnostico() as plain text. A value outside the
// enumeration gives an empty text.
QString DocumentosFiscaisScreen::rotuloSituacao(StatusDocumentoFiscal s) {
  using S = StatusDocumentoFiscal;
  switch (s) {
    case S::rascunho:
      return QStringLiteral("Rascunho");
    case S::emPreparacao:
      return QStringLiteral("Em Preparação");
    case S::validando:
      return QStringLiteral("Validando");
    case S::aguardandoEnvio:
      return QStringLiteral("Aguardando Envio");
    case S::gerado:
      return QStringLiteral("XML Gerado");
    case S::assinado:
      return QStringLiteral("Assinado");
    case S::transmitindo:
      return QStringLiteral("Transmitindo");
    case S::autorizado:
      return QStringLiteral("Autorizado");
    case S::rejeitado:
      return QStringLiteral("Rejeitado");
    case S::contingencia:
      return QStringLiteral("Contingência Offline");
    case S::pendenteTransmissao:
      return QStringLiteral("Pendente de Transmissão");
    case S::pendenteConsulta:
      return QStringLiteral("Pendente de Consulta");
    case S::cancelamentoPendente:
      return QStringLiteral("Cancelamento Pendente");
    case S::cancelado:
      return QStringLiteral("Cancelado");
    case S::denegado:
      return QStringLiteral("Denegado");
    case S::inutilizado:
      return QStringLiteral("Inutilizado");
    case S::erroConfiguracao:
      return QStringLiteral("Erro de Configuração");
    case S::erroComunicacao:
      return QStringLiteral("Erro de Comunicação");
    case S::processamentoIndeterminado:
      return QStringLiteral("Processamento Indeterminado");
  }
  return {};
}

// ---------------------------------------------------------------- construction

DocumentosFiscaisScreen::DocumentosFiscaisScreen(Dependencias dependencias, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencias)) {
  // The order matters: the fixed model is settled first because title, filters and columns depend
  // on it, the totals are seeded before montar() shows them, and the widgets exist before the
  // queue signal or the first load can touch them.
  setObjectName(QStringLiteral("DocumentosFiscaisScreen"));
  if (d_.modeloFixo && *d_.modeloFixo != QLatin1String("55") && *d_.modeloFixo != QLatin1String("65"))
    d_.modeloFixo.reset();  // anything else is the desk of both models
  // A desk fixed to one model filters by it from the start; the other one begins with both models.
  filtroModelo_ = d_.modeloFixo.value_or(QStringLiteral("TODOS"));
  // The five keys are the ones atualizarTotais() reads. Seeding them shows zeros until the first
  // load answers.
  for (const char* k : {"autorizadas", "pendentes", "contingencia", "rejeitadas", "canceladas"})
    totais_.insert(QString::fromLatin1(k), 0);
  montar();
  // A change in the queue updates the send button in any case, but reloads the list only while the
  // desk is visible. The reload is silent, so the list is not replaced by the spinner while the
  // user reads it. Having the desk as context ends the connection with it.
  connect(&FiscalQueueService::instance(), &FiscalQueueService::changed, this, [this] {
    atualizarBotaoFila();
    if (isVisible()) carregarDados(true);
  });
  carregarDados();
}

DocumentosFiscaisScreen::~DocumentosFiscaisScreen() = default;

// An empty optional differs from any text, so the desk of both models falls through to the general
// title.
QString DocumentosFiscaisScreen::titulo() const {
  if (d_.modeloFixo == QStringLiteral("55")) return QStringLiteral("Notas Fiscais (NF-e 55)");
  if (d_.modeloFixo == QStringLiteral("65")) return QStringLiteral("Cupons Fiscais (NFC-e 65)");
  return QStringLiteral("Documentos Fiscais");
}

// Without an injected service, the desks share one default instance, created at the first call.
// Callers copy the shared pointer into their background functions, which keeps the service alive
// until they end, even when the desk is gone.
std::shared_ptr<const DocumentoFiscalAcoes> DocumentosFiscaisScreen::acoes() const {
  static const auto padrao = std::make_shared<const DocumentoFiscalAcoes>();
  return d_.acoes ? d_.acoes : padrao;
}

// Names the environment in the messages of the actions. Homologation must be stated by a loaded
// configuration; otherwise the production label is returned.
QString DocumentosFiscaisScreen::ambienteRotulo() const {
  return contexto_.config && contexto_.config->ambiente == AmbienteFiscal::homologacao ? QStringLiteral("Homologação")
                                                                                       : QStringLiteral("Produção");
}

void DocumentosFiscaisScreen::naoDisponivel(const QString& oQue) {
  AppToast::info(this, oQue + QStringLiteral(" ainda não está disponível nesta versão."));
}

// Builds the page once: header with its buttons, totals, filters, table and detail panel. What
// changes later is refreshed by the atualizar methods, which rely on the members set here.
void DocumentosFiscaisScreen::montar() {
  // False on the desk of both models too, so that desk offers the import and the issue of an NF-e
  // like the desk fixed to 55.
  const bool nfce = d_.modeloFixo == QStringLiteral("65");
  QList<QWidget*> extras;
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [this] { carregarDados(); });
  atualizar->setIconName(QStringLiteral("refresh"));
  atualizar->setShortcutLabel(QStringLiteral("F5"));
  atualizar->setObjectName(QStringLiteral("botaoAtualizar"));
  extras << atualizar;
  if (!nfce) {
    // the goods receipt's import wizard, as a page; the desk reloads when it closes
    auto* importar = AppButton::secondary(QStringLiteral("Importar NF-e (XML)"), [this] {
      // The wizard calls back when it closes, which may be after the desk was destroyed; the
      // guarded pointer then makes the callback do nothing. The same pattern protects the other
      // callbacks of this class.
      QPointer<DocumentosFiscaisScreen> self(this);
      abrirImportacaoNfe(this, {}, [self] {
        if (self) self->carregarDados();
      });
    });
    importar->setObjectName(QStringLiteral("botaoImportarNfe"));
    extras << importar;
  }
  auto* inutilizar = AppButton::secondary(QStringLiteral("Inutilizar Faixa"), [this] { abrirInutilizacaoFaixa(); });
  inutilizar->setObjectName(QStringLiteral("botaoInutilizarFaixa"));
  extras << inutilizar;
  auto* inutilizadas =
      AppButton::secondary(QStringLiteral("Inutilizações"), [this] { abrirInutilizacoesRegistradas(); });
  inutilizadas->setObjectName(QStringLiteral("botaoInutilizacoes"));
  extras << inutilizadas;
  // Kept as a member because atualizarBotaoFila() changes its label and state with the queue.
  botaoFila_ = AppButton::secondary(QStringLiteral("Enviar Pendências Agora"), [this] { dispararEnvioFila(); });
  botaoFila_->setObjectName(QStringLiteral("botaoFila"));
  extras << botaoFila_;

  AppPageHeader::Options ho;
  ho.title = titulo();
  // The environment in this first subtitle stands until a load brings the company; aplicarCarga()
  // then writes the one from the configuration.
  ho.subtitle = QStringLiteral("Fiscal > ") + titulo() + QStringLiteral(" • Homologação");
  ho.onHelp = [this] { naoDisponivel(QStringLiteral("A central de ajuda")); };
  ho.helpLabel = QStringLiteral("Como emitir NFC-e?");
  if (!nfce) {
    ho.onNew = [this] {
      QPointer<DocumentosFiscaisScreen> self(this);
      NfeEmissaoDialog::show(this, {}, [self] {
        if (self) self->carregarDados();
      });
    };
    ho.newLabel = QStringLiteral("Emitir NF-e");
  }
  ho.extraActions = extras;
  auto* header = new AppPageHeader(ho);
  cabecalho_ = header;

  auto* resumo = new QWidget;
  // Host for one totals header at a time: atualizarTotais() replaces its content instead of
  // changing it.
  totaisHost_ = new QVBoxLayout(resumo);
  totaisHost_->setContentsMargins(0, 0, 0, 0);
  atualizarTotais();

  auto* corpo = new QWidget;
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(16, 8, 16, 12);
  cv->setSpacing(8);
  cv->addWidget(montarFiltros());
  // Page 0 is the spinner and page 1 the list with the panel. carregarDados() and aplicarCarga()
  // switch by these numbers, so the order of the two addWidget calls must stay.
  corpo_ = new QStackedWidget(corpo);
  auto* espera = new QWidget;
  auto* ev = new QVBoxLayout(espera);
  ev->addStretch();
  ev->addWidget(new AppSpinner(32, espera), 0, Qt::AlignCenter);
  ev->addStretch();
  corpo_->addWidget(espera);

  auto* conteudo = new QWidget;
  auto* ch = new QHBoxLayout(conteudo);
  ch->setContentsMargins(0, 0, 0, 0);
  ch->setSpacing(12);
  auto* lista = new QFrame;
  lista->setObjectName(QStringLiteral("listaDocumentosFiscais"));
  lista->setStyleSheet(
      QStringLiteral("#listaDocumentosFiscais{background:#FFFFFF;border:1px solid #E2E8F0;"
                     "border-radius:10px;}"));
  auto* lv = new QVBoxLayout(lista);
  lv->setContentsMargins(0, 0, 0, 6);
  // Seven columns: mark, number, customer, issue date, value, status pill and menu button.
  // atualizarTabela() fills them by index and the click handler knows the menu by its index 6, so
  // moving a column means changing the three places.
  tabela_ = new QTableWidget(0, 7, lista);
  tabela_->setObjectName(QStringLiteral("tabelaDocumentosFiscais"));
  tabela_->setHorizontalHeaderLabels({QString(), nfce ? QStringLiteral("NFC-e") : QStringLiteral("NF-e"),
                                      QStringLiteral("Cliente"), QStringLiteral("Emissão ↓"),
                                      QStringLiteral("Valor (R$)"), QStringLiteral("Situação"), QString()});
  tabela_->horizontalHeaderItem(4)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  tabela_->horizontalHeaderItem(5)->setTextAlignment(Qt::AlignCenter);
  tabela_->verticalHeader()->hide();
  tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setShowGrid(false);
  tabela_->setFrameShape(QFrame::NoFrame);
  tabela_->verticalHeader()->setDefaultSectionSize(52);
  auto* hh = tabela_->horizontalHeader();
  // Sets the mode for the columns at once and then makes an exception for the customer's, which
  // takes the free width. In the reverse order the general call would undo the exception.
  hh->setSectionResizeMode(QHeaderView::Interactive);
  hh->setSectionResizeMode(2, QHeaderView::Stretch);
  tabela_->setColumnWidth(0, 34);
  tabela_->setColumnWidth(1, 90);
  tabela_->setColumnWidth(3, 112);
  tabela_->setColumnWidth(4, 96);
  tabela_->setColumnWidth(5, 150);
  tabela_->setColumnWidth(6, 36);
  tabela_->setStyleSheet(
      QStringLiteral("QTableWidget{border:none;} QTableWidget::item{border-bottom:1px solid #F1F5F9;}"
                     "QTableWidget::item:selected{background:#EFF6FF;color:#0F172A;} QHeaderView{font-weight:600;}"
                     "QHeaderView::section{background:#F8FAFC;border:none;border-bottom:1px solid "
                     "#E2E8F0;padding:6px;color:#475569;}"));
  // Row numbers are used directly as positions in documentos_, which holds as long as the table is
  // filled in list order and not sorted by itself. Column 6 is left out, so opening the menu does
  // not also select the document.
  connect(tabela_, &QTableWidget::cellClicked, this, [this](int linha, int coluna) {
    if (coluna == 6 || linha < 0 || linha >= documentos_.size()) return;
    selecionarDocumento(documentos_.at(linha));
  });
  // by keys: the arrows move to a note, Enter opens it
  connect(tabela_, &QTableWidget::cellActivated, this, [this](int linha, int) {
    if (linha < 0 || linha >= documentos_.size()) return;
    selecionarDocumento(documentos_.at(linha));
  });
  lv->addWidget(tabela_, 1);
  // Shares the place of the table in the layout: atualizarTabela() shows one and hides the other.
  vazio_ = rotuloMesa(QStringLiteral("Nenhum documento fiscal encontrado com os filtros aplicados."),
                      QStringLiteral("color:#64748B;font-size:13px;padding:40px;"), lista);
  vazio_->setObjectName(QStringLiteral("listaVaziaFiscal"));
  vazio_->setAlignment(Qt::AlignCenter);
  vazio_->hide();
  lv->addWidget(vazio_, 1);
  rodape_ = rotuloMesa(QString(), QStringLiteral("color:#64748B;font-size:12px;padding:0 12px;"), lista);
  rodape_->setObjectName(QStringLiteral("rodapeDocumentosFiscais"));
  lv->addWidget(rodape_);
  // List and panel divide the width 5 to 6, so the panel gets slightly more than half.
  ch->addWidget(lista, 5);
  auto* painelFrame = new QWidget;
  painelHost_ = new QVBoxLayout(painelFrame);
  painelHost_->setContentsMargins(0, 0, 0, 0);
  ch->addWidget(painelFrame, 6);
  corpo_->addWidget(conteudo);
  cv->addWidget(corpo_, 1);

  auto* pagina = new AppPage(header, resumo, corpo, this);
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->addWidget(pagina);
  // Brings the new widgets to their empty state: queue label, no rows with the empty notice, and
  // the panel that asks for a selection. These calls need the table, footer and panel host created
  // above.
  atualizarBotaoFila();
  atualizarTabela();
  atualizarDetalhe();
}

// Builds the search, the date and status pickers and the chips. The controls do not filter by
// themselves: each change goes through a method that updates the filter members and reloads.
QWidget* DocumentosFiscaisScreen::montarFiltros() {
  auto* barra = new QWidget;
  // two lines: the search and its pickers, then the quick chips, which wrap where the width is short
  // (on a 1366 px screen one line squeezed the buttons' texts)
  auto* linhas = new QVBoxLayout(barra);
  linhas->setContentsMargins(0, 0, 0, 0);
  linhas->setSpacing(8);
  auto* h = new QHBoxLayout;
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  linhas->addLayout(h);
  auto* chipsHost = new QWidget(barra);
  auto* fluxo = new AppFlowLayout(chipsHost, 8);
  linhas->addWidget(chipsHost);
  AppTextField::Options bo;
  bo.hint = QStringLiteral("Buscar por número, chave, cliente, produto...");
  bo.prefixIcon = QStringLiteral("search");
  // Searches when the text is submitted, not on each keystroke, so typing does not start a load
  // per letter.
  bo.onSubmitted = [this](const QString& t) { buscar(t); };
  campoBusca_ = new AppTextField(bo, barra);
  campoBusca_->setObjectName(QStringLiteral("buscaDocumentosFiscais"));
  campoBusca_->setMinimumWidth(220);
  h->addWidget(campoBusca_, 2);
  botaoInicio_ = AppButton::secondary(
      QStringLiteral("Data inicial"), [this] { escolherData(true); }, barra);
  botaoInicio_->setIconName(QStringLiteral("calendar_today"));
  botaoFim_ = AppButton::secondary(
      QStringLiteral("Data final"), [this] { escolherData(false); }, barra);
  botaoFim_->setIconName(QStringLiteral("calendar_today"));
  h->addWidget(botaoInicio_);
  h->addWidget(botaoFim_);
  // The picker exists only on the desk of both models. On a fixed desk a badge takes its place and
  // seletorModelo_ stays null, which is why atualizarChips() tests it.
  if (!d_.modeloFixo) {
    seletorModelo_ = new QComboBox(barra);
    seletorModelo_->setObjectName(QStringLiteral("seletorModelo"));
    seletorModelo_->addItem(QStringLiteral("Todos os Modelos"), QStringLiteral("TODOS"));
    seletorModelo_->addItem(QStringLiteral("NFC-e (Mod. 65)"), QStringLiteral("65"));
    seletorModelo_->addItem(QStringLiteral("NF-e (Mod. 55)"), QStringLiteral("55"));
    // The activated signal comes from a choice of the user and not from setCurrentIndex().
    // atualizarChips() can therefore set the picker to match the filter without starting another
    // load.
    connect(seletorModelo_, &QComboBox::activated, this,
            [this](int i) { escolherModelo(seletorModelo_->itemData(i).toString()); });
    h->addWidget(seletorModelo_);
  } else {
    const bool nfe = *d_.modeloFixo == QLatin1String("55");
    auto* selo = rotuloMesa(nfe ? QStringLiteral("Modelo 55 (NF-e)") : QStringLiteral("Modelo 65 (NFC-e)"),
                            nfe ? QStringLiteral("background:#DBEAFE;color:#1E40AF;border-radius:12px;padding:4px 10px;"
                                                 "font-weight:600;")
                                : QStringLiteral("background:#DCFCE7;color:#166534;border-radius:12px;padding:4px 10px;"
                                                 "font-weight:600;"),
                            barra);
    selo->setObjectName(QStringLiteral("seloModelo"));
    // Holds the badge at the width of its text, so a narrow line does not cut it.
    selo->setMinimumWidth(selo->sizeHint().width());
    h->addWidget(selo);
  }
  seletorStatus_ = new QComboBox(barra);
  seletorStatus_->setObjectName(QStringLiteral("seletorStatus"));
  // The second text of each pair is what filtroStatus_ holds and escolherStatus() accepts.
  // "PENDENCIAS" is no stored status but a group, and "CONTINGENCIA" has no chip of its own below.
  const QList<QPair<QString, QString>> status{{QStringLiteral("Todos os Status"), QStringLiteral("TODOS")},
                                              {QStringLiteral("Autorizadas"), QStringLiteral("AUTORIZADO")},
                                              {QStringLiteral("Pendentes"), QStringLiteral("PENDENCIAS")},
                                              {QStringLiteral("Em Contingência"), QStringLiteral("CONTINGENCIA")},
                                              {QStringLiteral("Rejeitadas"), QStringLiteral("REJEITADO")},
                                              {QStringLiteral("Canceladas"), QStringLiteral("CANCELADO")}};
  for (const auto& [rotulo, valor] : status) seletorStatus_->addItem(rotulo, valor);
  connect(seletorStatus_, &QComboBox::activated, this,
          [this](int i) { escolherStatus(seletorStatus_->itemData(i).toString()); });
  h->addWidget(seletorStatus_);
  const QList<QPair<QString, QString>> chips{{QStringLiteral("TODAS"), QStringLiteral("Todas")},
                                             {QStringLiteral("PENDENTES"), QStringLiteral("Pendentes")},
                                             {QStringLiteral("AUTORIZADAS"), QStringLiteral("Autorizadas")},
                                             {QStringLiteral("REJEITADAS"), QStringLiteral("Rejeitadas")},
                                             {QStringLiteral("CANCELADAS"), QStringLiteral("Canceladas")}};
  for (const auto& par : chips) {
    // A copy for the lambda, which outlives the loop. The same key is stored as a property of the
    // button, where atualizarChips() compares it with the active one.
    const QString chave = par.first;
    auto* b = AppButton::ghost(
        {}, par.second, [this, chave] { aplicarChip(chave); }, barra);
    b->setObjectName(QStringLiteral("chip_") + chave);
    b->setProperty("chave", chave);
    b->setButtonSize(AppButtonSize::small);
    chips_ << b;
    fluxo->addWidget(b);
  }
  auto* mais = AppButton::ghost(QStringLiteral("tune"), {}, {}, barra);
  mais->setTooltipText(QStringLiteral("Mais filtros"));
  fluxo->addWidget(mais);
  auto* limpar = AppButton::ghost(
      QStringLiteral("close"), QStringLiteral("Limpar filtros"), [this] { limparFiltros(); }, barra);
  limpar->setObjectName(QStringLiteral("botaoLimparFiltros"));
  fluxo->addWidget(limpar);
  // Marks the initial chip and sets the pickers, now that both exist.
  atualizarChips();
  return barra;
}

// ---------------------------------------------------------------- load

struct DocumentosFiscaisScreen::Carga {
  // The result of one load as it travels from the background function to aplicarCarga().
  CargaMesaFiscal mesa;
};

// Reads list, totals and context in the background for the current filters. A normal load covers
// the list with the spinner; a silent one leaves it on screen until the answer arrives. The
// selection's id goes along, so the answer can bring the selected document back with the new list.
void DocumentosFiscaisScreen::carregarDados(bool silencioso) {
  if (!silencioso) {
    carregando_ = true;
    if (corpo_) corpo_->setCurrentIndex(0);
  }
  FiltroDocumentosFiscais f;
  if (filtroStatus_ == QLatin1String("PENDENCIAS"))
    f.somentePendentes = true;
  else if (filtroStatus_ != QLatin1String("TODOS"))
    f.status = StatusDocumentoFiscalTexto::fromString(filtroStatus_);
  if (filtroModelo_ != QLatin1String("TODOS")) f.modelo = filtroModelo_;
  // Spaces alone count as no search; around a text they are dropped in the filter, while busca_
  // keeps what was typed.
  if (!busca_.trimmed().isEmpty()) f.busca = busca_.trimmed();
  f.inicio = dataInicio_;
  f.fim = dataFim_;
  // Taken as an id before the work starts, so the background function does not read selecionado_
  // while the user changes it.
  const std::optional<QString> selecionadoId = selecionado_ ? std::optional<QString>(selecionado_->id) : std::nullopt;
  auto acoesMesa = acoes();
  runInBackground<Carga>(
      this, [acoesMesa, f, selecionadoId] { return Carga{acoesMesa->carregarMesa(f, selecionadoId)}; },
      [this](Carga c, std::exception_ptr erro) {
        // A failed load is logged and the previous list stays: the spinner goes away and carregado
        // is still emitted, so whoever waits for the end of a load is answered in both outcomes.
        if (erro) {
          Log::warn(QStringLiteral("[DOCUMENTOS FISCAIS] Erro ao carregar dados: ") + describeException(erro));
          carregando_ = false;
          if (corpo_) corpo_->setCurrentIndex(1);
          emit carregado();
          return;
        }
        aplicarCarga(c);
      });
}

// The one place where a load enters the members. Data are assigned first and the widgets refreshed
// afterwards, as the table marks its rows by selecionado_ and the panel reads the cancellations
// due.
void DocumentosFiscaisScreen::aplicarCarga(const Carga& c) {
  carregando_ = false;
  // Without a company the answer carries nothing to show, so context, list and selection keep
  // their earlier values and the widgets are merely redrawn.
  if (!c.mesa.semEmpresa) {
    contexto_ = c.mesa.contexto;
    totais_ = c.mesa.totais;
    cancelamentosDevidos_ = c.mesa.cancelamentosDevidos;
    // The service may leave out a total; a missing key is stored as 0 so that the five figures
    // exist.
    for (const char* k : {"autorizadas", "pendentes", "contingencia", "rejeitadas", "canceladas"})
      if (!totais_.contains(QString::fromLatin1(k))) totais_.insert(QString::fromLatin1(k), 0);
    documentos_ = c.mesa.documentos;
    // Replaces the selection by what the load returned for it. When it returned none, the panel
    // goes back to asking for a selection.
    selecionado_ = c.mesa.selecionado;
    if (cabecalho_)
      cabecalho_->setSubtitle(QStringLiteral("Fiscal > ") + titulo() + QStringLiteral(" • ") +
                              (contexto_.config && contexto_.config->ambiente == AmbienteFiscal::producao
                                   ? QStringLiteral("Produção")
                                   : QStringLiteral("Homologação")));
  }
  atualizarTotais();
  atualizarTabela();
  atualizarDetalhe();
  atualizarBotaoFila();
  corpo_->setCurrentIndex(1);
  emit carregado();
}

// Builds the totals header anew from totais_. The old one is taken out of the layout at once, so
// two do not stand together, and deleted later, when pending events for it are done.
void DocumentosFiscaisScreen::atualizarTotais() {
  if (totaisWidget_) {
    totaisHost_->removeWidget(totaisWidget_);
    totaisWidget_->deleteLater();
  }
  // Read apart because it is used twice: for the figure and to paint it red when there is at least
  // one rejection. At 0 the card keeps its usual colour.
  const qint64 rejeitadas = totais_.value(QStringLiteral("rejeitadas"));
  QList<SummaryCardItem> itens{
      {QStringLiteral("Autorizadas"), QString::number(totais_.value(QStringLiteral("autorizadas"))),
       QStringLiteral("autorizadas com sucesso"), std::nullopt, std::nullopt},
      {QStringLiteral("Pendentes de transmissão"), QString::number(totais_.value(QStringLiteral("pendentes"))),
       QStringLiteral("aguardando envio à SEFAZ"), std::nullopt, std::nullopt},
      {QStringLiteral("Em contingência"), QString::number(totais_.value(QStringLiteral("contingencia"))),
       QStringLiteral("emitidas em contingência"), std::nullopt, std::nullopt},
      {QStringLiteral("Rejeitadas"), QString::number(rejeitadas), QStringLiteral("rejeitadas pela SEFAZ"),
       rejeitadas > 0 ? std::optional<QColor>(QColor(0xDC, 0x26, 0x26)) : std::nullopt, std::nullopt},
      {QStringLiteral("Canceladas"), QString::number(totais_.value(QStringLiteral("canceladas"))),
       QStringLiteral("notas canceladas"), std::nullopt, std::nullopt}};
  totaisWidget_ = new SummaryHeader(itens, QStringLiteral("TOTALIZADORES"));
  totaisWidget_->setObjectName(QStringLiteral("totaisDocumentosFiscais"));
  totaisHost_->addWidget(totaisWidget_);
}

// Shows one of three states of the queue: sending, with the button off; nothing pending; or the
// count, so that three pending documents read "Enviar Pendências (3)". It is called on queue
// changes, after loads and right after a sending was requested.
void DocumentosFiscaisScreen::atualizarBotaoFila() {
  if (!botaoFila_) return;
  const FiscalQueueService& fila = FiscalQueueService::instance();
  if (fila.processando()) {
    botaoFila_->setLabel(QStringLiteral("Transmitindo..."));
    botaoFila_->setActionEnabled(false);
    return;
  }
  botaoFila_->setActionEnabled(true);
  const int n = fila.totalPendentes();
  botaoFila_->setLabel(n == 0 ? QStringLiteral("Enviar Pendências Agora")
                              : QStringLiteral("Enviar Pendências (") + QString::number(n) + QStringLiteral(")"));
}

// Carries the filter members over to the controls, in that direction alone: it changes no filter
// and starts no load. Methods that change a filter call it before reloading.
void DocumentosFiscaisScreen::atualizarChips() {
  for (AppButton* b : chips_) {
    const bool ativo = b->property("chave").toString() == chipAtivo_;
    b->setProperty("ativo", ativo);
    b->setStyleSheet(ativo
                         ? QStringLiteral("QPushButton{background:#EFF6FF;border:1px solid #93C5FD;border-radius:14px;"
                                          "color:#2563EB;font-weight:700;}")
                         : QStringLiteral("QPushButton{border:1px solid #E2E8F0;border-radius:14px;}"));
  }
  // findData() gives -1 for a value not in the list; the maximum with 0 turns that into the first
  // entry, the one for everything.
  if (seletorStatus_) seletorStatus_->setCurrentIndex(qMax(0, seletorStatus_->findData(filtroStatus_)));
  if (seletorModelo_) seletorModelo_->setCurrentIndex(qMax(0, seletorModelo_->findData(filtroModelo_)));
  if (botaoInicio_)
    botaoInicio_->setLabel(dataInicio_ ? dataInicio_->toString(QStringLiteral("dd/MM/yyyy"))
                                       : QStringLiteral("Data inicial"));
  if (botaoFim_)
    botaoFim_->setLabel(dataFim_ ? dataFim_->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data final"));
}

// Builds the coloured label used in the table and in the panel's header. The visible text is HTML
// with a dot, so the plain label and family are also kept as properties, from which they can be
// read without taking the markup apart.
QWidget* DocumentosFiscaisScreen::statusPill(StatusDocumentoFiscal status, bool contingencia) const {
  const auto [rotulo, familia] = pill(status, contingencia);
  const CoresFamilia c = coresDaFamilia(familia);
  auto* l =
      rico(new QLabel(QStringLiteral("<span style='color:%1'>●</span> %2").arg(QString::fromLatin1(c.ponto), rotulo)));
  l->setTextFormat(Qt::RichText);
  l->setObjectName(QStringLiteral("pillStatus"));
  l->setProperty("rotulo", rotulo);
  l->setProperty("familia", familia);
  l->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:10px;padding:2px 10px;font-weight:700;"
                                  "font-size:11px;")
                       .arg(QString::fromLatin1(c.fundo), QString::fromLatin1(c.texto)));
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// Fills the table from documentos_ and marks the selected document by id, not by position, since a
// reload can move it to another row. It starts no read, so it can be called freely after a change
// of list or selection.
void DocumentosFiscaisScreen::atualizarTabela() {
  // Going through zero drops the old items and cell widgets, so no pill or menu button of the
  // previous list survives in a reused row.
  tabela_->setRowCount(0);
  tabela_->setRowCount(static_cast<int>(documentos_.size()));
  for (int i = 0; i < documentos_.size(); ++i) {
    const FiscalDocumentoModel& d = documentos_.at(i);
    const bool sel = selecionado_ && selecionado_->id == d.id;
    auto* marca = new QTableWidgetItem;
    marca->setCheckState(sel ? Qt::Checked : Qt::Unchecked);
    tabela_->setItem(i, 0, marca);
    // The number is padded to six digits over the series: 42 shows as "#000042". Longer numbers
    // are not cut.
    auto* numero =
        new QTableWidgetItem(QStringLiteral("#") + QStringLiteral("%1").arg(d.numero, 6, 10, QLatin1Char('0')) +
                             QStringLiteral("\nSérie ") + d.serie);
    tabela_->setItem(i, 1, numero);
    // A missing or empty name means an unidentified buyer and shows as the final consumer.
    const QString nome =
        d.destinatarioNome && !d.destinatarioNome->isEmpty() ? *d.destinatarioNome : QStringLiteral("Consumidor Final");
    tabela_->setItem(
        i, 2,
        new QTableWidgetItem(nome + QLatin1Char('\n') +
                             (d.destinatarioCpfCnpj && !d.destinatarioCpfCnpj->isEmpty() ? *d.destinatarioCpfCnpj
                                                                                         : QStringLiteral("-"))));
    tabela_->setItem(i, 3, new QTableWidgetItem(dataMesa(d.dataEmissao)));
    auto* valor = new QTableWidgetItem(moedaMesa(d.valorTotalCentavos));
    valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tabela_->setItem(i, 4, valor);
    // The pill sits in a wrapper because a cell widget is stretched to the whole cell; inside the
    // layout it keeps its own size and is centred.
    auto* celula = new QWidget;
    auto* ch = new QHBoxLayout(celula);
    ch->setContentsMargins(4, 0, 4, 0);
    ch->addWidget(statusPill(d.statusFiscal, d.isContingencia()), 0, Qt::AlignCenter);
    tabela_->setCellWidget(i, 5, celula);
    auto* menu = AppButton::ghost(QStringLiteral("more_vert"), {}, {}, nullptr);
    menu->setObjectName(QStringLiteral("menuLinha_%1").arg(i));
    // Set after creation because the handler needs the button itself, to place the menu under it.
    // The row number it holds fits the current list: when documentos_ changes, the table and its
    // buttons are built again.
    menu->setOnPressed([this, i, menu] { mostrarMenuLinha(i, menu); });
    tabela_->setCellWidget(i, 6, menu);
    // Selecting by code does not emit cellClicked, so this does not start the reading of the
    // document again.
    if (sel) tabela_->selectRow(i);
  }
  tabela_->setVisible(!documentos_.isEmpty());
  vazio_->setVisible(documentos_.isEmpty());
  // arg() replaces both occurrences of %1, so 20 rows read "Mostrando 20 de 20 documentos". The
  // figure is the number of rows loaded.
  rodape_->setText(QStringLiteral("Mostrando %1 de %1 documentos").arg(documentos_.size()));
}

// Opens the action menu of a row below its button, or at the cursor when there is no anchor. The
// range is tested again because the method takes a bare index.
void DocumentosFiscaisScreen::mostrarMenuLinha(int linha, QWidget* ancora) {
  if (linha < 0 || linha >= documentos_.size()) return;
  // A copy, since the menu stays open without blocking and a reload may replace documentos_ before
  // the user chooses.
  const FiscalDocumentoModel doc = documentos_.at(linha);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("menuAcoesDocumento"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const auto& [valor, rotulo] : acoesDoMenu(doc)) {
    QAction* a = menu->addAction(rotulo);
    a->setData(valor);
    // The key is captured under its own name because a structured binding cannot be captured
    // directly before C++20.
    connect(a, &QAction::triggered, this, [this, doc, valor = valor] { executarAcaoContextual(doc, valor); });
  }
  menu->popup(ancora ? ancora->mapToGlobal(QPoint(0, ancora->height())) : QCursor::pos());
}

// Selects in two steps: the row's data appear at once under a spinner, then the full document with
// items, payments and events replaces them when the background read ends.
void DocumentosFiscaisScreen::selecionarDocumento(const FiscalDocumentoModel& documento) {
  // Skips the work when the same document is handed in again together with its items. A row
  // without items goes through the read even when it is already selected, which refreshes the
  // panel.
  if (selecionado_ && selecionado_->id == documento.id && !documento.itens.isEmpty()) return;
  selecionado_ = documento;
  // Set before atualizarDetalhe(), because montarPainel() reads it to decide between the tabs and
  // the spinner.
  carregandoDetalhe_ = true;
  atualizarTabela();
  atualizarDetalhe();
  auto acoesMesa = acoes();
  const QString id = documento.id;
  runInBackground<std::optional<FiscalDocumentoModel>>(
      this, [acoesMesa, id] { return acoesMesa->obterDocumento(id); },
      [this, id](std::optional<FiscalDocumentoModel> doc, std::exception_ptr erro) {
        carregandoDetalhe_ = false;
        if (erro) Log::warn(QStringLiteral("[DOCUMENTOS FISCAIS] Erro ao ler documento: ") + describeException(erro));
        // Accepts the answer only when its document is still the selected one. If the user picks A
        // and then B, the late answer for A carries A's id, differs from B's and is dropped. After
        // an error or a document not found, the panel keeps the row's data.
        if (!erro && doc && selecionado_ && selecionado_->id == id) selecionado_ = *doc;
        atualizarDetalhe();
        emit detalheCarregado();
      });
}

// Clears the selection and redraws both sides, so the row's mark disappears together with the
// panel.
void DocumentosFiscaisScreen::fecharDetalhes() {
  selecionado_.reset();
  atualizarTabela();
  atualizarDetalhe();
}

// Replaces the whole panel by one for the current selection, or by a hint when there is none.
// Since panels are built for one document and not updated, a change in selecionado_ needs this
// call to become visible.
void DocumentosFiscaisScreen::atualizarDetalhe() {
  if (painel_) {
    painelHost_->removeWidget(painel_);
    // Deleted later and not at once: the call can come from a button inside the panel, such as the
    // one that closes the details, whose handler is still running.
    painel_->deleteLater();
    painel_ = nullptr;
  }
  if (!selecionado_) {
    auto* vazio = new QFrame;
    vazio->setObjectName(QStringLiteral("painelSemSelecao"));
    vazio->setStyleSheet(
        QStringLiteral("#painelSemSelecao{background:#FFFFFF;border:1px solid #E2E8F0;"
                       "border-radius:10px;}"));
    auto* v = new QVBoxLayout(vazio);
    auto* t = rotuloMesa(QStringLiteral("Selecione um documento fiscal para visualizar seus detalhes."),
                         QStringLiteral("color:#64748B;font-size:13px;"));
    t->setAlignment(Qt::AlignCenter);
    v->addWidget(t);
    painel_ = vazio;
  } else {
    painel_ = montarPainel(*selecionado_);
  }
  painelHost_->addWidget(painel_);
}

// ---------------------------------------------------------------- filters

void DocumentosFiscaisScreen::aplicarChip(const QString& chave) {
  // Translates the chip's key into the filter value; escolherStatus() holds the reverse table, so
  // a new chip needs an entry in both. An unknown key is ignored without a reload. The chip
  // PENDENTES, for instance, sets filtroStatus_ to "PENDENCIAS".
  static const QMap<QString, QString> status{{QStringLiteral("TODAS"), QStringLiteral("TODOS")},
                                             {QStringLiteral("PENDENTES"), QStringLiteral("PENDENCIAS")},
                                             {QStringLiteral("AUTORIZADAS"), QStringLiteral("AUTORIZADO")},
                                             {QStringLiteral("REJEITADAS"), QStringLiteral("REJEITADO")},
                                             {QStringLiteral("CANCELADAS"), QStringLiteral("CANCELADO")}};
  if (!status.contains(chave)) return;
  chipAtivo_ = chave;
  filtroStatus_ = status.value(chave);
  atualizarChips();
  carregarDados();
}

// Counterpart of aplicarChip() for the status picker: it sets the filter and, where a chip
// corresponds, moves the highlight to it.
void DocumentosFiscaisScreen::escolherStatus(const QString& s) {
  static const QMap<QString, QString> chip{{QStringLiteral("TODOS"), QStringLiteral("TODAS")},
                                           {QStringLiteral("PENDENCIAS"), QStringLiteral("PENDENTES")},
                                           {QStringLiteral("AUTORIZADO"), QStringLiteral("AUTORIZADAS")},
                                           {QStringLiteral("REJEITADO"), QStringLiteral("REJEITADAS")},
                                           {QStringLiteral("CANCELADO"), QStringLiteral("CANCELADAS")}};
  // The contingency filter is accepted by name because it is in the picker but not in the chip
  // table; other unknown values leave the filter as it was.
  if (!chip.contains(s) && s != QLatin1String("CONTINGENCIA")) return;
  filtroStatus_ = s;
  if (chip.contains(s)) chipAtivo_ = chip.value(s);
  atualizarChips();
  carregarDados();
}

// Does nothing on a desk fixed to one model, so a direct call cannot widen it to the other model.
void DocumentosFiscaisScreen::escolherModelo(const QString& m) {
  if (d_.modeloFixo) return;
  if (m != QLatin1String("TODOS") && m != QLatin1String("55") && m != QLatin1String("65")) return;
  filtroModelo_ = m;
  atualizarChips();
  carregarDados();
}

// Takes whole days and stores moments: the start at 00:00:00 and the end at 23:59:59 local time.
// With 5 March as both ends, the filter covers that entire day. An absent end clears that side of
// the filter.
void DocumentosFiscaisScreen::definirPeriodo(const std::optional<QDate>& inicio, const std::optional<QDate>& fim) {
  dataInicio_ = inicio ? std::optional<QDateTime>(QDateTime(*inicio, QTime(0, 0, 0))) : std::nullopt;
  dataFim_ = fim ? std::optional<QDateTime>(QDateTime(*fim, QTime(23, 59, 59))) : std::nullopt;
  atualizarChips();
  carregarDados();
}

// One dialog serves both ends. It opens on the date already set, or on today, and offers dates
// from 01/01/2020 to 01/01/2035.
void DocumentosFiscaisScreen::escolherData(bool inicio) {
  const std::optional<QDateTime>& atual = inicio ? dataInicio_ : dataFim_;
  auto* dlg =
      new CustomDatePickerDialog(this, atual.value_or(QDateTime::currentDateTime()),
                                 QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QDateTime(QDate(2035, 1, 1), QTime(0, 0)));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  connect(dlg, &CustomDatePickerDialog::dateChosen, this, [this, inicio](const QDateTime& d) {
    // Changes the chosen end and passes the other one back as a plain date, so definirPeriodo()
    // rebuilds its time of day and it stays as it was. The other end is read when the date is
    // chosen, not when the dialog opened.
    if (inicio)
      definirPeriodo(d.date(), dataFim_ ? std::optional<QDate>(dataFim_->date()) : std::nullopt);
    else
      definirPeriodo(dataInicio_ ? std::optional<QDate>(dataInicio_->date()) : std::nullopt, d.date());
  });
  dlg->openOver();
}

// Serves the field and calls from code. The field is written only when it shows something else, so
// submitting from it leaves the cursor in place.
void DocumentosFiscaisScreen::buscar(const QString& texto) {
  busca_ = texto;
  if (campoBusca_ && campoBusca_->text() != texto) campoBusca_->setText(texto);
  carregarDados();
}

// Resets the members directly instead of calling the single setters, so that one load follows and
// not one per filter. The model goes back to the desk's fixed one, not to both.
void DocumentosFiscaisScreen::limparFiltros() {
  busca_.clear();
  if (campoBusca_) campoBusca_->setText({});
  dataInicio_.reset();
  dataFim_.reset();
  filtroModelo_ = d_.modeloFixo.value_or(QStringLiteral("TODOS"));
  filtroStatus_ = QStringLiteral("TODOS");
  chipAtivo_ = QStringLiteral("TODAS");
  atualizarChips();
  carregarDados();
}

// F5 does the same as the refresh button, with the spinner. Other keys go on to the base class, so
// they keep their usual handling.
void DocumentosFiscaisScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F5) {
    carregarDados();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- detail panel

QWidget* DocumentosFiscaisScreen::montarPainel(const FiscalDocumentoModel& doc) {
  // Builds the panel for one document: header, seven tabs, footer. Its buttons hold copies of the
  // document, so they act on the one shown even if the selection changes before the panel is
  // deleted. The tabs are built at once from the data at hand, except the history, which is read
  // in the background.
  const QString tipo = rotuloTipoPainel(doc);
  const bool cont = doc.isContingencia();
  auto* painel = new QFrame;
  painel->setObjectName(QStringLiteral("painelDocumentoFiscal"));
  painel->setStyleSheet(
      QStringLiteral("#painelDocumentoFiscal{background:#FFFFFF;border:1px solid #E2E8F0;"
                     "border-radius:10px;}"));
  auto* v = new QVBoxLayout(painel);
  v->setContentsMargins(14, 12, 14, 10);
  v->setSpacing(8);

  auto* cab = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  auto* linhaTitulo = new QHBoxLayout;
  auto* tituloDoc =
      rotuloMesa(tipo + QStringLiteral(" #") + QStringLiteral("%1").arg(doc.numero, 6, 10, QLatin1Char('0')),
                 QStringLiteral("font-size:16px;font-weight:700;color:#0F172A;"));
  tituloDoc->setObjectName(QStringLiteral("tituloPainelFiscal"));
  linhaTitulo->addWidget(tituloDoc);
  linhaTitulo->addWidget(statusPill(doc.statusFiscal, cont));
  linhaTitulo->addStretch();
  titulos->addLayout(linhaTitulo);
  titulos->addWidget(rotuloMesa(QStringLiteral("Série ") + doc.serie + QStringLiteral("  •  Emissão ") +
                                    dataMesa(doc.dataEmissao) + QStringLiteral("  •  Ambiente: ") +
                                    doc.rotuloTipoEmissao(),
                                QStringLiteral("color:#64748B;font-size:12px;")));
  cab->addLayout(titulos, 1);
  auto* imprimir = AppButton::ghost(QStringLiteral("print"), {}, [this, doc] { imprimirDanfe(doc); });
  imprimir->setTooltipText(QStringLiteral("Imprimir DANFE"));
  cab->addWidget(imprimir);
  auto* enviar = AppButton::secondary(QStringLiteral("Enviar"), {});
  enviar->setIconName(QStringLiteral("mail"));
  // Set after creation because the menu is placed below this same button, which the handler has to
  // know. The menu belongs to the desk, not to the panel, and deletes itself on closing.
  enviar->setOnPressed([this, doc, enviar] {
    auto* m = new QMenu(this);
    m->setAttribute(Qt::WA_DeleteOnClose);
    connect(m->addAction(QStringLiteral("Enviar por e-mail")), &QAction::triggered, this,
            [this, doc] { imprimirDanfe(doc, true); });
    connect(m->addAction(QStringLiteral("Copiar Chave de Acesso")), &QAction::triggered, this, [this, doc] {
      QApplication::clipboard()->setText(doc.chaveAcesso);
      AppToast::info(this, QStringLiteral("Chave de acesso copiada!"));
    });
    m->popup(enviar->mapToGlobal(QPoint(0, enviar->height())));
  });
  cab->addWidget(enviar);
  auto* mais = AppButton::ghost(QStringLiteral("more_horiz"), {}, {});
  mais->setTooltipText(QStringLiteral("Mais opções"));
  mais->setOnPressed([this, mais] { abrirMaisOpcoes(mais); });
  cab->addWidget(mais);
  auto* fechar = AppButton::ghost(QStringLiteral("close"), {}, [this] { fecharDetalhes(); });
  fechar->setTooltipText(QStringLiteral("Fechar detalhes"));
  fechar->setObjectName(QStringLiteral("fecharDetalhes"));
  cab->addWidget(fechar);
  v->addLayout(cab);

  auto* abas = new QTabWidget;
  abas->setObjectName(QStringLiteral("abasDocumentoFiscal"));
  abas->setUsesScrollButtons(true);
  // Resumo
  {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    auto* chaveLinha = new QHBoxLayout;
    // Shown in groups of four for reading, while the copy button beside it puts the stored key
    // without the grouping on the clipboard.
    auto* chave = rotuloMesa(formatarChaveBlocos(doc.chaveAcesso),
                             QStringLiteral("font-family:monospace;font-weight:700;font-size:13px;color:#0F172A;"));
    chave->setObjectName(QStringLiteral("chaveBlocos"));
    chave->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chave->setWordWrap(true);
    chaveLinha->addWidget(chave, 1);
    auto* copiar = AppButton::ghost(QStringLiteral("content_copy"), {}, [this, doc] {
      QApplication::clipboard()->setText(doc.chaveAcesso);
      AppToast::info(this, QStringLiteral("Chave de acesso copiada!"));
    });
    copiar->setTooltipText(QStringLiteral("Copiar Chave"));
    chaveLinha->addWidget(copiar);
    // cardSecao() takes widgets, so the row with key and button gets a plain widget around its
    // layout.
    auto* chaveW = new QWidget;
    chaveW->setLayout(chaveLinha);
    l->addWidget(cardSecao(QStringLiteral("Chave de Acesso Oficial"), {chaveW}));
    // The map is keyed by document id and comes with each load; the card appears only for
    // documents that have an entry, with the text as the service wrote it.
    if (const auto devido = cancelamentosDevidos_.constFind(doc.id); devido != cancelamentosDevidos_.cend()) {
      auto* texto = rotuloMesa(*devido, QStringLiteral("color:#B45309;font-weight:600;"));
      texto->setObjectName(QStringLiteral("cancelamentoDevidoDaVenda"));
      texto->setWordWrap(true);
      l->addWidget(cardSecao(QStringLiteral("Cancelamento da Venda"), {texto}));
    }
    // The rows known for any document come first; protocol, authorisation date and digest are
    // added in between only when stored, so an unauthorised document shows no empty lines for
    // them.
    QList<QWidget*> emissao{
        itemPropriedade(QStringLiteral("Modelo"), doc.modelo + QStringLiteral(" (") + tipo + QStringLiteral(")")),
        itemPropriedade(QStringLiteral("Série"), doc.serie),
        itemPropriedade(QStringLiteral("Número"), QString::number(doc.numero)),
        itemPropriedade(QStringLiteral("Tipo de Emissão"), doc.rotuloTipoEmissao(true)),
        itemPropriedade(QStringLiteral("Data de Emissão"), dataMesa(doc.dataEmissao))};
    if (doc.protocoloAutorizacao)
      emissao << itemPropriedade(QStringLiteral("Protocolo Autorização"), *doc.protocoloAutorizacao);
    if (doc.dataAutorizacao)
      emissao << itemPropriedade(QStringLiteral("Data Autorização SEFAZ"), dataMesa(doc.dataAutorizacao));
    if (doc.digestValue) emissao << itemPropriedade(QStringLiteral("Digest Value (SHA-1)"), *doc.digestValue);
    emissao << itemPropriedade(QStringLiteral("Ambiente"), doc.ambiente)
            << itemPropriedade(QStringLiteral("Natureza da Operação"), doc.naturezaOperacao)
            << itemPropriedade(QStringLiteral("CFOP Predominante"), doc.cfopPredominante);
    l->addWidget(cardSecao(QStringLiteral("Dados de Emissão & Protocolo SEFAZ"), emissao));
    // The card needs a return code, a reason or a technical error to appear. The contingency
    // reason joins it as an extra line but does not open it alone; the issue type in the card
    // above already tells the contingency.
    if (doc.cstat || doc.xmotivo || doc.erroTecnico) {
      QList<QWidget*> retorno;
      if (doc.cstat) retorno << itemPropriedade(QStringLiteral("cStat"), *doc.cstat);
      if (doc.xmotivo) retorno << itemPropriedade(QStringLiteral("Motivo SEFAZ"), *doc.xmotivo);
      if (doc.motivoContingencia)
        retorno << itemPropriedade(QStringLiteral("Motivo Contingência"), *doc.motivoContingencia);
      if (doc.erroTecnico && !doc.erroTecnico->isEmpty())
        retorno << itemPropriedade(QStringLiteral("Log Técnico"), *doc.erroTecnico);
      l->addWidget(cardSecao(QStringLiteral("Retorno & Mensagens da SEFAZ"), retorno));
    }
    l->addStretch();
    abas->addTab(rolavel(w), QStringLiteral("Resumo"));
  }
  // Itens
  {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    // A document without items gets a sentence instead of an empty grid, and no summary below.
    if (doc.itens.isEmpty()) {
      auto* t = rotuloMesa(QStringLiteral("Nenhum item vinculado a este documento fiscal."),
                           QStringLiteral("color:#64748B;"));
      t->setAlignment(Qt::AlignCenter);
      l->addWidget(t);
    } else {
      auto* t = new QTableWidget(static_cast<int>(doc.itens.size()), 7);
      t->setObjectName(QStringLiteral("tabelaItensFiscais"));
      t->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Produto"), QStringLiteral("Código"),
                                    QStringLiteral("NCM / CFOP"), QStringLiteral("Qtd."), QStringLiteral("Unitário"),
                                    QStringLiteral("Total")});
      t->verticalHeader()->hide();
      t->setEditTriggers(QAbstractItemView::NoEditTriggers);
      t->setShowGrid(false);
      // The 44 px return in the minimum height below, which fits header, frame and up to five
      // rows: three items reserve 132 px for rows, eight items 220 px. Change both numbers
      // together.
      t->verticalHeader()->setDefaultSectionSize(44);
      t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
      // every line up to five in view, however short the window
      t->setMinimumHeight(t->horizontalHeader()->sizeHint().height() +
                          static_cast<int>(std::min<qsizetype>(doc.itens.size(), 5)) * 44 + 2 * t->frameWidth());
      t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
      // Adds the commercial quantities as plain numbers, whatever unit each item has.
      double qtdTotal = 0;
      for (int i = 0; i < doc.itens.size(); ++i) {
        const FiscalDocumentoItemModel& it = doc.itens.at(i);
        qtdTotal += it.quantidadeComercial;
        auto* um = new QTableWidgetItem(QString::number(it.numeroItem));
        // The item number fills %1, then the six texts go in together, so a percent sign inside
        // one of them is not read as a marker. The single % after %4 is no marker and stays as the
        // percent sign of the rate.
        um->setToolTip(QStringLiteral("Tributação Item #%1\nCSOSN/CST: %2\nBase ICMS: %3\nAlíquota ICMS: %4%\n"
                                      "Valor ICMS: %5\nPIS: %6 | COFINS: %7")
                           .arg(it.numeroItem)
                           .arg(it.csosnCstIcms, moedaMesa(it.valorBcIcmsCentavos), aliquotaMesa(it.aliquotaIcms),
                                moedaMesa(it.valorIcmsCentavos), it.cstPis, it.cstCofins));
        t->setItem(i, 0, um);
        // The second line carries the barcode when there is one and otherwise the product's code,
        // followed by the unit.
        t->setItem(i, 1,
                   new QTableWidgetItem(it.descricao + QLatin1Char('\n') +
                                        (it.codigoBarrasGtin && !it.codigoBarrasGtin->isEmpty() ? *it.codigoBarrasGtin
                                                                                                : it.codigoProduto) +
                                        QStringLiteral("  •  ") + it.unidadeComercial));
        t->setItem(i, 2, new QTableWidgetItem(it.codigoProduto));
        t->setItem(i, 3, new QTableWidgetItem(it.ncm + QStringLiteral("\nCFOP ") + it.cfop));
        auto* q = new QTableWidgetItem(quantidadeMesa(it.quantidadeComercial) + QStringLiteral(" un."));
        q->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(i, 4, q);
        auto* u = new QTableWidgetItem(moedaMesa(it.valorUnitarioComercialCentavos));
        u->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(i, 5, u);
        // What the item costs in the end: gross plus surcharge minus discount, in cents. 1000 + 50
        // - 100 gives 950, shown as "R$ 9,50".
        auto* tot = new QTableWidgetItem(
            moedaMesa(it.valorTotalBrutoCentavos + it.valorAcrescimoCentavos - it.valorDescontoCentavos));
        tot->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont f = tot->font();
        f.setBold(true);
        tot->setFont(f);
        t->setItem(i, 6, tot);
      }
      // the product's column takes what the others leave: each of them as wide as its contents,
      // up to a bound, so in a panel beside the list the product's name is not cut to a stub
      t->resizeColumnsToContents();
      // One bound per column, in pixels, in column order; 0 marks the product's column, which
      // stretches and has no bound. A total that needs 130 px is held at 110, while one that needs
      // 80 keeps 80. A new column needs an entry here, as the loop runs over the column count.
      const int limites[] = {40, 0, 120, 110, 90, 110, 110};
      for (int c = 0; c < t->columnCount(); ++c)
        if (limites[c] > 0) t->setColumnWidth(c, std::min(t->columnWidth(c), limites[c]));
      l->addWidget(t, 1);
      auto* resumo = new QHBoxLayout;
      auto* esq = new QVBoxLayout;
      esq->addWidget(itemPropriedade(QStringLiteral("Itens"), QString::number(doc.itens.size())));
      esq->addWidget(
          itemPropriedade(QStringLiteral("Quantidade total"), quantidadeMesa(qtdTotal) + QStringLiteral(" un.")));
      esq->addWidget(itemPropriedade(QStringLiteral("Peso total"), QStringLiteral("—")));
      auto* dir = new QVBoxLayout;
      // These figures are the document's stored totals, not sums of the rows above.
      dir->addWidget(itemPropriedade(QStringLiteral("Subtotal"), moedaMesa(doc.valorProdutosCentavos)));
      dir->addWidget(itemPropriedade(QStringLiteral("Desconto"), moedaMesa(doc.valorDescontoCentavos)));
      dir->addWidget(itemPropriedade(QStringLiteral("Frete"), moedaMesa(doc.valorFreteCentavos)));
      dir->addWidget(itemPropriedade(QStringLiteral("Impostos"), moedaMesa(doc.valorIcmsCentavos)));
      dir->addWidget(itemPropriedade(QStringLiteral("Total da ") + tipo, moedaMesa(doc.valorTotalCentavos), true));
      resumo->addLayout(esq, 1);
      resumo->addLayout(dir, 1);
      l->addLayout(resumo);
    }
    // in a short window the summary below would squeeze the grid to its header: the page scrolls
    abas->addTab(rolavel(w), QStringLiteral("Itens (%1)").arg(doc.itens.size()));
  }
  // Cliente
  {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    // Each field names what to show when it is absent; the wording differs because a missing
    // number, for example, is customarily written "S/N".
    l->addWidget(cardSecao(
        QStringLiteral("Identificação do Destinatário"),
        {itemPropriedade(QStringLiteral("Nome / Razão Social"),
                         opcionalMesa(doc.destinatarioNome, QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"))),
         itemPropriedade(QStringLiteral("CPF / CNPJ"),
                         opcionalMesa(doc.destinatarioCpfCnpj, QStringLiteral("Não informado"))),
         itemPropriedade(QStringLiteral("Inscrição Estadual (IE)"),
                         opcionalMesa(doc.destinatarioIe, QStringLiteral("Isento / Não Informado"))),
         itemPropriedade(QStringLiteral("Indicador de IE"),
                         opcionalMesa(doc.destinatarioIndicadorIe, QStringLiteral("9 (Não Contribuinte)")))}));
    l->addWidget(cardSecao(
        QStringLiteral("Endereço & Localização"),
        {itemPropriedade(QStringLiteral("Logradouro"),
                         opcionalMesa(doc.destinatarioLogradouro, QStringLiteral("Não informado"))),
         itemPropriedade(QStringLiteral("Número"), opcionalMesa(doc.destinatarioNumero, QStringLiteral("S/N"))),
         itemPropriedade(QStringLiteral("Complemento"), opcionalMesa(doc.destinatarioComplemento, QStringLiteral("—"))),
         itemPropriedade(QStringLiteral("Bairro"), opcionalMesa(doc.destinatarioBairro, QStringLiteral("—"))),
         itemPropriedade(QStringLiteral("CEP"), opcionalMesa(doc.destinatarioCep, QStringLiteral("—"))),
         itemPropriedade(QStringLiteral("Município / UF"), doc.destinatarioMunicipio.value_or(QString()) +
                                                               QStringLiteral(" / ") +
                                                               doc.destinatarioUf.value_or(QString())),
         itemPropriedade(QStringLiteral("Telefone"), opcionalMesa(doc.destinatarioTelefone, QStringLiteral("—"))),
         itemPropriedade(QStringLiteral("E-mail"), opcionalMesa(doc.destinatarioEmail, QStringLiteral("—")))}));
    l->addStretch();
    abas->addTab(rolavel(w), QStringLiteral("Cliente"));
  }
  // Totais
  {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->addWidget(
        cardSecao(QStringLiteral("Composição dos Valores da Nota"),
                  {itemPropriedade(QStringLiteral("Total dos Produtos"), moedaMesa(doc.valorProdutosCentavos)),
                   itemPropriedade(QStringLiteral("Total de Descontos"), moedaMesa(doc.valorDescontoCentavos)),
                   itemPropriedade(QStringLiteral("Valor do Frete"), moedaMesa(doc.valorFreteCentavos)),
                   itemPropriedade(QStringLiteral("Valor do Seguro"), moedaMesa(doc.valorSeguroCentavos)),
                   itemPropriedade(QStringLiteral("Outras Despesas"), moedaMesa(doc.valorOutrosCentavos)),
                   itemPropriedade(QStringLiteral("VALOR TOTAL DA NOTA"), moedaMesa(doc.valorTotalCentavos), true)}));
    l->addWidget(cardSecao(QStringLiteral("Tributos Fiscais Detalhados"),
                           {itemPropriedade(QStringLiteral("ICMS Total"), moedaMesa(doc.valorIcmsCentavos)),
                            itemPropriedade(QStringLiteral("PIS Total"), moedaMesa(doc.valorPisCentavos)),
                            itemPropriedade(QStringLiteral("COFINS Total"), moedaMesa(doc.valorCofinsCentavos)),
                            itemPropriedade(QStringLiteral("Valor de Troco"), moedaMesa(doc.valorTrocoCentavos))}));
    QList<QWidget*> pags;
    for (const FiscalDocumentoPagamentoModel& p : doc.pagamentos)
      pags << itemPropriedade(QStringLiteral("Forma ") + p.tPagSefaz + QStringLiteral(" - ") + p.descricaoForma,
                              moedaMesa(p.valorCentavos), true);
    // Without payments the card holds a sentence, so it does not stand as a bare title.
    if (pags.isEmpty())
      pags << rotuloMesa(QStringLiteral("Nenhum pagamento registrado explicitamente."),
                         QStringLiteral("color:#64748B;"));
    l->addWidget(cardSecao(QStringLiteral("Formas de Pagamento Registradas"), pags));
    l->addStretch();
    abas->addTab(rolavel(w), QStringLiteral("Totais"));
  }
  // Histórico
  {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    // The spinner holds the tab until the audit lines arrive; they are read again each time a
    // panel is built.
    auto* espera = new AppSpinner(28, w);
    l->addWidget(espera, 0, Qt::AlignCenter);
    l->addStretch();
    // The tab's widget stands for its whole content: layout and spinner belong to it, so the raw
    // pointers captured below are valid exactly while this one is not null.
    QPointer<QWidget> alvo(w);
    auto acoesMesa = acoes();
    runInBackground<QList<AuditoriaFiscalModel>>(
        w, [acoesMesa, doc] { return acoesMesa->historico(doc); },
        [alvo, l, espera](QList<AuditoriaFiscalModel> linhas, std::exception_ptr erro) {
          // The panel may have been replaced while the history was being read; then there is
          // nothing left to fill.
          if (!alvo) return;
          espera->hide();
          // An error in reading and an empty history look the same to the user. Inserting at 0
          // puts the sentence above the hidden spinner and the stretch.
          if (erro || linhas.isEmpty()) {
            auto* t = rotuloMesa(QStringLiteral("Nenhum log ou auditoria registrado para este documento."),
                                 QStringLiteral("color:#64748B;"));
            t->setAlignment(Qt::AlignCenter);
            l->insertWidget(0, t);
            return;
          }
          // Counts the insert position upwards, which keeps the service's order and leaves the
          // spinner and the stretch at the end.
          int pos = 0;
          for (const AuditoriaFiscalModel& a : linhas) {
            // Compared in capitals, so the stored case does not matter. Red is for "FALHA" or a
            // text that contains "ERRO", amber for "ALERTA", green for the rest: "erro_rede"
            // becomes "ERRO_REDE" and shows red.
            const QString r = a.resultado.toUpper();
            const QString cor = r == QLatin1String("FALHA") || r.contains(QLatin1String("ERRO"))
                                    ? QStringLiteral("#DC2626")
                                : r == QLatin1String("ALERTA") ? QStringLiteral("#D97706")
                                                               : QStringLiteral("#16A34A");
            // The four texts are put in by one arg() call, so a "%1" inside the audit details
            // stays as it is. Operation and details are escaped, since details can hold XML that
            // would otherwise be taken for markup. The colour serves twice, for the dot and the
            // name.
            auto* linha =
                rico(rotuloMesa(QStringLiteral("<span style='color:%1'>●</span> <b style='color:%1'>%2</b>"
                                               "<span style='color:#64748B'> — %3</span>%4")
                                    .arg(cor, a.operacao.toHtmlEscaped(), dataMesa(a.criadoEm),
                                         a.detalhes ? QStringLiteral("<br><code>") + a.detalhes->toHtmlEscaped() +
                                                          QStringLiteral("</code>")
                                                    : QString())));
            linha->setTextFormat(Qt::RichText);
            linha->setWordWrap(true);
            linha->setTextInteractionFlags(Qt::TextSelectableByMouse);
            l->insertWidget(pos++, linha);
          }
        });
    abas->addTab(rolavel(w), QStringLiteral("Histórico"));
  }
  // Eventos
  {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    auto* topo = new QHBoxLayout;
    topo->addWidget(
        rotuloMesa(QStringLiteral("Eventos Fiscais Oficiais SEFAZ"), QStringLiteral("font-weight:700;color:#334155;")));
    topo->addStretch();
    // The correction letter is offered for an authorised NF-e only; an NFC-e or a document in
    // another status shows the events without the button.
    if (doc.statusFiscal == StatusDocumentoFiscal::autorizado && doc.modelo == QLatin1String("55")) {
      auto* cce = AppButton::secondary(QStringLiteral("Emitir CC-e (Carta de Correção)"),
                                       [this, doc] { abrirCartaCorrecao(doc); });
      cce->setObjectName(QStringLiteral("emitirCartaCorrecao"));
      topo->addWidget(cce);
    }
    l->addLayout(topo);
    if (doc.eventos.isEmpty()) {
      auto* t = rotuloMesa(QStringLiteral("Nenhum evento fiscal oficial vinculado a este documento."),
                           QStringLiteral("color:#64748B;"));
      t->setAlignment(Qt::AlignCenter);
      l->addWidget(t);
    }
    // Events are listed as the document carries them. The descriptive texts are escaped because
    // the line is HTML, and a missing protocol reads "N/A".
    for (const FiscalDocumentoEventoModel& e : doc.eventos) {
      auto* linha = rico(
          rotuloMesa(QStringLiteral("<span style='color:#16A34A'>✔</span> <b>%1</b><br>"
                                    "<span style='color:#64748B'>Tipo: %2 | Protocolo: %3 | Data: %4</span>")
                         .arg(e.descricaoEvento.toHtmlEscaped(), e.tipoEvento.toHtmlEscaped(),
                              e.protocolo.value_or(QStringLiteral("N/A")).toHtmlEscaped(), dataMesa(e.dataEvento))));
      linha->setTextFormat(Qt::RichText);
      l->addWidget(linha);
      // The buttons need some XML, registered or just sent. Both hold copies of document and
      // event, as the loop's reference ends with the panel's construction.
      if (e.xmlProc || e.xmlEnvio) {
        auto* botoesEvento = new QHBoxLayout;
        auto* ver = AppButton::secondary(QStringLiteral("Ver XML do evento"), [this, doc, e] { verXmlEvento(doc, e); });
        ver->setObjectName(QStringLiteral("verXmlEvento"));
        auto* salvar = AppButton::secondary(QStringLiteral("Salvar XML"), [this, doc, e] { salvarXmlEvento(doc, e); });
        salvar->setObjectName(QStringLiteral("salvarXmlEvento"));
        botoesEvento->addWidget(ver);
        botoesEvento->addWidget(salvar);
        botoesEvento->addStretch();
        l->addLayout(botoesEvento);
      }
    }
    l->addStretch();
    abas->addTab(rolavel(w), QStringLiteral("Eventos"));
  }
  // XML
  {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    // The authorised XML goes before the one sent; a document with neither gives an empty text,
    // for which the tab shows a sentence.
    const QString xml = doc.xmlAutorizado ? *doc.xmlAutorizado : doc.xmlEnvio.value_or(QString());
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(AppButton::secondary(QStringLiteral("Copiar XML"), [this, xml] {
      QApplication::clipboard()->setText(xml);
      AppToast::info(this, QStringLiteral("XML copiado para a área de transferência!"));
    }));
    botoes->addWidget(AppButton::secondary(QStringLiteral("Download XML"), [this, doc] { downloadXml(doc); }));
    l->addLayout(botoes);
    if (xml.isEmpty()) {
      l->addWidget(
          rotuloMesa(QStringLiteral("XML não disponível para este documento."), QStringLiteral("color:#64748B;")));
      l->addStretch();
    } else {
      auto* texto = new QPlainTextEdit(xml);
      texto->setReadOnly(true);
      texto->setObjectName(QStringLiteral("xmlDocumentoFiscal"));
      texto->setStyleSheet(QStringLiteral("font-family:monospace;font-size:11px;"));
      l->addWidget(texto, 1);
    }
    // Not wrapped in a scroll area like the other tabs: the text editor scrolls by itself and
    // takes the whole height.
    abas->addTab(w, QStringLiteral("XML"));
  }
  // Returns to the tab the user had open, so moving through the list keeps, say, the items in
  // view. The signal is connected afterwards: the first addTab() changes the current index, and an
  // earlier connection would overwrite the remembered tab with 0. The index is meaningful because
  // the seven tabs are created in the same order for each document.
  abas->setCurrentIndex(abaDetalhe_);
  connect(abas, &QTabWidget::currentChanged, this, [this](int i) { abaDetalhe_ = i; });

  // Page 0 holds the tabs and page 1 the spinner. While the full document is read, header and
  // footer stay usable and only the middle waits.
  auto* pilha = new QStackedWidget;
  pilha->addWidget(abas);
  auto* espera = new QWidget;
  auto* ev = new QVBoxLayout(espera);
  ev->addWidget(new AppSpinner(32, espera), 0, Qt::AlignCenter);
  pilha->addWidget(espera);
  pilha->setCurrentIndex(carregandoDetalhe_ ? 1 : 0);
  v->addWidget(pilha, 1);

  auto* rodape = new QHBoxLayout;
  rodape->addWidget(AppButton::secondary(QStringLiteral("Visualizar DANFE"), [this, doc] { imprimirDanfe(doc); }));
  rodape->addWidget(AppButton::secondary(QStringLiteral("Download XML"), [this, doc] { downloadXml(doc); }));
  rodape->addWidget(
      AppButton::secondary(QStringLiteral("Enviar por e-mail"), [this, doc] { imprimirDanfe(doc, true); }));
  // The same condition as in acoesDoMenu(), so panel and row menu offer the cancellation for the
  // same documents.
  if (doc.statusFiscal == StatusDocumentoFiscal::autorizado) {
    auto* cancelar = AppButton::danger(QStringLiteral("Cancelar ") + tipo, [this, doc] { solicitarCancelamento(doc); });
    cancelar->setObjectName(QStringLiteral("botaoCancelarDocumento"));
    rodape->addWidget(cancelar);
  }
  rodape->addStretch();
  auto* maisAcoes = AppButton::secondary(QStringLiteral("Mais ações"), {});
  maisAcoes->setOnPressed([this, maisAcoes] { abrirMaisOpcoes(maisAcoes); });
  rodape->addWidget(maisAcoes);
  v->addLayout(rodape);
  return painel;
}

void DocumentosFiscaisScreen::abrirMaisOpcoes(QWidget* ancora) {
  // Works on the selection and not on a document handed in, so without one there is no menu. The
  // copy below keeps the actions on that document even if the selection changes while the menu is
  // open.
  if (!selecionado_) return;
  const FiscalDocumentoModel doc = *selecionado_;
  auto* m = new QMenu(this);
  m->setObjectName(QStringLiteral("maisOpcoesDocumento"));
  m->setAttribute(Qt::WA_DeleteOnClose);
  connect(m->addAction(QStringLiteral("Consultar Situação na SEFAZ")), &QAction::triggered, this,
          [this, doc] { consultarSefaz(doc); });
  connect(m->addAction(QStringLiteral("Diagnosticar / Refatorar XML")), &QAction::triggered, this,
          [this, doc] { abrirDiagnostico(doc); });
  connect(m->addAction(QStringLiteral("Inutilizar Faixa de Numeração")), &QAction::triggered, this,
          [this] { abrirInutilizacaoFaixa(); });
  m->popup(ancora ? ancora->mapToGlobal(QPoint(0, ancora->height())) : QCursor::pos());
}

// ---------------------------------------------------------------- actions

void DocumentosFiscaisScreen::executarAcaoContextual(const FiscalDocumentoModel& documento, const QString& valor) {
  // Leads a key from acoesDoMenu() to its action. A key without a branch does nothing. It does not
  // check whether the action fits the document's status; that is decided when the menu is built.
  if (valor == QLatin1String("DANFE"))
    imprimirDanfe(documento);
  else if (valor == QLatin1String("XML"))
    downloadXml(documento);
  else if (valor == QLatin1String("TRANSMITIR"))
    transmitirDocumento(documento);
  else if (valor == QLatin1String("DIAGNOSTICAR"))
    abrirDiagnostico(documento);
  else if (valor == QLatin1String("CONSULTAR"))
    consultarSefaz(documento);
  else if (valor == QLatin1String("CANCELAR"))
    solicitarCancelamento(documento);
}

// The menus call it without arguments and leave the range to the dialog; the optional values fill
// the dialog in advance. The range is voided with the loaded context, hence the message when
// company, configuration or certificate is missing.
void DocumentosFiscaisScreen::abrirInutilizacaoFaixa(const std::optional<QString>& modelo,
                                                     const std::optional<qint64>& numeroInicial,
                                                     const std::optional<qint64>& numeroFinal,
                                                     const std::optional<QString>& serie) {
  if (!contexto_.empresa || !contexto_.config || !contexto_.certificado) {
    AppToast::error(this, QStringLiteral("Configurações fiscais ou certificado digital não encontrados."));
    return;
  }
  InutilizacaoFaixaDialog::Entrada e;
  e.contexto = contexto_;
  // The model given goes first; without one, the desk fixed to 65 proposes 65 and the other desks
  // propose 55.
  e.modelo = modelo.value_or(d_.modeloFixo == QStringLiteral("65") ? QStringLiteral("65") : QStringLiteral("55"));
  e.serie = serie;
  e.numeroInicial = numeroInicial;
  e.numeroFinal = numeroFinal;
  e.acoes = acoes();
  QPointer<DocumentosFiscaisScreen> self(this);
  // Reloads after a success; the dialog keeps this function and may call it when the desk no
  // longer exists.
  e.onSucesso = [self] {
    if (self) self->carregarDados();
  };
  InutilizacaoFaixaDialog::show(this, std::move(e));
}

// Asks the queue to send what is pending. The queue reports back later with the number of
// documents authorised: 0 gives a neutral message, more gives the count. The list is reloaded
// either way, as statuses may have changed without an authorisation.
void DocumentosFiscaisScreen::dispararEnvioFila() {
  QPointer<DocumentosFiscaisScreen> self(this);
  try {
    FiscalQueueService::instance().enviarPendenciasAgora([self](int n) {
      if (!self) return;
      if (n == 0)
        AppToast::info(self, QStringLiteral("Processamento da fila concluído."));
      else
        AppToast::success(self, QString::number(n) + QStringLiteral(" documento(s) autorizado(s) com sucesso!"));
      self->carregarDados();
    });
  } catch (const AppException& e) {
    AppToast::error(this, e.mensagem());
    return;
  }
  // Reached only when the queue accepted the request. Updating the button right away shows the
  // sending state without waiting for the queue's signal.
  AppToast::info(this, QStringLiteral("Disparando transmissão da fila fiscal..."));
  atualizarBotaoFila();
}

// Opens the print and export dialog with a proposed output: e-mail when asked for, otherwise A4
// for model 55 and thermal paper for the other model. The company's data head the printed
// document, so nothing opens before a load has brought them.
void DocumentosFiscaisScreen::imprimirDanfe(const FiscalDocumentoModel& documento, bool email) {
  if (!contexto_.empresa) {
    AppToast::error(this, QStringLiteral("Dados da empresa não carregados."));
    return;
  }
  ModalImpressaoExportacao::abrirParaDocumentoFiscal(
      this, documento, *contexto_.empresa, Reimpressao::danfe, contexto_.config,
      email ? TipoOpcaoImpressao::email
            : (documento.modelo == QLatin1String("55") ? TipoOpcaoImpressao::a4 : TipoOpcaoImpressao::termica));
}

void DocumentosFiscaisScreen::downloadXml(const FiscalDocumentoModel& documento) {
  // the row carries no XML: the stored document's
  std::optional<FiscalDocumentoModel> completo = documento;
  // The stored document is read on the spot, not in the background, and only when the one handed
  // in has neither XML. A failed read ends here with its message.
  if (!documento.xmlAutorizado && !documento.xmlEnvio) {
    try {
      completo = acoes()->obterDocumento(documento.id);
    } catch (const std::exception& e) {
      AppToast::error(this, QStringLiteral("Erro ao salvar XML: ") + QString::fromUtf8(e.what()));
      return;
    }
  }
  // Prefers the authorised XML, unless it is empty, and falls back to the one sent. A document
  // that was not found leads to the empty text and so to the message below.
  const QString xml = completo && completo->xmlAutorizado && !completo->xmlAutorizado->isEmpty()
                          ? *completo->xmlAutorizado
                          : (completo ? completo->xmlEnvio.value_or(QString()) : QString());
  if (xml.isEmpty()) {
    AppToast::error(this, QStringLiteral("Documento não possui XML gerado."));
    return;
  }
  // The file is named by the access key, with the same suffix for both models and for both kinds
  // of XML.
  salvarXml(xml, documento.chaveAcesso + QStringLiteral("-nfe.xml"));
}

namespace {

// The registered event goes before the one sent, and an empty registered text counts as missing.
// Viewing and saving both use it, so they deal with the same content.
QString xmlDoEvento(const FiscalDocumentoEventoModel& e) {
  return e.xmlProc && !e.xmlProc->isEmpty() ? *e.xmlProc : e.xmlEnvio.value_or(QString());
}

}  // namespace

namespace {

// Joins key, event type and sequence in two digits: a first cancellation, type 110111, gives
// "<key>-110111-01-procEventoNFe.xml". The event's own key is used unless it is empty. The suffix
// tells the registered event from the one merely sent.
QString nomeDoXmlDoEvento(const FiscalDocumentoModel& documento, const FiscalDocumentoEventoModel& e) {
  const QString chave = e.chaveAcesso.isEmpty() ? documento.chaveAcesso : e.chaveAcesso;
  return chave + QLatin1Char('-') + e.tipoEvento + QStringLiteral("-") +
         QString::number(e.sequenciaEvento).rightJustified(2, QLatin1Char('0')) +
         (e.xmlProc ? QStringLiteral("-procEventoNFe.xml") : QStringLiteral("-evento.xml"));
}

}  // namespace

// Packs the event for the shared XML viewer. The viewer gets the same file name that
// salvarXmlEvento() proposes, and the flag that says whether the registered form exists.
void DocumentosFiscaisScreen::verXmlEvento(const FiscalDocumentoModel& documento, const FiscalDocumentoEventoModel& e) {
  const QString xml = xmlDoEvento(e);
  if (xml.isEmpty()) {
    AppToast::error(this, QStringLiteral("Evento sem XML registrado."));
    return;
  }
  XmlGuardado guardado;
  guardado.descricao = e.descricaoEvento;
  guardado.xml = xml;
  guardado.nomeArquivo = nomeDoXmlDoEvento(documento, e);
  guardado.registrado = e.xmlProc.has_value();
  XmlGuardadoUi::ver(this, guardado);
}

void DocumentosFiscaisScreen::salvarXmlEvento(const FiscalDocumentoModel& documento,
                                              const FiscalDocumentoEventoModel& e) {
  const QString xml = xmlDoEvento(e);
  if (xml.isEmpty()) {
    AppToast::error(this, QStringLiteral("Evento sem XML registrado."));
    return;
  }
  salvarXml(xml, nomeDoXmlDoEvento(documento, e));
}

// Single way out for saving XML in this class: documents and events pass here with their suggested
// names.
void DocumentosFiscaisScreen::salvarXml(const QString& xml, const QString& nomeSugerido) {
  XmlGuardadoUi::salvar(this, xml, nomeSugerido);
}

// Lists the number ranges voided for the company, with their XML. The reading is done on the spot,
// and null is returned when there is no company or the reading fails, so a caller must test the
// result.
AppOverlayDialog* DocumentosFiscaisScreen::abrirInutilizacoesRegistradas() {
  if (!contexto_.empresa) {
    AppToast::error(this, QStringLiteral("Empresa não configurada."));
    return nullptr;
  }
  QList<XmlGuardado> documentos;
  try {
    for (const FiscalInutilizacaoModel& i : acoes()->inutilizacoes(contexto_.empresa->id)) {
      XmlGuardado x;
      // Model and series go in first, as one pair, and the numbers fill the markers that remain:
      // "Modelo 55, série 1: números 10 a 20".
      x.descricao = QStringLiteral("Modelo %1, série %2: números %3 a %4")
                        .arg(i.modelo, i.serie)
                        .arg(i.numeroInicial)
                        .arg(i.numeroFinal);
      x.detalhe = QStringLiteral("Protocolo: %1 | %2 | %3")
                      .arg(i.protocolo.value_or(QStringLiteral("N/A")), dataMesa(i.criadoEm), i.justificativa);
      // Decides content and file name together: with the registered XML the range 10 to 20 gives
      // "inutilizacao-55-1-10-20-procInutNFe.xml"; without it the XML sent is listed under the
      // "-inutNFe.xml" ending.
      x.registrado = i.xmlProc && !i.xmlProc->isEmpty();
      x.xml = x.registrado ? *i.xmlProc : i.xmlEnvio.value_or(QString());
      x.nomeArquivo = QStringLiteral("inutilizacao-%1-%2-%3-%4%5")
                          .arg(i.modelo, i.serie)
                          .arg(i.numeroInicial)
                          .arg(i.numeroFinal)
                          .arg(x.registrado ? QStringLiteral("-procInutNFe.xml") : QStringLiteral("-inutNFe.xml"));
      documentos << x;
    }
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Erro ao carregar as inutilizações: ") + QString::fromUtf8(e.what()));
    return nullptr;
  }
  return XmlGuardadoUi::listar(this, QStringLiteral("Inutilizações de numeração registradas"), documentos);
}

// Asks SEFAZ about one document behind a progress dialog. Without company, configuration and
// certificate it returns in silence. The dialog ends in success, in a message for an error or
// refusal, or in a message made from SEFAZ's own answer.
void DocumentosFiscaisScreen::consultarSefaz(const FiscalDocumentoModel& documento) {
  if (!contexto_.empresa || !contexto_.config || !contexto_.certificado) return;
  // The first text of each step is its id; the calls below must use the same ids to move the right
  // step.
  auto* ctrl = new OperationProgressController(
      {{QStringLiteral("conn"), QStringLiteral("Conectando ao WebService"),
        QStringLiteral("Localizando autorizador da UF")},
       {QStringLiteral("cons"), QStringLiteral("Consultando protocolo"),
        QStringLiteral("Verificando chave de acesso na base SEFAZ")},
       {QStringLiteral("sync"), QStringLiteral("Sincronizando status"), QStringLiteral("Atualizando registro local")}},
      QStringLiteral("Verificando a situação do documento junto aos servidores fiscais."),
      QStringLiteral("Consultando SEFAZ"), this);
  ctrl->setObjectName(QStringLiteral("progressoConsulta"));
  OperationProgressDialog::show(this, ctrl);
  // The connection step is closed before the request starts: it is a display step, as the request
  // reports nothing in between.
  ctrl->completeStep(QStringLiteral("conn"));
  ctrl->startStep(QStringLiteral("cons"), QStringLiteral("Consultando situação na SEFAZ..."));
  // The context is copied, since a reload during the request may replace contexto_. Document and
  // service pointer are captured by value as well, so the background function does not touch the
  // desk.
  const ContextoAcaoFiscal contexto = contexto_;
  const QString tipo = rotuloTipoAcao(documento);
  const QString amb = ambienteRotulo();
  auto acoesMesa = acoes();
  // Two guards for two lifetimes: without the controller there is no dialog to finish and the
  // answer is dropped; without the desk the dialog still ends properly, and just the reload and
  // the signal are left out.
  QPointer<OperationProgressController> guarda(ctrl);
  QPointer<DocumentosFiscaisScreen> self(this);
  runInBackground<ResultadoAcaoFiscal>(
      ctrl, [acoesMesa, contexto, documento] { return acoesMesa->consultar(contexto, documento); },
      [guarda, self, documento, tipo, amb](ResultadoAcaoFiscal r, std::exception_ptr erro) {
        if (!guarda) return;
        FiscalMessageContext c;
        c.tipoDocumento = tipo;
        c.operacao = QStringLiteral("Consulta");
        c.numero = QString::number(documento.numero);
        c.modelo = documento.modelo;
        c.serie = documento.serie;
        c.chaveAcesso = documento.chaveAcesso;
        c.ambiente = amb;
        // Tied to closing the dialog, so the list changes after the user has read the result and
        // not behind it.
        auto recarregar = [self] {
          if (self) self->carregarDados();
        };
        // An exception and a refusal by the service end alike, with no answer from SEFAZ to show.
        // The exception is tested first below, because r.recusa may be read only when it holds a
        // value.
        if (erro || r.recusa) {
          c.status = QStringLiteral("ERRO_COMUNICACAO");
          c.erroTecnico = erro ? describeException(erro) : *r.recusa;
          if (r.recusa) c.mensagemSefaz = *r.recusa;
          guarda->finishError(FiscalMessageResolver::resolve(c));
          return;
        }
        // The synchronising step is started and finished in one go on success, as the result is
        // already there when this function runs.
        guarda->completeStep(QStringLiteral("cons"));
        guarda->startStep(QStringLiteral("sync"), QStringLiteral("Sincronizando status..."));
        if (r.sucesso) {
          guarda->completeStep(QStringLiteral("sync"));
          guarda->finishSuccess({FiscalAction{QStringLiteral("Fechar"), recarregar, true, {}}},
                                QStringLiteral("O documento fiscal consta como regular e homologado na SEFAZ."),
                                r.protocolo.value_or(QString()), tipo + QStringLiteral(" autorizada"));
          if (self) emit self->acaoConcluida();
          return;
        }
        // SEFAZ answered, but not with success: code and reason go to the resolver, which makes
        // the message the user reads.
        c.cstat = r.cStat;
        c.mensagemSefaz = r.xMotivo;
        c.protocolo = r.protocolo;
        c.onFechar = recarregar;
        guarda->finishError(FiscalMessageResolver::resolve(c));
        if (self) emit self->acaoConcluida();
      });
}

// Decides which way a cancellation goes. A document that belongs to a sale leads to the
// cancellation of that sale; one without a sale asks for a justification and goes on in
// cancelarSemVenda(). The authorisation protocol is required in both cases and is tested before
// anything opens.
void DocumentosFiscaisScreen::solicitarCancelamento(const FiscalDocumentoModel& documento) {
  if (!contexto_.empresa || !contexto_.config || !contexto_.certificado) return;
  // Absent, empty and blank protocols are treated alike.
  if (documento.protocoloAutorizacao.value_or(QString()).trimmed().isEmpty()) {
    AppToast::warning(this, QStringLiteral("Documento não possui protocolo de autorização para cancelamento."));
    return;
  }
  QPointer<DocumentosFiscaisScreen> self(this);
  if (documento.vendaId && !documento.vendaId->isEmpty()) {
    // a sale's document is cancelled with its sale: refunds, stock, cash and the event in one run
    std::optional<VendaModel> venda;
    // The sale is read before its dialog opens. An error in reading and a sale that is not stored
    // here get messages of their own, and in neither case is the document cancelled alone.
    try {
      venda = acoes()->obterVenda(*documento.vendaId);
    } catch (const std::exception& e) {
      AppToast::error(this, QStringLiteral("Erro ao carregar a venda do documento: ") + QString::fromUtf8(e.what()));
      return;
    }
    if (!venda) {
      AppToast::error(this, QStringLiteral("A venda deste documento não foi encontrada neste computador."));
      return;
    }
    // Passed to whichever way the sale is cancelled, so the list shows the outcome afterwards.
    auto depois = [self] {
      if (self) self->carregarDados();
    };
    // A function handed in with the dependencies takes the place of the standard dialog. The
    // dialog reports a bool, which is left aside: the list is reloaded in either case.
    if (d_.cancelarVenda)
      d_.cancelarVenda(this, *venda, depois);
    else
      ModalCancelamentoVendaDialog::abrir(this, *venda, [depois](bool) { depois(); });
    return;
  }
  // The document is captured by copy, because the user may take any time to write the
  // justification and the list may be reloaded meanwhile.
  CancelamentoDocumentoFiscalDialog::abrir(this, documento, [self, documento](const QString& justificativa) {
    if (self) self->cancelarSemVenda(documento, justificativa);
  });
}

// Sends the cancellation event of a document without a sale. It expects the checks of
// solicitarCancelamento() and a justification the dialog has accepted, and works like
// consultarSefaz(): progress dialog, copies for the background, guards for the answer.
void DocumentosFiscaisScreen::cancelarSemVenda(const FiscalDocumentoModel& documento, const QString& justificativa) {
  const QString tipo = rotuloTipoAcao(documento);
  auto* ctrl = new OperationProgressController(
      {{QStringLiteral("val"), QStringLiteral("Validando documento"), QStringLiteral("Conferindo chave e protocolo")},
       {QStringLiteral("prep"), QStringLiteral("Preparando cancelamento"),
        QStringLiteral("Montando e assinando XML do evento")},
       {QStringLiteral("env"), QStringLiteral("Enviando para a SEFAZ"),
        QStringLiteral("Transmitindo com certificado digital")},
       {QStringLiteral("conf"), QStringLiteral("Confirmando resultado"),
        QStringLiteral("Recebendo homologação do fisco")}},
      QStringLiteral("Aguarde enquanto a solicitação de cancelamento é enviada à SEFAZ."),
      QStringLiteral("Cancelando ") + tipo, this);
  ctrl->setObjectName(QStringLiteral("progressoCancelamento"));
  OperationProgressDialog::show(this, ctrl);
  // Both steps are shown as done before the request starts; signing and sending happen inside the
  // one call to cancelar(), with the sending step standing for all of it.
  ctrl->completeStep(QStringLiteral("val"));
  ctrl->completeStep(QStringLiteral("prep"));
  ctrl->startStep(QStringLiteral("env"), QStringLiteral("Enviando evento de cancelamento para a SEFAZ..."));
  const ContextoAcaoFiscal contexto = contexto_;
  const QString amb = ambienteRotulo();
  auto acoesMesa = acoes();
  QPointer<OperationProgressController> guarda(ctrl);
  QPointer<DocumentosFiscaisScreen> self(this);
  runInBackground<ResultadoAcaoFiscal>(
      ctrl,
      [acoesMesa, contexto, documento, justificativa] {
        return acoesMesa->cancelar(contexto, documento, justificativa);
      },
      [guarda, self, documento, tipo, amb](ResultadoAcaoFiscal r, std::exception_ptr erro) {
        if (!guarda) return;
        FiscalMessageContext c;
        c.tipoDocumento = tipo;
        c.operacao = QStringLiteral("Cancelamento");
        c.numero = QString::number(documento.numero);
        c.modelo = documento.modelo;
        c.serie = documento.serie;
        c.chaveAcesso = documento.chaveAcesso;
        c.ambiente = amb;
        // No usable answer: either the call threw or the service declined to send. The refusal's
        // text also becomes the main message, while an exception fills the technical detail alone.
        if (erro || r.recusa) {
          c.status = QStringLiteral("ERRO_COMUNICACAO");
          c.erroTecnico = erro ? describeException(erro) : *r.recusa;
          if (r.recusa) c.mensagemSefaz = *r.recusa;
          guarda->finishError(FiscalMessageResolver::resolve(c));
          return;
        }
        // The two remaining steps are closed before the dialog finishes, so none is left open
        // beside the success message. The protocol shown is empty when the answer has none.
        if (r.sucesso) {
          guarda->completeStep(QStringLiteral("env"));
          guarda->completeStep(QStringLiteral("conf"));
          guarda->finishSuccess(
              {FiscalAction{QStringLiteral("Fechar"),
                            [self] {
                              if (self) self->carregarDados();
                            },
                            true,
                            {}}},
              QStringLiteral("O cancelamento do documento fiscal foi confirmado com sucesso pela SEFAZ."),
              r.protocolo.value_or(QString()), QStringLiteral("Cancelamento homologado"));
          if (self) emit self->acaoConcluida();
          return;
        }
        c.cstat = r.cStat;
        c.mensagemSefaz = r.xMotivo;
        // The answer's own time goes into the message; the computer's clock fills in when there is
        // none.
        c.dataHora = r.dataHora.value_or(QDateTime::currentDateTime());
        // Marks the sending step as the one that failed, so the user sees how far the cancellation
        // got.
        guarda->failStep(QStringLiteral("env"), FiscalMessageResolver::resolve(c));
        if (self) emit self->acaoConcluida();
      });
}

// Collects the text first; the document travels in the callback, since the dialog does not keep
// it.
void DocumentosFiscaisScreen::abrirCartaCorrecao(const FiscalDocumentoModel& documento) {
  QPointer<DocumentosFiscaisScreen> self(this);
  CartaCorrecaoDialog::abrir(this, documento, [self, documento](const QString& correcao) {
    if (self) self->emitirCartaCorrecao(documento, correcao);
  });
}

// Sends the correction letter with the same scheme as the cancellation. The difference is a third
// kind of trouble: an event SEFAZ accepted but that could not be recorded here.
void DocumentosFiscaisScreen::emitirCartaCorrecao(const FiscalDocumentoModel& documento, const QString& correcao) {
  auto* ctrl =
      new OperationProgressController({{QStringLiteral("prep"), QStringLiteral("Preparando Carta de Correção"),
                                        QStringLiteral("Montando, assinando e validando o XML do evento")},
                                       {QStringLiteral("env"), QStringLiteral("Enviando para a SEFAZ"),
                                        QStringLiteral("Transmitindo com certificado digital")},
                                       {QStringLiteral("conf"), QStringLiteral("Confirmando registro"),
                                        QStringLiteral("Gravando o evento registrado")}},
                                      QStringLiteral("Aguarde enquanto a Carta de Correção é enviada à SEFAZ."),
                                      QStringLiteral("Carta de Correção da NF-e"), this);
  // The object name tells this progress dialog's controller from those of the consultation and the
  // cancellation.
  ctrl->setObjectName(QStringLiteral("progressoCartaCorrecao"));
  OperationProgressDialog::show(this, ctrl);
  ctrl->completeStep(QStringLiteral("prep"));
  ctrl->startStep(QStringLiteral("env"), QStringLiteral("Enviando a Carta de Correção para a SEFAZ..."));
  const ContextoAcaoFiscal contexto = contexto_;
  const QString amb = ambienteRotulo();
  auto acoesMesa = acoes();
  QPointer<OperationProgressController> guarda(ctrl);
  QPointer<DocumentosFiscaisScreen> self(this);
  runInBackground<ResultadoAcaoFiscal>(
      ctrl,
      [acoesMesa, contexto, documento, correcao] {
        return acoesMesa->emitirCartaCorrecao(contexto, documento, correcao);
      },
      [guarda, self, documento, amb](ResultadoAcaoFiscal r, std::exception_ptr erro) {
        if (!guarda) return;
        FiscalMessageContext c;
        c.tipoDocumento = QStringLiteral("NF-e");
        c.operacao = QStringLiteral("Carta de Correção");
        c.numero = QString::number(documento.numero);
        c.modelo = documento.modelo;
        c.serie = documento.serie;
        c.chaveAcesso = documento.chaveAcesso;
        c.ambiente = amb;
        auto recarregar = [self] {
          if (self) self->carregarDados();
        };
        // Three cases share one ending but not one status: an exception, a local refusal, and an
        // event accepted without a local record. The last must not read as a failure to send, or
        // the user might send the letter twice.
        if (erro || r.recusa || r.erroRegistro) {
          c.status = erro       ? QStringLiteral("ERRO_COMUNICACAO")
                     : r.recusa ? QString::fromLatin1(kStatusRecusaLocal)
                                : QString::fromLatin1(kStatusAceitoSemRegistroLocal);
          // Same order as the status above, so an optional is read only when it holds a value: the
          // first branch needs none, the second tests r.recusa, and the third is left with
          // r.erroRegistro.
          c.erroTecnico = erro ? describeException(erro) : r.recusa ? *r.recusa : *r.erroRegistro;
          c.mensagemSefaz = c.erroTecnico;
          c.onFechar = recarregar;
          guarda->finishError(FiscalMessageResolver::resolve(c));
          if (self) emit self->acaoConcluida();
          return;
        }
        if (r.sucesso) {
          guarda->completeStep(QStringLiteral("env"));
          guarda->completeStep(QStringLiteral("conf"));
          // The message names the letter's sequence number as returned; an answer without one
          // shows 0.
          guarda->finishSuccess({FiscalAction{QStringLiteral("Fechar"), recarregar, true, {}}},
                                QStringLiteral("Carta de Correção nº %1 registrada pela SEFAZ e vinculada à NF-e.")
                                    .arg(r.sequenciaEvento.value_or(0)),
                                r.protocolo.value_or(QString()), QStringLiteral("Carta de Correção registrada"));
          if (self) emit self->acaoConcluida();
          return;
        }
        // SEFAZ refused the event: its code, reason and time make the message, and the sending
        // step is marked as failed.
        c.cstat = r.cStat;
        c.mensagemSefaz = r.xMotivo;
        c.dataHora = r.dataHora.value_or(QDateTime::currentDateTime());
        guarda->failStep(QStringLiteral("env"), FiscalMessageResolver::resolve(c));
        if (self) emit self->acaoConcluida();
      });
}

// Validates a document and opens its maintenance dialog. The dialog does the rebuild by itself;
// the transmission comes back here through a callback. The whole runs on the spot, the reading of
// the document included.
void DocumentosFiscaisScreen::abrirDiagnostico(const FiscalDocumentoModel& documento) {
  if (!contexto_.empresa || !contexto_.config) return;
  // validated on the document in full: the row carries no items
  std::optional<FiscalDocumentoModel> completo;
  try {
    // A failed read is logged and does not stop the diagnosis: the document handed in is then
    // used, with whatever it carries.
    completo = acoes()->obterDocumento(documento.id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DOCUMENTOS FISCAIS] Erro ao ler documento: ") + QString::fromUtf8(e.what()));
  }
  const FiscalDocumentoModel doc = completo.value_or(documento);
  // The certificate may be missing at this point. It is not required above but passed to the
  // validation as it is.
  const FiscalValidationResult v = FiscalValidationService::instance().validarDocumento(
      contexto_.certificado, doc, *contexto_.empresa, *contexto_.config);
  QPointer<DocumentosFiscaisScreen> self(this);
  ManutencaoFiscalDialog::Entrada e;
  e.documento = doc;
  e.validacao = v;
  e.rotuloSituacao = rotuloSituacao(doc.statusFiscal);
  e.acoes = acoes();
  // Called after each rebuild, even one that ended with the dialog closed. A success reloads the
  // list, as the stored XML has changed; a failure shows the reason and leaves the list alone.
  e.aoRefatorar = [self](bool ok, const QString& erro) {
    if (!self) return;
    if (ok) {
      AppToast::success(self, QStringLiteral("XML do documento refatorado e reassinado com sucesso!"));
      self->carregarDados();
    } else {
      AppToast::error(self, QStringLiteral("Falha ao refatorar XML: ") + erro);
    }
    emit self->acaoConcluida();
  };
  // Runs after the dialog closed and transmits the document that was validated, not a newer
  // selection.
  e.aoTransmitir = [self, doc] {
    if (self) self->transmitirDocumento(doc);
  };
  ManutencaoFiscalDialog::abrir(this, std::move(e));
}

// Sends one document in the background and reports through short messages, without a progress
// dialog, so the desk stays usable meanwhile. Nothing happens when company, configuration or
// certificate is missing.
void DocumentosFiscaisScreen::transmitirDocumento(const FiscalDocumentoModel& documento) {
  if (!contexto_.empresa || !contexto_.config || !contexto_.certificado) return;
  AppToast::info(
      this, QStringLiteral("Transmitindo documento nº ") + QString::number(documento.numero) + QStringLiteral("..."));
  const ContextoAcaoFiscal contexto = contexto_;
  auto acoesMesa = acoes();
  QPointer<DocumentosFiscaisScreen> self(this);
  runInBackground<ResultadoAcaoFiscal>(
      this, [acoesMesa, contexto, documento] { return acoesMesa->transmitir(contexto, documento); },
      [self](ResultadoAcaoFiscal r, std::exception_ptr erro) {
        if (!self) return;
        // The order is part of the meaning: the result may be read only when no exception came; a
        // refusal means the service did not go through with it; what remains is SEFAZ's answer,
        // shown as "[code] reason" when it is no authorisation.
        if (erro)
          AppToast::error(self, QStringLiteral("Falha na transmissão: ") + describeException(erro));
        else if (r.recusa)
          AppToast::warning(self, *r.recusa);
        else if (r.sucesso)
          AppToast::success(self, QStringLiteral("Documento autorizado pela SEFAZ com sucesso!"));
        else
          AppToast::error(self, QStringLiteral("Retorno SEFAZ: [") + r.cStat + QStringLiteral("] ") + r.xMotivo);
        // Reloaded after failures as well, because an attempt can leave the document in another
        // status.
        self->carregarDados();
        emit self->acaoConcluida();
      });
}
