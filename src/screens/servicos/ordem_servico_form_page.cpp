/*
 * Edits one service order and can issue its NFS-e in the same save. The form keeps its state in
 * plain members; a change that alters the layout goes through a setter and reconstruir(), which
 * draws a whole new page from those members, while typing writes a member directly. Saving runs
 * salvar(), montarOrdem() and a read-back; when issuing, emitirNfseDa() builds the DPS, sends it
 * in the background and concluirEmissao() shows the authorised or rejected result. The dialog
 * turns a catalogue service into a finished line. The order is stored before issuing, so a
 * rejection leaves it saved.
 */
#include "screens/servicos/ordem_servico_form_page.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "core/app_exception.h"
#include "core/constants/app_colors.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "providers/cliente_provider.h"
#include "repositories/cliente_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/nfse_repository.h"
#include "repositories/ordem_servico_repository.h"
#include "repositories/servico_repository.h"
#include "services/nfse/nfse_tax_service.h"
#include "services/ordem_servico/ordem_servico_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// What the default description calls an order not saved yet.
const QString kNumeroOrdemNova = QStringLiteral("NOVA");

// Green marks money totals and an invoiced order, amber an order in progress and withheld ISS,
// grey the secondary text.
const QColor kOsVerde(0x16, 0xA3, 0x4A);
const QColor kOsAmbar(0xD9, 0x77, 0x06);
const QColor kOsCinza(0x64, 0x74, 0x8B);

qint64 osArredondar(double v) { return static_cast<qint64>(std::llround(v)); }  // halves away from zero

QString osDinheiro(qint64 centavos) { return CurrencyFormatter::formatCentavos(centavos); }

// The label is returned without a parent, so the caller has to place it in a layout to give it an
// owner. Plain text is forced because customer names and service descriptions come from data, and
// Qt would otherwise render one that looks like HTML as markup.
QLabel* osRotulo(const QString& texto, int px = 13, bool negrito = false,
                 const QColor& cor = QColor(0x0F, 0x17, 0x2A)) {
  auto* l = new QLabel(texto);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3")
                       .arg(cor.name())
                       .arg(px)
                       .arg(negrito ? QStringLiteral("font-weight:700;") : QString()));
  return l;
}

// Stacks the given widgets in a bordered box, which becomes their parent. The style is tied to the
// box's object name because QLabel is itself a QFrame: a bare QFrame rule would draw the border
// around each label inside as well. A box without a name gets "x", so that the selector still
// matches something.
QWidget* osCaixa(const QString& fundo, const QString& borda, QList<QWidget*> filhos, const QString& nome = {}) {
  auto* w = new QFrame;
  if (!nome.isEmpty()) w->setObjectName(nome);
  w->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:8px;}")
                       .arg(nome.isEmpty() ? QStringLiteral("x") : nome, fundo, borda));
  if (nome.isEmpty()) {
    w->setObjectName(QStringLiteral("x"));
  }
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(6);
  for (QWidget* f : filhos) v->addWidget(f);
  return w;
}

// Lays widgets side by side, each with its stretch weight. A null widget stands for empty space of
// that weight, which lets callers pass a button that does not exist in read-only mode: {nullptr,
// 0} adds no weight, {nullptr, 1} pushes the rest to the left.
QWidget* osLinha(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (const auto& [widget, peso] : itens) {
    if (widget)
      h->addWidget(widget, peso, Qt::AlignVCenter);
    else
      h->addStretch(peso);
  }
  return w;
}

// The statuses a user may pick by hand. Faturada is left out on purpose: an order reaches it only
// when concluirEmissao() reads back an order linked to its NFS-e, and the dropdown offers it as a
// single locked entry. The list is built once, on first use, and shared by reference.
const QList<QPair<QString, QString>>& osEntradasStatus() {
  static const QList<QPair<QString, QString>> e = {
      {OrdemServicoModel::kAberta, QStringLiteral("Aberta (Novo Atendimento / Orçamento)")},
      {OrdemServicoModel::kEmAndamento, QStringLiteral("Em Andamento (Serviço em Execução)")},
      {OrdemServicoModel::kConcluida, QStringLiteral("Concluída (Finalizada / Pronta p/ NFS-e)")},
      {OrdemServicoModel::kCancelada, QStringLiteral("Cancelada (Encerrada sem Faturamento)")}};
  return e;
}

// Writes a rate the way the rate field expects it, with two decimals and a comma: 5 becomes "5,00"
// and 2.5 becomes "2,50". lerAliquota() is the way back.
QString osAliquotaTexto(double a) { return QString::number(a, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); }

}  // namespace

// ---------------------------------------------------------------- add-line dialog

namespace {
// Builds the dialog's body before the dialog object itself is constructed, so it cannot fill the
// dialog's members. It names the widgets instead, and the constructor finds them again by those
// names; renaming one here without changing the lookup leaves a null pointer there.
QWidget* osCorpoItem(std::function<void()> abrir) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* botao = new AppButton(QStringLiteral("Selecionar Serviço do Catálogo *"), std::move(abrir));
  botao->setObjectName(QStringLiteral("seletorServico"));
  botao->setIconName(QStringLiteral("design_services"));
  botao->setFullWidth(true);
  auto* seletor = osRotulo(QStringLiteral("Nenhum serviço escolhido"), 13, false, QColor(0x94, 0xA3, 0xB8));
  seletor->setObjectName(QStringLiteral("servicoEscolhido"));
  v->addWidget(botao);
  v->addWidget(seletor);
  AppTextField::Options q;
  q.label = QStringLiteral("Quantidade");
  q.hint = QStringLiteral("1,00");
  q.initialValue = QStringLiteral("1,00");
  auto* qtd = new AppTextField(q);
  qtd->setObjectName(QStringLiteral("quantidadeItem"));
  AppTextField::Options p;
  p.label = QStringLiteral("Valor Unitário (R$)");
  p.hint = QStringLiteral("0,00");
  p.initialValue = QStringLiteral("0,00");
  auto* preco = new AppCurrencyField(p);
  preco->setObjectName(QStringLiteral("precoItem"));
  v->addWidget(osLinha({{qtd, 1}, {preco, 1}}));
  return w;
}
}  // namespace

// The body and the buttons are made while the base class is still being constructed. Their lambdas
// only store `this` and run on a press, by which time the members exist; calling abrirCatalogo()
// or adicionar() directly from here would read catalogo_ and servico_ before they are initialised.
AdicionarItemServicoDialog::AdicionarItemServicoDialog(
    QWidget* context, std::function<QList<ServicoModel>()> catalogo,
    std::function<void(const OrdemServicoItemModel&, const ServicoModel&)> onAdicionado)
    : AppDialog(context, QStringLiteral("Adicionar Serviço à OS"), osCorpoItem([this] { abrirCatalogo(); }),
                [this] {
                  Options o;
                  o.subtitle = QStringLiteral("Selecione o serviço do catálogo e confirme o valor");
                  o.maxWidth = 560;
                  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [this] { reject(); });
                  auto* ok = AppButton::primary(QStringLiteral("Adicionar"), [this] { adicionar(); });
                  ok->setIconName(QStringLiteral("check_rounded"));
                  ok->setObjectName(QStringLiteral("botaoAdicionarItem"));
                  o.actions = {cancelar, ok};
                  return o;
                }()),
      catalogo_(std::move(catalogo)),
      onAdicionado_(std::move(onAdicionado)) {
  setObjectName(QStringLiteral("dialogoAdicionarItemOs"));
  // These lookups work only after the base constructor has taken the body in as a child. The names
  // must match those set in osCorpoItem().
  seletor_ = findChild<QLabel*>(QStringLiteral("servicoEscolhido"));
  quantidade_ = findChild<AppTextField*>(QStringLiteral("quantidadeItem"));
  preco_ = findChild<AppCurrencyField*>(QStringLiteral("precoItem"));
}

// Turns the typed texts into a line with amounts in cents. With quantity "2,5" and price
// "1.234,56", the price loses its thousands dot and becomes 1234.56, so the unit value is 123456
// cents and the total 123456 × 2.5 = 308640. The unit price is rounded to cents first and the
// total is computed from that rounded price, so the line agrees with the unit value it shows.
OrdemServicoItemModel AdicionarItemServicoDialog::montarItem(const ServicoModel& s, const QString& quantidade,
                                                             const QString& preco) {
  bool ok = false;
  double q = QString(quantidade).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
  // A quantity that does not parse counts as one unit, and below a price that does not parse
  // counts as zero; neither stops the line from being added.
  if (!ok) q = 1.0;
  QString p = preco;
  p.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
  double reais = p.trimmed().toDouble(&ok);
  if (!ok) reais = 0.0;
  OrdemServicoItemModel i;
  i.servicoId = s.id;
  // Description and price are copied into the line, so a later change to the catalogue entry does
  // not alter this order.
  i.descricao = s.descricao;
  i.quantidade = q;
  i.valorUnitarioCentavos = osArredondar(reais * 100.0);
  i.valorDescontoCentavos = 0;
  i.valorTotalCentavos = osArredondar(static_cast<double>(i.valorUnitarioCentavos) * q);
  return i;
}

// Called by a row of the catalogue dialog. Choosing again replaces the earlier service and resets
// the price to that service's default, dropping a price already typed; the quantity is kept.
void AdicionarItemServicoDialog::escolherServico(const ServicoModel& servico) {
  servico_ = servico;
  // plain reais with a comma: the money field reads it as typed digits
  preco_->setCentavos(servico.valorPadraoCentavos);
  mostrarEscolhido();
}

void AdicionarItemServicoDialog::mostrarEscolhido() {
  if (!seletor_) return;
  if (servico_) {
    seletor_->setText(servico_->descricao);
    seletor_->setStyleSheet(QStringLiteral("color:#0F172A;font-size:14px;font-weight:700;"));
  }
}

// Opens a second dialog over this one with one button per service. Returns null, after logging,
// when the catalogue cannot be read; an empty catalogue is not a failure and opens with a message
// in place of the rows.
AppDialog* AdicionarItemServicoDialog::abrirCatalogo() {
  QList<ServicoModel> lista;
  try {
    lista = catalogo_ ? catalogo_() : QList<ServicoModel>{};
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[OS] Catálogo de serviços não lido: ") + QString::fromUtf8(e.what()));
    return nullptr;
  }
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  QPointer<AdicionarItemServicoDialog> self(this);
  AppDialog* d = nullptr;
  // The row buttons are kept in the same order as `lista`, because their handlers need the dialog,
  // which is created only after its body. The loop further down pairs button i with service i, so
  // nothing may be skipped or sorted in only one of the two.
  QList<AppButton*> linhas;
  for (const ServicoModel& s : lista) {
    auto* b = new AppButton(s.descricao + QStringLiteral("   ") + osDinheiro(s.valorPadraoCentavos));
    b->setEmphasis(AppButtonEmphasis::ghost);
    b->setFullWidth(true);
    b->setObjectName(QStringLiteral("servicoCatalogo"));
    v->addWidget(b);
    linhas << b;
  }
  if (lista.isEmpty()) v->addWidget(osRotulo(QStringLiteral("Nenhum serviço ativo no catálogo."), 13, false, kOsCinza));
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidget(corpo);
  // Allows 56 pixels a row plus 8, up to 420, after which the area scrolls: 3 services give 176, 7
  // give 400, and 8 would give 456 and are held at 420. An empty list counts as one row, leaving
  // room for its message.
  area->setMinimumHeight(qMin(420, 56 * static_cast<int>(qMax<qsizetype>(1, lista.size())) + 8));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Serviços ativos do catálogo");
  o.maxWidth = 560;
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), {});
  o.actions = {voltar};
  d = new AppDialog(this, QStringLiteral("Escolha o Serviço"), area, o);
  d->setObjectName(QStringLiteral("dialogoCatalogoServicos"));
  // The dialog deletes itself when closed, so the handlers hold it through a QPointer and test
  // that before using it.
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  voltar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  for (int i = 0; i < linhas.size(); ++i) {
    // Copied for the handler, since `lista` is a local and is gone by the time a row is pressed.
    const ServicoModel s = lista.at(i);
    linhas.at(i)->setOnPressed([self, dp, s] {
      if (dp) dp->accept();
      if (self) self->escolherServico(s);
    });
  }
  d->openOver();
  return d;
}

// Returns false and leaves the dialog open while no service has been chosen; otherwise it closes
// the dialog and hands over the line.
bool AdicionarItemServicoDialog::adicionar() {
  if (!servico_) return false;
  const OrdemServicoItemModel item = montarItem(*servico_, quantidade_->text(), preco_->text());
  // The item, the service and the callback are local copies before accept(), since closing can
  // lead to this dialog's deletion. The callback rebuilds the form, so it runs after the dialog
  // has closed and reads no member of it.
  const ServicoModel s = *servico_;
  auto cb = onAdicionado_;
  accept();
  if (cb) cb(item, s);
  return true;
}

// ---------------------------------------------------------------- form

OrdemServicoFormPage::OrdemServicoFormPage(EmpresaModel empresa, std::optional<OrdemServicoModel> os, bool emitirNfse,
                                           ServicosDependencias deps, Acoes acoes, QWidget* parent)
    : QWidget(parent),
      empresa_(std::move(empresa)),
      os_(std::move(os)),
      deps_(std::move(deps)),
      acoes_(std::move(acoes)) {
  // Runs before anything else touches the dependencies: the database and the queue are taken from
  // deps_ a few lines below.
  deps_.completar();
  setObjectName(QStringLiteral("formularioOrdemServico"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  // A request to open with the NFS-e block switched on is ignored for an order stored as invoiced
  // or cancelled, since neither can be issued.
  nfse_ = emitirNfse && !(os_ && (os_->isFaturada() || os_->status == OrdemServicoModel::kCancelada));
  // An existing order starts from the record it was given and carregarPedido() fills in the rest:
  // customer, missing lines, linked NFS-e and fiscal defaults. A new order needs only the
  // company's fiscal configuration. If that cannot be read the form still opens, and
  // emitirNfseDa() tries again when it needs it.
  if (os_) {
    status_ = os_->status;
    observacoes_ = os_->observacoes.value_or(QString());
    itens_ = os_->itens;
    carregarPedido();
  } else {
    try {
      config_ = FiscalConfigRepository(deps_.banco()).getPorEmpresaId(empresa_.id);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[OS] Configuração fiscal não lida: ") + QString::fromUtf8(e.what()));
    }
  }
  // Drawn last, because the page is built from the members set above.
  reconstruir();
}

OrdemServicoFormPage::~OrdemServicoFormPage() = default;

// Brings a service code to the six digits the DPS carries. No digits gives "010101"; four digits
// get "01" appended, so "0107" becomes "010701"; more than six are cut to the first six. Other
// lengths are padded with zeros on the right, so "01015" becomes "010150".
QString OrdemServicoFormPage::formatarCodTribNac(const QString& texto) {
  QString d = DocumentNormalizer::normalizeDigits(texto);
  if (d.isEmpty()) return QStringLiteral("010101");
  if (d.size() == 6) return d;
  if (d.size() == 4) return d + QStringLiteral("01");
  if (d.size() > 6) return d.left(6);
  return d.leftJustified(6, QLatin1Char('0'));
}

// Prints a quantity with a dot and at least one decimal: 1 gives "1.0", 2.5 gives "2.5". Fifteen
// significant digits hide binary noise such as 0.30000000000000004, and a value in exponent form
// is left as it is, since ".0" after an exponent would not be a number.
QString OrdemServicoFormPage::textoQuantidade(double q) {
  QString t = QString::number(q, 'g', 15);
  if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
  return t;
}

// Builds the default service text. Order 42 with one unit of "Instalação" gives "Execução
// referente à OS nº 42:" and below it "• Instalação (Qtd: 1.0)". The "OS nº " wording is also what
// comNumeroDaOrdem() searches for, so the two have to change together.
QString OrdemServicoFormPage::discriminacaoPadrao(const QString& numero, const QList<OrdemServicoItemModel>& itens) {
  if (itens.isEmpty()) return QStringLiteral("Execução de serviços referente à OS nº ") + numero;
  QStringList linhas;
  // Both values go into a single arg() call, which substitutes them in one pass; with chained
  // calls, a "%2" inside a description would be taken for the place of the quantity.
  for (const OrdemServicoItemModel& i : itens)
    linhas << QStringLiteral("• %1 (Qtd: %2)").arg(i.descricao, textoQuantidade(i.quantidade));
  return QStringLiteral("Execução referente à OS nº ") + numero + QStringLiteral(":\n") +
         linhas.join(QLatin1Char('\n'));
}

// Replaces the placeholder of an unsaved order with its real number, turning "OS nº NOVA" into "OS
// nº 42" wherever it occurs. Text in which the user removed or reworded that phrase comes back
// unchanged.
QString OrdemServicoFormPage::comNumeroDaOrdem(const QString& discriminacao, qint64 numero) {
  QString t = discriminacao;
  t.replace(QStringLiteral("OS nº ") + kNumeroOrdemNova, QStringLiteral("OS nº ") + QString::number(numero));
  return t;
}

// Reads a rate typed with a comma or a dot: "2,5" gives 2.5. Text that is not a number, an empty
// field included, gives 5.0. The preview and the DPS both read the field through here, so they
// agree on that fallback.
double OrdemServicoFormPage::lerAliquota(const QString& texto) {
  bool ok = false;
  const double a = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
  return ok ? a : 5.0;
}

// Fills the DPS from its arguments alone, without reading the form's members; the order passed in
// must already carry its stored id and total. The amounts come from the same tax service the
// preview uses, given the same three inputs, so the document matches what the user saw.
NfseDpsModel OrdemServicoFormPage::montarDps(const EmpresaModel& empresa,
                                             const std::optional<EmpresaFiscalConfigModel>& config,
                                             const ClienteModel& cliente, const OrdemServicoModel& os,
                                             const QString& codTribNac, double aliquotaIss, bool issRetido,
                                             const QString& discriminacao) {
  const QString documento = DocumentNormalizer::normalizeCpfCnpj(cliente.cpfCnpj.value_or(QString()));
  const QString municipio = empresa.codigoMunicipioIbge.value_or(QString()).trimmed();
  // The result supplies the tax base, the ISS, the withholdings and the net value below; nothing
  // is recalculated here, so these figures cannot drift apart.
  const NFSeTaxCalculationResult t = NFSeTaxService::instance().calcular(issRetido, os.valorTotalCentavos, aliquotaIss);
  const bool simples = empresa.isSimplesNacional();
  NfseDpsModel d;
  d.empresaId = empresa.id;
  d.ordemServicoId = os.id;
  // A missing configuration or a blank series both fall back to series "1".
  d.serie = config && !config->serieDps.trimmed().isEmpty() ? config->serieDps : QStringLiteral("1");
  d.numero = 0;
  // The accrual date is the day of issue by this computer's clock, not the day the order was
  // opened or concluded.
  d.competencia = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  // Only a configuration explicitly set to production yields "1". A missing configuration falls on
  // "2", so an unconfigured company does not issue in production.
  d.ambiente = config && config->ambiente == AmbienteFiscal::producao ? QStringLiteral("1") : QStringLiteral("2");
  d.prestadorCnpjCpf = DocumentNormalizer::normalizeCpfCnpj(empresa.cnpj);
  d.prestadorIm = empresa.inscricaoMunicipal;
  d.prestadorRazao = empresa.razaoSocial;
  d.prestadorMunicipioIbge = municipio;
  // MEI is tested first, by the letters "mei" in the tax regime, so it gives 2 even when the
  // company also counts as Simples Nacional. Other Simples companies give 3, and the rest give 1.
  d.prestadorOpSimpNac = empresa.regimeTributario.toLower().contains(QStringLiteral("mei")) ? 2 : (simples ? 3 : 1);
  d.prestadorRegApTribSN = simples ? std::optional<int>(1) : std::nullopt;
  d.prestadorRegEspTrib = config ? config->regimeEspecialTributacaoNfse : 0;
  // Fourteen characters left after normalising mean a CNPJ and so a company; any other length is
  // treated as a person.
  d.tomadorTipoPessoa = documento.size() == 14 ? QStringLiteral("PJ") : QStringLiteral("PF");
  d.tomadorCnpjCpf = documento;
  d.tomadorRazao = cliente.nome.trimmed().isEmpty() ? QStringLiteral("CONSUMIDOR FINAL") : cliente.nome;
  d.tomadorIm = cliente.inscricaoMunicipal;
  d.tomadorCep = cliente.cep;
  d.tomadorLogradouro = cliente.logradouro;
  d.tomadorNumero = cliente.numero;
  d.tomadorComplemento = cliente.complemento;
  d.tomadorBairro = cliente.bairro;
  const QString munCliente = cliente.codigoMunicipioIbge.value_or(QString()).trimmed();
  // A customer without a municipality code is placed in the company's own, and one without a state
  // in the company's state just below.
  d.tomadorMunicipioIbge = munCliente.isEmpty() ? municipio : munCliente;
  d.tomadorUf = cliente.estadoSigla ? cliente.estadoSigla : std::optional<QString>(empresa.uf);
  d.tomadorPaisCodigo = QStringLiteral("1058");
  d.tomadorEmail = cliente.email;
  d.tomadorTelefone = cliente.celular ? cliente.celular : cliente.telefone;
  // The service is declared as performed in the company's municipality, whatever the customer's
  // address. This is why emitirNfseDa() refuses to go on when the company has no municipality
  // code.
  d.municipioPrestacaoIbge = municipio;
  d.paisPrestacaoCodigo = QStringLiteral("1058");
  d.codigoTributacaoNacional = formatarCodTribNac(codTribNac);
  d.discriminacaoServico = discriminacao;
  d.valorServicoCentavos = t.valorServicoCentavos;
  d.valorDescontoIncondicionadoCentavos = t.valorDescontoIncondicionadoCentavos;
  d.valorDescontoCondicionadoCentavos = 0;
  d.valorDeducoesCentavos = t.valorDeducoesCentavos;
  d.baseCalculoIssCentavos = t.baseCalculoIssCentavos;
  d.aliquotaIss = t.aliquotaIss;
  d.valorIssCentavos = t.valorIssCentavos;
  d.issRetido = t.issRetido;
  d.responsavelRetencao = 1;
  d.valorIssRetidoCentavos = t.valorIssRetidoCentavos;
  d.valorRetPisCentavos = t.valorRetPisCentavos;
  d.valorRetCofinsCentavos = t.valorRetCofinsCentavos;
  d.valorRetInssCentavos = t.valorRetInssCentavos;
  d.valorRetIrCentavos = t.valorRetIrCentavos;
  d.valorRetCsllCentavos = t.valorRetCsllCentavos;
  d.baseCalculoIbsCbsCentavos = t.baseCalculoIbsCbsCentavos;
  d.aliquotaIbs = 0;
  d.aliquotaCbs = 0;
  d.valorIbsCentavos = t.valorIbsCentavos;
  d.valorCbsCentavos = t.valorCbsCentavos;
  d.valorTotalTributosCentavos = t.valorTotalTributosCentavos;
  d.valorLiquidoCentavos = t.valorLiquidoCentavos;
  d.dpsIdTag.clear();
  return d;
}

// True when either the stored order or the status on screen says so, which keeps the form locked
// during a change that has updated only one of the two.
bool OrdemServicoFormPage::isFaturada() const {
  return (os_ && os_->isFaturada()) || status_ == OrdemServicoModel::kFaturada;
}

// A cancelled order locks the form only when it is cancelled both on screen and in the stored
// record. Picking Cancelada on an open order must stay editable, or it could not be saved; moving
// a stored cancelled order back to Aberta on screen unlocks it for the same reason.
bool OrdemServicoFormPage::isReadOnly() const {
  return isFaturada() ||
         (status_ == OrdemServicoModel::kCancelada && os_ && os_->status == OrdemServicoModel::kCancelada);
}

// Uses the provider it was given, or creates its own on first use. The form is the Qt parent of
// its own one, so that one is deleted with the form, while a given provider is never deleted here.
ClienteProvider* OrdemServicoFormPage::clientes() {
  if (deps_.clientes) return deps_.clientes;
  if (!clientesProprios_)
    clientesProprios_ =
        new ClienteProvider(std::make_unique<ClienteRepository>(deps_.banco(), deps_.fila()), nullptr, this);
  return clientesProprios_;
}

// Completes an order that may come from a list without its details. Customer, lines and NFS-e are
// read into locals and stored in the members only at the end, so an exception midway is logged and
// leaves those three as they were. Requires os_.
void OrdemServicoFormPage::carregarPedido() {
  const OrdemServicoModel o = *os_;
  std::optional<ClienteModel> cliente;
  QList<OrdemServicoItemModel> itens = itens_;
  std::optional<NfseModel> nfse;
  try {
    ClienteRepository clientesRepo(deps_.banco(), deps_.fila());
    // The customer is searched for by id, then by name taking the first match, and finally rebuilt
    // from what the order itself recorded, so an order that loads without errors has a customer to
    // show.
    if (!o.clienteId.isEmpty()) cliente = clientesRepo.getClienteById(o.clienteId);
    if (!cliente && !o.clienteNome.trimmed().isEmpty()) {
      const QList<ClienteModel> achados = clientesRepo.getClientes(1, std::nullopt, o.clienteNome);
      if (!achados.isEmpty()) cliente = achados.first();
    }
    if (!cliente) {
      // the customer record is gone: the order still names who it was
      ClienteModel c(o.clienteNome);
      c.id = o.clienteId;
      c.cpfCnpj = o.clienteDocumento;
      cliente = c;
    }
    // Lines are read from the database only when the given record has none; lines already present
    // are kept.
    if (itens.isEmpty())
      if (const auto lida = OrdemServicoRepository({deps_.banco(), &deps_.fila()}).obterPorId(o.id))
        if (!lida->itens.isEmpty()) itens = lida->itens;
    NfseRepository nfses({deps_.banco(), &deps_.fila()});
    // The link stored in the order comes first. The search by order id is a second way in for an
    // invoiced order whose link is empty or leads to no record.
    if (o.nfseId && !o.nfseId->isEmpty()) nfse = nfses.obterPorId(*o.nfseId);
    if (!nfse && o.isFaturada()) nfse = nfses.obterPorOrdemServico(o.id);
    config_ = FiscalConfigRepository(deps_.banco()).getPorEmpresaId(empresa_.id);
    if (!itens.isEmpty())
      if (const auto s = ServicoRepository({deps_.banco(), &deps_.fila()}).obterPorId(itens.first().servicoId)) {
        // The service of the first line supplies the fiscal defaults, as it does in
        // acrescentarItem(). The national code is preferred to the service-list code, and a blank
        // code or a rate of zero leaves the form's current value in place.
        const QString cod = s->codigoTributacaoNacional.value_or(s->codigoListaServico.value_or(QString()));
        if (!cod.trimmed().isEmpty()) codTribNac_ = formatarCodTribNac(cod);
        if (s->aliquotaIss > 0) aliquota_ = osAliquotaTexto(s->aliquotaIss);
        issRetido_ = s->issRetidoPadrao;
      }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[OS] Dados da OS não lidos: ") + QString::fromUtf8(e.what()));
    return;
  }
  cliente_ = cliente;
  itens_ = itens;
  nfseVinculada_ = nfse;
  // The default text is written only when there is none yet, and after itens_ has been set, since
  // it lists those lines.
  if (discriminacao_.trimmed().isEmpty()) discriminacao_ = discriminacaoPadrao(QString::number(o.numero), itens_);
}

// Adds the lines up in reais and rounds once at the end, which absorbs the binary error of the
// sum: 10 and 20 cents add up to 0.30000000000000004, and the rounding brings that back to 30. No
// lines gives 0.
qint64 OrdemServicoFormPage::totalCentavos() const {
  double reais = 0;
  for (const OrdemServicoItemModel& i : itens_) reais += static_cast<double>(i.valorTotalCentavos) / 100.0;
  return osArredondar(reais * 100.0);
}

// Status decides the hint, the banners, the read-only mode and the footer's buttons, so the whole
// page is redrawn. An invoiced order ignores the call.
void OrdemServicoFormPage::escolherStatus(const QString& status) {
  if (isFaturada()) return;
  status_ = status;
  reconstruir();
}

void OrdemServicoFormPage::definirCliente(const ClienteModel& cliente) {
  if (isReadOnly()) return;
  cliente_ = cliente;
  reconstruir();
}

// Appends a line finished by the dialog. Read-only is checked again because the status could have
// changed while the dialog was open.
void OrdemServicoFormPage::acrescentarItem(const OrdemServicoItemModel& item, const ServicoModel& s) {
  if (isReadOnly()) return;
  if (itens_.isEmpty()) {
    // the first line brings its service's fiscal defaults
    const QString cod = s.codigoTributacaoNacional.value_or(s.codigoListaServico.value_or(QString()));
    if (!cod.trimmed().isEmpty()) codTribNac_ = formatarCodTribNac(cod);
    if (s.aliquotaIss > 0) aliquota_ = osAliquotaTexto(s.aliquotaIss);
    issRetido_ = s.issRetidoPadrao;
  }
  itens_.append(item);
  // The service text is regenerated from the lines, here and in removerItem(), so that it lists
  // what the order holds. This replaces whatever the user had typed in that field.
  discriminacao_ = discriminacaoPadrao(os_ ? QString::number(os_->numero) : kNumeroOrdemNova, itens_);
  reconstruir();
}

// The index is the line's position when the page was drawn and arrives through a queued call, so
// it is checked against the list as it is now; one out of range is dropped.
void OrdemServicoFormPage::removerItem(int indice) {
  if (isReadOnly() || indice < 0 || indice >= itens_.size()) return;
  itens_.removeAt(indice);
  discriminacao_ = discriminacaoPadrao(os_ ? QString::number(os_->numero) : kNumeroOrdemNova, itens_);
  reconstruir();
}

// Shows or hides the fiscal fields. A service text that already has content survives switching off
// and on again; only a blank one is filled with the default.
void OrdemServicoFormPage::ligarNfse(bool ligada) {
  nfse_ = ligada;
  if (ligada && discriminacao_.trimmed().isEmpty())
    discriminacao_ = discriminacaoPadrao(os_ ? QString::number(os_->numero) : kNumeroOrdemNova, itens_);
  reconstruir();
}

// This setter and the ones below redraw the page so that the field shows the new value. The
// fields' own typing handlers write the member directly instead, because a redraw on each key
// would replace the field being typed in.
void OrdemServicoFormPage::setCodTribNac(const QString& t) {
  codTribNac_ = t;
  reconstruir();
}
void OrdemServicoFormPage::setAliquota(const QString& t) {
  aliquota_ = t;
  reconstruir();
}
void OrdemServicoFormPage::setIssRetido(bool r) {
  issRetido_ = r;
  reconstruir();
}
void OrdemServicoFormPage::setDiscriminacao(const QString& t) {
  discriminacao_ = t;
  reconstruir();
}
void OrdemServicoFormPage::setObservacoes(const QString& t) {
  observacoes_ = t;
  reconstruir();
}

// Recalculates the three preview amounts in place, without a redraw, so it can run on each key
// typed in the rate field. The labels exist only while the fiscal fields are drawn; previaBase_
// stands for all of them in the test, since reconstruir() creates and clears them together.
void OrdemServicoFormPage::atualizarPrevia() {
  if (!previaBase_) return;
  const NFSeTaxCalculationResult t =
      NFSeTaxService::instance().calcular(issRetido_, totalCentavos(), lerAliquota(aliquota_));
  previaBase_->setText(osDinheiro(t.baseCalculoIssCentavos));
  previaIssRotulo_->setText(t.issRetido ? QStringLiteral("ISS Retido") : QStringLiteral("ISS Devido"));
  previaIss_->setText(osDinheiro(t.valorIssCentavos));
  previaIss_->setStyleSheet(QStringLiteral("font-size:15px;font-weight:700;color:%1;")
                                .arg(t.issRetido ? kOsAmbar.name() : QStringLiteral("#0F172A")));
  previaLiquido_->setText(osDinheiro(t.valorLiquidoCentavos));
}

// Builds a complete new page from the members and swaps it for the old one. Anything the page must
// keep between two draws therefore has to live in a member. The handlers reach the form through
// `self`, because some run from a queue or after another window has closed.
void OrdemServicoFormPage::reconstruir() {
  QPointer<OrdemServicoFormPage> self(this);
  const bool faturada = isFaturada();
  const bool leitura = isReadOnly();
  const bool cancelada = status_ == OrdemServicoModel::kCancelada;
  // These labels belong to the page about to be replaced. Clearing them first keeps
  // atualizarPrevia() away from deleted widgets when the new page has no preview.
  previaBase_ = previaIss_ = previaIssRotulo_ = previaLiquido_ = nullptr;
  QList<QWidget*> secoes;

  // situation
  {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    if (faturada) {
      QString texto = QStringLiteral("Esta OS possui NFS-e Nacional autorizada vinculada");
      if (nfseVinculada_) texto += QStringLiteral(" (Nº %1)").arg(nfseVinculada_->numeroNfse);
      texto += QStringLiteral(". Por conformidade fiscal, os dados de tomador, serviços e valores estão congelados.");
      QList<QWidget*> f = {osRotulo(QStringLiteral("Ordem de Serviço Faturada (NFS-e Emitida)"), 14, true, kOsVerde),
                           osRotulo(texto, 12, false, QColor(0x16, 0x65, 0x34))};
      if (os_) {
        // The handler keeps its own copy of the order as it was when the button was drawn.
        const OrdemServicoModel o = *os_;
        f << AppButton::secondary(QStringLiteral("Visualizar DANFSe"), [self, o] {
          if (self && self->acoes_.verDanfse) self->acoes_.verDanfse(o);
        });
      }
      v->addWidget(osCaixa(QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"), f, QStringLiteral("bannerFaturada")));
    } else if (cancelada) {
      v->addWidget(osCaixa(
          QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"),
          {osRotulo(QStringLiteral("Ordem de Serviço Cancelada"), 14, true, QColor(0xB9, 0x1C, 0x1C)),
           osRotulo(QStringLiteral("Esta OS foi cancelada e os itens estão desativados para faturamento. Se necessitar "
                                   "reativá-la, altere o status abaixo para \"Aberta\" ou \"Em Andamento\"."),
                    12, false, QColor(0x99, 0x1B, 0x1B))},
          QStringLiteral("bannerCancelada")));
    }
    AppDropdown::Options d;
    d.label = QStringLiteral("Status da OS");
    d.isRequired = true;
    d.enabled = !faturada;
    // An invoiced order gets the one status that osEntradasStatus() lacks; without this entry the
    // dropdown would have no item for its current value.
    if (faturada)
      d.items = {{OrdemServicoModel::kFaturada, QStringLiteral("FATURADA (NFS-e Nacional Emitida)"), {}}};
    else
      for (const auto& [valor, texto] : osEntradasStatus()) d.items.append({valor, texto, {}});
    d.value = status_;
    // The change is queued because escolherStatus() replaces the page this dropdown sits on.
    // Running it directly would tear the dropdown out while it is still inside its own signal. The
    // switches and the remove button do the same.
    d.onChanged = [self](const QVariant& v) {
      if (self && v.isValid())
        QMetaObject::invokeMethod(
            self,
            [self, s = v.toString()] {
              if (self) self->escolherStatus(s);
            },
            Qt::QueuedConnection);
    };
    auto* status = new AppDropdown(d);
    status->setObjectName(QStringLiteral("statusOs"));
    // Picks the text and colours of the hint beside the dropdown. The invoiced case is tested
    // first so that it wins over the status text, and the last branch takes Aberta and any status
    // not named above.
    QString dica, fundo, borda;
    QColor cor;
    if (faturada) {
      dica = QStringLiteral("Status bloqueado: Nota Fiscal de Serviço emitida e autorizada no ambiente nacional.");
      fundo = QStringLiteral("#F0FDF4"), borda = QStringLiteral("#BBF7D0"), cor = kOsVerde;
    } else if (status_ == OrdemServicoModel::kConcluida) {
      dica = QStringLiteral("Serviço finalizado! A OS está pronta para emissão da NFS-e Nacional.");
      fundo = AppColors::primarySubtle().name(), borda = AppColors::primaryBorder().name(), cor = AppColors::primary();
    } else if (status_ == OrdemServicoModel::kEmAndamento) {
      dica = QStringLiteral(
          "Serviço em execução. Itens e quantidades podem ser alterados conforme a realização dos serviços.");
      fundo = QStringLiteral("#FFFBEB"), borda = QStringLiteral("#FDE68A"), cor = kOsAmbar;
    } else if (cancelada) {
      dica = QStringLiteral(
          "OS Cancelada: Nenhuma NFS-e pode ser emitida. Caso queira reativar, selecione "
          "\"Aberta\" ou \"Em Andamento\".");
      fundo = QStringLiteral("#FEF2F2"), borda = QStringLiteral("#FECACA"), cor = QColor(0xDC, 0x26, 0x26);
    } else {
      dica = QStringLiteral(
          "OS Aberta: Orçamento ou chamado inicial. Permite edição completa de itens ou emissão "
          "direta da NFS-e.");
      fundo = QStringLiteral("#F8FAFC"), borda = QStringLiteral("#E2E8F0"), cor = kOsCinza;
    }
    v->addWidget(osLinha(
        {{status, 1}, {osCaixa(fundo, borda, {osRotulo(dica, 12, false, cor)}, QStringLiteral("dicaStatus")), 1}}));
    secoes << new AppFormSection(QStringLiteral("SITUAÇÃO & FLUXO DA ORDEM DE SERVIÇO"), w,
                                 QStringLiteral("Controle de ciclo de vida operacional e faturamento fiscal da OS"));
  }

  // customer
  {
    auto* info = new QWidget;
    auto* iv = new QVBoxLayout(info);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->setSpacing(2);
    if (!cliente_) {
      iv->addWidget(osRotulo(QStringLiteral("Nenhum cliente selecionado *"), 14, true, QColor(0x94, 0xA3, 0xB8)));
      iv->addWidget(
          osRotulo(QStringLiteral("Selecione o tomador do serviço cadastrado no sistema"), 12, false, kOsCinza));
    } else {
      auto* nome = osRotulo(cliente_->nome, 14, true);
      nome->setObjectName(QStringLiteral("clienteNome"));
      iv->addWidget(nome);
      const QString doc = cliente_->cpfCnpj.value_or(QString()).trimmed();
      QString sub = QStringLiteral("CPF/CNPJ: ") + (doc.isEmpty() ? QStringLiteral("Não informado") : doc);
      if (cliente_->celular && !cliente_->celular->trimmed().isEmpty())
        sub += QStringLiteral(" • Tel: ") + *cliente_->celular;
      iv->addWidget(osRotulo(sub, 12, false, kOsCinza));
    }
    // Read-only mode puts a badge where the button would be, so there is no way to open the
    // customer picker from here; abrirSelecaoCliente() makes the same check itself.
    QWidget* direita = nullptr;
    if (leitura) {
      direita = AppStatusBadge::neutral(QStringLiteral("Bloqueado"));
    } else {
      auto* b =
          AppButton::secondary(cliente_ ? QStringLiteral("Alterar Cliente") : QStringLiteral("Buscar Cliente"), [self] {
            if (self) self->abrirSelecaoCliente();
          });
      b->setIconName(QStringLiteral("person_search"));
      b->setObjectName(QStringLiteral("botaoCliente"));
      // a stop of Enter's walk: Enter opens the customer's picker, its choice goes on past it
      b->setProperty(AppKeyboardNavigation::kAbreSeletorProperty, true);
      direita = b;
    }
    secoes << new AppFormSection(QStringLiteral("CLIENTE / TOMADOR DO SERVIÇO"), osLinha({{info, 1}, {direita, 0}}),
                                 leitura ? QStringLiteral("Tomador vinculado à OS (bloqueado para edição fiscal)")
                                         : QStringLiteral("Identificação do cliente contratante para execução e "
                                                          "faturamento da OS"));
  }

  // lines
  {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    const int n = static_cast<int>(itens_.size());
    auto* contagem = osRotulo(
        QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("item lançado") : QStringLiteral("itens lançados")),
        12, true, kOsCinza);
    contagem->setObjectName(QStringLiteral("contagemItens"));
    // Left null in read-only mode, which osLinha() turns into an empty stretch of weight 0. The
    // remove button of each line below works the same way.
    QWidget* adicionar = nullptr;
    if (!leitura) {
      auto* b = AppButton::primary(QStringLiteral("Adicionar Serviço"), [self] {
        if (self) self->abrirAdicionarItem();
      });
      b->setIconName(QStringLiteral("add_rounded"));
      b->setObjectName(QStringLiteral("botaoAdicionarServico"));
      adicionar = b;
    }
    v->addWidget(osLinha({{contagem, 1}, {adicionar, 0}}));
    if (itens_.isEmpty()) {
      v->addWidget(osRotulo(QStringLiteral("Nenhum serviço adicionado"), 14, true, kOsCinza));
      v->addWidget(osRotulo(leitura
                                ? QStringLiteral("Nenhum item vinculado a esta Ordem de Serviço.")
                                : QStringLiteral("Clique no botão \"Adicionar Serviço\" para lançar itens nesta OS."),
                            12, false, kOsCinza));
    }
    for (int i = 0; i < n; ++i) {
      const OrdemServicoItemModel& it = itens_.at(i);
      auto* desc = new QWidget;
      auto* dv = new QVBoxLayout(desc);
      dv->setContentsMargins(0, 0, 0, 0);
      dv->setSpacing(2);
      dv->addWidget(osRotulo(it.descricao, 14, true));
      dv->addWidget(osRotulo(
          QStringLiteral("Qtd: %1 × %2").arg(textoQuantidade(it.quantidade), osDinheiro(it.valorUnitarioCentavos)), 12,
          false, kOsCinza));
      auto* total = osRotulo(osDinheiro(it.valorTotalCentavos), 14, true, kOsVerde);
      // Wrapping is switched off so that a long description beside it cannot break the amount over
      // two lines.
      total->setWordWrap(false);
      QWidget* remover = nullptr;
      if (!leitura)
        remover = new AppIconButton(
            QStringLiteral("delete"), QStringLiteral("Remover Item"),
            [self, i] {
              if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, i] {
                      if (self) self->removerItem(i);
                    },
                    Qt::QueuedConnection);
            },
            AppButtonSize::small, AppButtonEmphasis::danger);
      auto* l = osLinha({{desc, 1}, {total, 0}, {remover, 0}});
      l->setObjectName(QStringLiteral("linhaItemOs"));
      // The separator goes above each line except the first, so it only appears between lines.
      if (i > 0) {
        auto* sep = new QFrame;
        sep->setFrameShape(QFrame::HLine);
        sep->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
        v->addWidget(sep);
      }
      v->addWidget(l);
    }
    secoes << new AppFormSection(QStringLiteral("SERVIÇOS A EXECUTAR"), w,
                                 leitura ? QStringLiteral("Itens e valores contratados (bloqueados para alteração)")
                                         : QStringLiteral("Itens de serviço vinculados a esta ordem com quantidades e "
                                                          "valores"));
  }

  // notes
  {
    AppTextArea::Options o;
    o.label = QStringLiteral("Observações / Laudo Técnico");
    o.hint = QStringLiteral("Informe orientações operacionais, laudo do serviço ou observações gerais...");
    o.initialValue = observacoes_;
    o.minLines = 3;
    o.maxLines = 3;
    o.readOnly = faturada;
    // Typing only stores the text; the page is not redrawn, so the cursor stays where it is.
    o.onChanged = [self](const QString& t) {
      if (self) self->observacoes_ = t;
    };
    auto* obs = new AppTextArea(o);
    obs->setObjectName(QStringLiteral("observacoesOs"));
    secoes << new AppFormSection(QStringLiteral("INSTRUÇÕES & OBSERVAÇÕES"), obs,
                                 QStringLiteral("Detalhamento do serviço prestado e anotações internas da OS"));
  }

  // fiscal
  {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    // Empty for an order not saved yet; the log and XML buttons pass it on as it is.
    const std::optional<QString> osId = os_ ? std::optional<QString>(os_->id) : std::nullopt;
    // Three cases exclude each other here: an invoiced order shows its NFS-e, a cancelled one only
    // a notice, and the others the switch that opens the fiscal fields.
    if (faturada) {
      // The note's own number is preferred. When the linked record could not be loaded, the id
      // stored in the order takes its place, and with neither the line is left out.
      QString numero;
      if (nfseVinculada_)
        numero = QString::number(nfseVinculada_->numeroNfse);
      else if (os_ && os_->nfseId)
        numero = *os_->nfseId;
      QList<QWidget*> f;
      if (!numero.isEmpty())
        f << osRotulo(QStringLiteral("NFS-e Nacional Autorizada nº ") + numero, 15, true, kOsVerde);
      const QString chave = nfseVinculada_ && !nfseVinculada_->chaveAcesso.isEmpty()
                                ? nfseVinculada_->chaveAcesso
                                : QStringLiteral("Registrada no banco de dados");
      // "1" is the value montarDps() writes for production.
      const bool producao = nfseVinculada_ && nfseVinculada_->ambiente == QLatin1String("1");
      auto* chaveRotulo = osRotulo(QStringLiteral("Chave de Acesso: ") + chave + QStringLiteral("\nAmbiente: ") +
                                       (producao ? QStringLiteral("Produção") : QStringLiteral("Homologação")),
                                   12, false, QColor(0x16, 0x65, 0x34));
      chaveRotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
      f << chaveRotulo;
      QList<QPair<QWidget*, int>> botoes;
      if (os_) {
        const OrdemServicoModel o = *os_;
        botoes.append({AppButton::primary(QStringLiteral("Visualizar DANFSe"),
                                          [self, o] {
                                            if (self && self->acoes_.verDanfse) self->acoes_.verDanfse(o);
                                          }),
                       0});
      }
      // Copied so that the buttons below open the note that was on screen when they were drawn.
      // Both also pass the order's id.
      const std::optional<NfseModel> nf = nfseVinculada_;
      botoes.append({AppButton::secondary(QStringLiteral("Visualizar / Copiar XML"),
                                          [self, nf, osId] {
                                            if (self) self->detalhes(nf, std::nullopt, osId, 2);
                                          }),
                     0});
      botoes.append({AppButton::secondary(QStringLiteral("Histórico & Logs SEFIN"),
                                          [self, nf, osId] {
                                            if (self) self->detalhes(nf, std::nullopt, osId, 1);
                                          }),
                     0});
      // The null entry is a stretch that keeps the buttons together on the left.
      botoes.append({nullptr, 1});
      f << osLinha(botoes);
      v->addWidget(osCaixa(QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"), f, QStringLiteral("cartaoNfse")));
    } else if (cancelada) {
      v->addWidget(osRotulo(QStringLiteral("OS cancelada: Emissão de NFS-e desabilitada para ordens canceladas."), 13,
                            false, kOsCinza));
    } else {
      auto* chave = new AppSwitch(
          nfse_,
          [self](bool b) {
            if (self)
              QMetaObject::invokeMethod(
                  self,
                  [self, b] {
                    if (self) self->ligarNfse(b);
                  },
                  Qt::QueuedConnection);
          },
          QStringLiteral("Emitir Nota Fiscal de Serviço (NFS-e Nacional) para esta OS"),
          QStringLiteral("Sim — O sistema transmitirá a DPS e autorizará a NFS-e em 1 único passo"),
          QStringLiteral("Não — Apenas salvar a Ordem de Serviço sem emissão fiscal"));
      chave->setObjectName(QStringLiteral("chaveNfse"));
      auto* logs = AppButton::secondary(QStringLiteral("Logs Fiscais"), [self, osId] {
        if (self) self->detalhes(std::nullopt, std::nullopt, osId, 1);
      });
      auto* xml = AppButton::secondary(QStringLiteral("Ver / Copiar XML"), [self, osId] {
        if (self) self->detalhes(std::nullopt, std::nullopt, osId, 2);
      });
      v->addWidget(osLinha({{chave, 1}, {logs, 0}, {xml, 0}}));
      // The fiscal fields exist only while the switch is on. Their values stay in the members, so
      // switching off loses nothing.
      if (nfse_) {
        AppTextField::Options c;
        c.label = QStringLiteral("Cód. Tributação Nacional (cTribNac) *");
        c.hint = QStringLiteral("010101 (6 dígitos)");
        c.note = QStringLiteral("Ex: 010101 (Análise e desenvolvimento de sistemas)");
        c.prefixIcon = QStringLiteral("sell");
        c.initialValue = codTribNac_;
        c.onChanged = [self](const QString& t) {
          if (self) self->codTribNac_ = t;
        };
        auto* cod = new AppTextField(c);
        cod->setObjectName(QStringLiteral("campoCodTribNac"));
        AppTextField::Options a;
        a.label = QStringLiteral("Alíquota ISS (%) *");
        a.hint = QStringLiteral("5,00");
        a.note = QStringLiteral("Alíquota municipal (ex: 5,00)");
        a.prefixIcon = QStringLiteral("percent");
        a.initialValue = aliquota_;
        // The rate is the only typed field that changes the tax, so this handler also refreshes
        // the preview. It does so in place, without a redraw.
        a.onChanged = [self](const QString& t) {
          if (!self) return;
          self->aliquota_ = t;
          self->atualizarPrevia();
        };
        auto* aliq = new AppTextField(a);
        aliq->setObjectName(QStringLiteral("campoAliquotaIss"));
        // Unlike the rate, this switch goes through a setter and a queued redraw, and the preview
        // is recalculated at the end of that redraw.
        auto* retido = new AppSwitch(
            issRetido_,
            [self](bool b) {
              if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, b] {
                      if (self) self->setIssRetido(b);
                    },
                    Qt::QueuedConnection);
            },
            QStringLiteral("ISS Retido na Fonte"), QStringLiteral("Sim (Retido pelo Tomador)"),
            QStringLiteral("Não (Devido pelo Prestador)"));
        v->addWidget(osLinha({{cod, 1}, {aliq, 1}, {retido, 1}}));
        AppTextArea::Options d;
        d.label = QStringLiteral("Discriminação dos Serviços na NFS-e *");
        d.hint = QStringLiteral("Descreva detalhadamente o serviço que constará no DANFSe...");
        d.initialValue = discriminacao_;
        d.minLines = 3;
        d.maxLines = 3;
        d.onChanged = [self](const QString& t) {
          if (self) self->discriminacao_ = t;
        };
        auto* disc = new AppTextArea(d);
        disc->setObjectName(QStringLiteral("campoDiscriminacao"));
        v->addWidget(disc);
        v->addWidget(osRotulo(QStringLiteral("Este texto será enviado à SEFIN Nacional e impresso na NFS-e."), 11,
                              false, kOsCinza));
        // Creates a title with a value below it and stores the value label in the member passed by
        // reference, which is how atualizarPrevia() finds it later. The values start empty. Only
        // the ISS title is kept as well, since it changes between "ISS Devido" and "ISS Retido".
        auto valor = [](QLabel*& alvo, const QString& titulo, QLabel** tituloRotulo = nullptr) {
          auto* c = new QWidget;
          auto* cv = new QVBoxLayout(c);
          cv->setContentsMargins(0, 0, 0, 0);
          auto* t = osRotulo(titulo, 11, true, kOsCinza);
          if (tituloRotulo) *tituloRotulo = t;
          alvo = osRotulo({}, 15, true);
          cv->addWidget(t);
          cv->addWidget(alvo);
          return c;
        };
        QWidget* base = valor(previaBase_, QStringLiteral("Base de Cálculo ISS"));
        QWidget* iss = valor(previaIss_, QStringLiteral("ISS Devido"), &previaIssRotulo_);
        QWidget* liquido = valor(previaLiquido_, QStringLiteral("Valor Líquido da Nota"));
        previaLiquido_->setStyleSheet(QStringLiteral("font-size:15px;font-weight:700;color:%1;").arg(kOsVerde.name()));
        previaBase_->setObjectName(QStringLiteral("previaBase"));
        previaIss_->setObjectName(QStringLiteral("previaIss"));
        previaIssRotulo_->setObjectName(QStringLiteral("previaIssRotulo"));
        previaLiquido_->setObjectName(QStringLiteral("previaLiquido"));
        v->addWidget(osCaixa(QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"),
                             {osRotulo(QStringLiteral("Cálculo Tributário em Tempo Real (Padrão Nacional)"), 13, true),
                              osLinha({{base, 1}, {iss, 1}, {liquido, 1}})},
                             QStringLiteral("previaTributos")));
      }
    }
    secoes << new AppFormSection(QStringLiteral("EMISSÃO FISCAL (NFS-e NACIONAL)"), w,
                                 faturada ? QStringLiteral("Nota Fiscal de Serviço vinculada e autorizada no Sistema "
                                                           "Nacional")
                                          : QStringLiteral("Emita a Nota Fiscal de Serviço diretamente no formulário "
                                                           "da OS em 1 único passo"));
  }

  // summary
  {
    auto* esq = new QWidget;
    auto* ev = new QVBoxLayout(esq);
    ev->setContentsMargins(0, 0, 0, 0);
    ev->addWidget(osRotulo(QStringLiteral("Total de Itens"), 11, true, kOsCinza));
    ev->addWidget(osRotulo(QStringLiteral("%1 itens lançados").arg(itens_.size()), 14, true));
    auto* dir = new QWidget;
    auto* dv = new QVBoxLayout(dir);
    dv->setContentsMargins(0, 0, 0, 0);
    auto* t = osRotulo(QStringLiteral("Valor Total da OS"), 11, true, kOsCinza);
    t->setAlignment(Qt::AlignRight);
    auto* total = osRotulo(osDinheiro(totalCentavos()), 18, true, kOsVerde);
    total->setAlignment(Qt::AlignRight);
    total->setObjectName(QStringLiteral("totalOs"));
    dv->addWidget(t);
    dv->addWidget(total);
    secoes << new AppFormSection(QStringLiteral("RESUMO FINANCEIRO DA OS"), osLinha({{esq, 1}, {dir, 1}}),
                                 QStringLiteral("Valores consolidados da prestação de serviços"));
  }

  AppPageHeader::Options h;
  h.title = os_ ? QStringLiteral("OS #%1 - %2").arg(os_->numero).arg(os_->clienteNome)
                : QStringLiteral("Nova Ordem de Serviço (OS)");
  h.subtitle =
      QStringLiteral("Serviços > Ordens de Serviço > ") + (os_ ? QStringLiteral("Editar") : QStringLiteral("Nova"));
  h.onBack = [self] {
    if (self && self->acoes_.fechar) self->acoes_.fechar();
  };
  AppFormFooter::Options f;
  f.onCancel = h.onBack;
  f.cancelLabel = leitura ? QStringLiteral("Voltar") : QStringLiteral("Cancelar");
  f.hint = QStringLiteral("Campos obrigatórios");
  // Save and delete are offered only while the order can be edited; a read-only page is left with
  // the button to go back.
  if (!leitura) {
    const bool comEmissao = nfseConta();
    f.saveLabel = comEmissao ? QStringLiteral("Salvar e Emitir NFS-e Nacional")
                             : (os_ ? QStringLiteral("Salvar Alterações") : QStringLiteral("Salvar Ordem de Serviço"));
    // Whether to issue is asked again when the button is pressed, not fixed when it was drawn.
    f.onSave = [self] {
      if (self) self->salvar(self->nfseConta());
    };
    f.isSaving = ocupado_;
    // Deleting depends on the stored status and not on the one chosen on screen: an order saved as
    // concluded does not become deletable by moving the dropdown to Aberta. excluir() tests the
    // same condition.
    if (os_ && os_->status == OrdemServicoModel::kAberta) {
      f.onDelete = [self] {
        if (self) self->excluir();
      };
      f.deleteLabel = QStringLiteral("Excluir OS");
    }
  }
  // The second button depends on the state: view the document of an invoiced order, save without
  // issuing when issuing is the main action, or otherwise open the NFS-e block. That last one
  // issues nothing by itself; it only switches the block on, after which the main button saves and
  // issues. A cancelled order gets none.
  AppButton* extra = nullptr;
  if (faturada && os_) {
    const OrdemServicoModel o = *os_;
    extra = AppButton::secondary(QStringLiteral("Visualizar DANFSe"), [self, o] {
      if (self && self->acoes_.verDanfse) self->acoes_.verDanfse(o);
    });
  } else if (!leitura && nfseConta()) {
    extra = AppButton::secondary(QStringLiteral("Salvar apenas OS (sem emitir)"), [self] {
      if (self) self->salvar(false);
    });
  } else if (!leitura && !cancelada) {
    extra = AppButton::secondary(QStringLiteral("Emitir NFS-e Nacional"), [self] {
      if (self)
        QMetaObject::invokeMethod(
            self,
            [self] {
              if (self) self->ligarNfse(true);
            },
            Qt::QueuedConnection);
    });
  }
  if (extra) {
    extra->setObjectName(QStringLiteral("botaoExtraOs"));
    extra->setActionEnabled(!ocupado_);
    f.extraAction = extra;
  }
  rodape_ = new AppFormFooter(f);
  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape_;
  p.width = AppFormWidth::compact;
  // The page gets the same save action as the footer, and in read-only mode none, so the page
  // itself cannot start a save either.
  if (!leitura) p.onSave = f.onSave;
  auto* pagina = new AppFormPage(p);
  // a switch that rebuilds the form (the NFS-e block) keeps the place the user was at
  pagina->continueFrom(qobject_cast<AppFormPage*>(pagina_.data()));
  // The new page has already taken over the user's place from the old one, so this must stay after
  // continueFrom(). The old page is hidden at once but deleted later, because this call may come
  // from one of its own widgets.
  if (pagina_) {
    pagina_->hide();
    raiz_->removeWidget(pagina_);
    pagina_->deleteLater();
  }
  pagina_ = pagina;
  raiz_->addWidget(pagina);
  // Needs the labels created above, so it comes last; with the fiscal fields hidden it does
  // nothing.
  atualizarPrevia();
}

// Opens the dialog that adds a line, or returns null when the order is read-only. The pointer
// returned is valid only until the dialog closes, because it then deletes itself.
AdicionarItemServicoDialog* OrdemServicoFormPage::abrirAdicionarItem() {
  if (isReadOnly()) return nullptr;
  QPointer<OrdemServicoFormPage> self(this);
  const std::shared_ptr<Database> db = deps_.banco();
  OutboxPort* fila = &deps_.fila();
  const QString empresaId = empresa_.id;
  // The catalogue callback holds the database, the queue and the company id instead of the form,
  // so reading the catalogue does not depend on the form still existing. The second callback does
  // need the form and checks for it.
  auto* d = new AdicionarItemServicoDialog(
      window(),
      [db, fila, empresaId] {
        return ServicoRepository({db, fila}).listar(true, empresaId);
      },
      [self](const OrdemServicoItemModel& item, const ServicoModel& s) {
        if (self) self->acrescentarItem(item, s);
      });
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalSelecaoClientePDV* OrdemServicoFormPage::abrirSelecaoCliente() {
  if (isReadOnly()) return nullptr;
  QPointer<OrdemServicoFormPage> self(this);
  ClienteProvider* p = clientes();
  // The customers are loaded only when the provider has none, so opening the picker again reuses
  // the list.
  if (p->clientesCarregados().isEmpty()) p->carregarClientes();
  auto* m = new ModalSelecaoClientePDV(
      window(), p,
      [self](const std::optional<ClienteModel>& c) {
        // Closing the picker without a choice may hand over nothing; the current customer then
        // stays.
        if (self && c) self->definirCliente(*c);
      },
      deps_.cadastroCliente);
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->openOver();
  return m;
}

// Redraws the page so that the footer shows the saving state and the extra button is disabled.
// While ocupado_ is set, salvar() and excluir() refuse to start, so each path that sets it must
// also clear it.
void OrdemServicoFormPage::definirOcupado(bool ocupado, bool emitindo) {
  ocupado_ = ocupado;
  emitindo_ = emitindo;
  reconstruir();
}

// Puts together the record to store from the form's members. cliente_ must be set, which salvar()
// checks beforehand. The status is a parameter because issuing stores the order as concluded
// whatever the dropdown shows.
OrdemServicoModel OrdemServicoFormPage::montarOrdem(const QString& status, qint64 numero) const {
  const QDateTime agora = QDateTime::currentDateTime();
  OrdemServicoModel o;
  if (os_) {
    o.id = os_->id;
    // the save is judged against the version this form read
    o.versaoLida = os_->versaoLida;
  }
  o.empresaId = empresa_.id;
  o.numero = numero;
  o.clienteId = cliente_->id;
  o.clienteNome = cliente_->nome;
  o.clienteDocumento = cliente_->cpfCnpj;
  o.status = status;
  o.dataAbertura = os_ ? os_->dataAbertura : agora;
  o.dataPrevisao = os_ ? os_->dataPrevisao : std::nullopt;
  o.dataConclusao = os_ ? os_->dataConclusao : std::nullopt;
  // The completion date is stamped the first time an order is saved as concluded. Later saves keep
  // that date, including after a move back to another status.
  if (status == OrdemServicoModel::kConcluida && !o.dataConclusao) o.dataConclusao = agora;
  o.valorTotalCentavos = totalCentavos();
  // Discounts are fixed at zero on this form, so the net value equals the total.
  o.valorDescontoCentavos = 0;
  o.valorLiquidoCentavos = o.valorTotalCentavos;
  const QString obs = observacoes_.trimmed();
  // Notes made only of spaces are stored as absent, not as an empty text.
  o.observacoes = obs.isEmpty() ? std::nullopt : std::optional<QString>(obs);
  o.nfseId = os_ ? os_->nfseId : std::nullopt;
  o.criadoEm = os_ ? os_->criadoEm : agora;
  o.atualizadoEm = agora;
  o.itens = itens_;
  return o;
}

// Checks, stores and reads the order back, then either reports success or goes on to issue the
// NFS-e. The checks run before the busy state is set, so an early return has nothing to undo.
void OrdemServicoFormPage::salvar(bool emitir) {
  // A second press while a save or an issue is running is ignored.
  if (ocupado_) return;
  if (isReadOnly() && isFaturada()) {
    showBlurredPopup(this, QStringLiteral("Ordens de Serviço faturadas não podem ter itens ou valores alterados."),
                     QStringLiteral("OS Faturada"), PopupType::warning);
    return;
  }
  // Reached by a stored cancelled order, whose page has no save button, so it returns without a
  // message.
  if (isReadOnly()) return;
  if (!cliente_) {
    showBlurredPopup(this, QStringLiteral("Selecione o tomador / cliente para a Ordem de Serviço."),
                     QStringLiteral("Cliente Obrigatório"), PopupType::warning);
    return;
  }
  // An order being cancelled may be saved without lines; any other status needs at least one.
  if (itens_.isEmpty() && status_ != OrdemServicoModel::kCancelada) {
    showBlurredPopup(this, QStringLiteral("Adicione pelo menos um serviço do catálogo à Ordem de Serviço."),
                     QStringLiteral("Serviços Obrigatórios"), PopupType::warning);
    return;
  }
  // These checks apply only to issuing, so an order whose customer has no CPF or CNPJ can still be
  // saved on its own.
  if (emitir) {
    if (empresa_.id.isEmpty()) {
      showBlurredPopup(this, QStringLiteral("Configure a empresa emissora antes de emitir a NFS-e."),
                       QStringLiteral("Empresa Não Configurada"), PopupType::warning);
      return;
    }
    if (DocumentNormalizer::normalizeCpfCnpj(cliente_->cpfCnpj.value_or(QString())).isEmpty()) {
      showBlurredPopup(this,
                       QStringLiteral("O cliente \"%1\" não possui CPF ou CNPJ informado. O Sistema Nacional NFS-e "
                                      "exige documento do tomador.")
                           .arg(cliente_->nome),
                       QStringLiteral("CPF/CNPJ do Tomador Obrigatório"), PopupType::warning);
      return;
    }
  }
  definirOcupado(true, emitir);
  // Noted for the message at the end, which says whether the order was created or updated.
  const bool novo = !os_;
  OrdemServicoModel gravada;
  try {
    OrdemServicoRepository repo({deps_.banco(), &deps_.fila()});
    // An existing order keeps its number. For a new one this is only a proposal, and the number
    // that counts is the one the service returns.
    const qint64 numero = os_ ? os_->numero : repo.obterProximoNumero(empresa_.id);
    gravada = montarOrdem(emitir ? OrdemServicoModel::kConcluida : status_, numero);
    // the number stored: another terminal may have taken the one proposed meanwhile
    const qint64 guardado = OrdemServicoService({deps_.banco(), &deps_.fila()}).salvar(gravada);
    // shown as saved only once it reads back
    const auto lida = repo.obterPorId(gravada.id);
    // Number and line count are compared with what was sent, so a partial write is reported as an
    // error and not as a success. From there on the form works with the record as it was read.
    if (!lida || lida->numero != guardado || lida->itens.size() != gravada.itens.size())
      throw AppException(QStringLiteral("a Ordem de Serviço não foi encontrada após a gravação."));
    gravada = *lida;
  } catch (const std::exception& e) {
    definirOcupado(false);
    showBlurredPopup(this, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Salvar/Emitir"), PopupType::error);
    return;
  }
  // The form stays busy on this path; emitirNfseDa() and the steps after it release it.
  if (emitir) {
    emitirNfseDa(gravada);
    return;
  }
  AppToast::success(window(), QStringLiteral("Ordem de Serviço nº %1 %2 com sucesso!")
                                  .arg(gravada.numero)
                                  .arg(novo ? QStringLiteral("criada") : QStringLiteral("atualizada")));
  ocupado_ = false;
  // Called last, so nothing reads the form after the owner has been told and may have closed it.
  if (acoes_.salvo) acoes_.salvo();
}

// Issues the NFS-e of an order that has just been saved. It expects the form to be busy, and each
// way out clears that state. A failure here leaves the order stored as concluded, ready for
// another attempt.
void OrdemServicoFormPage::emitirNfseDa(const OrdemServicoModel& gravada) {
  // from here on the order is stored as concluded: the form continues with that record, so a
  // second attempt updates it instead of numbering another order
  os_ = gravada;
  status_ = gravada.status;
  // what the form shows is stored now: leaving it discards nothing
  if (auto* pagina = qobject_cast<AppFormPage*>(pagina_.data())) pagina->markSaved();
  NfseDpsModel dps;
  try {
    // Read again only if the earlier read, when the form opened, left it empty.
    if (!config_) config_ = FiscalConfigRepository(deps_.banco()).getPorEmpresaId(empresa_.id);
    if (empresa_.codigoMunicipioIbge.value_or(QString()).trimmed().isEmpty()) {
      definirOcupado(false);
      AppToast::error(window(), QStringLiteral("Não foi possível emitir NFS-e: Código IBGE do município da empresa "
                                               "emitente não configurado."));
      return;
    }
    // the default text of an order not saved yet named it "NOVA": the document carries the number
    // the save gave
    discriminacao_ = comNumeroDaOrdem(discriminacao_, gravada.numero);
    // A text the user emptied is replaced by the default for the document alone; the field on the
    // form stays as it was.
    QString texto = discriminacao_.trimmed();
    if (texto.isEmpty()) texto = discriminacaoPadrao(QString::number(gravada.numero), gravada.itens);
    dps = montarDps(empresa_, config_, *cliente_, gravada, codTribNac_, lerAliquota(aliquota_), issRetido_, texto);
  } catch (const std::exception& e) {
    definirOcupado(false);
    showBlurredPopup(this, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Salvar/Emitir"), PopupType::error);
    return;
  }
  QPointer<OrdemServicoFormPage> self(this);
  // The function and the DPS are copied into the background task, which therefore reads no member
  // of the form. The form may be closed while it runs, so the result is used only if `self` still
  // exists.
  auto emitir = deps_.emitirNfse;
  runInBackground<NFSeEmissaoResultadoGeral>(
      this, [emitir, dps] { return emitir(dps); },
      [self, gravada, dps](NFSeEmissaoResultadoGeral r, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          self->definirOcupado(false);
          showBlurredPopup(self, describeException(erro), QStringLiteral("Erro ao Salvar/Emitir"), PopupType::error);
          return;
        }
        self->concluirEmissao(gravada, dps, r);
      });
}

// Receives the answer to the issue. Success needs both the flag and the NFS-e itself; with either
// missing the result is shown as a rejection.
void OrdemServicoFormPage::concluirEmissao(const OrdemServicoModel& gravada, const NfseDpsModel& dps,
                                           const NFSeEmissaoResultadoGeral& r) {
  if (!r.sucesso || !r.nfse) {
    definirOcupado(false);
    mostrarRejeicao(gravada, dps, r);
    return;
  }
  OrdemServicoModel faturada = gravada.copyWith(r.nfse->id, OrdemServicoModel::kFaturada);
  try {
    // the issue linked the order to its NFS-e in the database: read back, never written from here
    OrdemServicoRepository repo({deps_.banco(), &deps_.fila()});
    const auto lida = repo.obterPorId(faturada.id);
    // The order counts as invoiced only if the database says so. If the read-back does not confirm
    // it, the form keeps the concluded order and shows the error.
    if (!lida || !lida->isFaturada())
      throw AppException(
          QStringLiteral("a NFS-e foi autorizada, mas a OS não foi encontrada como faturada após a "
                         "gravação."));
    faturada = *lida;
  } catch (const std::exception& e) {
    definirOcupado(false);
    showBlurredPopup(this, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Salvar/Emitir"), PopupType::error);
    return;
  }
  // These four are set before the busy state is cleared, because definirOcupado() redraws the page
  // and has to find the invoiced state complete. The NFS-e just received is linked directly,
  // without another read.
  os_ = faturada;
  status_ = OrdemServicoModel::kFaturada;
  nfseVinculada_ = r.nfse;
  nfse_ = false;
  definirOcupado(false);
  // the invoiced order, drawn read-only, is what the file holds
  if (auto* pagina = qobject_cast<AppFormPage*>(pagina_.data())) pagina->markSaved();
  mostrarAutorizada(faturada, *r.nfse);
}

// Shows the authorised NFS-e with three ways on. The dialog cannot be dismissed, so the user
// leaves through one of its buttons, and each of them ends by calling salvo.
void OrdemServicoFormPage::mostrarAutorizada(const OrdemServicoModel& faturada, const NfseModel& nfse) {
  QPointer<OrdemServicoFormPage> self(this);
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* chave = osRotulo(QStringLiteral("Chave: ") + nfse.chaveAcesso, 12, false, QColor(0x16, 0x65, 0x34));
  chave->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->addWidget(osCaixa(QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"),
                       {osRotulo(QStringLiteral("NFS-e nº %1").arg(nfse.numeroNfse), 16, true, kOsVerde), chave},
                       QStringLiteral("caixaNfseAutorizada")));
  v->addWidget(osRotulo(QStringLiteral("A Ordem de Serviço nº %1 foi marcada como FATURADA e vinculada à nota fiscal "
                                       "autorizada.")
                            .arg(faturada.numero),
                        13, false, kOsCinza));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("A nota fiscal foi transmitida e autorizada com sucesso");
  o.maxWidth = 560;
  o.dismissible = false;
  // The buttons start without an action because their handlers need the dialog, which is created
  // after them.
  auto* danfse = AppButton::primary(QStringLiteral("Visualizar DANFSe (PDF)"), {});
  auto* det = AppButton::secondary(QStringLiteral("Ver Detalhes, Logs & XML"), {});
  auto* ok = AppButton::secondary(QStringLiteral("Concluir"), {});
  o.actions = {det, ok, danfse};
  auto* d = new AppDialog(window(), QStringLiteral("NFS-e Nacional Autorizada!"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoNfseAutorizada"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  // Actions, dependencies and company are copied so that the buttons keep working even if the form
  // is gone before one is pressed.
  const Acoes acoes = acoes_;
  ServicosDependencias deps = deps_;
  const EmpresaModel empresa = empresa_;
  danfse->setOnPressed([dp, acoes, faturada] {
    if (dp) dp->accept();
    if (acoes.verDanfse) acoes.verDanfse(faturada);
    if (acoes.salvo) acoes.salvo();
  });
  QWidget* janela = window();
  // The details window opens over the main window, which is watched separately because the dialog
  // has closed by then and the form may be gone.
  QPointer<QWidget> jp(janela);
  det->setOnPressed([dp, acoes, deps, empresa, nfse, faturada, jp] {
    if (dp) dp->accept();
    if (jp && deps.abrirDetalhesNfse) deps.abrirDetalhesNfse(jp, {empresa, nfse, std::nullopt, faturada.id, 0});
    if (acoes.salvo) acoes.salvo();
  });
  ok->setOnPressed([dp, acoes] {
    if (dp) dp->accept();
    if (acoes.salvo) acoes.salvo();
  });
  d->openOver();
}

// Shows why no NFS-e came out, with wording that depends on whether a DPS was stored. In both
// cases the order itself is already saved.
void OrdemServicoFormPage::mostrarRejeicao(const OrdemServicoModel& gravada, const NfseDpsModel& dps,
                                           const NFSeEmissaoResultadoGeral& r) {
  // no DPS stored: refused here before anything went to the SEFIN, so there is no history to open
  const bool enviada = r.dps.has_value();
  QString texto = r.mensagem;
  // The individual reasons follow the general message as a bulleted list; without any, the message
  // stands alone.
  if (!r.erros.isEmpty()) {
    QStringList l;
    for (const QString& e : r.erros) l << QStringLiteral("• ") + e;
    texto += (enviada ? QStringLiteral("\n\nMotivos detalhados pela SEFIN:\n") : QStringLiteral("\n\nMotivos:\n")) +
             l.join(QLatin1Char('\n'));
  }
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* msg = osRotulo(texto, 13, false, QColor(0x99, 0x1B, 0x1B));
  msg->setObjectName(QStringLiteral("mensagemRejeicao"));
  msg->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->addWidget(osCaixa(QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"), {msg}, QStringLiteral("caixaRejeicao")));
  v->addWidget(osRotulo(enviada ? QStringLiteral("A Ordem de Serviço foi salva normalmente. Você pode analisar os logs "
                                                 "de transmissão e o XML gerado abaixo para diagnosticar e ajustar os "
                                                 "dados.")
                                : QStringLiteral("A Ordem de Serviço foi salva normalmente. Corrija o que está acima "
                                                 "e emita novamente: nada foi enviado à SEFIN Nacional."),
                        12, false, kOsCinza));
  AppDialog::Options o;
  o.subtitle = enviada ? QStringLiteral("A SEFIN Nacional retornou inconsistências nos dados fiscais")
                       : QStringLiteral("Recusada pelo sistema antes do envio à SEFIN Nacional");
  o.maxWidth = 600;
  auto* logs = AppButton::secondary(QStringLiteral("Histórico & Logs SEFIN"), {});
  auto* xml = AppButton::secondary(QStringLiteral("Visualizar / Copiar XML"), {});
  auto* fechar = AppButton::primary(QStringLiteral("Fechar"), {});
  o.actions = {fechar};
  // Logs and XML are offered only for a DPS that was stored. Otherwise the two buttons belong to
  // no dialog and have to be deleted here. Deletion waits for the event loop, so setting their
  // handlers further down still works on live objects.
  if (enviada) {
    o.actions = {logs, xml, fechar};
  } else {
    logs->deleteLater();
    xml->deleteLater();
  }
  auto* d = new AppDialog(
      window(), enviada ? QStringLiteral("Rejeição na Emissão da NFS-e") : QStringLiteral("NFS-e Não Emitida"), corpo,
      o);
  d->setObjectName(QStringLiteral("dialogoRejeicaoNfse"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  QPointer<OrdemServicoFormPage> self(this);
  // Prefers the DPS that came back with the result to the one built on the form.
  const NfseDpsModel usada = r.dps.value_or(dps);
  const QString osId = gravada.id;
  logs->setOnPressed([dp, self, usada, osId] {
    if (dp) dp->accept();
    if (self) self->detalhes(std::nullopt, usada, osId, 1);
  });
  xml->setOnPressed([dp, self, usada, osId] {
    if (dp) dp->accept();
    if (self) self->detalhes(std::nullopt, usada, osId, 2);
  });
  fechar->setOnPressed([dp] {
    if (dp) dp->accept();
  });
  d->openOver();
}

// Opens the NFS-e details, if the dependency provides them. The last argument selects the tab: the
// log buttons pass 1, the XML buttons 2, and the authorised dialog's own call passes 0.
void OrdemServicoFormPage::detalhes(const std::optional<NfseModel>& nfse, const std::optional<NfseDpsModel>& dps,
                                    const std::optional<QString>& ordemId, int aba) {
  if (deps_.abrirDetalhesNfse) deps_.abrirDetalhesNfse(window(), {empresa_, nfse, dps, ordemId, aba});
}

// Deletes a stored order after confirmation. Both refusals look at the stored record and not at
// the dropdown, so a status changed on screen but not saved makes no difference.
void OrdemServicoFormPage::excluir() {
  if (!os_ || ocupado_) return;
  if (os_->isFaturada()) {
    showBlurredPopup(this, QStringLiteral("Não é possível excluir uma OS faturada com NFS-e emitida."),
                     QStringLiteral("OS Faturada"), PopupType::warning);
    return;
  }
  if (os_->status != OrdemServicoModel::kAberta) {
    showBlurredPopup(this, QStringLiteral("Apenas Ordens de Serviço com status \"Aberta\" podem ser excluídas."),
                     QStringLiteral("Status Não Permite Exclusão"), PopupType::warning);
    return;
  }
  QPointer<OrdemServicoFormPage> self(this);
  // The confirmation and the deletion use this copy, so the order named in the question is the one
  // deleted even if os_ changes in between.
  const OrdemServicoModel o = *os_;
  ConfirmDeleteDialog::open(
      window(), QStringLiteral("Excluir Ordem de Serviço?"),
      QStringLiteral("Deseja realmente excluir a OS nº %1 de \"%2\"? Esta ação não pode ser desfeita.")
          .arg(o.numero)
          .arg(o.clienteNome),
      [self, o] {
        if (!self) return;
        self->definirOcupado(true);
        try {
          OrdemServicoRepository repo({self->deps_.banco(), &self->deps_.fila()});
          OrdemServicoService({self->deps_.banco(), &self->deps_.fila()}).excluir(o.id);
          const auto lida = repo.obterPorId(o.id);
          // Deletion is accepted in two forms: the record is gone, or it is still there with the
          // status cancelled. Only an order read back with another status counts as a failure.
          if (lida && lida->status != OrdemServicoModel::kCancelada)
            throw AppException(QStringLiteral("a OS continua ativa após a exclusão."));
        } catch (const std::exception& e) {
          self->definirOcupado(false);
          showBlurredPopup(self, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Excluir"), PopupType::error);
          return;
        }
        AppToast::success(self->window(), QStringLiteral("OS nº %1 excluída com sucesso!").arg(o.numero));
        // The form is released before salvo is called, and that call comes last because the owner
        // may close the form in it.
        self->ocupado_ = false;
        if (self->acoes_.salvo) self->acoes_.salvo();
      });
}
