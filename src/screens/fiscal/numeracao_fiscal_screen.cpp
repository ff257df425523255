/*
 * Shows a company's fiscal number series as cards under filters for environment, model and branch,
 * and lets the user register a series, adjust its counter, transfer it or block it. A load runs in
 * the background, copies its result into the screen's lists and then redraws the whole body from
 * them. Each write goes the same way: the dialog or menu checks the input, a background step asks
 * for the management permission and calls the repository, and success triggers a new load, so a
 * card is not edited in place. Callbacks that return from the background hold the screen through a
 * QPointer, because it may be closed before they run.
 */
#include "screens/fiscal/numeracao_fiscal_screen.h"

#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/plural.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/terminal/terminal_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_page_header.h"

namespace {

QLabel* rotuloNumeracao(const QString& texto, const QString& estilo, QWidget* parent) {
  auto* l = new QLabel(texto, parent);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  return l;
}

// The required flag is only handed to the field's options here. The save handlers read the text
// themselves and decide what is missing or invalid, so a new field needs its own check there.
AppTextField* campoNumeracao(const QString& rotulo, const QString& inicial, const QString& dica, QWidget* parent,
                             bool obrigatorio = true) {
  AppTextField::Options o;
  o.label = rotulo;
  o.initialValue = inicial;
  o.hint = dica;
  o.isRequired = obrigatorio;
  return new AppTextField(o, parent);
}

// Reads a whole number after trimming: " 12 " gives 12, while "", "abc", "1.000" and a value
// beyond 64 bits give none. A minus sign is accepted, so "-3" gives -3 and the callers must refuse
// negatives themselves.
std::optional<qint64> inteiroNumeracao(const QString& texto) {
  bool ok = false;
  const qint64 n = texto.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

QString nomeTerminal(const ComputadorModel& c) { return c.nome + QStringLiteral(" (") + c.tipo + QStringLiteral(")"); }

}  // namespace

NumeracaoFiscalScreen::NumeracaoFiscalScreen(Dependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("NumeracaoFiscalScreen"));
  // The branch filter starts from the one the caller passed, so the first load is already narrowed
  // to it; none means all branches.
  filtroLoja_ = deps_.filialId;
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Numeração Fiscal e Séries");
  h.subtitle = QStringLiteral("Fiscal > Séries e Numeração");
  // The callback is optional, and calling an empty std::function would throw.
  h.onBack = [this] {
    if (deps_.onVoltar) deps_.onVoltar();
  };
  auto* atualizar = AppButton::ghost(QStringLiteral("refresh"), QString(), [this] { carregarDados(); });
  atualizar->setToolTip(QStringLiteral("Atualizar Séries"));
  auto* nova = AppButton::primary(QStringLiteral("Nova Série"), [this] { abrirDialogNovaSerie(); });
  nova->setObjectName(QStringLiteral("novaSerie"));
  h.extraActions = {atualizar, nova};
  raiz->addWidget(new AppPageHeader(h, this));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* fundo = new QWidget;
  fundo->setObjectName(QStringLiteral("numeracaoFundo"));
  fundo->setStyleSheet(QStringLiteral("QWidget#numeracaoFundo{background:#F8FAFC;}"));
  corpo_ = new QVBoxLayout(fundo);
  corpo_->setContentsMargins(20, 16, 20, 20);
  corpo_->setSpacing(10);
  scroll->setWidget(fundo);
  raiz->addWidget(scroll, 1);
  // Both calls need corpo_, which is created just above. The first draws into it, and the second
  // redraws it with the loading indicator before its reads begin.
  reconstruir();
  carregarDados();
}

// A database given in the dependencies wins over the application's own. The load and the writes
// all take their connection from here, so they work on the same one.
std::shared_ptr<Database> NumeracaoFiscalScreen::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// The text is also kept in ultimoAviso_, so the last message stays in the screen object after the
// toast has gone.
void NumeracaoFiscalScreen::avisar(const QString& texto, bool erro) {
  ultimoAviso_ = texto;
  if (erro)
    AppToast::error(this, texto);
  else
    AppToast::info(this, texto);
}

// Reads everything the body shows in one background step. The filters are copied into locals
// first, so the work lambda never touches the widget's members and a filter changed meanwhile does
// not alter a load that has started. Environment and branch narrow the query itself; the model is
// applied later, in reconstruir.
void NumeracaoFiscalScreen::carregarDados() {
  carregando_ = true;
  reconstruir();
  auto database = db();
  const auto empresaDada = deps_.empresaId;
  const std::optional<QString> ambiente =
      filtroAmbiente_ == QLatin1String("TODOS") ? std::nullopt : std::optional<QString>(filtroAmbiente_);
  const auto loja = filtroLoja_;
  QPointer<NumeracaoFiscalScreen> self(this);
  runInBackground<Carga>(
      this,
      [database, empresaDada, ambiente, loja] {
        Carga c;
        c.empresaId = empresaDada.value_or(QString());
        // The company is the one given by the caller, else the main company in the database, else
        // the repository's default id. An empty string counts as not given, so the queries below
        // run with the id resolved here.
        if (c.empresaId.isEmpty()) {
          const auto e = EmpresaRepository(database).getEmpresaPrincipal();
          c.empresaId = e ? e->id : EmpresaRepository::kIdPadrao;
        }
        FilialRepository filiais(database);
        c.lojas = filiais.listarAtivas(c.empresaId);
        c.terminais = filiais.listarTodosComputadores();
        FiscalSequenciaRepository seq(database);
        c.entradas = seq.listarSequenciasDetalhadas(c.empresaId, ambiente, loja);
        // This list is asked for by company alone. The environment and model filters are applied
        // to it when the body is drawn, and the branch filter is not applied to it at all.
        c.outros = seq.seriesDeOutrosTerminais(c.empresaId);
        return c;
      },
      [self](Carga c, std::exception_ptr erro) {
        if (!self) return;
        // The flag has to be cleared before reconstruir on both paths, or the body would go on
        // showing the loading indicator.
        self->carregando_ = false;
        if (erro) {
          // On failure none of the lists has been replaced, so this redraws the rows of the last
          // successful load, or the empty state when there was none.
          self->reconstruir();
          self->avisar(QStringLiteral("Erro ao carregar séries fiscais: ") + describeException(erro), true);
          // The signal is sent after a failure as well as after a success. It tells listeners that
          // the load has ended, not that it worked.
          emit self->carregado();
          return;
        }
        self->empresaId_ = c.empresaId;
        self->lojas_ = c.lojas;
        self->terminais_ = c.terminais;
        self->entradas_ = c.entradas;
        self->outros_ = c.outros;
        self->reconstruir();
        emit self->carregado();
      });
}

// Empties the body and draws it again from the lists and filters held by the screen, without
// reading the database. Everything placed in corpo_ is a widget or a stretch, and that must stay
// so: a bare nested layout would be deleted here while the widgets it arranged stayed behind on
// the page.
void NumeracaoFiscalScreen::reconstruir() {
  while (QLayoutItem* item = corpo_->takeAt(0)) {
    // A filter's dropdown calls carregarDados from its own change callback, which ends up here
    // while that dropdown is still on the call stack. deleteLater lets the callback return first;
    // a direct delete would destroy the control in the middle of its own signal. The layout item
    // has no such tie and is deleted at once.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // While a load runs the body holds the indicator alone, so the filters cannot be changed until
  // it ends. The header, with its refresh and new series buttons, is outside corpo_ and stays
  // available.
  if (carregando_) {
    corpo_->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando séries fiscais..."), 32));
    return;
  }
  auto* filtros = new QWidget;
  auto* fh = new QHBoxLayout(filtros);
  fh->setContentsMargins(0, 0, 0, 0);
  AppDropdown::Options amb;
  amb.label = QStringLiteral("Ambiente");
  amb.items = {{QStringLiteral("TODOS"), QStringLiteral("Todos os Ambientes"), {}},
               {QStringLiteral("HOMOLOGACAO"), QStringLiteral("Homologação"), {}},
               {QStringLiteral("PRODUCAO"), QStringLiteral("Produção"), {}}};
  amb.value = filtroAmbiente_;
  amb.onChanged = [this](const QVariant& v) {
    if (v.toString().isEmpty()) return;
    filtroAmbiente_ = v.toString();
    carregarDados();
  };
  fh->addWidget(new AppDropdown(amb, filtros));
  AppDropdown::Options mod;
  mod.label = QStringLiteral("Modelo");
  mod.items = {{QStringLiteral("TODOS"), QStringLiteral("Todos os Modelos"), {}},
               {QStringLiteral("65"), QStringLiteral("NFC-e (65)"), {}},
               {QStringLiteral("55"), QStringLiteral("NF-e (55)"), {}}};
  mod.value = filtroModelo_;
  mod.onChanged = [this](const QVariant& v) {
    // An empty model would match no row in the comparison below and leave the list blank, so it is
    // dropped.
    if (v.toString().isEmpty()) return;
    filtroModelo_ = v.toString();
    carregarDados();
  };
  fh->addWidget(new AppDropdown(mod, filtros));
  if (!lojas_.isEmpty()) {
    AppDropdown::Options lj;
    lj.label = QStringLiteral("Filial");
    lj.items.append({QString(), QStringLiteral("Todas as Lojas"), {}});
    for (const FilialModel& f : lojas_) lj.items.append({f.id, f.nomeExibicao(), {}});
    lj.value = filtroLoja_.value_or(QString());
    lj.onChanged = [this](const QVariant& v) {
      // The empty id of "Todas as Lojas" becomes no value, so the query runs without a branch
      // instead of looking for a branch whose id is empty.
      filtroLoja_ = v.toString().isEmpty() ? std::nullopt : std::optional<QString>(v.toString());
      carregarDados();
    };
    fh->addWidget(new AppDropdown(lj, filtros));
  }
  // The loaded rows already match the environment and branch, so only the model is left to
  // compare. The total, the empty state and the cards all use this list: with three series of
  // model 65 and two of model 55 loaded, the "55" filter shows two cards and counts two.
  QList<SequenciaFiscalDetalhada> mostradas;
  for (const auto& e : entradas_)
    if (filtroModelo_ == QLatin1String("TODOS") || e.sequencia.modelo == filtroModelo_) mostradas << e;
  fh->addStretch();
  auto* total = rotuloNumeracao(
      QStringLiteral("Total: ") + Plural::contagem(mostradas.size(), QStringLiteral("série"), QStringLiteral("séries")),
      QStringLiteral("color:#64748B;font-size:12px;"), filtros);
  total->setObjectName(QStringLiteral("totalSeries"));
  fh->addWidget(total, 0, Qt::AlignBottom);
  corpo_->addWidget(filtros);
  if (mostradas.isEmpty()) {
    auto* vazio = new QWidget;
    auto* vv = new QVBoxLayout(vazio);
    vv->addWidget(rotuloNumeracao(QStringLiteral("Nenhuma série fiscal cadastrada para os filtros selecionados."),
                                  QStringLiteral("color:#64748B;font-size:13px;"), vazio),
                  0, Qt::AlignCenter);
    vv->addWidget(AppButton::primary(QStringLiteral("Cadastrar Primeira Série"), [this] { abrirDialogNovaSerie(); }), 0,
                  Qt::AlignCenter);
    corpo_->addWidget(vazio);
  }
  for (const auto& e : mostradas) corpo_->addWidget(cartao(e));
  // which terminal on another database of the company takes numbers from which series
  QStringList outros;
  // Unlike the cards, these rows were loaded for every environment, so both filters are checked
  // here. The first arg call fills the four texts together and the second puts the number in %5,
  // giving for example "NFC-e série 2 (PRODUCAO): Caixa 3, até o nº 418".
  for (const SerieDeOutroTerminal& o : outros_)
    if ((filtroModelo_ == QLatin1String("TODOS") || o.modelo == filtroModelo_) &&
        (filtroAmbiente_ == QLatin1String("TODOS") || o.ambiente == filtroAmbiente_))
      outros << QStringLiteral("%1 série %2 (%3): %4, até o nº %5")
                    .arg(o.modelo == QLatin1String("65") ? QStringLiteral("NFC-e") : QStringLiteral("NF-e"), o.serie,
                         o.ambiente, o.terminalNome)
                    .arg(o.ultimoNumero);
  // The block is created without a parent; adding it to corpo_ gives it one, and with that an
  // owner.
  if (!outros.isEmpty()) {
    auto* bloco =
        rotuloNumeracao(QStringLiteral("Séries em uso por terminais em outros bancos de dados da empresa:\n") +
                            outros.join(QLatin1Char('\n')),
                        QStringLiteral("color:#475569;font-size:12px;"), nullptr);
    bloco->setObjectName(QStringLiteral("seriesOutrosTerminais"));
    corpo_->addWidget(bloco);
  }
  corpo_->addStretch();
}

// Builds the card of one series: a tile with model and series, the state badges, the linked
// terminal with the counter, and the actions menu. The caller passes an element of a list local to
// reconstruir, so the references e and s are good only during this call, and whatever runs later
// must hold copies.
QWidget* NumeracaoFiscalScreen::cartao(const SequenciaFiscalDetalhada& e) {
  const FiscalSequenciaModel& s = e.sequencia;
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("cartaoSerie"));
  card->setStyleSheet(
      QStringLiteral("QFrame#cartaoSerie{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:12px;}"));
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(14, 10, 14, 10);
  h->setSpacing(12);
  auto* tile = rotuloNumeracao(
      (s.modelo == QLatin1String("65") ? QStringLiteral("NFC-e") : QStringLiteral("NF-e")) +
          QStringLiteral("\nSérie ") + s.serie,
      QStringLiteral("background:#ECFDF5;color:#047857;font-weight:800;border-radius:8px;padding:6px 10px;"), card);
  tile->setAlignment(Qt::AlignCenter);
  tile->setFixedWidth(84);
  h->addWidget(tile);
  auto* meio = new QVBoxLayout;
  auto* topo = new QHBoxLayout;
  topo->addWidget(rotuloNumeracao(
      QStringLiteral("Série ") + s.serie + QStringLiteral(" (") + s.modeloDescricao() + QStringLiteral(")"),
      QStringLiteral("font-weight:700;color:#0F172A;font-size:14px;"), card));
  topo->addWidget(s.ambiente == QLatin1String("HOMOLOGACAO") ? AppStatusBadge::warning(s.ambiente, card)
                                                             : AppStatusBadge::success(s.ambiente, card));
  topo->addWidget(AppStatusBadge::info(
      s.isExclusivaTerminal() ? QStringLiteral("Exclusiva de Terminal") : QStringLiteral("Compartilhada"), card));
  if (s.bloqueado) topo->addWidget(AppStatusBadge::danger(QStringLiteral("BLOQUEADA"), card));
  if (e.pendencias > 0)
    topo->addWidget(AppStatusBadge::warning(
        QStringLiteral("⌛ ") + Plural::contagem(e.pendencias, QStringLiteral("pendente"), QStringLiteral("pendentes")),
        card));
  topo->addStretch();
  meio->addLayout(topo);
  if (!e.outrosTerminais.isEmpty()) {
    // The row already ends in a stretch, so the badge is inserted just before it. With a title,
    // two badges and the stretch there are four items, and the new one goes in at index 3, beside
    // the other badges; appending it would push it to the far right edge.
    topo->insertWidget(topo->count() - 1, AppStatusBadge::danger(QStringLiteral("Usada em outro banco"), card));
    auto* aviso = rotuloNumeracao(QStringLiteral("Também usada por ") + e.outrosTerminais.join(QStringLiteral(", ")) +
                                      QStringLiteral(", em outro banco de dados: dê a cada terminal a sua própria "
                                                     "série antes de emitir."),
                                  QStringLiteral("color:#B91C1C;font-size:12px;"), card);
    aviso->setObjectName(QStringLiteral("serieUsadaPorOutroTerminal"));
    aviso->setWordWrap(true);
    meio->addWidget(aviso);
  }
  // The next number is worked out for display as the last one plus 1: a new series at 0 shows
  // "Próximo: 1", and one at 418 shows 419.
  meio->addWidget(rotuloNumeracao(QStringLiteral("Vinculada a: ") + e.terminalNome +
                                      QStringLiteral("    Último emitido: ") + QString::number(s.ultimoNumero) +
                                      QStringLiteral("  → Próximo: ") + QString::number(s.ultimoNumero + 1),
                                  QStringLiteral("color:#475569;font-size:12px;"), card));
  h->addLayout(meio, 1);
  auto* menuBotao = AppButton::ghost(QStringLiteral("more_vert"), QString(), {}, card);
  menuBotao->setObjectName(QStringLiteral("menuSerie"));
  menuBotao->setToolTip(QStringLiteral("Ações da série"));
  QPointer<AppButton> botao(menuBotao);
  // The series and the terminal name are captured by value, since the references they come from
  // are gone by the time the button is pressed. The menu is built anew at each press and deletes
  // itself on closing, so presses do not pile up menus on the screen.
  menuBotao->setOnPressed([this, s, nome = e.terminalNome, botao] {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Ajustar Contador Inicial"), this, [this, s] { abrirDialogAjustarNumero(s); });
    // Only a series tied to one terminal can be moved to another, so a shared one does not get
    // this entry.
    if (s.tipoAlocacao == QLatin1String("EXCLUSIVA_TERMINAL"))
      menu->addAction(QStringLiteral("Transferir Série para Outro Caixa"), this,
                      [this, s, nome] { abrirDialogTransferirSerie(s, nome); });
    menu->addAction(s.bloqueado ? QStringLiteral("Desbloquear Série") : QStringLiteral("Bloquear Emissão"), this,
                    [this, s] { alternarBloqueio(s); });
    // popup returns at once, unlike exec, so no nested event loop runs inside the button's
    // handler. The menu opens at the button's lower left corner, or at the cursor if the button no
    // longer exists.
    menu->popup(botao ? botao->mapToGlobal(QPoint(0, botao->height())) : QCursor::pos());
  });
  h->addWidget(menuBotao);
  return card;
}

// Writes the opposite of the state the card was drawn with, not of what the row holds at that
// moment. Choosing "Bloquear Emissão" therefore asks for a blocked series even if someone else has
// blocked it since the load.
void NumeracaoFiscalScreen::alternarBloqueio(const FiscalSequenciaModel& s) {
  auto database = db();
  QPointer<NumeracaoFiscalScreen> self(this);
  const bool estava = s.bloqueado;
  const QString id = s.id;
  runInBackground<int>(
      this,
      [database, id, estava] {
        // The result is kept in a named variable so that it lives until the repository call has
        // finished; as a temporary it would be destroyed at the end of this statement. A refusal
        // thrown here skips the write and reaches the handler below as erro. The other writes on
        // this screen follow the same order.
        const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar a numeração fiscal"), database);
        FiscalSequenciaRepository(database).alternarBloqueioSerie(!estava, id);
        return 0;
      },
      [self, estava](int, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          self->avisar(describeException(erro), true);
          return;
        }
        self->carregarDados();
        self->avisar(estava ? QStringLiteral("Série desbloqueada!") : QStringLiteral("Série bloqueada!"), false);
      });
}

void NumeracaoFiscalScreen::abrirDialogNovaSerie() {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setSpacing(10);
  v->addWidget(rotuloNumeracao(
      QStringLiteral("A numeração fiscal é controlada estritamente por estabelecimento e ambiente. Para NFC-e em "
                     "múltiplos caixas com contingência offline, utilize Séries Exclusivas por terminal."),
      QStringLiteral("color:#475569;font-size:12px;"), conteudo));
  // The choices made in the form's dropdowns. They live outside the controls because the controls
  // are destroyed and rebuilt whenever one choice changes what another may offer; each rebuild
  // reads its selected values from here. The defaults describe an NFC-e series for a single
  // terminal in the test environment.
  struct Estado {
    QString modelo = QStringLiteral("65");
    QString ambiente = QStringLiteral("HOMOLOGACAO");
    QString alocacao = QStringLiteral("EXCLUSIVA_TERMINAL");
    QString loja;
    QString terminal;
  };
  // Shared because the dropdown callbacks and the save handler use it long after this function has
  // returned.
  auto st = std::make_shared<Estado>();
  // Starts from the branch being filtered, else the first active one, else none.
  st->loja = filtroLoja_.value_or(lojas_.isEmpty() ? QString() : lojas_.first().id);
  auto* serie = campoNumeracao(QStringLiteral("Série"), QStringLiteral("1"), QStringLiteral("Ex: 1, 2, 3"), conteudo);
  serie->setObjectName(QStringLiteral("campoSerie"));
  auto* ultimo = campoNumeracao(QStringLiteral("Último Número Emitido"), QStringLiteral("0"),
                                QStringLiteral("0 para início"), conteudo, false);
  ultimo->setObjectName(QStringLiteral("campoUltimo"));
  ultimo->setNote(QStringLiteral("Próxima será + 1"));
  // Only the dropdowns live in this part. The series and number fields sit outside it, so what was
  // typed in them survives each rebuild.
  auto* dinamico = new QWidget(conteudo);
  auto* dv = new QVBoxLayout(dinamico);
  dv->setContentsMargins(0, 0, 0, 0);
  auto montar = std::make_shared<std::function<void()>>();
  // The form works on its own copies of the two lists, so a load that replaces the screen's lists
  // while the dialog is open does not change the options under the user.
  const QList<FilialModel> lojas = lojas_;
  const QList<ComputadorModel> terminais = terminais_;
  // the form rebuilds itself from its own callbacks: they hold it weakly, the form's widget owns it
  const std::weak_ptr<std::function<void()>> remontar = montar;
  // The lambda does nothing when called; its capture is what matters. The connection holds the one
  // lasting strong reference and is dropped with the widget, which frees the function. Without it
  // montar would die at the end of this function, lock() would return null, and changing the
  // model, branch or allocation would no longer rebuild the form.
  QObject::connect(dinamico, &QObject::destroyed, dinamico, [montar] {});
  *montar = [st, dinamico, dv, lojas, terminais, remontar] {
    while (QLayoutItem* it = dv->takeAt(0)) {
      if (it->widget()) it->widget()->deleteLater();
      delete it;
    }
    AppDropdown::Options m;
    m.label = QStringLiteral("Modelo Fiscal");
    m.isRequired = true;
    m.items = {{QStringLiteral("65"), QStringLiteral("NFC-e (65) - Cupom Fiscal"), {}},
               {QStringLiteral("55"), QStringLiteral("NF-e (55) - Nota Eletrônica"), {}}};
    m.value = st->modelo;
    m.onChanged = [st, remontar](const QVariant& v) {
      st->modelo = v.toString();
      // A change of model also resets the allocation to that model's usual one: 55 goes to shared,
      // 65 to exclusive. The user can still choose the other afterwards, since the allocation
      // dropdown does not touch the model.
      st->alocacao =
          st->modelo == QLatin1String("55") ? QStringLiteral("COMPARTILHADA") : QStringLiteral("EXCLUSIVA_TERMINAL");
      // The rebuild removes the very dropdown that is running this callback, so it is queued to
      // run from the event loop after the callback returns. If the dialog is gone by then, lock()
      // gives null and nothing happens.
      QMetaObject::invokeMethod(
          qApp,
          [remontar] {
            if (const auto f = remontar.lock()) (*f)();
          },
          Qt::QueuedConnection);
    };
    dv->addWidget(new AppDropdown(m, dinamico));
    AppDropdown::Options a;
    a.label = QStringLiteral("Ambiente SEFAZ");
    a.isRequired = true;
    a.items = {{QStringLiteral("HOMOLOGACAO"), QStringLiteral("Homologação (Testes)"), {}},
               {QStringLiteral("PRODUCAO"), QStringLiteral("Produção (Oficial)"), {}}};
    a.value = st->ambiente;
    // No other control depends on the environment, so the choice is stored without rebuilding the
    // form. The terminal dropdown below does the same.
    a.onChanged = [st](const QVariant& v) { st->ambiente = v.toString(); };
    dv->addWidget(new AppDropdown(a, dinamico));
    AppDropdown::Options l;
    l.label = QStringLiteral("Loja / Filial");
    l.isRequired = true;
    for (const FilialModel& f : lojas) l.items.append({f.id, f.nomeExibicao(), {}});
    l.value = st->loja;
    l.onChanged = [st, remontar](const QVariant& v) {
      st->loja = v.toString();
      // The terminal list is narrowed by branch, so a terminal chosen under the previous branch
      // may not be in the new list. Clearing it obliges the user to choose again, instead of
      // saving one that is no longer shown.
      st->terminal.clear();
      QMetaObject::invokeMethod(
          qApp,
          [remontar] {
            if (const auto f = remontar.lock()) (*f)();
          },
          Qt::QueuedConnection);
    };
    dv->addWidget(new AppDropdown(l, dinamico));
    AppDropdown::Options al;
    al.label = QStringLiteral("Modo de Alocação");
    al.isRequired = true;
    al.items = {
        {QStringLiteral("EXCLUSIVA_TERMINAL"), QStringLiteral("Exclusiva do Terminal (Recomendado para NFC-e)"), {}},
        {QStringLiteral("COMPARTILHADA"), QStringLiteral("Compartilhada (Fila Central / Padrão NF-e)"), {}}};
    al.value = st->alocacao;
    al.onChanged = [st, remontar](const QVariant& v) {
      st->alocacao = v.toString();
      // a terminal chosen for an exclusive series is not kept for a shared one
      if (st->alocacao != QLatin1String("EXCLUSIVA_TERMINAL")) st->terminal.clear();
      QMetaObject::invokeMethod(
          qApp,
          [remontar] {
            if (const auto f = remontar.lock()) (*f)();
          },
          Qt::QueuedConnection);
    };
    dv->addWidget(new AppDropdown(al, dinamico));
    // The terminal is asked for only when the series is exclusive. The list holds the terminals of
    // the chosen branch, or all of them when no branch is set, and its first entry has an empty
    // id, which the save handler refuses.
    if (st->alocacao == QLatin1String("EXCLUSIVA_TERMINAL")) {
      AppDropdown::Options t;
      t.label = QStringLiteral("Terminal Autorizado");
      t.isRequired = true;
      t.items.append({QString(), QStringLiteral("Selecione o terminal..."), {}});
      for (const ComputadorModel& c : terminais)
        if (st->loja.isEmpty() || c.filialId == st->loja) t.items.append({c.id, nomeTerminal(c), {}});
      t.value = st->terminal;
      t.onChanged = [st](const QVariant& v) { st->terminal = v.toString(); };
      dv->addWidget(new AppDropdown(t, dinamico));
      dv->addWidget(rotuloNumeracao(QStringLiteral("Apenas este terminal poderá emitir nesta série"),
                                    QStringLiteral("color:#64748B;font-size:11px;"), dinamico));
    }
  };
  (*montar)();
  v->addWidget(dinamico);
  v->addWidget(serie);
  v->addWidget(ultimo);
  AppDialog::Options o;
  o.maxWidth = 520;
  auto* dialogo = new AppDialog(this, QStringLiteral("Cadastrar Nova Série Fiscal"), conteudo, o);
  dialogo->setObjectName(QStringLiteral("NovaSerieDialog"));
  // The user may close the dialog while the save is still running. The handlers check this pointer
  // before touching the dialog or its fields, and the reload and the notice still happen without
  // it.
  QPointer<AppDialog> d(dialogo);
  QPointer<NumeracaoFiscalScreen> self(this);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] {
    if (d) d->close();
  }));
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Série"), [self, d, st, serie, ultimo] {
    if (!self || !d) return;
    const QString s = serie->text().trimmed();
    serie->setErrorText(s.isEmpty() ? QStringLiteral("Informe a série") : QString());
    const QString u = ultimo->text().trimmed();
    const auto numero = inteiroNumeracao(u);
    // An empty text, an unreadable or negative one, and a good one are told apart: "" asks for the
    // number, "abc" and "-1" are invalid, and "0" clears the error. Both fields get their messages
    // before the return below, so the user sees all the errors at once.
    ultimo->setErrorText(u.isEmpty()                ? QStringLiteral("Informe o número")
                         : (!numero || *numero < 0) ? QStringLiteral("Número inválido")
                                                    : QString());
    if (s.isEmpty() || !numero || *numero < 0) return;
    if (st->alocacao == QLatin1String("EXCLUSIVA_TERMINAL") && st->terminal.isEmpty()) {
      self->avisar(QStringLiteral("Selecione o terminal autorizado: uma série exclusiva pertence a um terminal."),
                   true);
      return;
    }
    auto database = self->db();
    // The company resolved by the last successful load, which may differ from the one in the
    // dependencies when none was given there.
    const QString empresa = self->empresaId_;
    // The choices are copied by value, because the form stays open and editable while the save
    // runs; the worker must not read a state the user is changing.
    const Estado e = *st;
    const qint64 n = *numero;
    runInBackground<int>(
        self,
        [database, empresa, e, s, n] {
          const auto ato =
              GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar a numeração fiscal"), database);
          FiscalSequenciaRepository repo(database);
          // refuses a series that exists and an exclusive one with no terminal; reads the row back
          repo.cadastrarSequencia(e.ambiente, empresa, e.modelo, s, e.loja, e.terminal, e.alocacao, n);
          // For an NFC-e series with a terminal, the terminal's own record is also set to this
          // series, in its normalised form. It comes after the registration, so a refused series
          // never reaches the terminal. A terminal id that is not found leaves the series
          // registered and updates nothing else.
          if (!e.terminal.isEmpty() && e.modelo == QLatin1String("65")) {
            FilialRepository filiais(database);
            if (auto t = filiais.obterComputadorPorId(e.terminal)) {
              t->serieNfce = FiscalSequenciaModel::normalizarSerie(s);
              filiais.atualizarComputador(*t);
            }
          }
          return 0;
        },
        [self, d, s](int, std::exception_ptr erro) {
          if (!self) return;
          if (erro) {
            // The dialog stays open on failure, so the user can correct the values and save again
            // without retyping them.
            self->avisar(QStringLiteral("Série não cadastrada: ") + describeException(erro), true);
            return;
          }
          if (d) d->close();
          self->carregarDados();
          self->avisar(
              QStringLiteral("Série ") + FiscalSequenciaModel::normalizarSerie(s) + QStringLiteral(" cadastrada."),
              false);
        });
  });
  salvar->setObjectName(QStringLiteral("salvarSerie"));
  botoes->addWidget(salvar);
  v->addLayout(botoes);
  dialogo->openOver();
}

// Sets the last number used by a series, not the next one: saving 500 makes the next document 501.
// Going forward is free, while going back needs a written reason.
void NumeracaoFiscalScreen::abrirDialogAjustarNumero(const FiscalSequenciaModel& s) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setSpacing(10);
  v->addWidget(rotuloNumeracao(
      QStringLiteral("Último número registrado: %1 (Próximo: %2).\nAjustar o número inicial é recomendado apenas na "
                     "implantação ou após alinhamento de contadores com a SEFAZ.")
          .arg(s.ultimoNumero)
          .arg(s.ultimoNumero + 1),
      QStringLiteral("color:#475569;font-size:12px;"), conteudo));
  // The field starts with the current number, so saving it untouched counts as not going back and
  // needs no reason.
  auto* numero = campoNumeracao(QStringLiteral("Novo Último Número"), QString::number(s.ultimoNumero), {}, conteudo);
  numero->setObjectName(QStringLiteral("campoNovoNumero"));
  auto* justificativa =
      campoNumeracao(QStringLiteral("Justificativa do Ajuste"), {},
                     QStringLiteral("Ex: Alinhamento de numeração após sincronização com contabilidade"), conteudo);
  justificativa->setObjectName(QStringLiteral("campoJustificativa"));
  v->addWidget(numero);
  v->addWidget(justificativa);
  AppDialog::Options o;
  o.maxWidth = 520;
  auto* dialogo = new AppDialog(this,
                                QStringLiteral("Ajustar Contador da Série ") + s.serie + QStringLiteral(" (") +
                                    s.modeloDescricao() + QStringLiteral(")"),
                                conteudo, o);
  dialogo->setObjectName(QStringLiteral("AjustarNumeroDialog"));
  QPointer<AppDialog> d(dialogo);
  QPointer<NumeracaoFiscalScreen> self(this);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] {
    if (d) d->close();
  }));
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Série"), [self, d, s, numero, justificativa] {
    if (!self || !d) return;
    const QString t = numero->text().trimmed();
    const auto n = inteiroNumeracao(t);
    numero->setErrorText(t.isEmpty()      ? QStringLiteral("Informe o número")
                         : (!n || *n < 0) ? QStringLiteral("Número inválido")
                                          : QString());
    const QString j = justificativa->text().trimmed();
    // With the last number at 120, entering 120 or 130 passes without a reason, while 100 needs at
    // least 15 characters once the spaces at the ends are trimmed. An unreadable number is
    // compared as 0 here, but the test two statements below refuses it whatever the reason says.
    const bool justificada = n.value_or(0) >= s.ultimoNumero || j.size() >= 15;
    justificativa->setErrorText(justificada ? QString()
                                            : QStringLiteral("Para retroceder a numeração é obrigatória justificativa "
                                                             "com no mínimo 15 caracteres."));
    if (!n || *n < 0 || !justificada) return;
    auto database = self->db();
    const qint64 valor = *n;
    runInBackground<int>(
        self,
        [database, s, valor, j] {
          const auto ato =
              GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar a numeração fiscal"), database);
          // The key of the series comes from the card's copy: environment, company, model and
          // series. A reason left blank is passed as no value, not as an empty text.
          FiscalSequenciaRepository(database).ajustarNumeroInicial(
              s.ambiente, s.empresaId, j.isEmpty() ? std::nullopt : std::optional<QString>(j), s.modelo, valor,
              s.serie);
          return 0;
        },
        [self, d, valor](int, std::exception_ptr erro) {
          if (!self) return;
          if (erro) {
            self->avisar(describeException(erro), true);
            return;
          }
          if (d) d->close();
          self->carregarDados();
          self->avisar(QStringLiteral("Numeração atualizada para %1!").arg(valor), false);
        });
  });
  salvar->setObjectName(QStringLiteral("salvarAjuste"));
  botoes->addWidget(salvar);
  v->addLayout(botoes);
  dialogo->openOver();
}

// Moves an exclusive series to another terminal. The dialog checks only that a destination was
// chosen and that the reason is long enough; it does not look for pending documents itself, so a
// refusal by the write arrives as erro and its text is shown with the dialog still open.
void NumeracaoFiscalScreen::abrirDialogTransferirSerie(const FiscalSequenciaModel& s, const QString& terminalNome) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setSpacing(10);
  v->addWidget(rotuloNumeracao(QStringLiteral("Terminal atual: ") + terminalNome +
                                   QStringLiteral(".\nA transferência só será permitida se o terminal de origem não "
                                                  "possuir documentos fiscais pendentes na fila."),
                               QStringLiteral("background:#FFFBEB;border:1px solid #FCD34D;border-radius:8px;padding:"
                                              "8px;color:#92400E;font-size:12px;"),
                               conteudo));
  // Shared by the dropdown, which writes it, and the confirm button, which reads it after this
  // function has ended. It stays empty until a choice is made, and the confirm handler relies on
  // that.
  auto destino = std::make_shared<QString>();
  AppDropdown::Options t;
  t.label = QStringLiteral("Novo Terminal de Destino");
  t.isRequired = true;
  t.hint = QStringLiteral("Selecione o terminal de destino");
  // The current terminal is left out, so a series cannot be sent to where it already is. Terminals
  // of every branch are offered here, unlike in the new series form.
  for (const ComputadorModel& c : terminais_)
    if (c.id != s.terminalId.value_or(QString())) t.items.append({c.id, nomeTerminal(c), {}});
  t.onChanged = [destino](const QVariant& v) { *destino = v.toString(); };
  v->addWidget(new AppDropdown(t, conteudo));
  auto* justificativa =
      campoNumeracao(QStringLiteral("Justificativa Técnica da Transferência"), {},
                     QStringLiteral("Ex: Substituição física do computador por defeito no hardware"), conteudo);
  v->addWidget(justificativa);
  AppDialog::Options o;
  o.maxWidth = 520;
  auto* dialogo = new AppDialog(
      this,
      QStringLiteral("Transferir Série ") + s.serie + QStringLiteral(" (") + s.modeloDescricao() + QStringLiteral(")"),
      conteudo, o);
  QPointer<AppDialog> d(dialogo);
  QPointer<NumeracaoFiscalScreen> self(this);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [d] {
    if (d) d->close();
  }));
  botoes->addWidget(AppButton::primary(QStringLiteral("Confirmar Transferência"), [self, d, s, destino, justificativa] {
    if (!self || !d) return;
    // The length is measured after trimming, so 14 letters followed by spaces are still refused.
    // The field's error is set before the destination is checked, so a user who left out both sees
    // the two messages at once.
    const QString j = justificativa->text().trimmed();
    justificativa->setErrorText(j.size() < 15 ? QStringLiteral("Justificativa deve conter ao menos 15 caracteres")
                                              : QString());
    if (destino->isEmpty()) {
      self->avisar(QStringLiteral("Selecione o terminal de destino"), true);
      return;
    }
    if (j.size() < 15) return;
    auto database = self->db();
    const QString alvo = *destino;
    // The current computer is looked up before the background step, which receives only the
    // resulting flag. The flag is false when no current computer is known, and true only when the
    // chosen destination is the machine in use.
    const auto atual = TerminalService::instance().computadorAtual();
    const bool paraEste = atual && atual->id == alvo;
    runInBackground<int>(
        self,
        [database, s, alvo, j, paraEste] {
          const auto ato =
              GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar a numeração fiscal"), database);
          FiscalSequenciaRepository(database).transferirSerie(s.ambiente, s.empresaId, j, s.modelo, alvo, s.serie,
                                                              paraEste);
          return 0;
        },
        [self, d](int, std::exception_ptr erro) {
          if (!self) return;
          if (erro) {
            self->avisar(describeException(erro), true);
            return;
          }
          if (d) d->close();
          self->carregarDados();
          self->avisar(QStringLiteral("Série transferida com sucesso!"), false);
        });
  }));
  v->addLayout(botoes);
  dialogo->openOver();
}
