/*
 * Shows the restaurant's settings as a form over one in-memory state, `e_`. The constructor draws
 * a loading indicator and starts a background read; when the read ends, what arrived is copied
 * into `e_` and construir() replaces the indicator with the form. From then on the controls write
 * straight into `e_` through pointers to its fields, so a save gathers nothing from widgets:
 * paresParaGravar() turns the state into key and text pairs, which a worker writes. `carregando_`
 * and `salvando_` keep a save from starting during the load or during another save.
 */
#include "screens/restaurante/configuracoes/restaurante_configuracoes_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "repositories/restaurante/restaurante_config_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/printing/impressao_service.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// Switches are stored as text like the other settings: true becomes "1" and false "0".
QString rcsUm(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// What the load's worker hands back. Each part says whether it was read at all, so the callback
// can tell "read and empty" from "not read".
struct RcsCarga {
  QStringList impressoras;
  // True with an empty list means no printer was found, and the empty list replaces the old one;
  // false means the listing threw, and the screen's list stays.
  bool comImpressoras = false;
  std::optional<RestauranteConfigModel> config;
};

// Stacks the widgets from top to bottom. The layout is installed on `w`, so every widget added
// becomes its child and is deleted with it; the caller keeps no ownership.
QWidget* rcsColuna(const QList<QWidget*>& filhos, int espaco = 12) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(espaco);
  for (QWidget* f : filhos) l->addWidget(f);
  return w;
}

// Puts the widgets side by side with the same stretch. A hidden one gives up its place: with the
// bar's printer hidden, the kitchen's takes the whole row.
QWidget* rcsLado(const QList<QWidget*>& filhos) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(16);
  for (QWidget* f : filhos) l->addWidget(f, 1);
  return w;
}

}  // namespace

// `raiz_` has to exist before construir(), which puts the page into it, and the indicator is drawn
// before the load starts.
RestauranteConfiguracoesScreen::RestauranteConfiguracoesScreen(Dependencias d, QWidget* parent)
    : QWidget(parent), deps_(std::move(d)) {
  setObjectName(QStringLiteral("restauranteConfiguracoesScreen"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  // `carregando_` still has its initial true, so this call draws only the indicator; the form
  // comes from the second call, at the end of the load.
  construir();
  carregar();
}

// Reads printers and settings in a worker, then fills `e_` in the callback and builds the form.
// The worker gets copies of the dependencies and never touches the screen's members.
void RestauranteConfiguracoesScreen::carregar() {
  carregando_ = true;
  // The screen may be closed while the worker runs; the pointer is then null and the callback
  // leaves before using any member.
  QPointer<RestauranteConfiguracoesScreen> self(this);
  auto db = deps_.database;
  auto impressoras = deps_.impressoras;
  runInBackground<RcsCarga>(
      this,
      [db, impressoras] {
        RcsCarga c;
        // each part fails alone and keeps what the screen had
        try {
          c.impressoras = impressoras ? impressoras() : ImpressaoService::instance().listarImpressorasDisponiveis();
          c.comImpressoras = true;
        } catch (const std::exception&) {
        }
        try {
          c.config = RestauranteConfigRepository::carregar(db);
        } catch (const std::exception&) {
        }
        return c;
      },
      [self](RcsCarga c, std::exception_ptr) {
        if (!self) return;
        // Stored before construir(), because the printer selectors copy this list when they are
        // made and don't follow it later.
        if (c.comImpressoras) self->impressoras_ = c.impressoras;
        if (c.config) {
          const RestauranteConfigModel& m = *c.config;
          Estado& e = self->e_;
          e.utilizarMesas = m.utilizarMesas;
          e.utilizarComandas = m.utilizarComandas;
          e.utilizarGarcons = m.utilizarGarcons;
          e.utilizarBalcao = m.utilizarBalcao;
          e.utilizarEntrega = m.utilizarEntrega;
          e.utilizarRetirada = m.utilizarRetirada;
          e.utilizarCozinha = m.utilizarCozinha;
          e.utilizarImpressaoPedidos = m.utilizarImpressaoPedidos;
          e.separarCozinhaBar = m.separarCozinhaBar;
          e.taxaServicoAtiva = m.taxaServicoAtiva;
          e.exibirImagensProdutos = m.exibirImagensProdutos;
          e.permitirComplementos = m.permitirComplementos;
          e.impressoraCozinha = m.impressoraCozinha;
          e.impressoraBar = m.impressoraBar;
          // The form has no selector for this printer: the value read here is the one
          // paresParaGravar() sends back, so dropping this line would make the next save blank it.
          e.impressoraCaixa = m.impressoraCaixa;
          // Numbers live in the state as text because the fields edit text; they are not turned
          // back into numbers here, not even for saving.
          e.quantidadeMesas = QString::number(m.quantidadeMesas);
          e.capacidadePadrao = QString::number(m.capacidadePadraoMesa);
          // One decimal place, shown with a comma: 10 becomes "10.0" and then "10,0".
          // paresParaGravar() turns the comma back into a point.
          e.percentual = QString::number(m.taxaServicoPercentual, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
        }
        // The flag and the state must both be set before construir(): the flag chooses between
        // indicator and form, and the controls take their starting values from `e_` only when they
        // are made.
        self->carregando_ = false;
        self->construir();
        emit self->carregado();
      });
}

// Builds the text of every setting from `e_` without changing it, so the fields keep what was
// typed. A percentage typed as " 12,5 " leaves as "12.5", and one that already has a point passes
// unchanged.
QList<QPair<QString, QString>> RestauranteConfiguracoesScreen::paresParaGravar() const {
  QString percentual = e_.percentual.trimmed();
  percentual.replace(QLatin1Char(','), QLatin1Char('.'));
  // All 18 keys go out at each call, changed or not. A printer with no choice goes as an empty
  // string instead of being left out, and parts hidden on the form are included with the values
  // they hold.
  return {{QStringLiteral("rest_utilizar_mesas"), rcsUm(e_.utilizarMesas)},
          {QStringLiteral("rest_utilizar_comandas"), rcsUm(e_.utilizarComandas)},
          {QStringLiteral("rest_utilizar_garcons"), rcsUm(e_.utilizarGarcons)},
          {QStringLiteral("rest_utilizar_balcao"), rcsUm(e_.utilizarBalcao)},
          {QStringLiteral("rest_utilizar_entrega"), rcsUm(e_.utilizarEntrega)},
          {QStringLiteral("rest_utilizar_retirada"), rcsUm(e_.utilizarRetirada)},
          {QStringLiteral("rest_quantidade_mesas"), e_.quantidadeMesas.trimmed()},
          {QStringLiteral("rest_capacidade_padrao_mesa"), e_.capacidadePadrao.trimmed()},
          {QStringLiteral("rest_utilizar_cozinha"), rcsUm(e_.utilizarCozinha)},
          {QStringLiteral("rest_utilizar_impressao_pedidos"), rcsUm(e_.utilizarImpressaoPedidos)},
          {QStringLiteral("rest_separar_cozinha_bar"), rcsUm(e_.separarCozinhaBar)},
          {QStringLiteral("rest_impressora_cozinha"), e_.impressoraCozinha.value_or(QString())},
          {QStringLiteral("rest_impressora_bar"), e_.impressoraBar.value_or(QString())},
          {QStringLiteral("rest_impressora_caixa"), e_.impressoraCaixa.value_or(QString())},
          {QStringLiteral("rest_taxa_servico_ativa"), rcsUm(e_.taxaServicoAtiva)},
          {QStringLiteral("rest_taxa_servico_percentual"), percentual},
          {QStringLiteral("rest_exibir_imagens_produtos"), rcsUm(e_.exibirImagensProdutos)},
          {QStringLiteral("rest_permitir_complementos"), rcsUm(e_.permitirComplementos)}};
}

// Writes the settings in a worker. A call during a load or another save is dropped, not queued,
// and emits no salvo(); during the load the state would not yet hold the stored values.
void RestauranteConfiguracoesScreen::salvar() {
  if (salvando_ || carregando_) return;
  salvando_ = true;
  if (rodape_) rodape_->setSaving(true);
  QPointer<RestauranteConfiguracoesScreen> self(this);
  // The pairs are taken before the worker starts. What the user changes while it writes stays in
  // `e_` and goes with the next save.
  const auto pares = paresParaGravar();
  auto db = deps_.database;
  // The permission check comes before the write, inside the worker. An exception from either one
  // skips the return and reaches the callback as `erro`, which is the only sign of failure.
  runInBackground<bool>(
      this,
      [pares, db] {
        // the service fee and the restaurant's rules are the company's settings
        const auto ato =
            GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações do restaurante"), db);
        // one transaction, every value read back before it commits
        RestauranteConfigRepository::salvar(pares, db);
        return true;
      },
      [self](bool, std::exception_ptr erro) {
        if (!self) return;
        // Cleared before salvo() is emitted, so a slot that calls salvar() again is not turned
        // away by the guard.
        self->salvando_ = false;
        if (self->rodape_) self->rodape_->setSaving(false);
        if (erro)
          AppToast::error(self, QStringLiteral("Erro ao salvar: ") + describeException(erro));
        else
          AppToast::success(self, QStringLiteral("Configurações do restaurante salvas com sucesso!"));
        emit self->salvo(!erro);
      });
}

// Builds a row with title, explanation and switch. `valor` must outlive the switch, which is why
// callers pass fields of `e_`; `depois` is optional and serves switches that show or hide another
// part of the form.
QWidget* RestauranteConfiguracoesScreen::linhaChave(const QString& titulo, const QString& explicacao, bool* valor,
                                                    std::function<void()> depois) {
  auto* linha = new QWidget;
  linha->setObjectName(QStringLiteral("linhaChave"));
  auto* l = new QHBoxLayout(linha);
  l->setContentsMargins(0, 4, 0, 4);
  auto* t = new QLabel(titulo);
  t->setObjectName(QStringLiteral("tituloChave"));
  t->setStyleSheet(QStringLiteral("font-weight:700; color:#1F2937;"));
  auto* x = new QLabel(explicacao);
  x->setWordWrap(true);
  x->setStyleSheet(QStringLiteral("color:#6B7280; font-size:12px;"));
  l->addWidget(rcsColuna({t, x}, 2), 1);
  QPointer<RestauranteConfiguracoesScreen> self(this);
  auto* chave = AppSwitch::showingPresses(
      *valor,
      [self, valor, depois](bool v) {
        // This guards `valor` as well: it points into the screen's own state and dies with it.
        if (!self) return;
        *valor = v;
        // Runs after the new value is stored, because atualizarVisiveis() reads it from `e_` and
        // would otherwise act on the old one.
        if (depois) depois();
      },
      QString(), QStringLiteral("Ativado"), QStringLiteral("Desativado"));
  // The title doubles as object name and accessible name, so rewording it also changes the name by
  // which the switch is found.
  chave->setObjectName(titulo);
  chave->setAccessibleName(titulo);
  l->addWidget(chave, 0, Qt::AlignVCenter);
  return linha;
}

// Builds a dropdown with the printers known at this moment. `valor` points into `e_` and stays
// empty until a printer is chosen or loaded.
QWidget* RestauranteConfiguracoesScreen::seletorImpressora(const QString& rotulo, std::optional<QString>* valor) {
  AppDropdown::Options o;
  o.label = rotulo;
  o.hint = QStringLiteral("Selecione a impressora");
  for (const QString& nome : impressoras_) o.items << AppDropdownItem{nome, nome, QString()};
  // a stored printer no longer installed stays in the state and is saved back as it is
  if (*valor && impressoras_.contains(**valor)) o.value = **valor;
  QPointer<RestauranteConfiguracoesScreen> self(this);
  // An invalid value means nothing is selected; it is ignored so that it can't erase the stored
  // printer.
  o.onChanged = [self, valor](const QVariant& v) {
    if (self && v.isValid()) *valor = v.toString();
  };
  auto* d = new AppDropdown(o);
  d->setObjectName(rotulo);
  return d;
}

// Shows or hides the parts that depend on a switch. Hiding touches no value: a percentage typed
// before the fee was turned off is still there when it is turned on again. The pointers are
// QPointers and become null when their page is deleted.
void RestauranteConfiguracoesScreen::atualizarVisiveis() {
  if (secaoMesas_) secaoMesas_->setVisible(e_.utilizarMesas);
  if (impressoraBar_) impressoraBar_->setVisible(e_.separarCozinhaBar);
  if (campoPercentual_) campoPercentual_->setVisible(e_.taxaServicoAtiva);
}

// Replaces the whole page by the indicator or the form, as `carregando_` says. Whatever the user
// sees has to come from `e_`, since no old widget is kept.
void RestauranteConfiguracoesScreen::construir() {
  if (pagina_) {
    raiz_->removeWidget(pagina_);
    pagina_->hide();
    pagina_->setParent(nullptr);
    // The page leaves the layout and the screen at once, but is deleted only when control is back
    // in the event loop.
    pagina_->deleteLater();
    pagina_ = nullptr;
    // The footer goes away with its page, and this is a plain pointer that doesn't clear itself;
    // salvar() tests it before use.
    rodape_ = nullptr;
  }
  if (carregando_) {
    pagina_ = new AppLoadingIndicator(QStringLiteral("Carregando configurações..."));
    raiz_->addWidget(pagina_);
    return;
  }
  QPointer<RestauranteConfiguracoesScreen> self(this);
  const auto reavaliar = [self] {
    if (self) self->atualizarVisiveis();
  };
  // Makes a text field tied to one string of `e_`. Each change is stored as typed; trimming and
  // the decimal comma are left to paresParaGravar(), so the text isn't altered under the user's
  // cursor.
  const auto campo = [self](const QString& rotulo, const QString& dica, QString* valor) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.initialValue = *valor;
    o.onChanged = [self, valor](const QString& t) {
      if (self) *valor = t;
    };
    auto* f = new AppTextField(o);
    f->setObjectName(rotulo);
    // Only a hint for on-screen keyboards; it doesn't filter what a physical keyboard types.
    f->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return f;
  };

  AppPageHeader::Options h;
  h.title = QStringLiteral("Configurações do Restaurante");
  h.subtitle = QStringLiteral("Restaurante > Parâmetros e Operação");
  auto* header = new AppPageHeader(h);

  auto* atendimento = new AppFormSection(
      QStringLiteral("ATENDIMENTO & MODALIDADES"),
      rcsColuna(
          {linhaChave(QStringLiteral("Utilizar Mesas"),
                      QStringLiteral("Ativa o mapa de mesas e visualização em grade no atendimento."),
                      &e_.utilizarMesas, reavaliar),
           linhaChave(QStringLiteral("Utilizar Comandas"),
                      QStringLiteral("Permite abrir e gerenciar comandas avulsas numeradas."), &e_.utilizarComandas),
           linhaChave(QStringLiteral("Utilizar Garçons"),
                      QStringLiteral("Habilita identificação do garçom/atendente responsável no pedido."),
                      &e_.utilizarGarcons),
           linhaChave(QStringLiteral("Utilizar Balcão"),
                      QStringLiteral("Ativa a venda direta de balcão sem necessidade de vincular mesa."),
                      &e_.utilizarBalcao),
           linhaChave(QStringLiteral("Utilizar Entrega (Delivery)"),
                      QStringLiteral("Habilita a aba de pedidos para entrega com taxa e endereço."),
                      &e_.utilizarEntrega),
           linhaChave(QStringLiteral("Utilizar Retirada (Takeout)"),
                      QStringLiteral("Habilita a modalidade de pedidos para o cliente retirar no balcão."),
                      &e_.utilizarRetirada)}),
      QStringLiteral("Habilite os canais de venda e formas de atendimento"));

  auto* mesas = new AppFormSection(
      QStringLiteral("PARÂMETROS DE MESAS"),
      rcsLado(
          {campo(QStringLiteral("Quantidade de Mesas"), QStringLiteral("20"), &e_.quantidadeMesas),
           campo(QStringLiteral("Capacidade Padrão por Mesa (Pessoas)"), QStringLiteral("4"), &e_.capacidadePadrao)}),
      QStringLiteral("Capacidade e quantidade de mesas no salão"));
  // The section is built even with tables turned off, and kept here so that the switch can show it
  // without rebuilding the page.
  secaoMesas_ = mesas;

  // Made before its section because atualizarVisiveis() needs a pointer to this selector alone,
  // apart from the kitchen's.
  auto* bar = seletorImpressora(QStringLiteral("Impressora do Bar"), &e_.impressoraBar);
  impressoraBar_ = bar;
  auto* producao = new AppFormSection(
      QStringLiteral("PRODUÇÃO & COZINHA (KDS)"),
      rcsColuna({linhaChave(QStringLiteral("Utilizar Painel de Cozinha (KDS)"),
                            QStringLiteral("Exibe os pedidos para preparo em tempo real na tela da cozinha."),
                            &e_.utilizarCozinha),
                 linhaChave(QStringLiteral("Impressão Automática de Pedidos"),
                            QStringLiteral("Envia os pedidos automaticamente para a impressora ao confirmar."),
                            &e_.utilizarImpressaoPedidos),
                 linhaChave(QStringLiteral("Separar Cozinha e Bar"),
                            QStringLiteral("Permite rotear itens de bebidas para o bar e pratos para a cozinha."),
                            &e_.separarCozinhaBar, reavaliar),
                 rcsLado({seletorImpressora(QStringLiteral("Impressora da Cozinha"), &e_.impressoraCozinha), bar})}),
      QStringLiteral("Roteamento de pedidos para telas de preparo e impressoras térmicas"));

  auto* percentual = campo(QStringLiteral("Percentual da Taxa (%)"), QStringLiteral("10,0"), &e_.percentual);
  campoPercentual_ = percentual;
  auto* financeiro = new AppFormSection(
      QStringLiteral("FINANCEIRO & TAXA DE SERVIÇO"),
      rcsColuna({linhaChave(QStringLiteral("Utilizar Taxa de Serviço (Gorjeta / 10%)"),
                            QStringLiteral("Adiciona sugestão de taxa de serviço no fechamento da conta."),
                            &e_.taxaServicoAtiva, reavaliar),
                 percentual}),
      QStringLiteral("Configurações de gorjeta e taxa de atendimento"));

  auto* aparencia = new AppFormSection(
      QStringLiteral("APARÊNCIA DO CARDÁPIO & PEDIDOS"),
      rcsColuna(
          {linhaChave(QStringLiteral("Exibir Miniaturas dos Produtos"),
                      QStringLiteral("Mostra a foto/miniatura discreta ao rcsLado esquerdo do produto no cardápio."),
                      &e_.exibirImagensProdutos),
           linhaChave(QStringLiteral("Permitir Complementos e Adicionais"),
                      QStringLiteral("Permite adicionar opcionais ao lançar o produto na comanda ou mesa."),
                      &e_.permitirComplementos)}),
      QStringLiteral("Exibição de itens, miniaturas e complementos"));

  AppFormFooter::Options f;
  f.saveLabel = QStringLiteral("Salvar Configurações");
  f.saveIcon = QStringLiteral("check_rounded");
  f.hint = QString();  // the button shows its Ctrl+S
  f.isSaving = salvando_;
  // salvar() only starts the write, so done() runs before the outcome is known; the outcome is
  // told by the toast and by salvo().
  f.onSave = [self](std::function<void()> done) {
    if (self) self->salvar();
    if (done) done();
  };
  rodape_ = new AppFormFooter(f);

  AppFormPage::Options p;
  p.header = header;
  p.children = {atendimento, mesas, producao, financeiro, aparencia};
  p.footer = rodape_;
  p.width = AppFormWidth::compact;
  // The footer and the page share one handler, so both ways of saving pass through the same guard
  // in salvar().
  p.onSave = f.onSave;
  pagina_ = new AppFormPage(p);
  raiz_->addWidget(pagina_);
  // Comes last, with the three parts already placed in the page: setVisible(true) on a widget
  // without a parent would open it as a window of its own.
  atualizarVisiveis();
}
