/*
 * Shows the company's notes in the AGUARDANDO_MERCADORIA state as cards, where the user sets an
 * expected date or records the arrival of the goods. carregarDados reads the rows from the
 * repository, and reconstruir draws the whole page again from lista_, busca_ and selecionado_, so
 * a change to any of these has to end in one of the two. The dialogs write through
 * PreEntradaService and then reload, and a recorded arrival is followed by an offer to open the
 * conference screen. Dialog callbacks hold the screen through a QPointer and test it before use,
 * since a dialog's button may be pressed after the screen is destroyed.
 */
#include "screens/entrada/aguardando_mercadoria_screen.h"

#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/document_formatter.h"
#include "core/widgets/app_dialog.h"
#include "repositories/pre_entrada_repository.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/entrada/entrada_ui.h"
#include "services/compras/pre_entrada_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_search_field.h"
#include "widgets/page/app_page_header.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString agTexto(const std::exception& e) { return QString::fromUtf8(e.what()); }
}  // namespace

// The wording is itself the recorded value: the combo lists these strings, and registrarChegada
// passes the chosen one on as the condition and also writes it into the notes. Rewording an entry
// changes what later arrivals record. The first entry is the one the combo starts on.
const QStringList& AguardandoMercadoriaScreen::condicoesCarga() {
  static const QStringList c = {QStringLiteral("Carga íntegra e sem avarias externas visíveis"),
                                QStringLiteral("Caixas amassadas / rasgadas com ressalva no canhoto"),
                                QStringLiteral("Falta de lacre ou fita rompida do fornecedor"),
                                QStringLiteral("Mercadoria úmida / sinais de vazamento")};
  return c;
}

AguardandoMercadoriaScreen::AguardandoMercadoriaScreen(std::optional<QString>, EntradaDependencias deps,
                                                       QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("AguardandoMercadoriaScreen"));
  // A QWidget subclass paints a stylesheet background only with this attribute; without it the
  // colour set on the next line would not show.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("AguardandoMercadoriaScreen{background:#F1F5F9;}"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  AppScreenShortcutActions a;
  a.onRefresh = [this] { carregarDados(); };
  a.onBack = [this] { tratarVoltarOuLimpar(); };
  a.onEdit = [this] {
    // The empty test has to come first: with no rows the upper bound would be -1, below the lower
    // bound 0, and std::clamp is undefined for such a range.
    if (!lista_.isEmpty()) abrirModalPrevisao(lista_.value(std::clamp(selecionado_, 0, int(lista_.size()) - 1)));
  };
  new AppScreenShortcuts(this, a);
  // The keyboard callbacks are handed over to EntradaUi, so they go through a guarded pointer and
  // answer 0 or do nothing once the screen has been destroyed.
  QPointer<AguardandoMercadoriaScreen> self(this);
  EntradaUi::ListaPorTeclado teclas;
  teclas.quantos = [self] { return self ? static_cast<int>(self->lista_.size()) : 0; };
  teclas.selecionado = [self] { return self ? self->selecionado_ : 0; };
  // Moving the selection redraws the page, because the border, the focus badge and the ENTER
  // wording are fixed into the cards when they are built.
  teclas.selecionar = [self](int i) {
    if (!self) return;
    self->selecionado_ = i;
    self->reconstruir();
  };
  teclas.abrir = [self](int i) {
    if (self && i >= 0 && i < self->lista_.size()) self->abrirModalRegistrarChegada(self->lista_.at(i));
  };
  EntradaUi::teclasDaLista(this, teclas);
  carregarDados();
  // The first callback reads fecharPagina_ when it is called, not now: setFecharPagina can run
  // only after this constructor has returned, so a value taken here would be empty every time.
  deps_.lerAoConhecerLoja(
      this, [this] { return static_cast<bool>(fecharPagina_); }, [this] { carregarDados(); });
}

AguardandoMercadoriaScreen::~AguardandoMercadoriaScreen() = default;

void AguardandoMercadoriaScreen::carregarDados() {
  try {
    // lista_ is assigned only after the query has returned, so a failing read is logged and leaves
    // the previous rows in place. The redraw after the catch happens in both cases.
    lista_ = PreEntradaRepository(SyncOutboxPort::padrao())
                 .listarPorEmpresa(deps_.empresaId(), QStringLiteral("AGUARDANDO_MERCADORIA"), busca_.trimmed(), 100);
    // Keeps the selection on an existing row when the list shrinks: with index 4 and 3 rows left
    // it becomes 2, and with no rows it becomes 0 instead of -1.
    if (selecionado_ >= lista_.size()) selecionado_ = std::max(0, int(lista_.size()) - 1);
  } catch (const std::exception& e) {
    qWarning().noquote() << "Erro ao carregar aguardando mercadoria: " + agTexto(e);
  }
  reconstruir();
}

void AguardandoMercadoriaScreen::setBusca(const QString& texto) {
  // The text is kept as typed and trimmed only where it is used, so the rebuilt search field gets
  // back exactly what the user wrote.
  busca_ = texto;
  carregarDados();
}

void AguardandoMercadoriaScreen::tratarVoltar() {
  // A closer set on this page wins over the onVoltar of the dependencies. With neither set, going
  // back does nothing.
  if (fecharPagina_) {
    fecharPagina_();
    return;
  }
  if (deps_.onVoltar) deps_.onVoltar();
}

void AguardandoMercadoriaScreen::tratarVoltarOuLimpar() {
  // Going back takes two steps while a search is active: the first press clears the search and
  // reloads, the next one leaves. A search made up of blanks counts as none. Text typed but not
  // yet submitted is not in busca_ and does not hold the user here.
  if (!busca_.trimmed().isEmpty()) {
    busca_.clear();
    carregarDados();
    return;
  }
  tratarVoltar();
}

AppOverlayDialog* AguardandoMercadoriaScreen::abrirModalPrevisao(const PreEntradaModel& pre) {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  // The date lives in a shared pointer because the field's callback and the save button both need
  // it after this method has returned. A note without a forecast starts at the present moment plus
  // two days, so opening it on the 10th proposes the 12th.
  auto data = std::make_shared<QDateTime>(pre.dataPrevisaoChegada.value_or(QDateTime::currentDateTime().addDays(2)));
  v->addWidget(EntradaUi::cinza(QStringLiteral("Data Prevista de Chegada"), 11));
  auto* campo = new CustomDateField(
      *data,
      [data](std::optional<QDateTime> d) {
        // Clearing the field delivers no value and keeps the last date, so saving always has a
        // date to send.
        if (d) *data = *d;
      },
      QStringLiteral("dd/mm/aaaa"));
  campo->setObjectName(QStringLiteral("campoPrevisao"));
  v->addWidget(campo);
  v->addWidget(EntradaUi::cinza(QStringLiteral("Observações de Transporte / Rastreio"), 11));
  auto* obs = new QPlainTextEdit(pre.observacoesChegada.value_or(QString()));
  obs->setObjectName(QStringLiteral("campoObsTransporte"));
  obs->setPlaceholderText(QStringLiteral("Código de rastreio, contato do motorista, etc."));
  obs->setFixedHeight(70);
  v->addWidget(obs);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Previsão"), {});
  salvar->setObjectName(QStringLiteral("botaoSalvarPrevisao"));
  AppDialog::Options o;
  o.subtitle = pre.fornecedorNomeExibicao();
  o.actions = {cancelar, salvar};
  auto* d = new AppDialog(this, QStringLiteral("Previsão de Chegada — NF-e ") + pre.numeroNfe, corpo, o);
  d->setObjectName(QStringLiteral("dialogoPrevisao"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<AguardandoMercadoriaScreen> self(this);
  const QString id = pre.id;
  salvar->setOnPressed([self, pd, obs, data, id] {
    // The widgets are read before accept closes the dialog that owns them, and the values are
    // carried on in locals.
    const QString notas = obs->toPlainText().trimmed();
    const QDateTime quando = *data;
    if (pd) pd->accept();
    if (!self) return;
    try {
      // Blank notes are sent as nullopt, not as an empty string. The dialog is already closed
      // here, so a failure is reported over the page and the user has to open the forecast again
      // to retry.
      PreEntradaService::instance().atualizarPrevisaoChegada(
          quando, notas.isEmpty() ? std::nullopt : std::optional<QString>(notas), id);
      showBlurredPopup(
          self,
          QStringLiteral("Previsão de entrega registrada para ") + EntradaUi::dataCurta(quando) + QLatin1Char('.'),
          QStringLiteral("Previsão Atualizada"), PopupType::success);
    } catch (const std::exception& e) {
      showBlurredPopup(self, agTexto(e), QStringLiteral("Erro ao Salvar Previsão"), PopupType::error);
    }
    self->carregarDados();
  });
  d->openOver();
  return d;
}

// Writes the arrival first and makes the offer only if that succeeded. The caller gets the offer
// dialog already open, or nullptr after an error popup, in which case neither the reload nor the
// offer takes place.
AppOverlayDialog* AguardandoMercadoriaScreen::registrarChegada(const PreEntradaModel& escolhida, const QString& volumes,
                                                               const QString& responsavel, const QString& condicao,
                                                               const QString& observacoes) {
  const PreEntradaModel pre = escolhida;  // the reload below replaces the list it may come from
  bool ok = false;
  // Text that is not a whole number falls back to the number of lines in the note: for a note with
  // 3 lines, "12" gives 12, while "" and "12 cx" give 3.
  int vol = volumes.trimmed().toInt(&ok);
  if (!ok) vol = pre.itens.size();
  const QString quem = responsavel.trimmed().isEmpty() ? QStringLiteral("Almoxarifado") : responsavel.trimmed();
  // The condition is appended to the notes in brackets, so "Placa ABC" becomes "Placa ABC
  // [Condição: ...]" and the condition stays readable wherever only the notes are shown.
  const QString notas = observacoes.trimmed() + QStringLiteral(" [Condição: ") + condicao + QLatin1Char(']');
  try {
    PreEntradaService::instance().registrarChegada(condicao, QDateTime::currentDateTime(), notas, pre.id, quem, vol);
  } catch (const std::exception& e) {
    showBlurredPopup(this, agTexto(e), QStringLiteral("Erro ao Registrar Chegada"), PopupType::error);
    return nullptr;
  }
  showBlurredPopup(
      this, QStringLiteral("A NF-e ") + pre.numeroNfe + QStringLiteral(" foi encaminhada para a Conferência Física."),
      QStringLiteral("Chegada Registrada com Sucesso"), PopupType::success);
  carregarDados();
  auto* depois = AppButton::secondary(QStringLiteral("Mais Tarde"), {});
  auto* agora = AppButton::primary(QStringLiteral("Iniciar Agora"), {});
  agora->setObjectName(QStringLiteral("botaoIniciarAgora"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("NF-e ") + pre.numeroNfe + QStringLiteral(" pronta para conferência");
  o.actions = {depois, agora};
  auto* d = new AppDialog(
      this, QStringLiteral("Iniciar Conferência Física?"),
      EntradaUi::rotulo(QStringLiteral("Deseja abrir a tela de conferência agora para realizar a contagem física e "
                                       "bipagem dos itens?")),
      o);
  d->setObjectName(QStringLiteral("dialogoOfertaConferencia"));
  QPointer<AppDialog> pd(d);
  depois->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<AguardandoMercadoriaScreen> self(this);
  const QString id = pre.id;
  // Accepting closes the offer before the conference screen opens over the page. The callback
  // given to that screen reloads this list, so what was done there shows on return; it tests the
  // pointer again because it runs much later than this click.
  agora->setOnPressed([pd, self, id] {
    if (pd) pd->accept();
    if (self)
      abrirConferenciaMercadoria(self, id, [self] {
        if (self) self->carregarDados();
      });
  });
  d->openOver();
  return d;
}

AppOverlayDialog* AguardandoMercadoriaScreen::abrirModalRegistrarChegada(const PreEntradaModel& pre) {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  // Puts a caption and a named line edit one under the other and returns the edit, so the confirm
  // handler can read it. The names serve findChild lookups.
  auto campo = [&](const QString& r, const QString& nome, const QString& texto) {
    v->addWidget(EntradaUi::cinza(r, 11));
    auto* e = new QLineEdit(texto);
    e->setObjectName(nome);
    e->setMinimumHeight(32);
    v->addWidget(e);
    return e;
  };
  auto* volumes = campo(QStringLiteral("Volumes Descarregados *"), QStringLiteral("campoVolumes"),
                        QString::number(pre.itens.size()));
  auto* resp = campo(QStringLiteral("Responsável Recebimento *"), QStringLiteral("campoResponsavel"),
                     deps_.usuarioNome().value_or(QStringLiteral("Almoxarifado")));
  v->addWidget(EntradaUi::cinza(QStringLiteral("Condição da Carga / Embalagens"), 11));
  auto* cond = new QComboBox;
  cond->setObjectName(QStringLiteral("comboCondicao"));
  cond->addItems(condicoesCarga());
  v->addWidget(cond);
  v->addWidget(EntradaUi::cinza(QStringLiteral("Observações de Descarregamento (Opcional)"), 11));
  auto* obs = new QPlainTextEdit(pre.observacoesChegada.value_or(QString()));
  obs->setObjectName(QStringLiteral("campoObsDescarga"));
  obs->setPlaceholderText(QStringLiteral("Placa do veículo, nome da transportadora, etc."));
  obs->setFixedHeight(60);
  v->addWidget(obs);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar Recepção"), {});
  confirmar->setObjectName(QStringLiteral("botaoConfirmarRecepcao"));
  AppDialog::Options o;
  o.subtitle = pre.fornecedorNomeExibicao() + QStringLiteral(" • Série ") + pre.serie;
  o.actions = {cancelar, confirmar};
  auto* d = new AppDialog(this, QStringLiteral("Registrar Chegada Física — NF-e ") + pre.numeroNfe, corpo, o);
  d->setObjectName(QStringLiteral("dialogoRegistrarChegada"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<AguardandoMercadoriaScreen> self(this);
  // Capturing by value copies the whole note although pre is a reference, so the handler does not
  // depend on lista_, which a reload may replace while the dialog is open. The field texts are
  // taken before accept for the same reason as in the forecast dialog.
  confirmar->setOnPressed([=] {
    const QString a = volumes->text(), b = resp->text(), c = cond->currentText(), dd = obs->toPlainText();
    if (pd) pd->accept();
    if (self) self->registrarChegada(pre, a, b, c, dd);
  });
  d->openOver();
  return d;
}

void AguardandoMercadoriaScreen::reconstruir() {
  // The old page is retired, not deleted on the spot: the call often comes from one of its own
  // buttons, such as the refresh button, and that button's handler is still running. deleteLater
  // waits until control is back in the event loop.
  if (conteudo_) {
    conteudo_->hide();
    conteudo_->setParent(nullptr);  // out of findChild's reach until it goes
    conteudo_->deleteLater();
  }
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 16, 20, 16);
  v->setSpacing(12);
  AppPageHeader::Options ho;
  ho.title = QStringLiteral("Aguardando Mercadoria — Cargas a Caminho");
  ho.subtitle = QStringLiteral("Estoque • Entrada de Mercadorias • Pré-Recebimento");
  // The back arrow is decided at each build, so a closer set after construction brings it in at
  // the next redraw.
  if (deps_.onVoltar || fecharPagina_) ho.onBack = [this] { tratarVoltarOuLimpar(); };
  auto* at = AppButton::secondary(QStringLiteral("Atualizar (F5)"), [this] { carregarDados(); });
  at->setIconName(QStringLiteral("refresh"));
  ho.extraActions = {at};
  v->addWidget(new AppPageHeader(ho));
  v->addWidget(EntradaUi::cinza(QStringLiteral("MONITORAMENTO DE CARGAS EM TRÂNSITO"), 11));
  // linhas adds up the lines of the notes, not their quantities: notes of 3 and 5 lines give 8.
  // Suppliers are told apart by display name, so two notes with the same shown name count as one.
  // The total stays in integer cents, which avoids rounding in the sum.
  int linhas = 0;
  qint64 total = 0;
  QSet<QString> fornecedores;
  for (const PreEntradaModel& p : lista_) {
    linhas += p.itens.size();
    total += p.valorTotalCentavos;
    fornecedores.insert(p.fornecedorNomeExibicao());
  }
  auto* ch = new QHBoxLayout;
  auto card = [&](const QString& t, const QString& valor, const QString& s, const QColor& cor) {
    auto* f = EntradaUi::painel(cor);
    auto* fv = new QVBoxLayout(f);
    fv->addWidget(EntradaUi::rotulo(t, QStringLiteral("font-size:11px; font-weight:600; color:#475569;")));
    fv->addWidget(
        EntradaUi::rotulo(valor, QStringLiteral("font-size:20px; font-weight:800; color:%1;").arg(cor.name())));
    fv->addWidget(EntradaUi::cinza(s, 11));
    ch->addWidget(f);
  };
  card(QStringLiteral("Notas a Caminho"), QString::number(lista_.size()), QStringLiteral("NF-e faturadas"),
       EntradaUi::kAzul);
  card(QStringLiteral("Volumes Previstos"), QString::number(linhas) + QStringLiteral(" un"),
       QStringLiteral("Aguardando descarregamento"), EntradaUi::kAmbar);
  card(QStringLiteral("Valor Total Faturado"), EntradaUi::moeda(total), QStringLiteral("Soma das notas fiscais"),
       EntradaUi::kVerde);
  card(QStringLiteral("Fornecedores"), QString::number(fornecedores.size()), QStringLiteral("Origens diferentes"),
       EntradaUi::kCinza);
  v->addLayout(ch);
  AppSearchField::Options so;
  so.hint = QStringLiteral("Buscar por fornecedor, número da nota, chave ou CNPJ... (F1)");
  so.onSubmitted = [this](const QString& t) {
    // setBusca rebuilds the page and retires the very field that is reporting the Enter key.
    // Queuing the call lets the field finish its event first, and t is copied because the
    // reference would no longer be valid by then.
    QMetaObject::invokeMethod(
        this,
        [this, t] {
          setBusca(t);
          setFocus(Qt::OtherFocusReason);  // Enter searches and hands the keys to the list
        },
        Qt::QueuedConnection);
  };
  so.onArrowDown = [this] {
    // Focus goes to the screen itself, where the list keys are handled. With no rows it stays in
    // the search field, as there is nothing to move through.
    if (!lista_.isEmpty()) setFocus(Qt::OtherFocusReason);
  };
  so.onClear = [this] {
    QMetaObject::invokeMethod(
        this, [this] { setBusca({}); }, Qt::QueuedConnection);
  };
  auto* busca = new AppSearchField(so);
  busca->setText(busca_);
  v->addWidget(busca);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("listaCargas"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* l = new QWidget;
  auto* lv = new QVBoxLayout(l);
  lv->setSpacing(10);
  // Remembers the card of the selected row so the scroll area can be brought to it at the end; it
  // stays null when the list is empty.
  QWidget* emFoco = nullptr;
  if (lista_.isEmpty()) {
    lv->addStretch();
    auto* t = EntradaUi::titulo(QStringLiteral("Nenhuma carga pendente de chegada"), 15);
    t->setAlignment(Qt::AlignCenter);
    t->setObjectName(QStringLiteral("aguardandoVazio"));
    lv->addWidget(t);
    auto* s = EntradaUi::cinza(
        QStringLiteral("Todas as notas importadas já tiveram sua chegada física registrada no almoxarifado."));
    s->setAlignment(Qt::AlignCenter);
    lv->addWidget(s);
    lv->addWidget(AppButton::secondary(QStringLiteral("Ver Painel de Entradas"), [this] { tratarVoltar(); }), 0,
                  Qt::AlignCenter);
  }
  for (int i = 0; i < lista_.size(); ++i) {
    const PreEntradaModel& p = lista_[i];
    const bool foco = i == selecionado_;
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("cardCarga"));
    if (foco) emFoco = f;
    f->setStyleSheet(QStringLiteral("QFrame#cardCarga{background:white; border:%1px solid %2; border-radius:10px;}")
                         .arg(foco ? 2 : 1)
                         .arg(foco ? EntradaUi::kAzul.name() : QStringLiteral("#E2E8F0")));
    auto* h = new QHBoxLayout(f);
    auto* tv = new QVBoxLayout;
    auto* th = new QHBoxLayout;
    th->addWidget(EntradaUi::titulo(QStringLiteral("NF-e ") + p.numeroNfe, 13));
    th->addWidget(EntradaUi::badge(QStringLiteral("Série ") + p.serie, EntradaUi::kCinza));
    if (foco) th->addWidget(EntradaUi::badge(QStringLiteral("EM FOCO • ENTER"), EntradaUi::kAzul));
    th->addStretch();
    tv->addLayout(th);
    tv->addWidget(EntradaUi::rotulo(p.fornecedorNomeExibicao()));
    tv->addWidget(EntradaUi::cinza(QStringLiteral("CNPJ: ") + p.fornecedorCnpjCpf.value_or(QStringLiteral("-")) +
                                   QStringLiteral(" • Emitida em ") + EntradaUi::dataCurta(p.dataEmissao)));
    auto* ph = new QHBoxLayout;
    ph->addWidget(EntradaUi::rotulo(
        p.dataPrevisaoChegada ? QStringLiteral("Previsão: ") + EntradaUi::dataCurta(*p.dataPrevisaoChegada)
                              : QStringLiteral("Sem previsão informada"),
        p.dataPrevisaoChegada ? QStringLiteral("color:#2563EB;") : QStringLiteral("color:#94A3B8;")));
    // The button keeps its own copy of the note, because the loop's reference points into lista_
    // and a reload replaces that list.
    auto* alt = AppButton::ghost(QStringLiteral("edit_calendar"), QString(), [this, p] { abrirModalPrevisao(p); });
    alt->setTooltipText(QStringLiteral("Alterar Previsão (F3)"));
    ph->addWidget(alt);
    ph->addStretch();
    tv->addLayout(ph);
    tv->addWidget(EntradaUi::cinza(QStringLiteral("%1 produto(s) • Total: ").arg(p.itens.size()) +
                                   EntradaUi::moeda(p.valorTotalCentavos)));
    h->addLayout(tv, 1);
    auto* reg =
        AppButton::primary(foco ? QStringLiteral("Registrar Chegada (ENTER)") : QStringLiteral("Registrar Chegada"),
                           [this, p] { abrirModalRegistrarChegada(p); });
    reg->setObjectName(QStringLiteral("registrar_") + p.numeroNfe);
    h->addWidget(reg);
    lv->addWidget(f);
  }
  lv->addStretch();
  scroll->setWidget(l);
  v->addWidget(scroll, 1);
  conteudo_ = w;
  raiz_->addWidget(w);
  // Comes last because the cards must already be in the scroll area and the page in the layout
  // before a card can be brought into view.
  EntradaUi::mostrarNaLista(scroll, emFoco);
}
