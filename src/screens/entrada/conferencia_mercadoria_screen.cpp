/*
 * Runs the physical count of an incoming invoice: it shows the pre-entries open to counting or,
 * once one is chosen, that note's items, whose counts the user scans, steps or types.
 * inicializarItens() fills either pendentes_ or pre_ with itens_, and reconstruir() then builds
 * the view that matches. Changes to a count go through mudou(), which recomputes divergencias_,
 * saves to the database and rebuilds the view, in that order. itens_ keeps the order of the stored
 * items, because mesclar() pairs the two by position when saving and concluding. Concluding
 * records the counts through PreEntradaService and leads on to the divergence or the
 * classification stage.
 */
#include "screens/entrada/conferencia_mercadoria_screen.h"

#include "core/app_exception.h"
#include "core/utils/mask_utils.h"
#include "core/utils/plural.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/produto_provider.h"
#include "repositories/pre_entrada_repository.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/entrada/entrada_ui.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/compras/entrada_mercadoria_service.h"
#include "services/compras/pre_entrada_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/page/app_page_header.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString cfTexto(const std::exception& e) { return QString::fromUtf8(e.what()); }
QString cfUmaCasa(double v) { return MaskUtils::formatarQuantidade(v, 3, true); }
// Whole quantities print without decimals and the rest go through EntradaUi::numero, so a scan of
// 3.0 reads "3" while 2.5 keeps its fraction.
QString cfQtdBipada(double v) {
  return v == std::floor(v) ? QString::number(static_cast<qint64>(v)) : EntradaUi::numero(v);
}
// Holds a value between 0 and max. A NaN would come out of std::clamp unchanged, which is why
// aplicarEdicaoManual() tests isfinite before calling this.
double cfLimitar(double v, double max) { return std::clamp(v, 0.0, max); }
// Only the stored code is trimmed here, so the caller must pass a trimmed one, as lerBipagem()
// returns it. A missing or blank stored code matches nothing, which keeps items without a barcode
// from catching a scan.
bool cfIgual(const std::optional<QString>& valor, const QString& codigo) {
  return valor && !valor->trimmed().isEmpty() && valor->trimmed() == codigo;
}

}  // namespace

// preEntradaId is copied into both id members: selecionadaId_ changes with the user's choice,
// while idInicial_ is the fallback in inicializarItens(). deps is moved into deps_ before the body
// runs, so the body must read deps_. raiz_ and modo_ have to be set before inicializarItens(),
// because that call ends by building the view into raiz_.
ConferenciaMercadoriaScreen::ConferenciaMercadoriaScreen(std::optional<QString> preEntradaId, EntradaDependencias deps,
                                                         QWidget* parent)
    : QWidget(parent), idInicial_(preEntradaId), deps_(std::move(deps)), selecionadaId_(preEntradaId) {
  setObjectName(QStringLiteral("ConferenciaMercadoriaScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("ConferenciaMercadoriaScreen{background:#F1F5F9;}"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  // The configured mode is compared trimmed and in upper case, so " cega " selects CEGA. Any other
  // text, an empty one included, falls back to ASSISTIDA, which leaves modo_ with just these two
  // values.
  modo_ = deps_.configuracaoCompra().modoConferenciaPadrao.trimmed().toUpper() == QLatin1String("CEGA")
              ? QStringLiteral("CEGA")
              : QStringLiteral("ASSISTIDA");
  revelado_ = modo_ != QLatin1String("CEGA");
  inicializarItens();
  // The constructor receives no close callback, so the second argument is a lambda that looks at
  // fecharPagina_ when it is called rather than now. The last argument is the reload to run, the
  // same one made just above.
  deps_.lerAoConhecerLoja(
      this, [this] { return static_cast<bool>(fecharPagina_); }, [this] { inicializarItens(); });
}

ConferenciaMercadoriaScreen::~ConferenciaMercadoriaScreen() = default;

// reconstruir() may have asked for focus while the screen was still hidden, so it is asked for
// again on show; a scanner types into whatever has the focus. The test covers the list view, which
// creates no scan field.
void ConferenciaMercadoriaScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (campoBipagem_) campoBipagem_->setFocus();
}

// Splits a scan into quantity and code. With the multiplier on, "3*789" gives {3, "789"} and "2,5
// x 123" gives {2.5, "123"}. A zero quantity such as "0*123" is not taken as a multiplier and
// comes back as {1, "0*123"}. With the multiplier off the whole trimmed text is the code, even if
// it holds an x. Blank text returns an empty code, which aoBipar() ignores.
std::pair<double, QString> ConferenciaMercadoriaScreen::lerBipagem(const QString& texto, bool multiplicador) {
  const QString codigo = texto.trimmed();
  if (multiplicador) {
    static const QRegularExpression re(QStringLiteral("^(\\d+(?:[.,]\\d+)?)\\s*[*xX]\\s*(.+)$"));
    const auto m = re.match(codigo);
    if (m.hasMatch()) {
      bool ok = false;
      const double q = QString(m.captured(1)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
      const QString resto = m.captured(2).trimmed();
      if (ok && std::isfinite(q) && q > 0 && !resto.isEmpty()) return {q, resto};
    }
  }
  return {1, codigo};
}

QString ConferenciaMercadoriaScreen::descricao(const ItemConferenciaEntrada& i) {
  return i.produto ? i.produto->descricao : i.itemNfe.descricao;
}

// Linear search through the provider's loaded products, returning a copy. A missing id, a missing
// provider and an unknown id all give nullopt, and the item then shows as having no registration
// and is counted in the notice of concluirConferencia().
std::optional<ProdutoModel> ConferenciaMercadoriaScreen::produtoDe(const std::optional<QString>& id) const {
  if (!id || id->isEmpty() || !deps_.produtos) return std::nullopt;
  for (const ProdutoModel& p : deps_.produtos->produtos())
    if (p.id == *id) return p;
  return std::nullopt;
}

// Loads the count when there is an id and the pending list otherwise, then always rebuilds the
// view, even after an error, which is only logged. An id that is not found leaves pre_ and itens_
// as they were. It also serves as the refresh action and as the way back to the list, so it must
// work when called again and again.
void ConferenciaMercadoriaScreen::inicializarItens() {
  ocupado_ = true;
  try {
    PreEntradaRepository repo(SyncOutboxPort::padrao());
    const std::optional<QString> id = selecionadaId_ ? selecionadaId_ : idInicial_;
    if (id && !id->isEmpty()) {
      const auto p = repo.obterPorIdComItens(*id);
      if (p) {
        pre_ = p;
        // Only the statuses that come before counting start it. A note already in count, or one
        // counted with divergences, is opened without calling iniciarConferencia() again. pre_
        // holds the copy read before this call, so its status is still the earlier one.
        if (p->status == StatusPreEntrada::importada || p->status == StatusPreEntrada::aguardandoMercadoria ||
            p->status == StatusPreEntrada::aguardandoConferencia) {
          try {
            PreEntradaService::instance().iniciarConferencia(p->id, deps_.usuarioId(), deps_.usuarioNome());
          } catch (const AppException& e) {
            // whoever may only look sees the note's items; the count stays for whoever may make it
            if (e.codigo() != GuardaDeAcesso::kCodigoRecusa) throw;
            qWarning().noquote() << "Conferência não iniciada: " + e.mensagem();
          }
        }
        // Rows are appended in the order of p->itens and must stay in it, since mesclar() writes
        // row i back to stored item i. Sorting or filtering itens_ would save counts on the wrong
        // products.
        itens_.clear();
        for (const PreEntradaItemModel& i : p->itens) {
          ItemConferenciaEntrada c;
          c.itemNfe.numeroItem = i.numeroItem;
          c.itemNfe.codigoProduto = i.codigoProdutoFornecedor;
          c.itemNfe.codigoBarras = i.eanXml;
          c.itemNfe.descricao = i.descricaoXml;
          c.itemNfe.ncm = i.ncmXml.value_or(QString());
          c.itemNfe.cfop = i.cfopXml.value_or(QString());
          c.itemNfe.unidade = i.unidadeXml;
          c.itemNfe.quantidade = i.quantidadeXml;
          // The note's price is kept here in currency units, so 1250 centavos become 12.5, while
          // valorUnitarioCentavos below keeps the integer that the cost column and the grand total
          // use.
          c.itemNfe.valorUnitario = static_cast<double>(i.valorUnitarioXmlCentavos) / 100.0;
          c.itemNfe.valorTotalCentavos = i.valorTotalXmlCentavos;
          c.produto = produtoDe(i.produtoId);
          // The count starts from the stored physical quantity, so reopening a note resumes from
          // the last saved progress instead of from zero.
          c.quantidadeConferida = i.quantidadeFisica;
          c.valorUnitarioCentavos = i.valorUnitarioXmlCentavos;
          c.lote = i.lote;
          c.dataValidade = i.dataValidade;
          c.quantidadeAvaria = i.quantidadeAvaria;
          itens_ << c;
        }
      }
    } else {
      pendentes_.clear();
      for (const PreEntradaModel& p : repo.listarPorEmpresa(deps_.empresaId()))
        if (p.status == StatusPreEntrada::importada || p.status == StatusPreEntrada::aguardandoMercadoria ||
            p.status == StatusPreEntrada::aguardandoConferencia || p.status == StatusPreEntrada::emConferencia ||
            p.status == StatusPreEntrada::conferenciaComDivergencia)
          pendentes_ << p;
    }
    recalcular();
  } catch (const std::exception& e) {
    qWarning().noquote() << "Erro ao inicializar itens da conferência: " + cfTexto(e);
  }
  // Must be cleared before reconstruir(), because the buttons read ocupado_ when they are built
  // and would otherwise stay disabled until the next rebuild.
  ocupado_ = false;
  reconstruir();
}

// Remembering that the note came from the list makes the back action return to that list instead
// of closing the page.
void ConferenciaMercadoriaScreen::selecionarEntradaPendente(const QString& id) {
  selecionadaId_ = id;
  escolhidoDaLista_ = true;
  inicializarItens();
}

// Derives divergencias_ from scratch from itens_, so it must follow any change to a count; the
// divergence button, the banner and the audit dialog read only this result.
void ConferenciaMercadoriaScreen::recalcular() { divergencias_ = EntradaMercadoriaService::apurarDivergencias(itens_); }

// The common end of each edit to a count. A failed save is logged by salvarProgressoNoBanco() and
// its result is ignored here, so the count stays on screen and the next change tries again with
// all the items. The view is replaced, so callers must not use widgets of the old view afterwards.
void ConferenciaMercadoriaScreen::mudou() {
  recalcular();
  salvarProgressoNoBanco();
  reconstruir();
}

// Adds a scan to the first item, in note order, that has the code as the note's barcode, the
// product's barcode, the product's internal code or the supplier's code. Where two lines share a
// code, the earlier line takes the quantity. An unknown code changes no count and only warns.
void ConferenciaMercadoriaScreen::aoBipar(const QString& texto) {
  const auto [quantidade, codigo] = lerBipagem(texto, deps_.configuracaoCompra().biparMultiplicadorHabilitado);
  if (codigo.isEmpty()) return;
  int achado = -1;
  for (int i = 0; i < itens_.size() && achado < 0; ++i) {
    const ItemConferenciaEntrada& c = itens_[i];
    if (cfIgual(c.itemNfe.codigoBarras, codigo) || (c.produto && cfIgual(c.produto->codigoBarras, codigo)) ||
        (c.produto && cfIgual(c.produto->codigoInterno, codigo)) || cfIgual(c.itemNfe.codigoProduto, codigo))
      achado = i;
  }
  // Emptied before the outcome is known, so that after an unknown code the next scan does not get
  // appended to the old text.
  if (campoBipagem_) {
    campoBipagem_->clear();
    campoBipagem_->setFocus();
  }
  if (achado < 0) {
    showBlurredPopup(this,
                     QStringLiteral("O código \"") + codigo +
                         QStringLiteral("\" não corresponde a nenhum item faturado nesta NF-e ou pedido."),
                     QStringLiteral("Código Não Encontrado"), PopupType::warning);
    return;
  }
  // The quantity adds to what is already counted. The three values that follow must be set before
  // mudou(), because the rebuild draws the last-scan card from them and the undo needs them.
  itens_[achado].quantidadeConferida += quantidade;
  ultimoIndice_ = achado;
  ultimaQuantidade_ = quantidade;
  ultimoCodigo_ = codigo;
  mudou();
  AppToast::success(
      this, QStringLiteral("+") + cfQtdBipada(quantidade) + QStringLiteral(" un • ") + descricao(itens_[achado]));
}

// Undoes one scan only, since the index goes back to -1 afterwards. It subtracts the scanned
// amount from the present count rather than restoring an earlier one: a scan of 3 on top of 4
// gives 7, one tap on plus gives 8, and undo leaves 5. If the count was meanwhile typed down to 2,
// undoing 3 stops at 0.
void ConferenciaMercadoriaScreen::desfazerUltimaBipagem() {
  if (ultimoIndice_ < 0 || ultimoIndice_ >= itens_.size()) return;
  auto& c = itens_[ultimoIndice_];
  c.quantidadeConferida = cfLimitar(c.quantidadeConferida - ultimaQuantidade_, 999999);
  ultimoIndice_ = -1;
  mudou();
  AppToast::info(this, QStringLiteral("Última contagem desfeita com sucesso."));
}

// Overwrites every count, including items already counted by hand, and saves at once through
// mudou(). Damage, lot and expiry stay as they are. construirContagem() offers it only in
// ASSISTIDA mode, as it would defeat a blind count.
void ConferenciaMercadoriaScreen::copiarQuantidadesNfe() {
  for (auto& c : itens_) c.quantidadeConferida = c.itemNfe.quantidade;
  mudou();
  AppToast::success(this, QStringLiteral("Quantidades conferidas preenchidas conforme a NF-e."));
}

void ConferenciaMercadoriaScreen::incrementar(int i) {
  if (i < 0 || i >= itens_.size()) return;
  itens_[i].quantidadeConferida += 1;
  mudou();
}

// At zero it returns early, so nothing is saved or rebuilt. A fraction below one goes to zero
// instead of negative: 0.4 minus 1 is held at 0.
void ConferenciaMercadoriaScreen::decrementar(int i) {
  if (i < 0 || i >= itens_.size() || itens_[i].quantidadeConferida <= 0) return;
  itens_[i].quantidadeConferida = cfLimitar(itens_[i].quantidadeConferida - 1, 99999);
  mudou();
}

// Anything but "CEGA" selects ASSISTIDA. Choosing CEGA again after a reveal hides the billed
// quantities once more, because revelado_ is reset. Counts are neither changed nor saved.
void ConferenciaMercadoriaScreen::setModo(const QString& modo) {
  modo_ = modo == QLatin1String("CEGA") ? QStringLiteral("CEGA") : QStringLiteral("ASSISTIDA");
  revelado_ = modo_ != QLatin1String("CEGA");
  reconstruir();
}

// Only revelado_ changes and modo_ stays CEGA, so the Cega button remains highlighted and filling
// in the note's quantities is still not offered.
void ConferenciaMercadoriaScreen::revelar() {
  revelado_ = true;
  recalcular();
  reconstruir();
}

// Applies what the dialog returned. The comma is read as a decimal point, so "12,5" becomes 12.5,
// while "1.234,5" turns into "1.234.5" and cannot be read. An unreadable count keeps the old one,
// but an unreadable or empty damage field means 0. A missing expiry leaves the stored date alone.
void ConferenciaMercadoriaScreen::aplicarEdicaoManual(int i, const QString& contado, const QString& avaria,
                                                      const QString& lote, const std::optional<QDateTime>& validade) {
  if (i < 0 || i >= itens_.size()) return;
  auto ler = [](const QString& t, bool* ok) {
    return QString(t).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(ok);
  };
  bool ok = false;
  auto& c = itens_[i];
  const double q = ler(contado, &ok);
  if (ok && std::isfinite(q)) c.quantidadeConferida = cfLimitar(q, 999999);
  const double a = ler(avaria, &ok);
  c.quantidadeAvaria = ok && std::isfinite(a) ? cfLimitar(a, 999999) : 0;
  const QString l = lote.trimmed();
  c.lote = l.isEmpty() ? std::nullopt : std::optional<QString>(l);
  if (validade) c.dataValidade = validade;
  mudou();
}

// Edits count, damage, lot and expiry of one item. The item itself does not change until Save
// passes the typed texts to aplicarEdicaoManual(); cancelling drops them. In a blind count the
// billed quantity is left out of the dialog.
AppOverlayDialog* ConferenciaMercadoriaScreen::abrirModalEdicaoManual(int i) {
  if (i < 0 || i >= itens_.size()) return nullptr;
  const ItemConferenciaEntrada c = itens_[i];
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  if (!cego())
    v->addWidget(EntradaUi::cinza(
        QStringLiteral("Faturado na NF-e: ") + EntradaUi::numero(c.itemNfe.quantidade) + QStringLiteral(" un"), 13));
  auto campo = [&](const QString& r, const QString& nome, const QString& texto, const QString& dica) {
    v->addWidget(EntradaUi::cinza(r, 11));
    auto* e = new QLineEdit(texto);
    e->setObjectName(nome);
    e->setPlaceholderText(dica);
    e->setMinimumHeight(32);
    v->addWidget(e);
    return e;
  };
  auto* qtd = campo(QStringLiteral("Quantidade Física Conferida"), QStringLiteral("campoQuantidadeConferida"),
                    EntradaUi::numero(c.quantidadeConferida).replace(QLatin1Char('.'), QLatin1Char(',')),
                    QStringLiteral("Ex: 10 ou 12,5"));
  auto* av =
      campo(QStringLiteral("Quantidade com Avaria (se houver)"), QStringLiteral("campoAvaria"),
            c.quantidadeAvaria > 0 ? EntradaUi::numero(c.quantidadeAvaria).replace(QLatin1Char('.'), QLatin1Char(','))
                                   : QString(),
            QStringLiteral("Ex: 1 ou 2"));
  auto* lote = campo(QStringLiteral("Número do Lote"), QStringLiteral("campoLote"), c.lote.value_or(QString()), {});
  v->addWidget(EntradaUi::cinza(QStringLiteral("Data de Validade"), 11));
  // Shared between the date field's callback and the save handler, both of which run after this
  // function has returned. It starts empty rather than with the item's date, so an untouched field
  // reaches aplicarEdicaoManual() as nothing and the existing date is kept.
  auto escolhida = std::make_shared<std::optional<QDateTime>>();
  auto* validade = new CustomDateField(
      c.dataValidade, [escolhida](std::optional<QDateTime> d) { *escolhida = d; },
      QStringLiteral("Não informada (clique p/ selecionar)"));
  validade->setObjectName(QStringLiteral("campoValidade"));
  v->addWidget(validade);
  // The buttons are created without handlers because the dialog takes them in its options and so
  // does not exist yet; the handlers that close it are attached further down.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Contagem"), {});
  salvar->setObjectName(QStringLiteral("botaoSalvarContagem"));
  AppDialog::Options o;
  o.actions = {cancelar, salvar};
  auto* d = new AppDialog(this, QStringLiteral("Conferir Item — ") + descricao(c), corpo, o);
  d->setObjectName(QStringLiteral("dialogoEdicaoManual"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<ConferenciaMercadoriaScreen> self(this);
  salvar->setOnPressed([=] {
    // The texts are copied out before accept(), since the fields belong to the dialog being
    // closed. The count is applied after closing, and only if the screen still exists, because
    // mudou() rebuilds the view beneath.
    const QString q = qtd->text(), a = av->text(), l = lote->text();
    const std::optional<QDateTime> val = *escolhida;
    if (pd) pd->accept();
    if (self) self->aplicarEdicaoManual(i, q, a, l, val);
  });
  d->openOver();
  return d;
}

// Lists divergencias_ as last computed, without recomputing. Surpluses get a red panel and all
// other kinds an amber one.
AppOverlayDialog* ConferenciaMercadoriaScreen::abrirModalDivergencias() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  if (divergencias_.isEmpty())
    v->addWidget(EntradaUi::cinza(QStringLiteral("Nenhuma divergência apurada até aqui."), 13));
  for (const EntradaDivergenciaModel& dv : divergencias_) {
    const bool sobra = dv.tipo == TipoDivergenciaEntrada::divergenciaFisicaSobra;
    auto* f = EntradaUi::painel(sobra ? EntradaUi::kVermelho : EntradaUi::kAmbar);
    auto* fv = new QVBoxLayout(f);
    fv->addWidget(EntradaUi::rotulo(dv.descricaoDetalhada(), QStringLiteral("color:#0F172A;")));
    // The colour follows the sign of the impact: below zero is green, zero and above is red.
    fv->addWidget(EntradaUi::rotulo(
        QStringLiteral("Impacto: ") + EntradaUi::moeda(dv.impactoFinanceiroCentavos),
        QStringLiteral("font-weight:700; color:%1;")
            .arg(dv.impactoFinanceiroCentavos < 0 ? EntradaUi::kVerde.name() : EntradaUi::kVermelho.name())));
    v->addWidget(f);
  }
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.actions = {fechar};
  o.maxWidth = 620;
  auto* d = new AppDialog(this, QStringLiteral("Auditoria de Divergências"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoAuditoriaDivergencias"));
  QPointer<AppDialog> pd(d);
  fechar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  d->openOver();
  return d;
}

// Lays the counts on screen over freshly read items, pairing them by index. If five items are read
// and the screen holds three, the last two pass through untouched; rows on screen beyond the
// stored items are dropped. Fields not set in Alteracoes are left to copyWith(), so set only what
// the count owns.
QList<PreEntradaItemModel> ConferenciaMercadoriaScreen::mesclar(const PreEntradaModel& lido) const {
  QList<PreEntradaItemModel> r;
  for (int i = 0; i < lido.itens.size(); ++i) {
    if (i >= itens_.size()) {
      r << lido.itens[i];
      continue;
    }
    const ItemConferenciaEntrada& c = itens_[i];
    PreEntradaItemModel::Alteracoes a;
    a.quantidadeFisica = c.quantidadeConferida;
    a.quantidadeAvaria = c.quantidadeAvaria;
    if (c.lote) a.lote = c.lote;
    if (c.dataValidade) a.dataValidade = c.dataValidade;
    r << lido.itens[i].copyWith(a);
  }
  return r;
}

// Returns false when there is no id, when the pre-entry is not found or when saving throws;
// exceptions are logged here rather than passed on, so a scan is not interrupted by a failed save.
bool ConferenciaMercadoriaScreen::salvarProgressoNoBanco() {
  const QString id = pre_ ? pre_->id : idInicial_.value_or(QString());
  if (id.isEmpty()) return false;
  try {
    // saves run one at a time on the UI thread, each with the counts on screen, so the last
    // one to run leaves the last count
    PreEntradaRepository repo(SyncOutboxPort::padrao());
    // The note is read again for each save so that what the count does not own comes from the
    // database and not from the copy loaded when the screen opened.
    const auto lido = repo.obterPorIdComItens(id);
    if (!lido) return false;
    PreEntradaService::instance().salvarProgressoConferencia(id, mesclar(*lido), deps_.usuarioId(),
                                                             deps_.usuarioNome());
    return true;
  } catch (const std::exception& e) {
    qWarning().noquote() << "Aviso ao auto-salvar progresso da conferência: " + cfTexto(e);
    return false;
  }
}

// Does the same save as mudou(), but tells the user the outcome, which the automatic save only
// logs.
void ConferenciaMercadoriaScreen::salvarProgressoManual() {
  ocupado_ = true;
  const bool ok = salvarProgressoNoBanco();
  ocupado_ = false;
  reconstruir();
  if (ok)
    AppToast::success(this, QStringLiteral("Progresso da conferência salvo com sucesso!"));
  else
    showBlurredPopup(this, QStringLiteral("Não foi possível salvar o progresso da conferência. Tente novamente."),
                     QStringLiteral("Erro ao Salvar"), PopupType::error);
}

// Requires at least one item with a count above zero. Divergences and items without a product do
// not stop the conclusion; they only shape the dialog and the next step. On failure it shows the
// error and returns nullptr, and the counts stay on screen for another try.
AppOverlayDialog* ConferenciaMercadoriaScreen::concluirConferencia() {
  bool algum = false;
  int semProduto = 0;
  bool comDivergencia = false;
  for (const ItemConferenciaEntrada& c : itens_) {
    if (c.quantidadeConferida > 0) algum = true;
    if (!c.produto) ++semProduto;
    // Damage is tested separately because goods can match the billed quantity and still need a
    // decision: 10 billed and 10 counted with 1 damaged leads to the divergence stage.
    if (c.temDivergenciaFisica() || c.quantidadeAvaria > 0) comDivergencia = true;
  }
  if (!algum) {
    showBlurredPopup(this, QStringLiteral("A quantidade física de pelo menos um produto deve ser maior que zero."),
                     QStringLiteral("Nenhum Item Conferido"), PopupType::warning);
    return nullptr;
  }
  const QString id = pre_ ? pre_->id : idInicial_.value_or(QString());
  const QString numeroNfe = pre_ ? pre_->numeroNfe : QString();
  ocupado_ = true;
  try {
    const auto lido = PreEntradaRepository(SyncOutboxPort::padrao()).obterPorIdComItens(id);
    // Thrown to the catch just below, so a missing pre-entry is shown to the user in the same
    // popup as a refusal by the service.
    if (!lido) throw AppException(QStringLiteral("Pré-entrada não localizada."));
    PreEntradaService::instance().concluirConferencia(deps_.usuarioId(), deps_.usuarioNome(), mesclar(*lido), id);
  } catch (const std::exception& e) {
    ocupado_ = false;
    reconstruir();
    showBlurredPopup(this, cfTexto(e), QStringLiteral("Erro na Conferência"), PopupType::error);
    return nullptr;
  }
  ocupado_ = false;
  reconstruir();
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(EntradaUi::rotulo(
      comDivergencia ? QStringLiteral("A contagem física foi registrada, mas foram identificadas divergências "
                                      "de quantidade (faltas/sobras) ou avarias que exigem decisão formal.")
                     : QStringLiteral("A contagem física foi finalizada e registrada com sucesso. A nota foi "
                                      "encaminhada para a etapa de Classificação Fiscal & Cadastral."),
      QStringLiteral("color:#334155;")));
  if (semProduto > 0) {
    auto* aviso = EntradaUi::painel(EntradaUi::kAmbar);
    auto* av = new QVBoxLayout(aviso);
    av->addWidget(EntradaUi::rotulo(
        QStringLiteral("Existem %1 item(ns) sem cadastro vinculado que devem ser associados na etapa de "
                       "Classificação.")
            .arg(semProduto),
        QStringLiteral("color:#92400E;")));
    v->addWidget(aviso);
  }
  v->addWidget(EntradaUi::cinza(
      QStringLiteral("Importante: O estoque físico e o financeiro NÃO foram movimentados nesta etapa.")));
  auto* painelBtn = AppButton::secondary(QStringLiteral("Voltar ao Painel"), {});
  auto* seguir = AppButton::primary(
      comDivergencia ? QStringLiteral("Resolver Divergências") : QStringLiteral("Classificar NF-e Agora"), {});
  seguir->setObjectName(QStringLiteral("botaoProximaEtapa"));
  seguir->setIconName(QStringLiteral("arrow_forward"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("NF-e ") + numeroNfe;
  o.actions = {painelBtn, seguir};
  // The count is already recorded at this point, so the user is asked to pick one of the two
  // buttons, each of which takes them off this finished count.
  o.dismissible = false;
  auto* d = new AppDialog(
      this, comDivergencia ? QStringLiteral("Conferência c/ Divergências") : QStringLiteral("Conferência Concluída!"),
      corpo, o);
  d->setObjectName(QStringLiteral("dialogoConferenciaConcluida"));
  d->setProperty("comDivergencia", comDivergencia);
  QPointer<AppDialog> pd(d);
  QPointer<ConferenciaMercadoriaScreen> self(this);
  painelBtn->setOnPressed([pd, self] {
    if (pd) pd->accept();
    if (self) self->tratarVoltarConferencia();
  });
  // The id is captured by value because pre_ may be reset before the handler runs. self is checked
  // again inside depois, which is handed to the next stage and can be called much later, when this
  // screen may be gone.
  seguir->setOnPressed([pd, self, id, comDivergencia] {
    if (pd) pd->accept();
    if (!self) return;
    auto depois = [self] {
      if (self) self->tratarVoltarConferencia();
    };
    if (comDivergencia)
      abrirDivergencias(self, id, depois);
    else
      abrirClassificacaoNfe(self, id, depois);
  });
  d->openOver();
  return d;
}

// From the list, onVoltar comes first and fecharPagina_ is the fallback. The count view tries them
// the other way round, in tratarVoltarConferencia().
void ConferenciaMercadoriaScreen::tratarVoltarLista() {
  if (deps_.onVoltar) {
    deps_.onVoltar();
    return;
  }
  if (fecharPagina_) fecharPagina_();
}

// Chooses where back leads from a count: to the list if the note was picked there, otherwise to
// closing the page, otherwise to onVoltar. With neither callback set it falls back to the list, so
// the button always does something.
void ConferenciaMercadoriaScreen::tratarVoltarConferencia() {
  // Both ids must be cleared, since inicializarItens() falls back to idInicial_ and would reopen
  // the same note. Dropping pre_ makes reconstruir() choose the list, and resetting ultimoIndice_
  // keeps an undo from reaching into the next note chosen.
  auto limpar = [this] {
    selecionadaId_.reset();
    idInicial_.reset();
    pre_.reset();
    itens_.clear();
    divergencias_.clear();
    ultimoIndice_ = -1;
    escolhidoDaLista_ = false;
    inicializarItens();
  };
  if (escolhidoDaLista_) {
    limpar();
    return;
  }
  if (fecharPagina_) {
    fecharPagina_();
    return;
  }
  if (!deps_.onVoltar) {
    limpar();
    return;
  }
  deps_.onVoltar();
}

// Replaces the whole view. It is often called from the click of a button inside the old view, so
// that view is removed with deleteLater(); deleting it at once would destroy the sender while its
// signal is still running. Focus returns to the new scan field so that scanning can go on without
// a click.
void ConferenciaMercadoriaScreen::reconstruir() {
  if (conteudo_) {
    conteudo_->hide();
    conteudo_->setParent(nullptr);  // out of findChild's reach until it goes
    conteudo_->deleteLater();
  }
  conteudo_ = pre_ ? construirContagem() : construirLista();
  raiz_->addWidget(conteudo_);
  if (campoBipagem_) campoBipagem_->setFocus();
}

QWidget* ConferenciaMercadoriaScreen::construirLista() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 16, 20, 16);
  AppPageHeader::Options ho;
  ho.title = QStringLiteral("Conferência Física — Selecionar Entrada");
  ho.subtitle = QStringLiteral("Estoque • Entrada de Mercadorias • Conferência Física");
  ho.onBack = [this] { tratarVoltarLista(); };
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [this] { inicializarItens(); });
  atualizar->setIconName(QStringLiteral("refresh"));
  ho.extraActions = {atualizar};
  v->addWidget(new AppPageHeader(ho));
  // Only two statuses have a card of their own, so the cards need not add up to the total: two
  // awaiting, one in count and one just imported show 2, 1 and 4.
  int aguard = 0, em = 0;
  for (const PreEntradaModel& p : pendentes_) {
    if (p.status == StatusPreEntrada::aguardandoConferencia) ++aguard;
    if (p.status == StatusPreEntrada::emConferencia) ++em;
  }
  v->addWidget(EntradaUi::cinza(QStringLiteral("ENTRADAS DISPONÍVEIS PARA CONFERÊNCIA"), 11));
  auto* ch = new QHBoxLayout;
  auto card = [&](const QString& t, int n, const QString& s, const QColor& cor) {
    auto* f = EntradaUi::painel(cor);
    auto* fv = new QVBoxLayout(f);
    fv->addWidget(EntradaUi::rotulo(t, QStringLiteral("font-size:11px; font-weight:600; color:#475569;")));
    fv->addWidget(EntradaUi::rotulo(QString::number(n),
                                    QStringLiteral("font-size:22px; font-weight:800; color:%1;").arg(cor.name())));
    fv->addWidget(EntradaUi::cinza(s, 11));
    ch->addWidget(f);
  };
  card(QStringLiteral("Aguardando Conferência"), aguard, QStringLiteral("Prontas para iniciar contagem"),
       EntradaUi::kAmbar);
  card(QStringLiteral("Em Conferência"), em, QStringLiteral("Contagem em andamento"), EntradaUi::kAzul);
  card(QStringLiteral("Total Disponível"), pendentes_.size(), QStringLiteral("Processos pendentes"),
       QColor(0x0F, 0x17, 0x2A));
  v->addLayout(ch);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* l = new QWidget;
  auto* lv = new QVBoxLayout(l);
  if (pendentes_.isEmpty()) {
    lv->addStretch();
    auto* t = EntradaUi::titulo(QStringLiteral("Nenhuma entrada aguardando conferência"), 15);
    t->setAlignment(Qt::AlignCenter);
    t->setObjectName(QStringLiteral("conferenciaVazia"));
    lv->addWidget(t);
    auto* s = EntradaUi::cinza(
        QStringLiteral("Importe uma NF-e ou registre a chegada de mercadoria no almoxarifado para iniciar a "
                       "conferência física."));
    s->setAlignment(Qt::AlignCenter);
    lv->addWidget(s);
    lv->addWidget(AppButton::secondary(QStringLiteral("Ver Painel de Entradas"), [this] { tratarVoltarLista(); }), 0,
                  Qt::AlignCenter);
  }
  for (const PreEntradaModel& p : pendentes_) {
    const bool em2 = p.status == StatusPreEntrada::emConferencia;
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("cardConferencia"));
    f->setStyleSheet(
        QStringLiteral("QFrame#cardConferencia{background:white; border:1px solid #E2E8F0; border-radius:10px;}"));
    auto* h = new QHBoxLayout(f);
    auto* tv = new QVBoxLayout;
    auto* th = new QHBoxLayout;
    th->addWidget(EntradaUi::titulo(QStringLiteral("NF-e ") + p.numeroNfe + QStringLiteral(" • Série ") + p.serie, 13));
    th->addWidget(
        EntradaUi::badge(EntradaUi::rotuloStatus(p.status), em2 ? EntradaUi::kAzul : EntradaUi::corStatus(p.status)));
    th->addStretch();
    tv->addLayout(th);
    tv->addWidget(EntradaUi::rotulo(p.fornecedorNomeExibicao()));
    tv->addWidget(EntradaUi::cinza(QStringLiteral("Emitida em ") + EntradaUi::dataCurta(p.dataEmissao) +
                                   QStringLiteral(" • Total: ") + EntradaUi::moeda(p.valorTotalCentavos) +
                                   QStringLiteral(" • %1 produto(s)").arg(p.itens.size())));
    h->addLayout(tv, 1);
    // p refers into pendentes_, which a reload clears, so the button keeps its own copy of the id.
    const QString id = p.id;
    auto* b = AppButton::primary(em2 ? QStringLiteral("Continuar Conferência") : QStringLiteral("Iniciar Conferência"),
                                 [this, id] { selecionarEntradaPendente(id); });
    b->setObjectName(QStringLiteral("conferir_") + p.numeroNfe);
    h->addWidget(b);
    lv->addWidget(f);
  }
  lv->addStretch();
  scroll->setWidget(l);
  v->addWidget(scroll, 1);
  return w;
}

// Needs pre_ to be set, which reconstruir() checks before calling. Widgets take their values from
// the members as they are built and are not updated later, so a change of state shows only after
// another reconstruir().
QWidget* ConferenciaMercadoriaScreen::construirContagem() {
  const PreEntradaModel& p = *pre_;
  const bool blind = cego();
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 12, 20, 12);
  v->setSpacing(10);
  AppPageHeader::Options ho;
  ho.title = QStringLiteral("Conferência Física — ") + p.fornecedorNomeExibicao();
  ho.subtitle = QStringLiteral("Estoque • Entrada de Mercadorias • NF-e ") +
                (p.numeroNfe.isEmpty() ? QStringLiteral("Entrada") : p.numeroNfe);
  ho.onBack = [this] { tratarVoltarConferencia(); };
  QList<QWidget*> acoes;
  auto* assistida = new AppButton(QStringLiteral("Assistida"), [this] { setModo(QStringLiteral("ASSISTIDA")); });
  assistida->setObjectName(QStringLiteral("modoAssistida"));
  assistida->setIconName(QStringLiteral("visibility"));
  assistida->setEmphasis(modo_ == QLatin1String("ASSISTIDA") ? AppButtonEmphasis::primary
                                                             : AppButtonEmphasis::standard);
  auto* cegaB = new AppButton(QStringLiteral("Cega"), [this] { setModo(QStringLiteral("CEGA")); });
  cegaB->setObjectName(QStringLiteral("modoCega"));
  cegaB->setIconName(QStringLiteral("visibility_off"));
  cegaB->setEmphasis(modo_ == QLatin1String("CEGA") ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
  acoes << assistida << cegaB;
  // After a blind count has been revealed neither branch applies, so the header then offers
  // neither copying from the note nor auditing.
  if (modo_ == QLatin1String("ASSISTIDA")) {
    auto* prench = AppButton::secondary(QStringLiteral("Preencher c/ NF-e"), [this] { copiarQuantidadesNfe(); });
    prench->setIconName(QStringLiteral("content_copy"));
    prench->setActionEnabled(!ocupado_);
    acoes << prench;
  } else if (blind) {
    auto* auditar = AppButton::primary(QStringLiteral("Auditar Contagem (Revelar)"), [this] {
      revelar();
      AppToast::success(this, QStringLiteral("Contagem revelada! Divergências apuradas contra a NF-e."));
    });
    auditar->setObjectName(QStringLiteral("botaoAuditarContagem"));
    auditar->setIconName(QStringLiteral("lock_open"));
    acoes << auditar;
  }
  auto* salvar = AppButton::secondary(QStringLiteral("Salvar Progresso"), [this] { salvarProgressoManual(); });
  salvar->setIconName(QStringLiteral("save"));
  salvar->setActionEnabled(!ocupado_);
  acoes << salvar;
  // In a blind count even the number of divergences would hint at the billed quantities, so the
  // button waits for the reveal; the banner below follows the same rule.
  if (!divergencias_.isEmpty() && !blind) {
    auto* dv = AppButton::danger(QStringLiteral("%1 Divergência(s)").arg(divergencias_.size()),
                                 [this] { abrirModalDivergencias(); });
    dv->setObjectName(QStringLiteral("botaoDivergencias"));
    dv->setIconName(QStringLiteral("warning"));
    acoes << dv;
  }
  auto* concluir = AppButton::primary(QStringLiteral("Concluir Conferência"), [this] { concluirConferencia(); });
  concluir->setObjectName(QStringLiteral("botaoConcluirConferencia"));
  concluir->setActionEnabled(!ocupado_);
  acoes << concluir;
  ho.extraActions = acoes;
  v->addWidget(new AppPageHeader(ho));

  auto* corpo = new QHBoxLayout;
  auto* principal = new QVBoxLayout;
  auto* bip = EntradaUi::painel(EntradaUi::kAzul, QStringLiteral("barraBipagem"));
  auto* bh = new QHBoxLayout(bip);
  bh->addWidget(EntradaUi::rotulo(QStringLiteral("⌁"), QStringLiteral("font-size:22px; color:#2563EB;")));
  auto* bv = new QVBoxLayout;
  bv->addWidget(EntradaUi::cinza(QStringLiteral("Bipar Código de Barras / EAN do Produto"), 11));
  auto* campo = new QLineEdit;
  campo->setObjectName(QStringLiteral("campoBipagem"));
  campo->setPlaceholderText(
      QStringLiteral("Pressione Enter ou bipe com o leitor óptico para somar na contagem física..."));
  campo->setMinimumHeight(38);
  // The text is read now, but the scan is handled through the event queue: aoBipar() rebuilds the
  // view and discards this very field, so QLineEdit gets to finish its key handling first. With
  // this as context, the call is dropped if the screen is destroyed in between.
  connect(campo, &QLineEdit::returnPressed, this, [this, campo] {
    const QString t = campo->text();
    QMetaObject::invokeMethod(
        this, [this, t] { aoBipar(t); }, Qt::QueuedConnection);
  });
  campoBipagem_ = campo;
  bv->addWidget(campo);
  bh->addLayout(bv, 1);
  // Goes through the same aoBipar() as Enter, so with the multiplier on, a field holding "3*789"
  // counts three despite the label.
  auto* contar = AppButton::primary(QStringLiteral("Contar (+1)"), [this] {
    if (campoBipagem_) aoBipar(campoBipagem_->text());
  });
  bh->addWidget(contar);
  principal->addWidget(bip);
  // The upper bound matters as well as the -1, because itens_ may have been reloaded with fewer
  // rows since the scan.
  if (ultimoIndice_ >= 0 && ultimoIndice_ < itens_.size()) {
    const ItemConferenciaEntrada& u = itens_[ultimoIndice_];
    auto* card = EntradaUi::painel(EntradaUi::kVerde, QStringLiteral("cardUltimoBipado"));
    auto* ch = new QHBoxLayout(card);
    ch->addWidget(EntradaUi::rotulo(QStringLiteral("✔"), QStringLiteral("font-size:20px; color:#16A34A;")));
    ch->addWidget(
        EntradaUi::badge(QStringLiteral("+") + cfQtdBipada(ultimaQuantidade_) + QLatin1Char(' ') + u.itemNfe.unidade,
                         EntradaUi::kVerde));
    auto* cv = new QVBoxLayout;
    cv->addWidget(EntradaUi::titulo(descricao(u), 13));
    QString linha = QStringLiteral("Bipado: ") + ultimoCodigo_ + QStringLiteral(" • Total contado: ") +
                    cfUmaCasa(u.quantidadeConferida) + QStringLiteral(" un");
    // The billed quantity is appended only outside a blind count; the counted total is the user's
    // own figure and can be shown in both.
    if (!blind) linha += QStringLiteral(" (Faturado: ") + cfUmaCasa(u.itemNfe.quantidade) + QStringLiteral(" un)");
    auto* l = EntradaUi::cinza(linha);
    l->setObjectName(QStringLiteral("linhaUltimoBipado"));
    cv->addWidget(l);
    ch->addLayout(cv, 1);
    auto* desf = AppButton::secondary(QStringLiteral("Desfazer"), [this] { desfazerUltimaBipagem(); });
    desf->setIconName(QStringLiteral("undo"));
    ch->addWidget(desf);
    principal->addWidget(card);
  }
  if (!divergencias_.isEmpty() && !blind) {
    auto* ban = EntradaUi::painel(EntradaUi::kVermelho, QStringLiteral("bannerDivergencias"));
    auto* bnh = new QHBoxLayout(ban);
    auto* bnv = new QVBoxLayout;
    bnv->addWidget(
        EntradaUi::rotulo(QStringLiteral("Atenção: %1 Divergência(s) Detectada(s)").arg(divergencias_.size()),
                          QStringLiteral("font-weight:700; color:#991B1B;")));
    bnv->addWidget(EntradaUi::rotulo(
        QStringLiteral("Existem disparidades entre a conferência física e os documentos fiscais/pedidos."),
        QStringLiteral("color:#991B1B;")));
    bnh->addLayout(bnv, 1);
    bnh->addWidget(AppButton::ghost(QString(), QStringLiteral("Ver Auditoria"), [this] { abrirModalDivergencias(); }));
    principal->addWidget(ban);
  }
  if (blind) {
    auto* ban = EntradaUi::painel(QColor(0x7C, 0x3A, 0xED), QStringLiteral("bannerCega"));
    auto* bnh = new QHBoxLayout(ban);
    bnh->addWidget(EntradaUi::rotulo(
                       QStringLiteral("Modo Conferência Cega Ativo: As quantidades faturadas na NF-e e pedidos estão "
                                      "ocultas para evitar viés de contagem. Bipe ou conte os produtos normalmente. Ao "
                                      "término, clique em \"Auditar Contagem\" para confrontar os totais."),
                       QStringLiteral("color:#4C1D95;")),
                   1);
    bnh->addWidget(AppButton::secondary(QStringLiteral("Revelar Contagem"), [this] { revelar(); }));
    principal->addWidget(ban);
  }
  const bool pedido = p.pedidoCompraId && !p.pedidoCompraId->isEmpty();
  auto* th = new QHBoxLayout;
  th->addWidget(
      EntradaUi::titulo(QStringLiteral("Itens da Entrada (") +
                            (blind ? QStringLiteral("Contagem Cega Isenta") : QStringLiteral("Conferência Física")) +
                            (pedido ? QStringLiteral(" x Pedido") : QString()) + QLatin1Char(')'),
                        14));
  th->addStretch();
  th->addWidget(EntradaUi::cinza(
      Plural::contagem(itens_.size(), QStringLiteral("produto listado"), QStringLiteral("produtos listados"))));
  principal->addLayout(th);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* tab = new QWidget;
  tab->setObjectName(QStringLiteral("tabelaConferencia"));
  auto* g = new QGridLayout(tab);
  g->setHorizontalSpacing(12);
  // These headings must match, one for one, the order of the col++ cells in the row loop. There
  // are six columns, or seven when the note has a purchase order, and PEDIDO is added under the
  // same condition in both places.
  QStringList cols = {QStringLiteral("PRODUTO")};
  if (pedido) cols << QStringLiteral("PEDIDO");
  cols << (blind ? QStringLiteral("SIGILO") : QStringLiteral("FATURADO")) << QStringLiteral("CONFERÊNCIA FÍSICA")
       << QStringLiteral("CUSTO NOTA (R$)") << QStringLiteral("LOTE / VALIDADE") << QStringLiteral("STATUS");
  for (int c = 0; c < cols.size(); ++c) {
    auto* l = EntradaUi::rotulo(cols[c], QStringLiteral("font-size:10px; font-weight:700; color:#64748B;"));
    l->setObjectName(QStringLiteral("colunaConferencia%1").arg(c));
    g->addWidget(l, 0, c);
  }
  for (int i = 0; i < itens_.size(); ++i) {
    const ItemConferenciaEntrada& c = itens_[i];
    int col = 0;
    auto* pw = new QWidget;
    auto* pv = new QVBoxLayout(pw);
    pv->setContentsMargins(0, 4, 0, 4);
    pv->addWidget(EntradaUi::rotulo(descricao(c), QStringLiteral("font-weight:700;")));
    // Picks the code to display, from most to least preferred: product barcode, product internal
    // code, note barcode, and the supplier's code set here as the fallback. aoBipar() accepts any
    // of the four, whichever one is shown.
    QString codigo = c.itemNfe.codigoProduto;
    if (c.produto && c.produto->codigoBarras && !c.produto->codigoBarras->isEmpty())
      codigo = *c.produto->codigoBarras;
    else if (c.produto && !c.produto->codigoInterno.isEmpty())
      codigo = c.produto->codigoInterno;
    else if (c.itemNfe.codigoBarras && !c.itemNfe.codigoBarras->isEmpty())
      codigo = *c.itemNfe.codigoBarras;
    pv->addWidget(EntradaUi::cinza(
        QStringLiteral("Cód: ") + codigo + QStringLiteral(" • NCM: ") + c.itemNfe.ncm.value_or(QString()), 10));
    // Row 0 holds the headings, so item i sits in row i + 1.
    g->addWidget(pw, i + 1, col++);
    if (pedido) g->addWidget(EntradaUi::rotulo(QStringLiteral("-")), i + 1, col++);
    // The label is created even when blind, with empty text, so that the cells after it keep their
    // columns.
    auto* fat = EntradaUi::rotulo(blind ? QString() : cfUmaCasa(c.itemNfe.quantidade) + QStringLiteral(" un"));
    fat->setObjectName(QStringLiteral("faturado%1").arg(i));
    g->addWidget(fat, i + 1, col++);
    auto* cw = new QWidget;
    auto* chh = new QHBoxLayout(cw);
    chh->setContentsMargins(0, 0, 0, 0);
    // The handlers hold the row's index, not the item. That works because each change to a count
    // rebuilds the table, and the methods they call check the range again.
    auto* menos = AppButton::ghost(QStringLiteral("remove"), QString(), [this, i] { decrementar(i); });
    menos->setTooltipText(QStringLiteral("Diminuir quantidade conferida (-1)"));
    auto* chip = new AppButton(cfUmaCasa(c.quantidadeConferida), [this, i] { abrirModalEdicaoManual(i); });
    chip->setObjectName(QStringLiteral("contado%1").arg(i));
    chip->setButtonSize(AppButtonSize::compact);
    chip->setTooltipText(QStringLiteral("Clique para digitar quantidade ou avarias"));
    auto* mais = AppButton::ghost(QStringLiteral("add"), QString(), [this, i] { incrementar(i); });
    mais->setTooltipText(QStringLiteral("Aumentar quantidade conferida (+1)"));
    chh->addWidget(menos);
    chh->addWidget(chip);
    chh->addWidget(mais);
    g->addWidget(cw, i + 1, col++);
    g->addWidget(EntradaUi::rotulo(EntradaUi::moeda(c.valorUnitarioCentavos)), i + 1, col++);
    auto* lote = new AppButton(
        (c.lote ? QStringLiteral("Lote: ") + *c.lote : QStringLiteral("Sem lote (clique)")) +
            (c.dataValidade ? QStringLiteral("\nVal: ") + EntradaUi::dataCurta(*c.dataValidade) : QString()),
        [this, i] { abrirModalEdicaoManual(i); });
    lote->setEmphasis(AppButtonEmphasis::ghost);
    lote->setButtonSize(AppButtonSize::compact);
    g->addWidget(lote, i + 1, col++);
    QString st;
    QColor cor;
    // The missing product is tested first, so such an item shows that status even when its
    // quantity also diverges; registration is what it needs before classification can proceed.
    if (!c.produto) {
      st = QStringLiteral("SEM CADASTRO");
      cor = EntradaUi::kVermelho;
    } else if (c.temDivergenciaFisica()) {
      const bool sobra = c.quantidadeConferida > c.itemNfe.quantidade;
      st = sobra ? QStringLiteral("SOBRA FÍSICA") : QStringLiteral("FALTA FÍSICA");
      cor = sobra ? EntradaUi::kAzul : QColor(0xEA, 0x58, 0x0C);
    } else {
      st = QStringLiteral("OK");
      cor = EntradaUi::kVerde;
    }
    auto* sb = EntradaUi::badge(st, cor);
    sb->setObjectName(QStringLiteral("status%1").arg(i));
    g->addWidget(sb, i + 1, col++);
  }
  g->setColumnStretch(0, 4);
  // The empty row after the last item takes the spare height, which keeps a short list at the top
  // instead of spread over the panel.
  g->setRowStretch(itens_.size() + 1, 1);
  scroll->setWidget(tab);
  principal->addWidget(scroll, 1);
  corpo->addLayout(principal, 3);

  auto* resumo = new QFrame;
  resumo->setObjectName(QStringLiteral("resumoEntrada"));
  resumo->setStyleSheet(
      QStringLiteral("QFrame#resumoEntrada{background:white; border:1px solid #E2E8F0; border-radius:12px;}"));
  auto* rv = new QVBoxLayout(resumo);
  rv->addWidget(EntradaUi::titulo(QStringLiteral("Resumo da Entrada"), 14));
  rv->addWidget(EntradaUi::cinza(QStringLiteral("Número da NF-e"), 11));
  rv->addWidget(EntradaUi::rotulo(p.numeroNfe, QStringLiteral("font-weight:700;")));
  rv->addWidget(EntradaUi::cinza(QStringLiteral("Chave de Acesso (44 dígitos)"), 11));
  rv->addWidget(EntradaUi::rotulo(p.chaveNfe, QStringLiteral("font-family:monospace; font-size:10px;")));
  rv->addWidget(EntradaUi::cinza(QStringLiteral("Data do Recebimento"), 11));
  rv->addWidget(EntradaUi::rotulo(EntradaUi::dataCurta(dataRecebimento_)));
  // Values the goods by the counted quantity, not the billed one, so the total moves with each
  // scan and damaged units are included. Three units at 1250 centavos plus 1.5 at 1000 add up to
  // 37.5 + 15 = 52.5, which llround(total * 100) turns back into 5250 centavos for display.
  double volumes = 0, total = 0;
  for (const ItemConferenciaEntrada& c : itens_) {
    volumes += c.quantidadeConferida;
    total += c.quantidadeConferida * static_cast<double>(c.valorUnitarioCentavos) / 100.0;
  }
  rv->addWidget(EntradaUi::rotulo(QStringLiteral("Itens Conferidos: %1").arg(itens_.size())));
  auto* vol = EntradaUi::rotulo(QStringLiteral("Total de Volumes: ") + cfUmaCasa(volumes) + QStringLiteral(" un"));
  vol->setObjectName(QStringLiteral("totalVolumes"));
  rv->addWidget(vol);
  rv->addWidget(EntradaUi::cinza(QStringLiteral("TOTAL GERAL DA ENTRADA"), 11));
  rv->addWidget(EntradaUi::titulo(EntradaUi::moeda(static_cast<qint64>(std::llround(total * 100))), 18));
  rv->addWidget(
      EntradaUi::cinza(QStringLiteral("A conferência física registra a contagem e apura divergências. O estoque e o "
                                      "financeiro NÃO serão movimentados agora."),
                       11));
  rv->addStretch();
  auto* concluir2 = AppButton::primary(QStringLiteral("Concluir Conferência"), [this] { concluirConferencia(); });
  concluir2->setFullWidth(true);
  concluir2->setActionEnabled(!ocupado_);
  rv->addWidget(concluir2);
  corpo->addWidget(resumo, 1);
  v->addLayout(corpo, 1);
  return w;
}
